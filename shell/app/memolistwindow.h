// SPDX-License-Identifier: MIT
// A plain list of the open memos (the first line of each); choosing one shows it and brings it
// forward. It stands where the memo manager opens (Alt + click, the menu, holding the button)
// until the memo manager window exists.
#pragma once

#include <QWidget>

#include <vector>

class QListWidget;

namespace dm::memowindow {
class MemoWindow;
}

namespace dm::app {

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

} // namespace dm::app
