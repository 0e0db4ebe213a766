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

// True while a modal dialog, a message box or a context menu run by exec() is open: each runs a
// nested event loop with windows of the program underneath it, which must outlive that loop.
bool modalLoopsOpen();

// Ending the program while such loops run: every popup menu closes, every modal dialog is
// rejected (a message box takes its cancelling button), and from now on message boxes asked
// through the Qt prompter answer at once with their cancelling answer instead of showing, so that
// each nested loop returns to its caller. Call it again if modalLoopsOpen() stays true (a caller
// may open one more dialog on its way out); call stopLeavingModalLoops() once they are all left.
void leaveModalLoops();
bool leavingModalLoops();
void stopLeavingModalLoops();

// Raises the counter for the life of a scope (wrap every exec() of a modal dialog in one).
class ModalScope {
public:
    ModalScope() { ModalCounter::raise(); }
    ~ModalScope() { ModalCounter::lower(); }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

// Marks a context menu's exec() for the life of a scope. It does not raise the modal counter: the
// menu's items may still open dialogs while it runs; only the end of the program waits for it.
class MenuLoopScope {
public:
    MenuLoopScope();
    ~MenuLoopScope();
    MenuLoopScope(const MenuLoopScope&) = delete;
    MenuLoopScope& operator=(const MenuLoopScope&) = delete;
};

} // namespace dm::qt
