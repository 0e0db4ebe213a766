// SPDX-License-Identifier: MIT
// Where commands go: each feature registers the commands it carries out (the tray menu's and
// other programs' Commands, the memo windows' MemoCommands), and whoever receives a command
// hands it to the router. A command nobody registered answers "아직 사용할 수 없는 기능입니다.",
// so an item whose module is still to come says so. Once the program ends the router is closed
// and carries out nothing more.
#pragma once

#include "shell/features/command.h"
#include "shell/memowindow/memowindow.h"

#include <functional>
#include <map>

namespace dm::app {

inline constexpr const char* kNotYetAvailable = "아직 사용할 수 없는 기능입니다.";

class CommandRouter {
public:
    using Handler = std::function<void()>;
    using MemoHandler = std::function<void(memowindow::MemoWindow&)>;

    // Registers the one handler of a command. A second registration of the same command is a
    // wiring mistake of the program: it throws std::logic_error.
    void handle(Command command, Handler handler);
    void handle(memowindow::MemoCommand command, MemoHandler handler);
    bool handles(Command command) const { return m_commands.count(command) != 0; }
    bool handles(memowindow::MemoCommand command) const { return m_memoCommands.count(command) != 0; }

    // Carries out `command` with its handler, or shows kNotYetAvailable. Nothing once closed.
    void execute(Command command);
    // The same for a command of a memo window (the window the command came from).
    void execute(memowindow::MemoWindow& window, memowindow::MemoCommand command);

    // The program ends: from now on nothing is carried out.
    void close() { m_closed = true; }
    bool closed() const { return m_closed; }

    // The answer of a command nobody carries out yet (also for handlers that cannot act yet).
    static void notYetAvailable();

private:
    std::map<Command, Handler> m_commands;
    std::map<memowindow::MemoCommand, MemoHandler> m_memoCommands;
    bool m_closed = false;
};

} // namespace dm::app
