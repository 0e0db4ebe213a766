// SPDX-License-Identifier: MIT
#include "platform/qt/modalcounter.h"

#include "platform/prompter.h"

namespace dm::qt {
namespace {
int g_modal = 0; // the UI thread is the only user
}

int ModalCounter::count() { return g_modal; }
void ModalCounter::raise() { ++g_modal; }
void ModalCounter::lower() {
    if (g_modal > 0) --g_modal;
}

bool refuseFurtherDialog() {
    if (ModalCounter::count() == 0) return false;
    showError(kDialogAlreadyOpenText);
    return true;
}

} // namespace dm::qt
