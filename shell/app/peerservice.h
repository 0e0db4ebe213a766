// SPDX-License-Identifier: MIT
// The program's part in peer messaging: the memo listener on this desktop's own address and
// memo port, answering status queries (present, or absent in absence mode) and declining memo
// offers until a receiver of memos is installed. One self-contained object: the program
// creates it, starts it before the main frame and stops it at exit.
#pragma once

#include "peer/qt/memolistener.h"

#include <QObject>

#include <memory>
#include <string>

namespace dm::settings {
struct Settings;
}

namespace dm::app {

class PeerService : public QObject {
    Q_OBJECT
public:
    PeerService(std::string ownAddress, int port, QObject* parent = nullptr);
    ~PeerService() override;

    // The settings that say whether this desktop is absent and with what text; they must
    // outlive the service (the main frame's). Until set, the desktop counts as present.
    void setSettings(const settings::Settings* settings) { m_desk.settings = settings; }
    // Opens the listener; false when it cannot (the network is then unavailable; nothing is
    // shown). An empty own address never opens.
    bool start();
    void stop();
    bool listening() const { return m_listener.isListening(); }

    const std::string& ownAddress() const { return m_ownAddress; }
    int port() const { return m_port; }
    peer::qt::MemoListener& listener() { return m_listener; }
    // Who takes offered memos (not owned); none declines them as a desktop without room does.
    void setReceiverFactory(peer::qt::ReceiverFactory* factory) { m_listener.setReceiverFactory(factory); }

private:
    struct Desk : peer::DeskState {
        const settings::Settings* settings = nullptr;
        bool absent() const override;
        std::string absenceText() const override;
    };

    std::string m_ownAddress;
    int m_port;
    Desk m_desk;
    peer::qt::MemoListener m_listener{m_desk};
};

} // namespace dm::app
