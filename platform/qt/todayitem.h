// SPDX-License-Identifier: MIT
// The Today screen's item interface, as the handheld's Today screen offers it to item plug-ins
// and our Today host window does here. An item plug-in is a shared library that exports
//   QWidget* InitializeCustomItem(TodayListItem* item, QWidget* parent)  (the handheld's ordinal 240)
//     creates the item's window as a child of `parent` (the Today screen), or returns null when
//     the item is switched off in `item`;
//   int CustomItemOptionsDlgProc(QWidget* parent)                         (ordinal 241)
//     runs the item's options dialog.
// The Today screen and its items talk through the events below, sent with
// QCoreApplication::sendEvent (the handheld's window messages): the screen asks each item
// repeatedly whether it must be redrawn, the item asks the screen for its watermark and colours.
#pragma once

#include <QColor>
#include <QEvent>
#include <QRect>

class QPainter;
class QWidget;

struct TodayListItem {
    char16_t name[32] = {}; // the item's name on the Today screen
    int enabled = 1;        // 0: the user switched the item off
    int height = 0;         // the height the item last reported, in pixels
};

using InitializeCustomItemFn = QWidget* (*)(TodayListItem* item, QWidget* parent);
using CustomItemOptionsFn = int (*)(QWidget* parent);

namespace dm::today {

// Event types. Fixed numbers, so that a host and a plug-in built apart agree on them.
enum TodayEventType : int {
    kQueryRefreshCache = QEvent::User + 0x240, // screen → item
    kClearCache,                               // screen → item
    kDrawWatermark,                            // item → screen
    kGetColour,                                // item → screen
};

// "Must you be redrawn?" The item answers in `refresh` (and may report a new `item->height`).
class QueryRefreshCacheEvent : public QEvent {
public:
    explicit QueryRefreshCacheEvent(TodayListItem* listItem) : QEvent(Type(kQueryRefreshCache)), item(listItem) {}
    TodayListItem* item;
    bool refresh = false;
};

// The screen forgets its layout: the item reports its height again at the next query.
class ClearCacheEvent : public QEvent {
public:
    explicit ClearCacheEvent(TodayListItem* listItem) : QEvent(Type(kClearCache)), item(listItem) {}
    TodayListItem* item;
};

// "Paint your watermark behind me": `rect` is in the item's coordinates, `painter` paints on it.
class DrawWatermarkEvent : public QEvent {
public:
    DrawWatermarkEvent(QPainter* p, QRect r, QWidget* w) : QEvent(Type(kDrawWatermark)), painter(p), rect(r), item(w) {}
    QPainter* painter;
    QRect rect;
    QWidget* item;
};

// "Which colour do you use for ...?" The screen fills `colour`.
class GetColourEvent : public QEvent {
public:
    enum Role { Text, Highlight, HighlightedText };
    explicit GetColourEvent(Role r) : QEvent(Type(kGetColour)), role(r) {}
    Role role;
    QColor colour;
};

} // namespace dm::today
