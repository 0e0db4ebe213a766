// SPDX-License-Identifier: MIT
// The rules of the update check that need no network: version texts and their comparison, when
// the next check is due, and what a check reply says. Plain C++; the reply is read from a tree
// of the XML component under the updater's names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CXMLParser;

namespace dm::update {

// A version of four numbers, most significant first.
using Version = std::array<long long, 4>;

// A version text split at ',' and '.': each piece is read as a decimal number (leading
// whitespace and a sign allowed, digits up to the first other byte, 0 when there are none;
// huge values saturate). It parses when it has at least three pieces; the first four are used
// and a missing fourth counts as 0. "1.2" and "" do not parse.
std::optional<Version> parseVersion(std::string_view text);

// "%d.%d.%d.%d".
std::string formatVersion(const Version& version);

// True when the server's version is newer than the installed one: the texts differ, both parse,
// and at the first component where they differ the server's is greater. An installed program
// without a version (nullopt) is older than any server version that parses.
bool serverIsNewer(std::string_view server, const std::optional<std::string>& installed);

// True when a check is due at `now` (an OLE date): no time of the last check or no interval is
// stored, the stored time is not a sane date or lies in the future (a clock that was set wrong
// once would otherwise stop every later check), or now >= lastCheck + interval days.
bool checkDue(double now, std::optional<double> lastCheck, std::optional<long long> intervalDays);

// What a valid reply of the update server says. The reply is
//   <VELUPDATE RES="ACK" ...><VER>1.2.3.4</VER>...</VELUPDATE>
// with these optional parameters of VELUPDATE beside RES: SHA256 (the SHA-256 of the file the
// reply is about, 64 hex digits), PACKAGE (where the installable package is) and PAGE (the
// download page for people).
struct CheckReply {
    std::string version; // the text of VER, as sent
    std::string sha256;  // lower-case hex, or empty when absent or not 64 hex digits
    std::string package;
    std::string page;
};

// The reply the parser holds, or nullopt when it is not a valid answer: the first top-level node
// must be the element VELUPDATE (any case) with a parameter RES of value ACK (any case), whose
// first child is the element VER whose first child is text.
std::optional<CheckReply> readCheckReply(const CXMLParser& parser);

// Tokenizes and parses `bytes` (up to the first NUL) and reads the reply from the tree.
std::optional<CheckReply> readCheckReply(std::string_view bytes);

// True when `text` is 64 hexadecimal digits (either case).
bool isSha256Hex(std::string_view text);

} // namespace dm::update
