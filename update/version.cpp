// SPDX-License-Identifier: MIT
#include "update/version.h"

#include "platform/asciicase.h"
#include "platform/hex.h"
#include "update/xmlcomponent.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace dm::update {
namespace {

// Treats space and the bytes from tab through carriage return (tab, line feed, vertical tab, form
// feed, carriage return) as whitespace; readNumber skips these before a piece's sign.
bool isWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads one version piece: leading whitespace, at most one sign, then digits up to the first other
// byte. A piece with no digits gives 0; " -12x" gives -12, and "" or "x" gives 0.
long long readNumber(std::string_view piece) {
    size_t i = 0;
    while (i < piece.size() && isWhite(piece[i])) ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
    long long value = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
        const int digit = piece[i] - '0';
        // Tests for overflow before multiplying: value*10+digit exceeds LLONG_MAX exactly when
        // value > (LLONG_MAX-digit)/10. The value then saturates and the remaining digits are
        // ignored, so a huge negative piece ends as -LLONG_MAX.
        if (value > (LLONG_MAX - digit) / 10) {
            value = LLONG_MAX;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// Names in replies compare ignoring ASCII case; a missing name equals nothing.
bool equalsIgnoringCase(const char* a, std::string_view b) { return a && equalsIgnoreCase(a, b); }

// The value of the first parameter named `name` (any case), or null.
const char* parameter(const CXMLNode& node, std::string_view name) {
    // The first matching parameter wins, so a repeated name such as a second RES is never looked
    // at.
    for (int i = 0; i < node.GetParamCount(); ++i) {
        const CXMLParam* param = node.GetParam(i);
        if (equalsIgnoringCase(param->GetName(), name)) return param->GetValueString();
    }
    return nullptr;
}

} // namespace

std::optional<Version> parseVersion(std::string_view text) {
    Version version{};
    size_t pieces = 0;
    size_t start = 0;
    while (true) {
        const size_t end = text.find_first_of(",.", start);
        // Every piece counts, even an empty one between two separators. "1..3" is three pieces and
        // parses as {1,0,3,0}.
        const std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Pieces beyond the fourth are counted but not stored. "1.2.3.4.5" parses as {1,2,3,4}.
        if (pieces < version.size()) version[pieces] = readNumber(piece);
        ++pieces;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (pieces < 3) return std::nullopt;
    return version;
}

std::string formatVersion(const Version& version) {
    char text[96];
    // 96 bytes always suffice: each number prints in at most 20 characters, plus three dots and
    // the NUL.
    std::snprintf(text, sizeof text, "%lld.%lld.%lld.%lld", version[0], version[1], version[2], version[3]);
    return text;
}

bool serverIsNewer(std::string_view server, const std::optional<std::string>& installed) {
    const std::optional<Version> offered = parseVersion(server);
    if (!offered) return false;
    if (!installed) return true;
    if (server == *installed) return false;
    const std::optional<Version> have = parseVersion(*installed);
    if (!have) return false;
    // Compares numerically, most significant first. For "1.10.0" against "1.9.5", the second
    // component decides (10 > 9), so the server is newer.
    for (size_t i = 0; i < offered->size(); ++i)
        if ((*offered)[i] != (*have)[i]) return (*offered)[i] > (*have)[i];
    return false;
}

bool checkDue(double now, std::optional<double> lastCheck, std::optional<long long> intervalDays) {
    if (!lastCheck || !intervalDays) return true;
    if (!std::isfinite(*lastCheck) || *lastCheck > now) return true;
    // Example: lastCheck 45000.5 with a 7-day interval is due from 45007.5 on. A negative interval
    // makes every check due, because lastCheck <= now here.
    return now >= *lastCheck + double(*intervalDays);
}

bool isSha256Hex(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (hexDigitValue(c) < 0) return false;
    return true;
}

std::optional<CheckReply> readCheckReply(const CXMLParser& parser) {
    // Only the first top-level node is examined; any later top-level nodes are ignored.
    const CXMLNode* root = parser.GetNode(0);
    if (!root || root->GetNodeType() != CXMLNode::Element || !equalsIgnoringCase(root->GetName(), "VELUPDATE"))
        return std::nullopt;
    const char* res = parameter(*root, "RES");
    if (!res || !equalsIgnoringCase(res, "ACK")) return std::nullopt;
    const CXMLNode* ver = root->GetChild(0);
    if (!ver || ver->GetNodeType() != CXMLNode::Element || !equalsIgnoringCase(ver->GetName(), "VER"))
        return std::nullopt;
    const CXMLNode* text = ver->GetChild(0);
    if (!text || text->GetNodeType() != CXMLNode::Text) return std::nullopt;

    CheckReply reply;
    reply.version = text->GetName();
    // A malformed SHA256 does not reject the reply; it only leaves sha256 empty.
    if (const char* sha = parameter(*root, "SHA256"); sha && isSha256Hex(sha)) {
        reply.sha256 = asciiLowered(sha);
    }
    if (const char* package = parameter(*root, "PACKAGE")) reply.package = package;
    if (const char* page = parameter(*root, "PAGE")) reply.page = page;
    return reply;
}

std::optional<CheckReply> readCheckReply(std::string_view bytes) {
    // Cuts at the first NUL because Tokenizer takes a C string. The copy supplies the terminator
    // that a string_view lacks.
    const std::string text(bytes.substr(0, bytes.find('\0')));
    CXMLTokenList tokens;
    tokens.Tokenizer(text.c_str());
    CXMLParser parser;
    parser.Parse(&tokens);
    return readCheckReply(parser);
}

} // namespace dm::update
