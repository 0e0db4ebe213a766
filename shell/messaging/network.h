// SPDX-License-Identifier: MIT
// Where this desktop's messaging reaches the network: its own address and the memo port, and
// the ping that checks whether a recipient is switched on. The ping answers later, on the UI
// thread; the one here runs the blocking ICMP echo on a helper thread, one echo at a time
// (concurrent raw-socket echoes of one process could take each other's replies).
#pragma once

#include <QString>

#include <functional>
#include <string>

namespace dm::messaging {

// Pings `address` (CP949 text, dotted or a host name) and calls `done` on the UI thread with
// whether it answered. `done` is dropped when `context` is gone by then.
using Pinger = std::function<void(const std::string& address, std::function<void(bool answered)> done)>;

// The ICMP echo of the network components (CfxCheckAddress2), off the UI thread.
Pinger icmpPinger();

struct NetworkContext {
    bool available = false; // the listener is up and networking is on for this run
    QString ownAddress;     // dotted; client sockets bind to it
    quint16 port = 9710;    // the memo port
    Pinger ping = icmpPinger();
};

} // namespace dm::messaging
