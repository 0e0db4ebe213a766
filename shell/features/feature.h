// SPDX-License-Identifier: MIT
// The seam every part of the desktop program plugs into. A feature is one object that program.cpp
// builds (in a fixed order, handing it the services and the narrow settings view it needs) and
// gives to the main frame; it registers its commands with the command router in its
// constructor, and the main frame drives its life:
//
//   constructed   in program.cpp, in the order of the list there; registers commands, connects
//                 signals, opens no window and starts no timer
//   start()       at the end of start-up, in that order; a feature that starts while the
//                 program is already ending (a quit during the first-start notice) is skipped
//   tick()        every 10 seconds, in that order, unless a dialog waits for an answer
//   settingsChanged(before)
//                 after the settings dialog was confirmed, in that order, until a feature ends
//                 the program (a restart)
//   trayMenuState(state)
//                 before the tray menu opens, in that order
//   stop(failures)
//                 when the program ends (its exit command, a quit request, a signal, the end of
//                 the session, or the program object going away), once, in reverse order, for
//                 every feature, started or not; no command is carried out from then on
//   destroyed     with the program, in reverse order
//
// shell/features/ holds the seam (this interface, the command router, the program's handle, the
// user settings, the sounds, the dialog runner) and the desktop's memo hosting (MemoDesk), which
// the other features use; each feature lives in a module of its own.
#pragma once

#include <string>
#include <vector>

namespace dm::settings {
struct Settings;
}

namespace dm::app {

// The tray menu's check marks and enabled states; each feature sets what it decides.
struct TrayMenuState {
    bool absent = false;        // "부재중 상태(&B)" checked
    bool serverUse = false;     // the two server items enabled
    bool loggedOn = false;      // "서버 접속(&V) - 해지"
    bool syncInstalled = false; // the two ActiveSync items enabled
    bool formatBar = false;     // "서식 도구(&F)" checked while the format bar is on
};

class Feature {
public:
    virtual ~Feature() = default;

    virtual void start() {}
    virtual void tick() {}
    // `before`: the values the dialog replaced; the new ones are in UserSettings.
    virtual void settingsChanged(const settings::Settings& /*before*/) {}
    virtual void trayMenuState(TrayMenuState& /*state*/) const {}
    // Stops timers, closes windows and dialogs, saves. What could not be saved goes into
    // `failures`, one line each (exitFailureLine), never into a message box: the program ends
    // without waiting for anyone, and its exit tells the lines.
    virtual void stop(std::vector<std::string>& /*failures*/) {}
};

// One line of the exit report: what was not saved and why, on one line.
std::string exitFailureLine(const std::string& what, const std::string& why);

} // namespace dm::app
