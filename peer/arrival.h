// SPDX-License-Identifier: MIT
// What a desktop does with a memo that arrives, without a window: the adjustments of its head,
// the note shown while it arrives, the notice for memo kinds it cannot show, the kind it ends up
// as, the forwarding address list, and the memos already forwarded (the loop guard).
#pragma once

#include "peer/wire.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace dm::peer {

namespace arrivaltext {
// Shown in the arriving memo until its body is in (%s: the sender's name).
inline constexpr const char* kReceivingMemo = "%s(으)로부터 메모를 받고 있습니다...\n";
inline constexpr const char* kReceivingCircular = "%s의 회람을 받고 있습니다...\n";
inline constexpr const char* kStalled = "장시간 내용이 안나오는 경우 연결이 끊어긴 것이니 이 메모를 닫고 보내는 사람에서 "
                                        "연락하시기 바랍니다...";
// The text of a memo whose kind this desktop cannot show.
inline constexpr const char* kUnsupportedKind = "<<zidi 정보>>\n   확장 메모 형태를 보냈습니다.\n    현재 버전에서는 "
                                                "표현이 불가능합니다.\n    새 버전을 구하기 바랍니다.\n";
// Told to the local user when a memo was offered and no memo could be made for it.
inline constexpr const char* kNoRoomNotice = "새 메모가 전송 도착하였으나 더이상 메모를 만들 수 없어서 취소되었습니다.";
// Inserted at the start of a received memo (%s: the sender's name).
inline constexpr const char* kQuoteHeading = "\r\n%s의 글...\r\n";
// Inserted at the start of a received circular: a remark of this desktop's user (%s: the own
// name), or the word that the circular has come home.
inline constexpr const char* kRemarkHeading = "[%s의 의견]\r\n\r\n";
inline constexpr const char* kCircularHome = "[회람 결과입니다.]\r\n";
} // namespace arrivaltext

struct ArrivalSettings {
    bool useKey = false;         // UseKey
    bool useKeyRec = false;      // UseKeyRec
    bool convVirtToReal = false; // ConvVirtToReal
};

// The adjustments made as soon as a head is read: a colour index above 12 (without the RGB bit)
// becomes 0; the memo arrives secure when UseKey and UseKeyRec are both on; with
// ConvVirtToReal the sender's address is replaced by the connection's real peer address when
// they differ (`senderDotted` is the sender's address in dotted form when it is a host name
// that resolved; otherwise the address is compared as it is).
void adjustArrivedHead(MemoHead& head, const ArrivalSettings& settings, std::string_view peerAddress,
                       std::string_view senderDotted = {});

// ConvVirtToReal alone: the address the sender is to have, or nullopt when it stays. The
// sender's address (or `senderDotted`, its dotted form when it is a host name that resolved)
// is compared with the peer address; when they differ the peer address wins.
std::optional<std::string> realSenderAddress(std::string_view senderAddress, std::string_view senderDotted,
                                             std::string_view peerAddress);

// A memo of a kind this desktop shows: its creation time becomes the arrival time `now` and it
// is no longer marked for device synchronisation (that was the sender's choice).
void stampArrival(memo::MemoHeader& header, double now);

// The kind a complete memo takes: a memo (0 or 1 in the low byte) becomes a received memo (1),
// a circular (2 or 3) a received circular (3). The body kind bits stay.
int32_t receivedKind(int32_t kind);

// The note while the memo arrives (UTF-8); the sender's name is shown as the text it is.
std::string receivingNote(const MemoHead& head);

// The addresses a received memo is forwarded to: `list` (OpForwardAddrList) split at ';', each
// piece trimmed of spaces; empty pieces, repeats, the sender's address and this desktop's own
// address are left out (exact comparison). CP949 in and out.
std::vector<std::string> forwardingAddresses(std::string_view list, std::string_view senderAddress,
                                             std::string_view ownAddress);

// The memos forwarded during this run of the program, by GUID: a memo that comes back (a
// forwarding loop between desktops) is not forwarded again.
class ForwardedMemos {
public:
    // True when `id` was not known; it is known from now on.
    bool checkAndRegister(const Guid& id);
    bool contains(const Guid& id) const;
    size_t size() const { return m_ids.size(); }

private:
    struct Hash {
        size_t operator()(const Guid& g) const;
    };
    std::unordered_set<Guid, Hash> m_ids;
};

} // namespace dm::peer
