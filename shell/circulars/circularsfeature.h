// SPDX-License-Identifier: MIT
// Circulars as a feature of the desktop program: the memo windows' "회람 돌리기", "회람 전달" and
// "회람 상태 조회" over the memo desk's windows and messaging, which exists once the identity check
// decided whether this run is on the network.
//
// Commands it carries out: the memo windows' StartCircular, PassCircular and CircularStatus.
#pragma once

#include "shell/features/feature.h"

#include <QObject>

#include <memory>

namespace dm::messaging {
class Messaging;
class MessagingDesk;
} // namespace dm::messaging

namespace dm::circulars {
class Circulars;
}

namespace dm::app {

class CommandRouter;
class MemoDesk;

class CircularsFeature : public QObject, public Feature {
    Q_OBJECT
public:
    // Everything passed must outlive the feature.
    CircularsFeature(MemoDesk& desk, messaging::MessagingDesk& messagingDesk, CommandRouter& commands,
                     QObject* parent = nullptr);
    ~CircularsFeature() override;

    // Messaging has started (null: it did not, and the commands do nothing).
    void messagingStarted(messaging::Messaging* messaging);
    circulars::Circulars* circulars() { return m_circulars.get(); }

    void stop(std::vector<std::string>& failures) override;

private:
    MemoDesk& m_desk;
    messaging::MessagingDesk& m_messagingDesk;
    std::unique_ptr<circulars::Circulars> m_circulars;
    bool m_stopped = false;
};

} // namespace dm::app
