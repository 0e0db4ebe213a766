// SPDX-License-Identifier: MIT
#include "shell/messaging/sendcommands.h"

#include "directory/picker/recipientdialog.h"
#include "platform/cp949.h"
#include "platform/inifile.h"
#include "platform/prompter.h"
#include "platform/qt/modalcounter.h"
#include "platform/richtext/editorhelpers.h"
#include "shell/inkview/inkview.h"
#include "shell/memowindow/memowindow.h"
#include "shell/messaging/desk.h"
#include "shell/messaging/outbox.h"
#include "shell/messaging/sendrunner.h"
#include "shell/messaging/undelivereddialog.h"
#include "shell/settings/settings.h"

#include <QTextEdit>

#include <algorithm>

namespace dm::messaging {

// One run under way, owned by m_runs. The window is a QPointer, so a memo closed during the run
// reads as null at its end instead of dangling.
struct SendCommands::Run {
    RunKind kind;
    QPointer<memowindow::MemoWindow> window;
    std::unique_ptr<SendRunner> runner;
    bool removeDelivered = false;
};

// The server identity is used only when the switch is on and both its ID and name are set; for
// example, with the switch on but srvMyName empty, it falls back to id and owner. Each string goes
// through cp949::fromUtf8.
memo::MemoParty sendingIdentity(const settings::Settings& s, const std::string& ownAddress) {
    memo::MemoParty p;
    p.address = ownAddress;
    const bool server = s.serverUsrSrvName && !s.srvMyId.empty() && !s.srvMyName.empty();
    p.userId = cp949::fromUtf8(server ? s.srvMyId : s.id);
    p.name = cp949::fromUtf8(server ? s.srvMyName : s.owner);
    p.email = cp949::fromUtf8(s.eMail);
    return p;
}

SendCommands::SendCommands(MessagingDesk& desk, NetworkContext network, peer::ForwardedMemos& forwarded,
                           QObject* parent)
    : QObject(parent), m_desk(desk), m_network(std::move(network)), m_forwarded(forwarded) {}

SendCommands::~SendCommands() = default;

// Linear search over the runs, comparing each run's window by address; a run whose window was
// closed matches nothing.
bool SendCommands::sending(const memowindow::MemoWindow& window) const {
    return std::any_of(m_runs.begin(), m_runs.end(), [&](const auto& r) { return r->window == &window; });
}

// The pointers stay owned by their runs and are valid only until runEnded removes the run.
std::vector<SendRunner*> SendCommands::runners() const {
    std::vector<SendRunner*> out;
    for (const auto& r : m_runs) out.push_back(r->runner.get());
    return out;
}

bool SendCommands::mayStart(memowindow::MemoWindow& window) {
    // Which message is shown depends on whether the user turned the network off (UseNetwork) or it
    // is unavailable for this session.
    if (!m_network.available) {
        showMessage(m_desk.settings().useNetwork ? text::kNetworkUnavailable : text::kNetworkOff, PromptIcon::Warning);
        return false;
    }
    // A directory request under way (the user is told, or the command would seem to do
    // nothing), or this memo already on its way: nothing more now.
    if (m_desk.directoryBusy()) {
        showMessage(text::kDirectoryBusy);
        return false;
    }
    // A memo already being sent is refused silently, with no message.
    return !sending(window);
}

bool SendCommands::bodyNotEmpty(memowindow::MemoWindow& window) const {
    // The picture as it is now: the last save may be older than the latest strokes or clearing.
    if (window.bodyKind() == memo::BodyKind::Ink)
        return !window.memo().bodyDeferred && window.inkView()->hasContent();
    return !richtext::isBodyEmpty(*window.editor()->document());
}

std::shared_ptr<const std::string> transferBody(memowindow::MemoWindow& window) {
    // prepareWrite runs first so memo().body holds the current content; the one copy is then
    // shared by every recipient of the run.
    window.prepareWrite();
    return std::make_shared<const std::string>(window.memo().body);
}

picker::PickerContext SendCommands::pickerContext() { return m_desk.pickerContext(); }

namespace {

// Turns the memo's saved parties into picker entries, so the dialog opens with the recipients
// chosen last time.
std::vector<picker::ChosenEntry> savedRecipients(const memo::Memo& m) {
    std::vector<picker::ChosenEntry> out;
    for (const memo::MemoParty& p : m.parties) out.push_back({p.name, p.userId, p.address, p.email});
    return out;
}

} // namespace

void SendCommands::send(memowindow::MemoWindow& window, bool forward) {
    const uint8_t kind = window.memo().header.kindByte();
    // Forwarding accepts only received memos; a plain send accepts own or received memos; any
    // other kind does nothing.
    if (forward ? kind != memo::ReceivedMemo : (kind != memo::OwnMemo && kind != memo::ReceivedMemo)) return;
    if (!mayStart(window) || !bodyNotEmpty(window)) return;
    if (qt::refuseFurtherDialog()) return;

    // The picker can let the memo window close while it is open, so every later use of window is
    // checked through alive first.
    QPointer<memowindow::MemoWindow> alive(&window);
    picker::PickerKind pickerKind = picker::PickerKind::Recipients;
    // The plain picker may hand over to the organisation-chart picker once; a second OrgChart
    // result ends the command.
    while (true) {
        std::unique_ptr<picker::RecipientDialog> dialog =
            picker::runPicker(pickerKind, m_desk.pickerContext(), savedRecipients(window.memo()), false);
        if (!alive || !dialog->usable() || dialog->pickerResult() == picker::PickerResult::Cancelled) return;

        // The dialog edits the memo's saved recipient list.
        std::vector<memo::MemoParty>& parties = window.memo().parties;
        // The choice is written back even when the user moves on to the organisation chart, and
        // the memo is marked modified so the new list gets saved.
        parties.clear();
        for (const picker::ChosenEntry& e : dialog->chosen()) parties.push_back({e.address, e.id, e.name, e.email});
        window.setModified(true);

        switch (dialog->pickerResult()) {
        case picker::PickerResult::Send: {
            std::vector<peer::RunRecipient> recipients;
            for (const picker::ChosenEntry& e : dialog->chosen()) recipients.push_back({e.address, e.id, e.name});
            // Send with nobody chosen starts no run.
            if (recipients.empty()) return;
            return startRun(window, RunKind::Send, std::move(recipients), dialog->removeDelivered());
        }
        case picker::PickerResult::OrgChart:
            // The chosen list, kept in the memo above, goes on in the organisation chart.
            if (pickerKind == picker::PickerKind::OrgChartRecipients) return;
            pickerKind = picker::PickerKind::OrgChartRecipients;
            continue;
        default: return;
        }
    }
}

void SendCommands::reply(memowindow::MemoWindow& window) {
    if (window.memo().header.kindByte() != memo::ReceivedMemo) return;
    if (!mayStart(window) || !bodyNotEmpty(window)) return;
    const memo::MemoParty& sender = window.memo().sender;
    // A reply needs both the sender's address and name; if either is missing, the user is told and
    // nothing is sent.
    if (sender.address.empty() || sender.name.empty()) {
        showMessage(text::kNoSender);
        return;
    }
    // Only a text memo unchanged since reading triggers the question, and it defaults to No; ink
    // memos are never asked.
    if (window.bodyKind() == memo::BodyKind::Text && !window.editedSinceRead() && !window.isModified()) {
        Prompt question;
        question.text = text::kReplyUnchanged;
        question.icon = PromptIcon::Question;
        question.buttons = PromptButtons::YesNo;
        question.defaultAnswer = PromptAnswer::No;
        QPointer<memowindow::MemoWindow> alive(&window);
        // The question runs its own event loop, so the window is checked again before it is used.
        if (prompter().ask(question) != PromptAnswer::Yes || !alive) return;
    }
    // One recipient, the sender, and the remove-delivered rule does not apply.
    startRun(window, RunKind::Reply, {{sender.address, sender.userId, sender.name}}, false);
}

memowindow::MemoWindow* SendCommands::broadcast(const std::filesystem::path& file) {
    // Unlike mayStart, these refusals are silent and return null.
    if (!m_network.available || m_desk.directoryBusy()) return nullptr;
    const std::optional<peer::BroadcastRequest> request = peer::readBroadcastFile(IniDocument::load(file));
    if (!request) return nullptr;
    memowindow::MemoWindow* window = m_desk.newTextMemo();
    if (!window) return nullptr;
    if (request->content == peer::BroadcastRequest::Content::File) {
        // If the import fails, the new memo is returned unsent.
        if (!window->importFile(request->file)) return window; // told; the empty memo stays
    } else {
        // A carriage return ends a paragraph as a line feed does.
        QString text = QString::fromStdString(request->text);
        // "\r\n" is replaced before a lone '\r', so each pair becomes one line feed instead of
        // two: "a\r\nb\rc" becomes "a\nb\nc".
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        window->setText(text);
    }
    // With an empty body or no destinations, the memo is left open and nothing is sent.
    if (!bodyNotEmpty(*window) || request->destinations.empty()) return window;
    std::vector<peer::RunRecipient> recipients;
    // Broadcast destinations carry only an address; ID and name stay empty.
    for (const std::string& address : request->destinations) recipients.push_back({address, {}, {}});
    startRun(*window, RunKind::Broadcast, std::move(recipients), false);
    return window;
}

bool SendCommands::forwardReceived(memowindow::MemoWindow& window) {
    // No question, directory check or body check here; only the network and a run already under
    // way stop it.
    if (!m_network.available || sending(window)) return false;
    const settings::Settings& s = m_desk.settings();
    const std::vector<std::string> addresses = peer::forwardingAddresses(
        cp949::fromUtf8(s.opForwardAddrList), window.memo().sender.address, m_network.ownAddress.toStdString());
    if (addresses.empty()) return false;
    std::vector<peer::RunRecipient> recipients;
    for (const std::string& a : addresses) recipients.push_back({a, {}, {}});
    startRun(window, RunKind::Forwarding, std::move(recipients), false);
    return true;
}

void SendCommands::startRun(memowindow::MemoWindow& window, RunKind kind, std::vector<peer::RunRecipient> recipients,
                            bool removeDelivered) {
    const settings::Settings& s = m_desk.settings();
    SendJob job;
    memo::MemoParty sender;
    // A forward keeps the original sender without the e-mail, never asks on failure and runs
    // quietly.
    if (kind == RunKind::Forwarding) {
        sender = window.memo().sender; // forwarded as it came
        sender.email.clear();
        job.options.askOnFailure = false;
        job.options.quiet = true;
    } else {
        sender = sendingIdentity(s, m_network.ownAddress.toStdString());
        job.options.askOnFailure = s.notifyUnsend;
        // A memo of ours that comes back through another desktop's forwarding stays there.
        if (s.opForward) m_forwarded.checkAndRegister(window.memo().header.id);
    }
    job.options.checkPing = s.checkPing;
    // transferBody calls prepareWrite, so the head built below is taken from the memo in the same
    // prepared state.
    job.body = transferBody(window);
    job.head = peer::memoHeadOf(window.memo(), std::move(sender));
    job.recipients = std::move(recipients);
    job.owner = &window;

    auto run = std::make_unique<Run>();
    run->kind = kind;
    run->window = &window;
    run->removeDelivered = removeDelivered;
    run->runner = std::make_unique<SendRunner>(std::move(job), m_network);
    // The raw pointer captured below stays valid until runEnded erases this run from m_runs.
    Run* raw = run.get();
    // Queued, so runEnded runs on a later turn of the event loop, after SendRunner has returned
    // from emitting finished.
    connect(raw->runner.get(), &SendRunner::finished, this, [this, raw] { runEnded(raw); }, Qt::QueuedConnection);
    window.setSending(true);
    m_runs.push_back(std::move(run));
    raw->runner->start();
}

void SendCommands::runEnded(Run* run) {
    const peer::SendRun& result = run->runner->run();
    const bool allDelivered = result.allDelivered();
    const RunKind kind = run->kind;
    memowindow::MemoWindow* window = run->window;
    if (window) window->setSending(false);

    if (window && kind == RunKind::Forwarding) {
        // A forwarded memo is discarded only when every recipient got it; otherwise it stays.
        if (allDelivered) m_desk.discardMemo(*window);
    } else if (window) {
        // Each delivered address removes the first party with that address. For example, with
        // parties A, B and C and deliveries to A and C, only B is left and the memo is marked
        // modified.
        if (run->removeDelivered) {
            bool changed = false;
            for (const peer::RunRecipient& r : result.recipientsWith(peer::RecipientOutcome::Delivered)) {
                auto& parties = window->memo().parties;
                const auto it = std::find_if(parties.begin(), parties.end(),
                                             [&](const memo::MemoParty& p) { return p.address == r.address; });
                if (it != parties.end()) {
                    parties.erase(it);
                    changed = true;
                }
            }
            if (changed) window->setModified(true);
        }
        if (!result.failureLines().empty()) {
            // Recipients whose desktop could not be reached or who were absent can be queued for
            // later; the choice is offered only when an outbox is set and at least one such
            // recipient exists.
            std::vector<peer::RunRecipient> later = result.recipientsWith(peer::RecipientOutcome::NotConnected);
            for (const peer::RunRecipient& r : result.recipientsWith(peer::RecipientOutcome::Absent)) later.push_back(r);
            QStringList lines;
            for (const std::string& line : result.failureLines()) lines << QString::fromStdString(line);
            UndeliveredDialog dialog(lines, m_outbox && !later.empty());
            QPointer<memowindow::MemoWindow> alive(window);
            m_desk.runDialog(dialog);
            // The dialog runs through the desk and the memo may close meanwhile, so window is
            // re-read from alive.
            window = alive;
            if (window && dialog.deliverLater() && m_outbox) {
                // The memo is prepared again before it is queued, so the outbox gets its current
                // body.
                window->prepareWrite();
                m_outbox->queue(window->memo(), later);
            }
        }
        // A memo that reached every recipient is discarded when CloseAfterSend is set.
        if (window && m_desk.settings().closeAfterSend && allDelivered) m_desk.discardMemo(*window);
    }
    // The run leaves m_runs only after all dialogs are answered, so sending(window) stays true,
    // and blocks a new send of this memo, while the undelivered dialog is open.
    const auto it = std::find_if(m_runs.begin(), m_runs.end(), [run](const auto& r) { return r.get() == run; });
    if (it != m_runs.end()) {
        std::unique_ptr<Run> gone = std::move(*it);
        m_runs.erase(it);
        gone->runner.release()->deleteLater(); // it is still on the stack of its own signal's caller
    }
    // Emitted after removal, so runningCount no longer includes this run.
    emit runEnded(kind, allDelivered);
}

} // namespace dm::messaging
