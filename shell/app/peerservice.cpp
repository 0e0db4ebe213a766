// SPDX-License-Identifier: MIT
#include "shell/app/peerservice.h"

#include "platform/cp949.h"
#include "shell/features/commandrouter.h"
#include "shell/settings/views.h"

namespace dm::app {

// The listener is built over m_desk but stays closed until open() is called.
PeerService::PeerService(std::string ownAddress, int port, const settings::AbsenceView& absence, QObject* parent)
    : QObject(parent), m_ownAddress(std::move(ownAddress)), m_port(port), m_desk(absence) {}

PeerService::~PeerService() {
    // Closing on destruction leaves nothing listening once the service is gone.
    close();
}

bool PeerService::open() {
    // Ports outside 1 to 65535 are refused before the quint16 cast, which would otherwise wrap;
    // 65536 would become 0.
    if (m_ownAddress.empty() || m_port <= 0 || m_port > 65535) return false;
    return m_listener.open(QString::fromStdString(m_ownAddress), quint16(m_port));
}

void PeerService::close() {
    m_listener.close();
}

void PeerService::stop(std::vector<std::string>&) { close(); }

bool PeerService::Desk::absent() const { return absence.absent(); }

// The absence text is kept as UTF-8 and sent to peers in CP949.
std::string PeerService::Desk::absenceText() const { return cp949::fromUtf8(absence.text()); }

} // namespace dm::app
