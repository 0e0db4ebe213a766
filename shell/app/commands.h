// SPDX-License-Identifier: MIT
// The main frame's commands: the tray menu and the memo windows ask for them, the main frame
// carries them out.
#pragma once

namespace dm::app {

enum class Command {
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
};

} // namespace dm::app
