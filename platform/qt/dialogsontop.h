// SPDX-License-Identifier: MIT
// The program's dialogs and message boxes stand above its own windows, memos kept always on top
// included: otherwise a dialog can open beneath such a memo and the memo takes its clicks.
#pragma once

namespace dm::qt {

// From now on every dialog-type window of the application gets the stays-on-top hint just
// before it is first shown. Needs the application object; a second call changes nothing.
void keepDialogsOnTop();

} // namespace dm::qt
