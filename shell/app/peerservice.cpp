// SPDX-License-Identifier: MIT
#include "shell/app/peerservice.h"

#include "platform/cp949.h"
#include "shell/settings/settings.h"

namespace dm::app {

PeerService::PeerService(std::string ownAddress, int port, QObject* parent)
    : QObject(parent), m_ownAddress(std::move(ownAddress)), m_port(port) {}

PeerService::~PeerService() {
    stop();
}

bool PeerService::start() {
    if (m_ownAddress.empty() || m_port <= 0 || m_port > 65535) return false;
    return m_listener.open(QString::fromStdString(m_ownAddress), quint16(m_port));
}

void PeerService::stop() {
    m_listener.close();
}

bool PeerService::Desk::absent() const {
    return settings && settings->sleep;
}

std::string PeerService::Desk::absenceText() const {
    return settings ? cp949::fromUtf8(settings->sleepText) : std::string();
}

} // namespace dm::app
