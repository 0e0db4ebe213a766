// SPDX-License-Identifier: MIT
// Circulars on the desktop: "회람 돌리기" (the route dialog "회람 대상 지정", then the first hop),
// "회람 전달" (the remark question, the PassedOn receipt, the next hop), one hop per sending run
// with its failures marked on the route and reported to the originator, the question whether
// to go on to the next person, the status dialog "회람 상태 조회" with "없는 사람 다시 보내기", the
// receipt a station sends when a circular arrives, and the receipts that arrive here, applied
// to every open copy of their circular. The rules are in peer/circular.h; the runs are
// messaging's SendRunner.
#pragma once

#include "peer/circular.h"
#include "peer/qt/memolistener.h"
#include "shell/memowindow/memowindow.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace dm::messaging {
class Messaging;
class MessagingDesk;
class SendRunner;
} // namespace dm::messaging

namespace dm::circulars {

class CircularStatusDialog;

class Circulars : public QObject {
    Q_OBJECT
public:
    // The memo windows open on this desktop (receipts look for their circular among them).
    using OpenMemos = std::function<std::vector<memowindow::MemoWindow*>()>;

    // Installs itself on `messaging`: the receipt of circulars that arrive, and the receipts
    // that arrive on the listener. Everything passed must outlive this object.
    Circulars(messaging::MessagingDesk& desk, messaging::Messaging& messaging, OpenMemos openMemos,
              QObject* parent = nullptr);
    ~Circulars() override;

    // StartCircular, PassCircular and CircularStatus; false for any other command.
    bool memoCommand(memowindow::MemoWindow& window, memowindow::MemoCommand command);

    // "회람 돌리기(&O)...": the route dialog; "보내기(&S)" makes the memo the originator's copy
    // (kind 2, locked, this desktop its sender) and sends it to the first station.
    void start(memowindow::MemoWindow& window);
    // "회람 전달(&P)": on to the next hop (asking first for a remark on an unchanged text).
    void passOn(memowindow::MemoWindow& window);
    // "회람 상태 조회(&T)...": the status dialog, the memo kept on top while it is open.
    void showStatus(memowindow::MemoWindow& window);
    // "없는 사람 다시 보내기": the absent and failed stations of the circular result become
    // unvisited again and the circular is passed on to the first of them.
    void resendMissed(memowindow::MemoWindow& window);

    // A receipt that arrived on the listener: applied to every open copy of its circular whose
    // route holds exactly its address. One that matches nothing changes nothing and is logged.
    void applyReceipt(const peer::qt::HandoverInfo& info);

    size_t runningCount() const { return m_runs.size(); }
    std::vector<messaging::SendRunner*> runners() const;

signals:
    // A copy's route records changed (a receipt, a hop's failure, the own receipt).
    void routeChanged(dm::memowindow::MemoWindow* window);
    // A receipt changed nothing: `why` says so (it is logged as well).
    void receiptIgnored(const QString& why);
    // A hop's run has ended and its end was handled (questions answered).
    void hopFinished(bool delivered);

private:
    struct Run;
    bool mayStart(memowindow::MemoWindow& window);
    void runHop(memowindow::MemoWindow& window, const memo::MemoParty& identity, const peer::RunRecipient& hop);
    void hopEnded(Run& run, const peer::RecipientReport& report);
    void runEnded(Run* run);
    void circularArrived(memowindow::MemoWindow& window);
    void markOwn(memowindow::MemoWindow& window, uint8_t bit);
    // Reports `code` about `address` to the circular's originator; a desktop that is the
    // originator itself applies it to its own copies at once, without the network.
    void report(memowindow::MemoWindow& window, uint32_t code, const std::string& address,
                std::function<void(bool posted)> done = {});
    std::string ownAddress() const;

    messaging::MessagingDesk& m_desk;
    QPointer<messaging::Messaging> m_messaging;
    OpenMemos m_openMemos;
    std::vector<std::unique_ptr<Run>> m_runs;
};

} // namespace dm::circulars
