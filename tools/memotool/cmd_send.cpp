// SPDX-License-Identifier: MIT
// memotool send: a one-shot sending desktop. One own memo (a fresh id, the text as an RTF body)
// goes to each recipient in turn over the memo protocol; one line per recipient says how it
// went. Identity, port and own address default to the desktop's settings.
#include "command.h"

#include "netcomp/address.h"
#include "peer/addressing.h"
#include "peer/initiator.h"
#include "peer/posix/posixexchange.h"
#include "platform/atomicfile.h"
#include "platform/cp949.h"
#include "platform/oledate.h"
#include "platform/richtext/plaintext.h"
#include "platform/richtext/rtfreader.h"
#include "platform/richtext/rtfwriter.h"
#include "shell/settings/settings.h"

#include <cstdlib>
#include <iostream>
#include <optional>

namespace {

using namespace dm;

// Appended after every parse error so the user sees the full form.
constexpr const char* kUsage = "usage: memotool send [--address A] [--port P] [--name N] [--id I] [--email E] (--text "
                               "T | --rtf FILE) RECIPIENT...";

// Unset optionals mean "not given"; runSend then falls back to the settings for identity and port.
struct SendOptions {
    std::optional<std::string> address, name, id, email, text, rtfFile;
    std::optional<int> port;
    std::vector<std::string> recipients;
};

// Reads "--option VALUE" pairs and the recipients; false on anything else.
bool parse(const std::vector<std::string>& args, SendOptions& o, std::string& error) {
    // Arguments not starting with "--" are recipients, in any position and kept in order. Each
    // option takes the next argument as its value even if that starts with "--", so "--name
    // --text" sets the name to "--text".
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!a.starts_with("--")) {
            o.recipients.push_back(a);
            continue;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        const std::string& v = args[++i];
        if (a == "--address")
            o.address = v;
        else if (a == "--name")
            o.name = v;
        else if (a == "--id")
            o.id = v;
        else if (a == "--email")
            o.email = v;
        else if (a == "--text")
            o.text = v;
        else if (a == "--rtf")
            o.rtfFile = v;
        else if (a == "--port") {
            // The *end check rejects "80x", and the range check rejects "0" and "70000". An empty
            // value leaves end at the terminator and gives 0, which is rejected too.
            char* end = nullptr;
            const long port = std::strtol(v.c_str(), &end, 10);
            if (*end || port <= 0 || port > 65535) {
                error = "not a port: " + v;
                return false;
            }
            o.port = int(port);
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    // Both given or both missing compare equal, so exactly one of them must be set.
    if (o.text.has_value() == o.rtfFile.has_value()) {
        error = "give either --text or --rtf";
        return false;
    }
    if (o.recipients.empty()) {
        error = "no recipient";
        return false;
    }
    return true;
}

// The four unfinished results all fall through to "timeout" with the stage reached, e.g. "timeout
// 2".
std::string outcomeLine(const peer::MemoSender& s) {
    switch (s.result()) {
    case peer::SendResult::Delivered:
        return "delivered";
    case peer::SendResult::Declined:
        return "absent: " + peer::visibleText(s.declineText(), true);
    case peer::SendResult::Refused:
        return "refused";
    case peer::SendResult::OldVersion:
        return "old-version";
    // A broken connection or a reply out of place counts as no reply in that stage.
    case peer::SendResult::TimedOut:
    case peer::SendResult::Failed:
    case peer::SendResult::Cancelled:
    case peer::SendResult::Pending:
        break;
    }
    return "timeout " + std::to_string(s.stage());
}

// Options are parsed first, then the settings are loaded; own address, port and body are settled;
// then each recipient gets its own exchange in turn.
int runSend(const std::vector<std::string>& args) {
    SendOptions o;
    std::string error;
    if (!parse(args, o, error)) return memotool::fail(error + "\n" + kUsage);

    reg::Store store(reg::Store::defaultFolder());
    settings::Environment env;
    // An unset USER leaves logonName at its default.
    if (const char* user = std::getenv("USER")) env.logonName = user;
    const settings::Settings values = settings::load(store, env);

    peer::OwnAddressChoice choice;
    choice.lastIpAddr = values.lastIpAddr;
    choice.commandLine = o.address.value_or("");
    choice.hostAddresses = peer::hostIPv4Addresses();
    // The choice weighs --address, the last used address and this host's IPv4 addresses. An empty
    // result means none was usable.
    const std::string own = peer::chooseOwnAddress(choice);
    if (own.empty())
        return memotool::fail(o.address ? "not an address: " + *o.address : "no own address; give --address");
    // --port wins; otherwise the port comes from the user's port settings.
    const int port = o.port.value_or(peer::memoPort(values.userPort, values.userPortNum));

    std::string body;
    if (o.text) {
        // UTF-8 text from the command line becomes CP949 plain text, which is then written as an
        // RTF body.
        body = richtext::writeRtf(richtext::readPlainText(cp949::fromUtf8(*o.text)));
    } else {
        // An RTF file is sent as read; readRtf is used only to refuse files that are not RTF at
        // all.
        if (!readWholeFile(*o.rtfFile, body)) return memotool::fail(*o.rtfFile + ": cannot read the file");
        if (richtext::readRtf(body).status == richtext::RtfStatus::NotRtf)
            return memotool::fail(*o.rtfFile + ": not an RTF file");
    }

    peer::MemoHead head;
    head.sender.address = own;
    head.sender.userId = cp949::fromUtf8(o.id.value_or(values.id));
    head.sender.name = cp949::fromUtf8(o.name.value_or(values.owner));
    head.sender.email = cp949::fromUtf8(o.email.value_or(values.eMail));
    head.header.kind = memo::OwnMemo;
    // One head serves all recipients, so they all receive the same id and timestamps.
    head.header.id = Guid::create();
    head.header.colour = values.defMemoColorIndex;
    head.header.created = head.header.modified = ole::now();
    head.header.flags = memo::kFlagStatusLine;

    bool allDelivered = true;
    for (const std::string& recipient : o.recipients) {
        std::string line;
        std::string dotted;
        // A fresh sender per recipient keeps one exchange's result and stage from carrying over to
        // the next.
        peer::MemoSender sender(head, body);
        // Short-circuit: a name that does not resolve to a dotted address is reported as
        // unreachable without any exchange.
        if (!netcomp::toDottedAddress(cp949::fromUtf8(recipient).c_str(), dotted) ||
            peer::runExchange(sender, own, dotted, port) == peer::ExchangeOutcome::Unreachable)
            line = "unreachable";
        else
            line = outcomeLine(sender);
        // Any line other than "delivered" makes the exit code 1.
        allDelivered = allDelivered && line == "delivered";
        // std::endl flushes each line, so a script sees each recipient's outcome as it finishes.
        std::cout << recipient << " " << line << std::endl;
    }
    return allDelivered ? 0 : 1;
}

} // namespace

REGISTER_COMMAND("send",
                 "send [--address A] [--port P] [--name N] [--id I] [--email E] (--text T | --rtf FILE) RECIPIENT...  "
                 "send a memo; one line per recipient: delivered, absent: TEXT, unreachable, refused, old-version or "
                 "timeout STAGE (exit 0 when all were delivered)",
                 runSend);
