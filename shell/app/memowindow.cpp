// SPDX-License-Identifier: MIT
#include "shell/app/memowindow.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace dm::app {

MemoWindow::MemoWindow(std::unique_ptr<MemoDocument> memo) : QWidget(nullptr, Qt::Window), m_memo(std::move(memo)) {
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_edit = new QPlainTextEdit(this);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setPlainText(m_memo->text());
    layout->addWidget(m_edit);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, m_memo->colour());
    pal.setColor(QPalette::Base, m_memo->colour());
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    m_edit->setPalette(pal);
    setAutoFillBackground(true);
    const QRect r = m_memo->geometry();
    if (r.isValid()) setGeometry(r);
    else resize(300, 200);
    setWindowTitle(QStringLiteral("메모"));
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] { m_lastChange = QDateTime::currentSecsSinceEpoch(); });
}

MemoWindow::~MemoWindow() = default;

QString MemoWindow::text() const { return m_edit->toPlainText(); }

void MemoWindow::setText(const QString& text) { m_edit->setPlainText(text); }

void MemoWindow::syncToMemo() {
    m_memo->setText(m_edit->toPlainText());
    if (isVisible()) m_memo->setGeometry(geometry());
}

void MemoWindow::tick() {
    if (m_lastChange == 0) return;
    if (QDateTime::currentSecsSinceEpoch() - m_lastChange < kSaveDelaySeconds) return;
    saveNow();
}

bool MemoWindow::saveNow() {
    syncToMemo();
    if (!m_memo->changed()) {
        m_lastChange = 0;
        return true;
    }
    const bool saved = m_memo->save();
    if (saved) m_lastChange = 0;
    return saved;
}

void MemoWindow::showMemo() {
    m_memo->setHidden(false);
    show();
    raise();
}

void MemoWindow::hideMemo() {
    syncToMemo();
    m_memo->setHidden(true);
    hide();
}

void MemoWindow::closeEvent(QCloseEvent* event) {
    // The user closing the window hides the memo; the file stays.
    hideMemo();
    event->ignore();
}

} // namespace dm::app
