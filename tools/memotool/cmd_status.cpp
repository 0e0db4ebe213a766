// SPDX-License-Identifier: MIT
// memotool status: the recipient status check for scripts. For each address a ping, then a
// status query on the memo port; one line each: the address, what the desktop said, the ping.
#include "command.h"

#include "netcomp/address.h"
#include "peer/addressing.h"
#include "peer/initiator.h"
#include "peer/posix/posixexchange.h"
#include "platform/cp949.h"
#include "shell/settings/settings.h"

#include <cstdlib>
#include <iostream>

namespace {

using namespace dm;

constexpr const char* kUsage = "usage: memotool status [--address A] [--port P] ADDRESS...";

const char* answerText(peer::StatusAnswer a) {
    switch (a) {
    case peer::StatusAnswer::Present:
        return "present";
    case peer::StatusAnswer::Absent:
        return "absent";
    case peer::StatusAnswer::ScreenSaver:
        return "screensaver";
    case peer::StatusAnswer::Unknown:
        return "unknown";
    case peer::StatusAnswer::NoAnswer:
    case peer::StatusAnswer::Pending:
        break;
    }
    return "not-running";
}

int runStatus(const std::vector<std::string>& args) {
    std::string ownArg;
    int port = 0;
    std::vector<std::string> addresses;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--address" && i + 1 < args.size()) {
            ownArg = args[++i];
        } else if (args[i] == "--port" && i + 1 < args.size()) {
            char* end = nullptr;
            const long p = std::strtol(args[++i].c_str(), &end, 10);
            if (*end || p <= 0 || p > 65535) return memotool::fail("not a port: " + args[i] + "\n" + kUsage);
            port = int(p);
        } else if (args[i].starts_with("--")) {
            return memotool::fail(std::string("unknown option ") + args[i] + "\n" + kUsage);
        } else {
            addresses.push_back(args[i]);
        }
    }
    if (addresses.empty()) return memotool::fail(kUsage);

    reg::Store store(reg::Store::defaultFolder());
    const settings::NetworkStart net = settings::readNetworkStart(store);
    if (port == 0) port = peer::memoPort(net.userPort, net.userPortNum);
    std::string own;
    if (!ownArg.empty() && !netcomp::toDottedAddress(ownArg.c_str(), own))
        return memotool::fail("not an address: " + ownArg);

    bool allRunning = true;
    for (const std::string& address : addresses) {
        const std::string text = cp949::fromUtf8(address);
        // A desktop that does not answer a ping is off. Where this machine cannot ping at all
        // (-2: no ICMP socket for this user), the query still tells whether the program runs.
        const int ping = CfxCheckAddress2(text.c_str());
        std::string status = "off";
        if (ping >= 0 || ping == -2) {
            peer::StatusQuery query;
            std::string dotted;
            if (netcomp::toDottedAddress(text.c_str(), dotted) &&
                peer::runExchange(query, own, dotted, port) == peer::ExchangeOutcome::Ran)
                status = answerText(query.answer());
            else
                status = "not-running";
        }
        const std::string pingText = ping >= 0 ? std::to_string(ping) + "ms" : ping == -2 ? "?" : "oo";
        allRunning = allRunning && (status == "present" || status == "absent" || status == "screensaver");
        std::cout << address << " " << status << " " << pingText << std::endl;
    }
    return allRunning ? 0 : 1;
}

} // namespace

REGISTER_COMMAND("status",
                 "status [--address A] [--port P] ADDRESS...  per address: present, absent, screensaver, unknown, "
                 "not-running or off, and the ping in ms (oo: none; ?: cannot ping here); exit 0 when every desktop "
                 "answered",
                 runStatus);
