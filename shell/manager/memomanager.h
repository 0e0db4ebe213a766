// SPDX-License-Identifier: MIT
// Discarding memos on the desktop and the memo manager, as one piece the program plugs in: the
// memo window's "버리기" and its close box (the content test, the question, the sound, the
// animation), the tray's "모두 버리기", the tick's recycle-bin check with its notice "휴지통
// 알림", and the manager window "메모 선택창".
#pragma once

#include "memo/recyclebin.h"
#include "shell/manager/managerhost.h"
#include "shell/manager/managerwindow.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

namespace dm::manager {

class MemoManager : public QObject {
    Q_OBJECT
public:
    explicit MemoManager(ManagerHost& host, QObject* parent = nullptr);
    ~MemoManager() override;

    enum class Ask {
        IfContent, // "버리기" and the close box
        Never,     // what the user already chose to discard: a memo sent with CloseAfterSend, ...
    };
    // The one way a memo leaves the desktop: nothing for a locked memo; a memo with content asks
    // "메모를 버리시겠습니까?" first (Ask::IfContent). Then the sound, the window's rectangle
    // flying off, the copy into the recycle bin (UseRecycled, which the tick's notice counts),
    // the file and window gone and the manager window brought up to date. True when the memo
    // was discarded; a copy or read that failed is told and the memo stays.
    bool discard(memowindow::MemoWindow& window, Ask ask = Ask::IfContent);
    // "모두 버리기(&C)": only while no dialog is open and a memo is open; asks (No as the
    // default), then every unlocked memo goes, copied into the recycle bin when UseRecycled is on,
    // without sound, question or animation.
    void discardAll();
    // The 10-second tick: after a memo was filed in the recycle bin, more than 200 files there
    // bring up the notice (not while a dialog is open).
    void tick();
    // Opens (or raises) the manager window.
    void open();
    // The open memos changed (a memo came, went, or was received): the window follows.
    void memosChanged();
    // The program ends: the manager window and the notice close.
    void closeWindows();

    ManagerWindow* window() const { return m_window; }
    QDialog* notice() const { return m_notice; }
    memo::RecycleBin& recycleBin() { return m_bin; }

private:
    void showNotice();
    void animateAway(const QRect& from);

    ManagerHost& m_host;
    memo::RecycleBin m_bin;
    QPointer<ManagerWindow> m_window;
    QPointer<QDialog> m_notice;
};

} // namespace dm::manager
