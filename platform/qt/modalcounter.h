// SPDX-License-Identifier: MIT
// The program-wide modal-dialog counter: raised around every modal dialog and message box, so
// that timers and tray clicks can tell that the user is answering something.
#pragma once

namespace dm::qt {

class ModalCounter {
public:
    static int count();
    static void raise();
    static void lower(); // never goes below zero
};

// Message 5016: a command that would open a dialog while another is open is cancelled.
inline constexpr const char* kDialogAlreadyOpenText = "대화상자가 이미 있습니다.\n작업을 취소합니다.";

// The program keeps one dialog at a time: while the counter is raised, a command that would open
// a further dialog (sending, starting a circular, the settings, the address-book editor) shows
// message 5016 with the stop icon and returns true; otherwise it returns false and shows nothing.
bool refuseFurtherDialog();

// Raises the counter for the life of a scope (wrap every exec() of a modal dialog in one).
class ModalScope {
public:
    ModalScope() { ModalCounter::raise(); }
    ~ModalScope() { ModalCounter::lower(); }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

} // namespace dm::qt
