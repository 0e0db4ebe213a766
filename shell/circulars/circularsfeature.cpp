// SPDX-License-Identifier: MIT
#include "shell/circulars/circularsfeature.h"

#include "shell/circulars/circulars.h"
#include "shell/features/commandrouter.h"
#include "shell/features/memodesk.h"

namespace dm::app {

// Registers the three circular commands right away, before messaging exists. Each handler checks
// m_circulars only when it is called.
CircularsFeature::CircularsFeature(MemoDesk& desk, messaging::MessagingDesk& messagingDesk, CommandRouter& commands,
                                   QObject* parent)
    : QObject(parent), m_desk(desk), m_messagingDesk(messagingDesk) {
    // Each lambda captures its own `c`, so one loop gives three separate handlers. A command that
    // already has a handler makes CommandRouter throw std::logic_error.
    for (memowindow::MemoCommand c : {memowindow::MemoCommand::StartCircular, memowindow::MemoCommand::PassCircular,
                                      memowindow::MemoCommand::CircularStatus})
        commands.handle(c, [this, c](memowindow::MemoWindow& window) {
            // Before messagingStarted, or after stop, the command does nothing at all. No "not yet
            // available" message appears either, since a handler is registered.
            if (m_circulars) m_circulars->memoCommand(window, c);
        });
}

CircularsFeature::~CircularsFeature() = default;

void CircularsFeature::messagingStarted(messaging::Messaging* messaging) {
    // A stopped feature never builds Circulars again. A second start keeps the first object, and a
    // null messaging leaves the commands inert.
    if (m_stopped || m_circulars || !messaging) return;
    // The lambda asks the memo desk on every call, so memo windows opened later are still found.
    m_circulars = std::make_unique<circulars::Circulars>(m_messagingDesk, *messaging,
                                                         [this] { return m_desk.memoWindows(); });
}

void CircularsFeature::stop(std::vector<std::string>&) {
    // Set before the reset, so a messagingStarted that comes later cannot bring Circulars back.
    m_stopped = true;
    m_circulars.reset(); // hops under way end; what the routes got is saved by the memo desk
}

} // namespace dm::app
