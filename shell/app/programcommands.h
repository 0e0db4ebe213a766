// SPDX-License-Identifier: MIT
// Small items of the tray menu that belong to no other feature: "ActiveSync 시작(&A)" and
// "ActiveSync 종료(&Z)" (the device synchronisation manager, when one is installed), "정보(&A)..."
// and "종료(&X)"; and the placeholders of commands whose modules are still to come but that must
// already refuse as they will.
#pragma once

#include "shell/features/feature.h"
#include "shell/features/programcontrol.h"

#include <filesystem>

namespace dm::reg {
class Store;
}

namespace dm::app {

class CommandRouter;
class MemoDesk;

// The device synchronisation manager: started with "/syncnow" (after every memo was saved) or
// "/quit"; both items are enabled only while it is installed. It works on `appHome`, the
// program folder of this instance.
class SyncManagerItems : public Feature {
public:
    SyncManagerItems(const reg::Store& registry, std::filesystem::path appHome, MemoDesk& desk, CommandRouter& commands);
    void trayMenuState(TrayMenuState& state) const override;

private:
    void run(const char* argument, bool visible);

    const reg::Store& m_registry;
    std::filesystem::path m_appHome;
    MemoDesk& m_desk;
};

class UserGuide;

// "정보(&A)..." (the version, and where the user guide is) and "종료(&X)".
class ProgramItems : public Feature {
public:
    ProgramItems(ProgramControl& program, CommandRouter& commands, const UserGuide& guide);
};

} // namespace dm::app
