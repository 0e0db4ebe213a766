// SPDX-License-Identifier: MIT
// todaymemo: the Today item that shows the number of handheld memos and starts pocketmemo when
// tapped. The plug-in exports the two functions of the Today item interface
// (platform/qt/todayitem.h); everything else stays inside the library.
#pragma once

#include "device/todaymemo/todaymemo_export.h"
#include "platform/qt/todayitem.h"

// Creates the item window ("deskmemo Today", 240×23) as a child of the Today screen; null when
// the item is switched off.
extern "C" TODAYMEMO_EXPORT QWidget* InitializeCustomItem(TodayListItem* item, QWidget* parent);
// The options dialog: the item has no options, the dialog closes with OK. Returns 1.
extern "C" TODAYMEMO_EXPORT int CustomItemOptionsDlgProc(QWidget* parent);
