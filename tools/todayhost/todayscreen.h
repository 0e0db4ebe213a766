// SPDX-License-Identifier: MIT
// The Today screen of the handheld as a small window: a date line on a watermark and, below it,
// the Today items loaded from their plug-ins (platform/qt/todayitem.h), stacked at the heights
// they report. Every two seconds the screen asks each item whether it must be redrawn.
#pragma once

#include "platform/qt/todayitem.h"

#include <QLibrary>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace dm::todayhost {

class TodayScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kScreenSize{240, 320};
    static constexpr int kHeaderHeight = 28;
    static constexpr int kRefreshMs = 2000;

    explicit TodayScreen(QWidget* parent = nullptr);
    ~TodayScreen() override;

    // Loads an item plug-in and creates its item; false (with `error`) when the library or its
    // exports cannot be had. An item switched off gives no window but counts as loaded.
    bool addItem(const QString& pluginPath, QString* error = nullptr);
    int itemCount() const { return int(m_items.size()); }
    QWidget* itemWidget(int index) const;
    const TodayListItem& itemRecord(int index) const { return *m_items[size_t(index)]->record; }

public slots:
    // One round of refresh queries; items that answer yes are laid out again.
    void refresh();
    // Forgets the layout: every item reports its height again.
    void clearCache();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Item {
        std::unique_ptr<QLibrary> library;
        std::unique_ptr<TodayListItem> record;
        CustomItemOptionsFn options = nullptr;
        QWidget* widget = nullptr;
    };
    void layOut();
    void paintWatermark(QPainter& painter, const QRect& area, QPoint offset) const;

    std::vector<std::unique_ptr<Item>> m_items;
    QTimer m_timer;
};

} // namespace dm::todayhost
