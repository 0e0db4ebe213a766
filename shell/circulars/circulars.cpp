// SPDX-License-Identifier: MIT
#include "shell/circulars/circulars.h"

#include "directory/picker/recipientdialog.h"
#include "peer/addressing.h"
#include "platform/prompter.h"
#include "platform/qt/modalcounter.h"
#include "shell/circulars/statusdialog.h"
#include "shell/messaging/desk.h"
#include "shell/messaging/memoreceiver.h"
#include "shell/messaging/messaging.h"
#include "shell/messaging/sendcommands.h"
#include "shell/messaging/sendrunner.h"
#include "shell/messaging/undelivereddialog.h"
#include "shell/settings/settings.h"

#include <QLoggingCategory>
#include <QTextEdit>

#include <algorithm>

Q_LOGGING_CATEGORY(lcCirculars, "deskmemo.circulars")

namespace dm::circulars {

// One hop in flight. The QPointer goes null if the memo window is destroyed. The runner is owned
// here until runEnded hands it to deleteLater. delivered is set by hopEnded once the single hop
// recipient reports Delivered.
struct Circulars::Run {
    QPointer<memowindow::MemoWindow> window;
    std::unique_ptr<messaging::SendRunner> runner;
    bool delivered = false;
};

namespace {

// Modal yes/no question. It is true only for Yes, so closing the prompt counts as No.
bool ask(const char* text) {
    Prompt question;
    question.text = text;
    question.icon = PromptIcon::Question;
    question.buttons = PromptButtons::YesNo;
    return prompter().ask(question) == PromptAnswer::Yes;
}

// Seeds the picker with the memo's current route as name, user id and address, in route order. The
// fourth field stays empty.
std::vector<picker::ChosenEntry> routeEntries(const peer::Route& route) {
    std::vector<picker::ChosenEntry> out;
    for (const memo::RecipientState& r : route) out.push_back({r.name, r.userId, r.address, {}});
    return out;
}

} // namespace

// Registers circularArrived as the receiver's receipt sender, so each circular that arrives is
// reported back to its originator. It also routes every incoming receipt from the network into
// applyReceipt.
Circulars::Circulars(messaging::MessagingDesk& desk, messaging::Messaging& messaging, OpenMemos openMemos,
                     QObject* parent)
    : QObject(parent), m_desk(desk), m_messaging(&messaging), m_openMemos(std::move(openMemos)) {
    messaging.receiver().setReceiptSender([this](memowindow::MemoWindow& window) { circularArrived(window); });
    connect(&messaging, &messaging::Messaging::receiptArrived, this, &Circulars::applyReceipt);
}

// The receiver's callback captures this, so it is cleared first. Windows whose hop is still
// running get their sending flag back to false.
Circulars::~Circulars() {
    if (m_messaging) m_messaging->receiver().setReceiptSender({}); // nothing to mark once circulars are gone
    for (auto& run : m_runs)
        if (run->window) run->window->setSending(false);
}

std::string Circulars::ownAddress() const { return m_messaging->network().ownAddress.toStdString(); }

// The raw pointers stay valid only while their Run is in m_runs; runEnded removes it.
std::vector<messaging::SendRunner*> Circulars::runners() const {
    std::vector<messaging::SendRunner*> out;
    for (const auto& r : m_runs) out.push_back(r->runner.get());
    return out;
}

// Returns false for commands this class does not handle, so the caller can pass them on.
bool Circulars::memoCommand(memowindow::MemoWindow& window, memowindow::MemoCommand command) {
    switch (command) {
    case memowindow::MemoCommand::StartCircular: start(window); return true;
    case memowindow::MemoCommand::PassCircular: passOn(window); return true;
    case memowindow::MemoCommand::CircularStatus: showStatus(window); return true;
    default: return false;
    }
}

// Allows at most one run per window here. It also needs the shared sending checks to agree and a
// non-empty body.
bool Circulars::mayStart(memowindow::MemoWindow& window) {
    if (!m_messaging) return false;
    messaging::SendCommands& sending = m_messaging->sending();
    const bool mine = std::any_of(m_runs.begin(), m_runs.end(), [&](const auto& r) { return r->window == &window; });
    return !mine && sending.mayStart(window) && sending.bodyNotEmpty(window);
}

void Circulars::start(memowindow::MemoWindow& window) {
    // kindByte is the low byte of header.kind; only plain own or received memos can become
    // circulars.
    const uint8_t kind = window.memo().header.kindByte();
    if (kind != memo::OwnMemo && kind != memo::ReceivedMemo) return;
    if (!mayStart(window) || qt::refuseFurtherDialog()) return;

    // The picker runs modally, so the window may be closed before it returns.
    QPointer<memowindow::MemoWindow> alive(&window);
    std::unique_ptr<picker::RecipientDialog> dialog = picker::runPicker(
        picker::PickerKind::CircularRoute, m_messaging->sending().pickerContext(), routeEntries(window.memo().recipients));
    if (!alive || !m_messaging || !dialog->usable()) return;
    const picker::PickerResult result = dialog->pickerResult();
    // Both Send and Kept store the edited route below; only Send goes on to dispatch.
    if (result != picker::PickerResult::Send && result != picker::PickerResult::Kept) return;

    // The route, in the dialog's order; a person already on it keeps the state it had.
    memo::Memo& m = window.memo();
    peer::Route route;
    for (const picker::ChosenEntry& e : dialog->chosen()) {
        // Looked up by address: a person kept from the old route keeps their receipt state, and a
        // newcomer starts at state 0.
        const std::optional<size_t> before = peer::recordOf(m.recipients, e.address);
        route.push_back({before ? m.recipients[*before].state : uint8_t(0), e.address, e.id, e.name});
    }
    m.recipients = std::move(route);
    window.recordsChanged();
    // With Kept, or when every person was removed, the route is saved but nothing is sent.
    if (result != picker::PickerResult::Send || m.recipients.empty()) return;

    m.sender = messaging::sendingIdentity(m_desk.settings(), ownAddress());
    // The next hop is computed from the route, the originator's address and this station's
    // address. Without one, the user is told and nothing is locked or sent.
    const std::optional<peer::RunRecipient> hop =
        peer::hopRecipient(m.recipients, m.sender, peer::nextHop(m.recipients, m.sender.address, ownAddress()));
    if (!hop) {
        showMessage(peer::circulartext::kNoNextHop);
        return;
    }
    // Only the low byte is replaced. For example, a kind of 0x00ABCD01 keeps 0x00ABCD in bits 8 to
    // 31 and gets CircularMaster in bits 0 to 7.
    m.header.kind = int32_t((uint32_t(m.header.kind) & ~0xFFu) | memo::CircularMaster);
    window.setLocked(true);
    window.update(); // the title strip shows the circular's kind
    runHop(window, m.sender, *hop);
}

void Circulars::passOn(memowindow::MemoWindow& window) {
    const uint8_t kind = window.memo().header.kindByte();
    // Passing on is for a received circular or the originator's master copy.
    if (kind != memo::ReceivedCircular && kind != memo::CircularMaster) return;
    if (!mayStart(window)) return;
    memo::Memo& m = window.memo();
    const std::string own = ownAddress();
    const std::optional<peer::RunRecipient> hop =
        peer::hopRecipient(m.recipients, m.sender, peer::nextHop(m.recipients, m.sender.address, own));
    if (!hop) {
        showMessage(peer::circulartext::kNoNextHop);
        return;
    }
    // A remark is asked for on a text nobody has written in yet (the originator's locked copy
    // takes none).
    if (window.bodyKind() == memo::BodyKind::Text && !m.state.locked && !window.editedSinceRead()) {
        QPointer<memowindow::MemoWindow> alive(&window);
        const bool remark = ask(peer::circulartext::kAskRemark);
        // The question is modal; the window or messaging may have gone while it was open.
        if (!alive || !m_messaging) return;
        if (remark) {
            window.showMemo();
            window.raise();
            window.activateWindow();
            window.editor()->setFocus();
            return;
        }
        if (!mayStart(window)) return; // something else started meanwhile
    }
    // The originator hears of the pass before this copy marks its own record passed-on and the hop
    // starts.
    report(window, uint32_t(peer::Code::CircularPassedOn), own);
    markOwn(window, memo::kReceiptPassedOn);
    // The next station sees the originator as the sender, as every station before it did.
    runHop(window, m.sender, *hop);
}

// markRecord returns false when this station's address is not on the route. Then neither the
// window nor listeners are told.
void Circulars::markOwn(memowindow::MemoWindow& window, uint8_t bit) {
    if (!peer::markRecord(window.memo().recipients, ownAddress(), bit)) return; // not on the route itself
    window.recordsChanged();
    emit routeChanged(&window);
}

// The job carries the whole route and header, so the next station gets the full circular and its
// receipt states. The sole recipient is the hop itself.
void Circulars::runHop(memowindow::MemoWindow& window, const memo::MemoParty& identity, const peer::RunRecipient& hop) {
    const settings::Settings& s = m_desk.settings();
    messaging::SendJob job;
    job.head.sender = identity;
    job.head.header = window.memo().header;
    job.head.recipients = window.memo().recipients;
    job.body = messaging::transferBody(window);
    job.recipients = {hop};
    job.options.askOnFailure = s.notifyUnsend;
    job.options.checkPing = s.checkPing;
    job.options.circularHop = true;
    job.owner = &window;

    auto run = std::make_unique<Run>();
    run->window = &window;
    run->runner = std::make_unique<messaging::SendRunner>(std::move(job), m_messaging->network());
    // raw stays valid for both lambdas because the Run is only destroyed in runEnded.
    Run* raw = run.get();
    connect(raw->runner.get(), &messaging::SendRunner::recipientDone, this,
            [this, raw](const peer::RecipientReport& report) { hopEnded(*raw, report); });
    // Queued, so runEnded runs later from the event loop rather than inside the runner's own emit.
    connect(raw->runner.get(), &messaging::SendRunner::finished, this, [this, raw] { runEnded(raw); },
            Qt::QueuedConnection);
    window.setSending(true);
    // The Run is registered before start, so mayStart already sees the window as busy and the
    // signals find a live Run.
    m_runs.push_back(std::move(run));
    raw->runner->start();
}

void Circulars::hopEnded(Run& run, const peer::RecipientReport& report) {
    if (report.outcome == peer::RecipientOutcome::Delivered) {
        run.delivered = true;
        return;
    }
    // hopReport maps the outcome and stage to a receipt code. With no code, the failure is left to
    // the undelivered list in runEnded.
    const std::optional<peer::Code> code = peer::hopReport(report.outcome, report.stage);
    memowindow::MemoWindow* window = run.window;
    if (!code || !window || !m_messaging) return;
    memo::Memo& m = window->memo();
    // Only an actual change to the failed recipient's record notifies the window and the status
    // dialog.
    if (peer::markRecord(m.recipients, report.recipient.address, peer::receiptBit(uint32_t(*code)))) {
        window->recordsChanged();
        emit routeChanged(window);
    }
    this->report(*window, uint32_t(*code), report.recipient.address);
}

void Circulars::report(memowindow::MemoWindow& window, uint32_t code, const std::string& address,
                       std::function<void(bool posted)> done) {
    const memo::Memo& m = window.memo();
    if (m.sender.address != ownAddress()) {
        m_messaging->postReceipt(code, m.header.id, m.sender.address, address, std::move(done));
        return;
    }
    const std::vector<memowindow::MemoWindow*> memos = m_openMemos();
    // It is applied only if some open copy with this memo id has the address on its route. done
    // then always gets true.
    const bool onAnyRoute = std::any_of(memos.begin(), memos.end(), [&](memowindow::MemoWindow* w) {
        return w->memo().header.id == m.header.id && peer::recordOf(w->memo().recipients, address);
    });
    if (onAnyRoute) {
        peer::qt::HandoverInfo info;
        info.receiptCode = code;
        info.memoId = m.header.id;
        info.address = address;
        info.peerAddress = ownAddress();
        applyReceipt(info);
    }
    if (done) done(true);
}

void Circulars::runEnded(Run* run) {
    // Everything needed is copied out first, because the Run is destroyed a few lines below.
    QPointer<memowindow::MemoWindow> window = run->window;
    const bool delivered = run->delivered;
    const peer::SendRun& result = run->runner->run();
    QStringList lines;
    for (const std::string& line : result.failureLines()) lines << QString::fromStdString(line);

    const auto it = std::find_if(m_runs.begin(), m_runs.end(), [run](const auto& r) { return r.get() == run; });
    if (it != m_runs.end()) {
        std::unique_ptr<Run> gone = std::move(*it);
        m_runs.erase(it);
        gone->runner.release()->deleteLater(); // it is still on the stack of its own signal's caller
    }
    if (window) window->setSending(false);

    // The undelivered dialog and the question are modal and can outlive this object; self is
    // checked after each.
    QPointer<Circulars> self(this);
    if (!lines.isEmpty()) {
        messaging::UndeliveredDialog dialog(lines, false);
        m_desk.runDialog(dialog);
        if (!self) return;
    }
    // A hop that did not get it: the circular may go on to whoever has not had it yet.
    if (!delivered && window && peer::hasUnvisited(window->memo().recipients, ownAddress()) &&
        ask(peer::circulartext::kAskContinue) && self && window)
        passOn(*window);
    // Emitted for every finished hop, even when the window has gone.
    if (self) emit hopFinished(delivered);
}

void Circulars::showStatus(memowindow::MemoWindow& window) {
    const uint8_t kind = window.memo().header.kindByte();
    if (kind != memo::CircularMaster && kind != memo::ReceivedCircular) return;
    if (qt::refuseFurtherDialog()) return;
    QPointer<memowindow::MemoWindow> alive(&window);
    const memo::Memo& m = window.memo();
    // isCircularResult decides how the dialog presents the route and whether resending is offered
    // to it.
    CircularStatusDialog dialog(m, peer::isCircularResult(m.header.kind, m.sender.address, ownAddress()));
    // Keeps an open status dialog live: receipts changing this window's route redraw it. The
    // dialog is the connection's context, so the link ends when the dialog goes out of scope.
    connect(this, &Circulars::routeChanged, &dialog, [&dialog, alive](memowindow::MemoWindow* changed) {
        if (alive && changed == alive) dialog.showRoute(alive->memo().recipients);
    });
    window.keepOnTop(true); // above every window while its status is shown
    m_desk.runDialog(dialog);
    if (!alive) return;
    window.keepOnTop(false); // back to the memo's own stacking
    // resendMissed needs the window, hence the alive check just above.
    if (dialog.resendChosen()) resendMissed(window);
}

void Circulars::resendMissed(memowindow::MemoWindow& window) {
    memo::Memo& m = window.memo();
    // Only for a memo that isCircularResult accepts with this station's address.
    if (!peer::isCircularResult(m.header.kind, m.sender.address, ownAddress())) return;
    // resetMissed returns how many records it reset; listeners are told only when that is above
    // zero. passOn runs either way.
    if (peer::resetMissed(m.recipients, ownAddress()) > 0) {
        window.recordsChanged();
        emit routeChanged(&window);
    }
    passOn(window);
}

void Circulars::circularArrived(memowindow::MemoWindow& window) {
    if (!m_messaging) return;
    // Both guards are captured, because the done callback may run after either object is gone.
    QPointer<memowindow::MemoWindow> alive(&window);
    QPointer<Circulars> self(this);
    // With CheckPing an originator that does not answer gets no receipt, and this copy then
    // does not mark itself received either: both copies keep telling the same.
    report(window, uint32_t(peer::Code::CircularReceived), ownAddress(), [self, alive](bool posted) {
        if (posted && self && alive) self->markOwn(*alive, memo::kReceiptReceived);
    });
}

void Circulars::applyReceipt(const peer::qt::HandoverInfo& info) {
    // The address in display form, used only in the log and receiptIgnored texts.
    const std::string shown = peer::visibleText(info.address, true);
    bool held = false, onRoute = false;
    for (memowindow::MemoWindow* w : m_openMemos()) {
        memo::Memo& m = w->memo();
        // held records that some open copy of this circular exists, even if the address is not on
        // its route.
        if (m.recipients.empty() || m.header.id != info.memoId) continue;
        held = true;
        if (!peer::recordOf(m.recipients, info.address)) continue;
        onRoute = true;
        // A memo whose body was left in its file (iconified) is saved only once the body is in:
        // read it now, or the mark would never reach the file.
        if (m.bodyDeferred && !w->host().loadDeferredBody(*w))
            qCWarning(lcCirculars) << "receipt for" << QString::fromStdString(shown)
                                   << "kept in memory only: the memo's body could not be read";
        // The route is compared before and after, so a receipt that changes nothing triggers no
        // save or redraw.
        const peer::Route before = m.recipients;
        peer::applyReceipt(m.recipients, info.receiptCode, info.address);
        if (m.recipients == before) continue;
        w->recordsChanged();
        emit routeChanged(w);
    }
    // Silent when at least one copy had the address on its route, even if its state was already
    // set.
    if (onRoute) return;
    // The text says whether the circular is open here with the address missing from its route, or
    // not open at all.
    const QString why = held ? QStringLiteral("receipt %1 from %2: %3 is not on the route of circular %4")
                                   .arg(info.receiptCode)
                                   .arg(QString::fromStdString(info.peerAddress), QString::fromStdString(shown),
                                        QString::fromStdString(info.memoId.toString()))
                             : QStringLiteral("receipt %1 from %2 for %3: no such circular is open here")
                                   .arg(info.receiptCode)
                                   .arg(QString::fromStdString(info.peerAddress),
                                        QString::fromStdString(info.memoId.toString()));
    qCInfo(lcCirculars).noquote() << why;
    // Listeners get the same text that was logged.
    emit receiptIgnored(why);
}

} // namespace dm::circulars
