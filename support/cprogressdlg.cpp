// SPDX-License-Identifier: MIT
#include "support/cprogressdlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// The bar and both labels are created as children of the dialog, so Qt deletes them with it; the
// pointers need no cleanup.
CProgressDlg::CProgressDlg(const QString& caption)
    : m_bar(new QProgressBar(this)), m_percent(new QLabel(this)), m_status(new QLabel(this)) {
    setWindowTitle(caption);
    setModal(false);
    m_bar->setTextVisible(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &CProgressDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_bar);
    layout->addWidget(m_percent);
    layout->addWidget(buttons);
    // SetRange goes through update, so the percent label reads "0%" as soon as the dialog is built
    // rather than starting blank.
    SetRange(0, 100);
}

bool CProgressDlg::Create(QWidget* parent) {
    // setParent with only a parent would drop the window flags; adding Qt::Dialog keeps it a
    // separate window over the parent instead of a child widget inside it.
    if (parent) setParent(parent, windowFlags() | Qt::Dialog);
    show();
    return true;
}

void CProgressDlg::SetRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
    // QProgressBar needs minimum <= maximum, so a reversed range is sorted for the bar, while
    // m_lower/m_upper keep the caller's order for the percent: range 100..0 at position 25 shows
    // 75%.
    m_bar->setRange(std::min(lower, upper), std::max(lower, upper));
    update(m_pos);
}

int CProgressDlg::SetStep(int step) { return std::exchange(m_step, step); }
int CProgressDlg::SetPos(int pos) { return update(pos); }
int CProgressDlg::OffsetPos(int delta) { return update(m_pos + delta); }
int CProgressDlg::StepIt() {
    int next = m_pos + m_step;
    // With range 0-100 and step 10, position 95 gives 105, which wraps to 0 + 5 = 5.
    if (next > m_upper) next = m_lower + (next - m_upper); // wraps like the progress control
    return update(next);
}

void CProgressDlg::SetStatus(const QString& text) { m_status->setText(text); }
QString CProgressDlg::percentText() const { return m_percent->text(); }
QString CProgressDlg::statusText() const { return m_status->text(); }

// The dialog is only hidden, not destroyed, so the flag stays readable through CheckCancelButton.
void CProgressDlg::reject() {
    m_cancelled = true;
    hide();
}

int CProgressDlg::update(int newPos) {
    // A Cancel click is handled inside this call, so m_cancelled can change during any position
    // update.
    QCoreApplication::processEvents(); // keep the user interface alive during long work
    int previous = m_pos;
    m_pos = newPos;
    m_bar->setValue(std::clamp(newPos, m_bar->minimum(), m_bar->maximum()));
    long long span = (long long)m_upper - m_lower;
    // Widened to long long so that large ranges cannot overflow the multiply. An empty range shows
    // 100%; range 0-200 at position 50 gives 50 * 100 / 200 = 25%.
    long long percent = span == 0 ? 100 : ((long long)m_pos - m_lower) * 100 / span;
    percent = std::clamp<long long>(percent, 0, 100);
    m_percent->setText(QString::asprintf("%d%c", int(percent), '%'));
    return previous;
}
