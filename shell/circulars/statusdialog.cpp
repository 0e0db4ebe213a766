// SPDX-License-Identifier: MIT
#include "shell/circulars/statusdialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dm::circulars {

namespace {
// Widths in the order of the header labels: target, received, passed on, state.
constexpr int kColumnWidths[] = {180, 50, 50, 70};
}

CircularStatusDialog::CircularStatusDialog(const memo::Memo& memo, bool resendAllowed, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(peer::circulartext::kStatusTitle));
    m_caption = new QLabel(QString::fromStdString(peer::statusCaption(memo.header.kind, memo.sender)), this);
    // Plain text, so a sender's name taken from the memo is never read as rich-text markup.
    m_caption->setTextFormat(Qt::PlainText);

    m_list = new QTreeWidget(this);
    // The rows are a flat list with no branch decoration.
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({QString::fromUtf8(peer::circulartext::kColumnTarget),
                             QString::fromUtf8(peer::circulartext::kColumnReceived),
                             QString::fromUtf8(peer::circulartext::kColumnPassedOn),
                             QString::fromUtf8(peer::circulartext::kColumnState)});
    // The bound 4 matches both kColumnWidths and the four header labels.
    for (int c = 0; c < 4; ++c) m_list->setColumnWidth(c, kColumnWidths[c]);
    // The state column keeps its 70 instead of taking up the leftover width.
    m_list->header()->setStretchLastSection(false);
    // The sum of the column widths, 180 + 50 + 50 + 70 = 350, plus 24, gives a minimum of 374.
    m_list->setMinimumWidth(180 + 50 + 50 + 70 + 24);

    m_resendButton = new QPushButton(QString::fromUtf8(peer::circulartext::kResend), this);
    // Whether resending is offered is up to the caller; the dialog only shows that choice.
    m_resendButton->setEnabled(resendAllowed);
    m_close = new QPushButton(QStringLiteral("닫기"), this);
    m_close->setDefault(true);
    // The flag is set before accept(), so after exec() the caller can tell "다시 보내기" apart from
    // closing. Closing rejects the dialog and leaves resendChosen() false.
    connect(m_resendButton, &QPushButton::clicked, this, [this] {
        m_resend = true;
        accept();
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_resendButton);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    showRoute(memo.recipients);
}

void CircularStatusDialog::showRoute(const peer::Route& route) {
    // The row index of the current selection, or -1 when nothing is selected. It is taken before
    // clear(), which deletes the items.
    const int current = m_list->indexOfTopLevelItem(m_list->currentItem());
    m_list->clear();
    for (const peer::RouteStatusRow& row : peer::statusRows(route))
        m_list->addTopLevelItem(new QTreeWidgetItem(
            QStringList{QString::fromStdString(row.target), QString::fromStdString(row.received),
                        QString::fromStdString(row.passedOn), QString::fromStdString(row.state)}));
    // The selection is restored by position, not by content. If the new route has fewer rows than
    // that index, the selection is dropped.
    if (current >= 0 && current < m_list->topLevelItemCount()) m_list->setCurrentItem(m_list->topLevelItem(current));
}

} // namespace dm::circulars
