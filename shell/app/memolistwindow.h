// SPDX-License-Identifier: MIT
// A plain list of the open memos (the first line of each); choosing one shows it and brings it
// forward. It stands where the memo manager opens (Alt + click, the menu, holding the button)
// until the memo manager window exists: MemoManagerStandIn carries out the MemoManager commands
// with it.
#pragma once

#include "shell/features/feature.h"

#include <QWidget>

#include <vector>

class QListWidget;

namespace dm::memowindow {
class MemoWindow;
}

namespace dm::app {

class CommandRouter;
class MemoDesk;

class MemoListWindow : public QWidget {
    Q_OBJECT
public:
    MemoListWindow();
    // Lists `memos` (not owned; the list must be refreshed when they change).
    void refresh(const std::vector<memowindow::MemoWindow*>& memos);
    QListWidget* list() const { return m_list; }

private:
    QListWidget* m_list = nullptr;
    std::vector<memowindow::MemoWindow*> m_memos;
};

// Opens the list for the tray's and the memo windows' MemoManager commands, refreshes it when a
// memo closes, and closes it at the end.
class MemoManagerStandIn : public Feature {
public:
    MemoManagerStandIn(MemoDesk& desk, CommandRouter& commands);
    ~MemoManagerStandIn() override;

    void open();
    MemoListWindow* window() const { return m_window; }

    void stop(std::vector<std::string>& failures) override;

private:
    MemoDesk& m_desk;
    MemoListWindow* m_window = nullptr;
    QMetaObject::Connection m_closed;
};

} // namespace dm::app
