// SPDX-License-Identifier: MIT
#include "shell/app/memolistwindow.h"

#include "shell/features/commandrouter.h"
#include "shell/features/memodesk.h"
#include "shell/memowindow/memowindow.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace dm::app {

MemoListWindow::MemoListWindow() : QWidget(nullptr, Qt::Window) {
    // A top-level window whose closing does not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("메모 선택창"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    layout->addWidget(m_list);
    resize(320, 360);
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // Rows match m_memos by index because refresh adds exactly one item per memo, in order.
        const int row = m_list->row(item);
        if (row < 0 || static_cast<size_t>(row) >= m_memos.size()) return;
        m_memos[row]->showMemo();
        m_memos[row]->activateWindow();
    });
}

// Rebuilt from scratch each time; an item shows the trimmed first line, cut to 64 characters, e.g.
// "  Milk\neggs" shows "Milk".
void MemoListWindow::refresh(const std::vector<memowindow::MemoWindow*>& memos) {
    m_memos = memos;
    m_list->clear();
    for (memowindow::MemoWindow* memo : memos) {
        const QString first = memo->text().section(QLatin1Char('\n'), 0, 0).trimmed();
        m_list->addItem(first.isEmpty() ? QStringLiteral("(빈 메모)") : first.left(64));
    }
}

MemoManagerStandIn::MemoManagerStandIn(MemoDesk& desk, CommandRouter& commands) : m_desk(desk) {
    commands.handle(Command::MemoManager, [this] { open(); });
    // Both the tray command and the memo window command open the same list.
    commands.handle(memowindow::MemoCommand::MemoManager, [this](memowindow::MemoWindow&) { open(); });
    // The refresh on a closed memo happens only when the list has been opened.
    m_closed = QObject::connect(&desk, &MemoDesk::memoClosed, &desk, [this] {
        if (m_window) m_window->refresh(m_desk.memoWindows());
    });
}

MemoManagerStandIn::~MemoManagerStandIn() {
    // Disconnecting first keeps the memoClosed handler from reaching a deleted window.
    QObject::disconnect(m_closed);
    delete m_window;
}

void MemoManagerStandIn::open() {
    // Created on first use, then reused and refreshed on each open.
    if (!m_window) m_window = new MemoListWindow;
    m_window->refresh(m_desk.memoWindows());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void MemoManagerStandIn::stop(std::vector<std::string>&) {
    // Nothing to save, so failures stays untouched.
    delete m_window;
    m_window = nullptr;
}

} // namespace dm::app
