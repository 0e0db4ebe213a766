// SPDX-License-Identifier: MIT
// Edit-control helpers: the program-wide edit behaviour (F4 runs the Hangul/English mistype
// conversion on the focused text field) and window relations. IME state handling has no
// counterpart here: the input method framework keeps its own state (see docs/support.md).
#pragma once

#include "support/supportui_export.h"

class QObject;
class QWidget;

// Installs the edit behaviour for every text field of the application. `instance` is unused
// (kept for callers written against the Windows signature). Returns true; a second call changes nothing.
SUPPORTUI_EXPORT bool CfxSuperClassEdit(QObject* instance, QWidget* window);
// Removes it again (at shut-down).
SUPPORTUI_EXPORT void CfxSuperClassEditEnd();
// No-op: the input method framework refreshes its state itself.
SUPPORTUI_EXPORT void CfxCheckIMEState();
// True when both windows share one top-level window.
SUPPORTUI_EXPORT bool CfxIsSiblingWindow(QWidget* window, QWidget* other);
