// SPDX-License-Identifier: MIT
// Two protocol endpoints joined in memory: what one writes reaches the other in slices of a
// chosen size, and a close reaches the other side as the end of the connection, as TCP does.
#pragma once

#include "peer/acceptor.h"
#include "peer/autotests/testdesk.h"
#include "peer/endpoint.h"

#include <algorithm>
#include <functional>
#include <string>

namespace dm::peer::test {

class Pump {
public:
    Pump(Endpoint& initiator, AcceptedConnection& acceptor) : m_initiator(initiator), m_acceptor(acceptor) {}

    // What the desktop answers to an offer (default: take it).
    std::function<void(AcceptedConnection&)> onOffer = [](AcceptedConnection& a) { a.acceptOffer(); };
    // Bytes per delivery.
    size_t slice = 1 << 20;
    // Everything each side wrote.
    std::string toAcceptor, toInitiator;
    // Acceptor events seen, in order.
    std::vector<AcceptEvent::Kind> acceptorEvents;

    void start() {
        m_acceptor.start();
        m_initiator.start();
        run();
    }

    // Moves bytes both ways until neither side has anything more to say.
    void run() {
        for (bool moved = true; moved;) {
            moved = false;
            moved |= carry(m_initiator, m_acceptor, toAcceptor, m_initiatorClosed, m_acceptorLost);
            for (AcceptEvent e : m_acceptor.takeEvents()) {
                acceptorEvents.push_back(e.kind);
                if (e.kind == AcceptEvent::Kind::OfferArrived) onOffer(m_acceptor);
            }
            moved |= carry(m_acceptor, m_initiator, toInitiator, m_acceptorClosed, m_initiatorLost);
        }
    }

private:
    bool carry(Endpoint& from, Endpoint& to, std::string& log, bool& fromClosed, bool& toLost) {
        bool moved = false;
        if (const std::string out = from.takeOutput(); !out.empty()) {
            log += out;
            moved = true;
            if (!toLost)
                for (size_t at = 0; at < out.size(); at += slice)
                    to.receive(std::string_view(out).substr(at, slice));
        }
        if (from.closeWanted() && !fromClosed) {
            fromClosed = true;
            if (!toLost) {
                toLost = true;
                to.connectionLost();
            }
            moved = true;
        }
        return moved;
    }

    Endpoint& m_initiator;
    AcceptedConnection& m_acceptor;
    bool m_initiatorClosed = false, m_acceptorClosed = false;
    bool m_initiatorLost = false, m_acceptorLost = false;
};

} // namespace dm::peer::test
