// SPDX-License-Identifier: MIT
// One exchange over a plain TCP socket, driven with poll() on the calling thread: for the
// command-line tools, which have no event loop. It blocks until the exchange is over.
#pragma once

#include "peer/acceptor.h"
#include "peer/endpoint.h"

#include <functional>
#include <string>

namespace dm::peer {

enum class ExchangeOutcome {
    Unreachable, // no dotted form, or the bind or the connect failed
    Ran,         // connected; the endpoint ran until it closed or the connection ended
};

// Connects from `ownAddress` (dotted; empty: any address) to `dottedAddress`:`port` and drives
// `endpoint` until it asks to close or the connection ends. `error` says why when Unreachable.
ExchangeOutcome runExchange(Endpoint& endpoint, const std::string& ownAddress, const std::string& dottedAddress,
                            int port, std::string* error = nullptr);

// Runs the accepting side on the accepted socket `fd` until the exchange is over; `takeOffer`
// answers a memo offer (true: take it). The socket stays open for the caller to close.
void serveExchange(AcceptedConnection& connection, int fd, const std::function<bool()>& takeOffer);

} // namespace dm::peer
