// SPDX-License-Identifier: MIT
#include "pocket/dialogs.h"

#include "platform/prompter.h"
#include "platform/qt/dialogbuttons.h"
#include "pocket/icons.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dm::pocket {

// Rows keep their given order, so m_chosen, set from a row's top-level index, indexes the same
// vector the caller passed.
MemoListDialog::MemoListDialog(const std::vector<MemoRow>& rows, std::optional<size_t> current, QWidget* parent)
    : QDialog(parent), m_list(new QTreeWidget(this)) {
    setWindowTitle(QStringLiteral("메모 목록"));
    m_list->setHeaderLabels({QStringLiteral("메모"), QStringLiteral("편집 일시")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->header()->setStretchLastSection(false);
    m_list->setColumnWidth(0, 120);
    m_list->setColumnWidth(1, 130);
    for (const MemoRow& row : rows) {
        auto* item = new QTreeWidgetItem(m_list, {QString::fromStdString(row.text), QString::fromStdString(row.time)});
        item->setIcon(0, icon(row.kind == VMCE_KIND_DRAWING ? Picture::DrawingMemo : Picture::TextMemo));
    }
    // The current memo is preselected only when its index names an existing row.
    if (current && *current < rows.size()) m_list->setCurrentItem(m_list->topLevelItem(int(*current)));
    // Activation and the view button both go through view(), which checks for a selection before
    // accepting.
    connect(m_list, &QTreeWidget::itemActivated, this, [this] { view(); });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* show = buttons->addButton(QStringLiteral("보기"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("취소"), QDialogButtonBox::RejectRole);
    // The view button is wired to view() rather than to accept, so the dialog closes only with a
    // chosen row.
    connect(show, &QPushButton::clicked, this, [this] { view(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}

void MemoListDialog::view() {
    QTreeWidgetItem* item = m_list->currentItem();
    // The current item may exist without being selected, which counts as no choice: a message is
    // shown and the dialog stays open.
    if (!item || !item->isSelected()) {
        showMessage(kChooseFromList);
        return;
    }
    m_chosen = size_t(m_list->indexOfTopLevelItem(item));
    accept();
}

CustomColourDialog::CustomColourDialog(const QColor& initial, QWidget* parent) : QDialog(parent), m_preview(new QWidget(this)) {
    setWindowTitle(QStringLiteral("사용자 정의색 선택"));
    auto* grid = new QGridLayout;
    const QString names[3] = {QStringLiteral("빨강"), QStringLiteral("초록"), QStringLiteral("파랑")};
    // The sliders start at the initial colour's components, each in 0..255.
    const int values[3] = {initial.red(), initial.green(), initial.blue()};
    for (int i = 0; i < 3; ++i) {
        m_sliders[i] = new QSlider(Qt::Horizontal, this);
        m_sliders[i]->setRange(0, 255);
        m_sliders[i]->setValue(values[i]);
        m_sliders[i]->setAccessibleName(names[i]);
        m_values[i] = new QLabel(this);
        // Each value label is kept at least as wide as "255", so the grid does not shift as the
        // numbers change width.
        m_values[i]->setMinimumWidth(m_values[i]->fontMetrics().horizontalAdvance(QStringLiteral("255")));
        grid->addWidget(new QLabel(names[i], this), i, 0);
        grid->addWidget(m_sliders[i], i, 1);
        grid->addWidget(m_values[i], i, 2);
        connect(m_sliders[i], &QSlider::valueChanged, this, &CustomColourDialog::updatePreview);
    }
    m_preview->setMinimumHeight(40);
    // Needed for the Window palette colour set in updatePreview to be painted.
    m_preview->setAutoFillBackground(true);

    QDialogButtonBox* buttons = qt::okCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_preview);
    layout->addWidget(buttons);
    // Called once here so the labels and preview show the initial colour before any slider moves.
    updatePreview();
}

QColor CustomColourDialog::colour() const {
    return QColor(m_sliders[0]->value(), m_sliders[1]->value(), m_sliders[2]->value());
}

void CustomColourDialog::updatePreview() {
    for (int i = 0; i < 3; ++i) m_values[i]->setText(QString::number(m_sliders[i]->value()));
    QPalette palette = m_preview->palette();
    palette.setColor(QPalette::Window, colour());
    m_preview->setPalette(palette);
}

EmptyView::EmptyView(QWidget* parent) : QWidget(parent) {}

// Must match the icon and caption rectangles drawn in paintEvent, or taps and pictures drift
// apart.
QRect EmptyView::tapArea(QPoint iconAt) {
    // The icon and the 16-pixel caption line 4 pixels below it, a little wider for a finger.
    return QRect(iconAt.x() - 16, iconAt.y(), kIconSize + 32, kIconSize + 4 + 16);
}

void EmptyView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    auto item = [&](QPoint at, Picture which, const QString& caption) {
        painter.drawPixmap(at, picture(which, kIconSize));
        // The caption box is the lower part of tapArea: the same x and width, 16 pixels tall,
        // starting 4 pixels below the icon.
        painter.drawText(QRect(at.x() - 16, at.y() + kIconSize + 4, kIconSize + 32, 16), Qt::AlignCenter, caption);
    };
    item(kDrawingAt, Picture::DrawingMemo, QStringLiteral("새 그림"));
    item(kMemoAt, Picture::TextMemo, QStringLiteral("새 메모"));
}

void EmptyView::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left-button release counts; the drawing icon is tested first, so a point inside both
    // areas asks for a drawing.
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    if (tapArea(kDrawingAt).contains(at))
        emit newDrawingRequested();
    else if (tapArea(kMemoAt).contains(at))
        emit newMemoRequested();
}

} // namespace dm::pocket
