// SPDX-License-Identifier: MIT
// What start-up determined before the features are built, and the handle features have on the
// program as a whole: ending it, restarting it, and telling the others that the settings changed.
// The main frame implements ProgramControl.
#pragma once

#include "shell/settings/settings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace dm::app {

struct ProgramContext {
    std::filesystem::path appHome;  // the program folder
    std::filesystem::path dataRoot; // appHome / "DeskTop"
    int port = 9710;
    std::string ownAddress;
    bool networkAvailable = true; // the network is on and the memo listener opened
    int colourDepth = 32;
    settings::Environment environment; // what the settings' bounds were checked against
    std::filesystem::path programPath; // the running executable, for the restart helper
    std::vector<std::string> programArgs;
};

// Why the program ends: how the exit save reports what it could not write.
enum class ExitCause {
    User,    // "종료(X)": one message box lists the failures before the end
    Request, // `deskmemo --quit`: the failures go back to the command that asked
    Signal,  // SIGTERM, SIGINT, SIGHUP: no message box (nobody may be there to answer it)
    Session, // the desktop session ends: no message box
};

class ProgramControl {
public:
    virtual ~ProgramControl() = default;
    // Ends the program: every feature stops (reverse order), then the exit report, then the
    // event loop ends. Always ends; safe to call again.
    virtual void exitProgram(ExitCause cause = ExitCause::User) = 0;
    // Writes out the restart helper, starts it and ends the program; false when it could not
    // be started (the program then keeps running).
    virtual bool restartProgram() = 0;
    // True from the moment the program began to end.
    virtual bool shuttingDown() const = 0;
    // The settings dialog replaced the settings: every feature's settingsChanged(before), in
    // order, until one of them ends the program.
    virtual void settingsChanged(const settings::Settings& before) = 0;
};

} // namespace dm::app
