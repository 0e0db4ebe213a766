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

// Raises the counter for the life of a scope (wrap every exec() of a modal dialog in one).
class ModalScope {
public:
    ModalScope() { ModalCounter::raise(); }
    ~ModalScope() { ModalCounter::lower(); }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

} // namespace dm::qt
