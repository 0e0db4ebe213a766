// SPDX-License-Identifier: MIT
// The program's commands: the tray menu, its clicks, other programs (over the bus) and the
// program itself ask for them; the command router hands each to the feature that registered
// for it.
#pragma once

namespace dm::app {

enum class Command {
    // The tray menu and its clicks
    NewTextMemo,
    NewInkMemo,
    NewMemoAtMouse,
    MemoManager,
    ShowAllMemos,
    HideAllMemos,
    DiscardAllMemos,
    OpenChat,
    AddressBook,
    UserStatus,
    ToggleAbsent,
    ServerLogon,
    ServerRefresh,
    PrinterSetup,
    FormatBar,
    About,
    Help,
    Settings,
    SyncStart,
    SyncStop,
    Exit,
    // Requests of other programs
    RunAgain,      // a second start for this data folder: the tray icon comes back
    BroadcastFile, // send the memo that deskmemoBC.ini describes
};

} // namespace dm::app
