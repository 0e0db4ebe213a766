// SPDX-License-Identifier: MIT
// Small items of the tray menu that belong to no other feature: "ActiveSync 시작(&A)" and
// "ActiveSync 종료(&Z)" (the device synchronisation manager, when one is installed), "정보(&A)..."
// and "종료(&X)"; and the placeholders of commands whose modules are still to come but that must
// already refuse as they will.
#pragma once

#include "shell/features/feature.h"
#include "shell/features/programcontrol.h"

namespace dm::reg {
class Store;
}

namespace dm::app {

class CommandRouter;
class MemoDesk;

// The device synchronisation manager: started with "/syncnow" (after every memo was saved) or
// "/quit"; both items are enabled only while it is installed.
class SyncManagerItems : public Feature {
public:
    SyncManagerItems(const reg::Store& registry, MemoDesk& desk, CommandRouter& commands);
    void trayMenuState(TrayMenuState& state) const override;

private:
    void run(const char* argument, bool visible);

    const reg::Store& m_registry;
    MemoDesk& m_desk;
};

// "정보(&A)..." and "종료(&X)".
class ProgramItems : public Feature {
public:
    ProgramItems(ProgramControl& program, CommandRouter& commands);
};

// Sending, forwarding and starting a circular open the recipient dialog, so they do not start
// while another dialog is open ("대화상자가 이미 있습니다..."); until their modules exist they
// then answer as not yet available. The sending module takes these commands over.
class RecipientDialogCommands : public Feature {
public:
    explicit RecipientDialogCommands(CommandRouter& commands);
};

} // namespace dm::app
