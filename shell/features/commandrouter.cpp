// SPDX-License-Identifier: MIT
#include "shell/features/commandrouter.h"

#include "platform/prompter.h"

#include <stdexcept>
#include <string>

namespace dm::app {

// emplace never replaces an existing key. A duplicate gives `second == false`, the new handler is
// discarded and the first one stays.
void CommandRouter::handle(Command command, Handler handler) {
    if (!m_commands.emplace(command, std::move(handler)).second)
        throw std::logic_error("command " + std::to_string(int(command)) + " has a handler already");
}

void CommandRouter::handle(memowindow::MemoCommand command, MemoHandler handler) {
    if (!m_memoCommands.emplace(command, std::move(handler)).second)
        throw std::logic_error("memo command " + std::to_string(int(command)) + " has a handler already");
}

// Closing is checked first, so after close() even unknown commands show no message.
void CommandRouter::execute(Command command) {
    if (m_closed) return;
    auto it = m_commands.find(command);
    // A command with no handler shows kNotYetAvailable once per call.
    if (it == m_commands.end()) return notYetAvailable();
    it->second();
}

void CommandRouter::execute(memowindow::MemoWindow& window, memowindow::MemoCommand command) {
    if (m_closed) return;
    auto it = m_memoCommands.find(command);
    if (it == m_memoCommands.end()) return notYetAvailable();
    // The handler gets the window the command came from.
    it->second(window);
}

// Static, so a handler that cannot act yet can show the same answer.
void CommandRouter::notYetAvailable() { showMessage(kNotYetAvailable); }

} // namespace dm::app
