// SPDX-License-Identifier: MIT
#include "peer/arrival.h"

#include "peer/addressing.h"
#include "peer/sendrun.h"
#include "platform/cp949.h"

#include <algorithm>
#include <cstring>

namespace dm::peer {

void adjustArrivedHead(MemoHead& head, const ArrivalSettings& settings, std::string_view peerAddress,
                       std::string_view senderDotted) {
    memo::MemoHeader& h = head.header;
    // Index 12 stays and 13 becomes 0; a colour with kColourIsRgb set is kept whatever its value.
    if (!(h.colour & memo::kColourIsRgb) && h.colour > 12) h.colour = 0;
    if (settings.useKey && settings.useKeyRec) h.flags |= memo::kFlagSecure;
    if (settings.convVirtToReal)
        if (std::optional<std::string> real = realSenderAddress(head.sender.address, senderDotted, peerAddress))
            head.sender.address = std::move(*real);
}

std::optional<std::string> realSenderAddress(std::string_view senderAddress, std::string_view senderDotted,
                                             std::string_view peerAddress) {
    // Without a peer address nothing is compared and the sender's address stays.
    if (peerAddress.empty()) return std::nullopt;
    const std::string_view compared = senderDotted.empty() ? senderAddress : senderDotted;
    if (compared == peerAddress) return std::nullopt;
    // The address field holds 127 bytes; a dotted address is far shorter.
    return std::string(cp949::truncate(peerAddress, 126));
}

void stampArrival(memo::MemoHeader& header, double now) {
    header.created = now;
    // Both synchronisation flags are cleared; all other flags stay.
    header.flags &= ~(memo::kFlagSyncBySettings | memo::kFlagSyncAlways);
}

int32_t receivedKind(int32_t kind) {
    const uint8_t low = uint8_t(kind & 0xFF);
    const uint8_t received = (low == memo::CircularMaster || low == memo::ReceivedCircular) ? memo::ReceivedCircular
                                                                                          : memo::ReceivedMemo;
    // Only the low byte changes: kind 0x0102 becomes 0x0103, and 0x0100 becomes 0x0101.
    return int32_t((uint32_t(kind) & ~0xFFu) | received);
}

std::string receivingNote(const MemoHead& head) {
    // oneLine escaping keeps a name with control characters or a backslash from breaking the
    // note's lines.
    const std::string name = visibleText(head.sender.name, true);
    const char* pattern = head.recipients.empty() ? arrivaltext::kReceivingMemo : arrivaltext::kReceivingCircular;
    return fillIn(pattern, {name}) + arrivaltext::kStalled;
}

// With list "a; b;;a ; c" and sender "c", the result is "a", "b": the empty piece, the repeated
// "a" and the sender are left out.
std::vector<std::string> forwardingAddresses(std::string_view list, std::string_view senderAddress,
                                             std::string_view ownAddress) {
    std::vector<std::string> out;
    while (true) {
        const size_t semicolon = list.find(';');
        std::string_view piece = list.substr(0, semicolon);
        while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
        if (!piece.empty() && piece != senderAddress && piece != ownAddress &&
            std::find(out.begin(), out.end(), piece) == out.end())
            out.emplace_back(piece);
        // The last piece has no semicolon after it; it is taken before the loop ends.
        if (semicolon == std::string_view::npos) break;
        list.remove_prefix(semicolon + 1);
    }
    return out;
}

size_t ForwardedMemos::Hash::operator()(const Guid& g) const {
    uint64_t a = 0, b = 0;
    // The GUID's two 8-byte halves are copied out with memcpy, which does not depend on the bytes'
    // alignment.
    std::memcpy(&a, g.bytes.data(), 8);
    std::memcpy(&b, g.bytes.data() + 8, 8);
    return size_t(a ^ (b * 0x9E3779B97F4A7C15ull));
}

// insert's second member is true only when the GUID was new, so a memo that comes back yields
// false.
bool ForwardedMemos::checkAndRegister(const Guid& id) { return m_ids.insert(id).second; }

bool ForwardedMemos::contains(const Guid& id) const { return m_ids.count(id) != 0; }

} // namespace dm::peer
