// SPDX-License-Identifier: MIT
#include "shell/messaging/progresswindow.h"

#include "peer/sendrun.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::messaging {

// Builds the status line, the bar with its percentage label beside it, and a right-aligned cancel
// button, then shows the preparing text at 0% until the run reports.
ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog), m_status(new QLabel(this)), m_bar(new QProgressBar(this)), m_percent(new QLabel(this)),
      m_cancel(new QPushButton(QStringLiteral("취소"), this)) {
    setWindowTitle(QString::fromUtf8(peer::sendtext::kProgressTitle));
    // Closing this top-level window must never count toward quitting the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_status->setTextFormat(Qt::PlainText); // names come from other desktops
    m_status->setMinimumWidth(320);
    m_bar->setTextVisible(false);
    auto* row = new QHBoxLayout;
    row->addWidget(m_bar, 1);
    row->addWidget(m_percent);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addLayout(row);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressWindow::requestCancel);
    setStatus(QString::fromUtf8(peer::sendtext::kPreparing));
    setProgress(0, 100, 0);
}

void ProgressWindow::setStatus(const QString& text) { m_status->setText(text); }
QString ProgressWindow::status() const { return m_status->text(); }
QString ProgressWindow::percentText() const { return m_percent->text(); }

// The bar's range takes low and high in either order and clamps pos into it, while the percentage
// is computed separately in 64-bit so (pos - low) * 100 cannot overflow int; for example low 0,
// high 2000, pos 500 gives "25%", and low equal to high shows "100%".
void ProgressWindow::setProgress(int low, int high, int pos) {
    m_bar->setRange(std::min(low, high), std::max(low, high));
    m_bar->setValue(std::clamp(pos, m_bar->minimum(), m_bar->maximum()));
    const long long span = (long long)high - low;
    const long long percent = span == 0 ? 100 : std::clamp<long long>(((long long)pos - low) * 100 / span, 0, 100);
    m_percent->setText(QString::asprintf("%d%c", int(percent), '%'));
}

// Only the first request counts: the button is disabled and cancelled() is emitted once, however
// often the button or the close box is used afterwards.
void ProgressWindow::requestCancel() {
    if (m_cancelled) return;
    m_cancelled = true;
    m_cancel->setEnabled(false);
    emit cancelled();
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
    // Closing the window is a cancel; the run closes it when it has ended.
    requestCancel();
    event->ignore();
}

} // namespace dm::messaging
