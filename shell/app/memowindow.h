// SPDX-License-Identifier: MIT
// The program's memo windows are the desktop memo windows of shell/memowindow; the main frame
// is their host.
#pragma once

#include "shell/memowindow/memowindow.h"

namespace dm::app {
using MemoWindow = memowindow::MemoWindow;
}
