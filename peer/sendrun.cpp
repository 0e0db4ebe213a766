// SPDX-License-Identifier: MIT
#include "peer/sendrun.h"

#include "peer/addressing.h"
#include "peer/circular.h"
#include "peer/wire.h"
#include "platform/hangul.h"

namespace dm::peer {

// A "%s" with no argument left is copied as plain text: fillIn("%s(%s)", {"A"}) copies "A" for the
// first, then finds next == 1 is not below 1, and yields "A(%s)".
std::string fillIn(std::string_view pattern, const std::vector<std::string>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && next < args.size()) {
            out += args[next++];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// Calling takeNext at once makes action() valid right after construction; an empty list is
// Finished at once.
SendRun::SendRun(std::vector<RunRecipient> recipients, uint64_t bodySize, RunOptions options)
    : m_pending(recipients.begin(), recipients.end()), m_bodySize(bodySize), m_options(options),
      m_status(sendtext::kPreparing) {
    takeNext();
}

std::string SendRun::nameOf(const RunRecipient& r) const { return visibleText(r.name, true); }
std::string SendRun::addressOf(const RunRecipient& r) const { return visibleText(r.address, true); }

std::vector<RunRecipient> SendRun::recipientsWith(RecipientOutcome outcome) const {
    std::vector<RunRecipient> out;
    for (const RecipientReport& r : m_reports)
        if (r.outcome == outcome) out.push_back(r.recipient);
    return out;
}

void SendRun::takeNext() {
    m_waiting = Waiting::Nothing;
    // A cancel honoured here means the recipients still pending never get the memo.
    if (m_cancelRequested) m_allDelivered = false;
    if (m_cancelRequested || m_pending.empty()) {
        m_action = {Action::Kind::Finished, {}, {}};
        return;
    }
    const RunRecipient& r = m_pending.front();
    // The progress range covers one step per piece of the body plus five others; a body exactly
    // two pieces long gives 2 + 5 = 7. Position restarts at 1 for each recipient.
    m_progressHigh = int(m_bodySize / kPieceSize) + 5;
    m_progressPos = 1;
    m_status = fillIn(sendtext::kConnecting, {nameOf(r), addressOf(r)});
    m_action = {m_options.checkPing ? Action::Kind::Ping : Action::Kind::Connect, r.address, {}};
}

// `why` tells answered() whether a Yes means reconnecting the same recipient.
void SendRun::ask(Waiting why, const std::string& text, PromptButtons buttons, PromptIcon icon) {
    m_waiting = why;
    m_action = {Action::Kind::Ask, {}, {}};
    m_action.prompt.text = text;
    m_action.prompt.icon = icon;
    m_action.prompt.buttons = buttons;
}

void SendRun::tell(const std::string& text, PromptIcon icon) {
    // Quiet runs show nothing and move straight on to the next recipient.
    if (m_options.quiet) return takeNext();
    m_waiting = Waiting::Telling;
    m_action = {Action::Kind::Tell, {}, {}};
    m_action.prompt.text = text;
    m_action.prompt.icon = icon;
}

// Reports are ignored unless a ping was asked for, so a late or repeated answer changes nothing.
void SendRun::pingAnswered(bool answered) {
    if (m_action.kind != Action::Kind::Ping) return;
    const RunRecipient& r = m_pending.front();
    if (answered) {
        m_action = {Action::Kind::Connect, r.address, {}};
    } else if ((m_options.askOnFailure || m_options.circularHop) && !m_options.quiet) {
        ask(Waiting::PingQuestion, fillIn(sendtext::kNotPresent, {nameOf(r), addressOf(r), hangul::topicParticle(nameOf(r))}), PromptButtons::OkCancel,
            PromptIcon::Stop);
    } else {
        notConnected();
    }
}

void SendRun::connected(bool ok) {
    if (m_action.kind != Action::Kind::Connect) return;
    const RunRecipient& r = m_pending.front();
    if (ok) {
        m_status = fillIn(sendtext::kWaiting, {nameOf(r)});
        // Reaching the peer counts as one progress step before the transfer's own stages.
        advance();
        m_action = {Action::Kind::Transfer, r.address, {}};
    } else if (m_cancelRequested) { // the user cancelled while it connected: no retry question
        notConnected();
    } else if (m_options.circularHop && !m_options.quiet) {
        ask(Waiting::RetryQuestion, fillIn(circulartext::kRetryHop, {nameOf(r), addressOf(r)}), PromptButtons::YesNo,
            PromptIcon::Question);
    } else if (m_options.askOnFailure && !m_options.quiet) {
        ask(Waiting::RetryQuestion, fillIn(sendtext::kRetry, {nameOf(r), addressOf(r), hangul::topicParticle(nameOf(r))}), PromptButtons::YesNoCancel,
            PromptIcon::Question);
    } else {
        notConnected();
    }
}

void SendRun::answered(PromptAnswer answer) {
    if (m_action.kind != Action::Kind::Ask) return;
    const Waiting why = std::exchange(m_waiting, Waiting::Nothing);
    // Cancel silences the failure questions for the rest of the run only through askOnFailure.
    if (answer == PromptAnswer::Cancel) m_options.askOnFailure = false;
    // Yes to a retry keeps the recipient at the front and connects again; no ping is repeated.
    if (why == Waiting::RetryQuestion && answer == PromptAnswer::Yes) {
        m_action = {Action::Kind::Connect, m_pending.front().address, {}};
        return;
    }
    notConnected();
}

void SendRun::told() {
    if (m_action.kind == Action::Kind::Tell) takeNext();
}

// Stage 0 in the report marks a recipient that was never connected.
void SendRun::notConnected() {
    const RunRecipient& r = m_pending.front();
    m_failureLines.push_back(fillIn(sendtext::kLineNotConnected, {nameOf(r), addressOf(r)}));
    m_allDelivered = false;
    finishRecipient(RecipientOutcome::NotConnected, 0);
    takeNext();
}

// Pops the current recipient, so callers must finish with any reference to m_pending.front()
// before calling it.
void SendRun::finishRecipient(RecipientOutcome outcome, int stage, std::string declineText) {
    m_reports.push_back({m_pending.front(), outcome, stage, std::move(declineText)});
    m_pending.pop_front();
}

void SendRun::transferStage(int stage) {
    if (m_action.kind != Action::Kind::Transfer) return;
    const RunRecipient& r = m_pending.front();
    if (stage == 4) m_status = fillIn(sendtext::kWaiting, {nameOf(r)}); // the head is out, its answer awaited
    if (stage == 5) m_status = fillIn(sendtext::kSendingBody, {nameOf(r)});
    if (stage >= 4) advance();
}

void SendRun::transferEnded(SendResult result, int stage, std::string_view declineText) {
    if (m_action.kind != Action::Kind::Transfer) return;
    // A copy, not a reference: finishRecipient pops the front before the texts below are used.
    const RunRecipient r = m_pending.front();
    const std::string name = nameOf(r), address = addressOf(r);
    switch (result) {
    // Pending means the transfer is still running, so nothing changes.
    case SendResult::Pending: return;
    case SendResult::Delivered:
        finishRecipient(RecipientOutcome::Delivered, stage);
        return takeNext();
    case SendResult::Refused:
        // Told at once and kept off the list, but the memo did not arrive there: a memo that is
        // discarded after sending (CloseAfterSend) must stay.
        m_allDelivered = false;
        finishRecipient(RecipientOutcome::Refused, stage);
        return tell(fillIn(sendtext::kRefused, {name, address, hangul::topicParticle(name)}), PromptIcon::Warning);
    case SendResult::OldVersion:
        m_failureLines.push_back(fillIn(sendtext::kLineOldVersion, {name, address}));
        m_allDelivered = false;
        finishRecipient(RecipientOutcome::OldVersion, stage);
        advance();
        return takeNext();
    case SendResult::Cancelled:
        m_allDelivered = false;
        finishRecipient(RecipientOutcome::Cancelled, stage);
        return takeNext();
    case SendResult::Declined:
    case SendResult::TimedOut:
    case SendResult::Failed: break;
    }
    // Declined, no reply in time, or the transfer broke: reported by the stage it was in.
    const int at = result == SendResult::Declined ? 3 : stage;
    m_failureLines.push_back(fillIn(sendtext::kLineAbsent, {name, address}));
    m_allDelivered = false;
    std::string text;
    switch (at) {
    case 1: text = fillIn(sendtext::kNoAnswer, {name, address, hangul::topicParticle(name)}); break;
    case 3: text = fillIn(sendtext::kAbsent, {name, address, hangul::topicParticle(name), visibleText(declineText)}); break;
    case 4: text = fillIn(sendtext::kHeadTimedOut, {name, address}); break;
    case 5:
    case 6: text = fillIn(sendtext::kBodyTimedOut, {name, address}); break;
    default: text = fillIn(sendtext::kUnknownError, {name, address}); break;
    }
    // The report keeps the decline text raw, while the message shows its visibleText form.
    finishRecipient(RecipientOutcome::Absent, at, std::string(declineText));
    advance();
    tell(text, PromptIcon::Information);
}

} // namespace dm::peer
