// SPDX-License-Identifier: MIT
#include "tools/todayhost/todayscreen.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDate>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>

namespace dm::todayhost {
namespace {

// Returned to items for the Text role of the colour query; the header, the rule under it and the
// gradient use their own colours.
const QColor kTextColour(0x1E, 0x2A, 0x3A);
// Answers the Highlight role of the colour query and is also the pen for the date line in
// paintEvent.
const QColor kHighlight(0x2A, 0x6E, 0xC8);

QString todayText() {
    // QDate::dayOfWeek gives 1 for Monday up to 7 for Sunday, so the `% 7` below turns Sunday into
    // 0 and this table starts with Sunday; a Wednesday (3) picks the fourth entry.
    static const char* const kWeekdays[] = {"일", "월", "화", "수", "목", "금", "토"};
    const QDate today = QDate::currentDate();
    // arg(int) adds no padding, so month 3 and day 9 appear as 3 and 9, not 03 and 09.
    return QStringLiteral("%1년 %2월 %3일 %4요일")
        .arg(today.year())
        .arg(today.month())
        .arg(today.day())
        .arg(QString::fromUtf8(kWeekdays[today.dayOfWeek() % 7]));
}

} // namespace

// The timer starts at once and calls refresh every kRefreshMs (2000 ms) even before any item is
// added; with no items refresh simply does nothing.
TodayScreen::TodayScreen(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Today"));
    // Fixed at 240 by 320; layOut gives every item the full width() of 240 pixels.
    setFixedSize(kScreenSize);
    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &TodayScreen::refresh);
    m_timer.start();
}

TodayScreen::~TodayScreen() {
    // The items' code lives in their libraries: destroy the windows before unloading.
    for (auto& item : m_items) delete item->widget;
}

// On any failure the local unique_ptr drops the half-built Item, so m_items only ever holds items
// whose creation export was found.
bool TodayScreen::addItem(const QString& pluginPath, QString* error) {
    auto item = std::make_unique<Item>();
    item->library = std::make_unique<QLibrary>(pluginPath);
    if (!item->library->load()) {
        if (error) *error = item->library->errorString();
        return false;
    }
    auto create = reinterpret_cast<InitializeCustomItemFn>(item->library->resolve("InitializeCustomItem"));
    // Only the creation export is required; a null options function just means contextMenuEvent
    // offers no menu for this item.
    item->options = reinterpret_cast<CustomItemOptionsFn>(item->library->resolve("CustomItemOptionsDlgProc"));
    if (!create) {
        if (error) *error = pluginPath + QStringLiteral(": no InitializeCustomItem");
        return false;
    }
    item->record = std::make_unique<TodayListItem>();
    // The plug-in gets the record it fills in and the screen as parent; a null window is kept,
    // counted by itemCount, and skipped by refresh, clearCache, layOut and the context menu.
    item->widget = create(item->record.get(), this);
    m_items.push_back(std::move(item));
    layOut();
    return true;
}

QWidget* TodayScreen::itemWidget(int index) const { return m_items[size_t(index)]->widget; }

// One yes from any item lays out every item again, since a changed height moves all items below
// it.
void TodayScreen::refresh() {
    bool relayout = false;
    for (auto& item : m_items) {
        if (!item->widget) continue;
        dm::today::QueryRefreshCacheEvent query(item->record.get());
        // sendEvent delivers synchronously, so query.refresh already holds the item's answer when
        // it returns.
        QCoreApplication::sendEvent(item->widget, &query);
        relayout |= query.refresh;
    }
    if (relayout) layOut();
}

// Nothing is laid out here: new heights take effect on the next refresh whose query an item
// answers with yes.
void TodayScreen::clearCache() {
    for (auto& item : m_items) {
        if (!item->widget) continue;
        dm::today::ClearCacheEvent clear(item->record.get());
        QCoreApplication::sendEvent(item->widget, &clear);
    }
}

// Items stack from y = 28 downwards; an item whose record says 22 gets (0, 28, 240, 22) and the
// next starts at 50. A record height of 0 or less falls back to the window's current height.
void TodayScreen::layOut() {
    int y = kHeaderHeight;
    for (auto& item : m_items) {
        if (!item->widget) continue;
        const int height = item->record->height > 0 ? item->record->height : item->widget->height();
        item->widget->setGeometry(0, y, width(), height);
        y += height;
    }
    update();
}

bool TodayScreen::event(QEvent* event) {
    switch (int(event->type())) {
    case dm::today::kDrawWatermark: {
        auto* watermark = static_cast<dm::today::DrawWatermarkEvent*>(event);
        // The item's top-left in screen coordinates; without an item the offset is (0, 0) and the
        // watermark is painted as if at the top of the screen.
        const QPoint offset = watermark->item ? watermark->item->mapTo(this, QPoint(0, 0)) : QPoint();
        paintWatermark(*watermark->painter, watermark->rect, offset);
        return true;
    }
    case dm::today::kGetColour: {
        auto* colour = static_cast<dm::today::GetColourEvent*>(event);
        // Any role other than Text and Highlight is answered with white.
        colour->colour = colour->role == dm::today::GetColourEvent::Text ? kTextColour
                         : colour->role == dm::today::GetColourEvent::Highlight ? kHighlight
                                                                                : QColor(Qt::white);
        return true;
    }
    default: return QWidget::event(event);
    }
}

void TodayScreen::paintWatermark(QPainter& painter, const QRect& area, QPoint offset) const {
    // The gradient is the screen's: an item sees the part behind it.
    QLinearGradient gradient(QPointF(0, -offset.y()), QPointF(0, height() - offset.y()));
    gradient.setColorAt(0, QColor(0xD8, 0xE8, 0xF8));
    gradient.setColorAt(1, QColor(0xF8, 0xFB, 0xFF));
    painter.fillRect(area, gradient);
}

void TodayScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The watermark goes first so the date and the rule are drawn over it; the rule sits on the
    // header's last row, y 27.
    paintWatermark(painter, rect(), QPoint());
    painter.setPen(kHighlight);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(QRect(8, 0, width() - 16, kHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter, todayText());
    painter.setPen(QColor(0xA0, 0xB8, 0xD0));
    painter.drawLine(0, kHeaderHeight - 1, width(), kHeaderHeight - 1);
}

void TodayScreen::contextMenuEvent(QContextMenuEvent* event) {
    for (auto& item : m_items) {
        // Clicks on the header or outside every window find no item and show no menu.
        if (!item->widget || !item->options || !item->widget->geometry().contains(event->pos())) continue;
        QMenu menu(this);
        QAction* options = menu.addAction(QStringLiteral("옵션..."));
        // exec blocks until the menu closes and returns null when it is dismissed, so the options
        // only open when the one entry was chosen.
        if (menu.exec(event->globalPos()) == options) item->options(this);
        return;
    }
}

} // namespace dm::todayhost
