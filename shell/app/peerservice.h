// SPDX-License-Identifier: MIT
// The program's part in peer messaging: the memo listener on this desktop's own address and
// memo port, answering status queries (present, or absent in absence mode) and declining memo
// offers until a receiver of memos is installed. The program opens the listener before anything
// else (whether the network is available depends on it) and then hands the service to the main
// frame as a feature; it closes at the end, or when the identity check keeps this run off the
// network.
#pragma once

#include "peer/qt/memolistener.h"
#include "shell/features/feature.h"

#include <QObject>

#include <memory>
#include <string>

namespace dm::settings {
class AbsenceView;
}

namespace dm::app {

class CommandRouter;

class PeerService : public QObject, public Feature {
    Q_OBJECT
public:
    // `absence` tells whether this desktop is absent and with what text; it must outlive the
    // service.
    PeerService(std::string ownAddress, int port, const settings::AbsenceView& absence, QObject* parent = nullptr);
    ~PeerService() override;

    // Opens the listener; false when it cannot (the network is then unavailable; nothing is
    // shown). An empty own address never opens.
    bool open();
    void close();
    bool listening() const { return m_listener.isListening(); }

    const std::string& ownAddress() const { return m_ownAddress; }
    int port() const { return m_port; }
    peer::qt::MemoListener& listener() { return m_listener; }
    // Who takes offered memos (not owned); none declines them as a desktop without room does.
    void setReceiverFactory(peer::qt::ReceiverFactory* factory) { m_listener.setReceiverFactory(factory); }

    void stop(std::vector<std::string>& failures) override;

private:
    struct Desk : peer::DeskState {
        explicit Desk(const settings::AbsenceView& view) : absence(view) {}
        const settings::AbsenceView& absence;
        bool absent() const override;
        std::string absenceText() const override;
    };

    std::string m_ownAddress;
    int m_port;
    Desk m_desk;
    peer::qt::MemoListener m_listener{m_desk};
};

} // namespace dm::app
