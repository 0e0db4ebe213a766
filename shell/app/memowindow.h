// SPDX-License-Identifier: MIT
// The program's memo windows are the desktop memo windows of shell/memowindow; the main frame
// is their host. A class of its own (not an alias) so that the program's headers can declare it
// ahead.
#pragma once

#include "shell/memowindow/memowindow.h"
#include "shell/memowindow/placement.h"

namespace dm::app {

class MemoWindow : public memowindow::MemoWindow {
public:
    using memowindow::MemoWindow::MemoWindow;
};

} // namespace dm::app
