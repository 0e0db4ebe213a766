// SPDX-License-Identifier: MIT
// Circulars without I/O: a memo that travels station by station along the route its originator
// chose (the memo's RecipientState records), while every station reports to the originator with
// the receipts 22..25. Here are the rules both ends share: the state bits of a route record, the
// next hop, what a receipt does to a route, what a failed hop reports, the resend to those who
// missed it, and the texts of the status dialog. The Qt side (shell/circulars) carries them out.
#pragma once

#include "memo/records.h"
#include "peer/sendrun.h"
#include "peer/wire.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm::peer {

// Texts of circulars, exactly as users know them (UTF-8; %s in order of the arguments).
namespace circulartext {
inline constexpr const char* kRouteDialogTitle = "회람 대상 지정";
inline constexpr const char* kNoNextHop = "더이상 보낼 대상이 없습니다.";
inline constexpr const char* kAskRemark = "회람에 대해 의견을 붙이시겠습니까?";
inline constexpr const char* kAskContinue = "다음 사람에게 전달을 계속 하시겠습니까?";
// A hop that cannot be connected to: asked every time, whatever NotifyUnsend says.
inline constexpr const char* kRetryHop =
    "'%s(%s)'의 네트워크에 이상이 있거나 하여 연결이 안됩니다.\n\n재시도 하시겠습니까?";
inline constexpr const char* kStatusTitle = "회람 상태 조회";
inline constexpr const char* kOwnCircular = "내가 돌리는 회람입니다.";
inline constexpr const char* kOthersCircular = "%s(%s)의 회람입니다.";
inline constexpr const char* kResend = "없는 사람 다시 보내기";
inline constexpr const char* kColumnTarget = "대상";
inline constexpr const char* kColumnReceived = "받음";
inline constexpr const char* kColumnPassedOn = "전달";
inline constexpr const char* kColumnState = "상태";
inline constexpr const char* kYes = "예";
inline constexpr const char* kNo = "아니오";
inline constexpr const char* kStateFailed = "없음";
inline constexpr const char* kStateAbsent = "부재중";
inline constexpr const char* kStatePresent = "있음";
} // namespace circulartext

using Route = std::vector<memo::RecipientState>;

// `state` with `bit` set: received (0x1) and passed on (0x2) clear absent and failed; absent
// (0x4) and failed (0x8) clear received and passed on.
uint8_t markedState(uint8_t state, uint8_t bit);

// The bit a receipt code sets (0 for a code that is no receipt).
uint8_t receiptBit(uint32_t code);

// The first record whose address is `address`, byte for byte (letter case counts).
std::optional<size_t> recordOf(const Route& route, std::string_view address);

// Sets `bit` on the first record of `address`; false when the address is not on the route.
bool markRecord(Route& route, std::string_view address, uint8_t bit);

enum class ReceiptEffect {
    Applied,    // the record of its address took the receipt's bit
    NotOnRoute, // no record has exactly its address: nothing changed
    NotAReceipt // the code is none of 22..25
};
ReceiptEffect applyReceipt(Route& route, uint32_t code, std::string_view address);

// Where a circular goes next from a desktop whose address is `ownAddress` (its own record, if
// the route holds one, is never a hop: a station that could not tell the originator of its
// arrival has left its own record unvisited):
//   1. the first record not yet visited (state 0);
//   2. otherwise home to the originator, unless this desktop is the originator (compared
//      without regard to case);
//   3. otherwise, at the originator, the first record that was absent or failed;
//   4. otherwise nowhere.
struct NextHop {
    enum class Kind { None, Station, Home } kind = Kind::None;
    size_t index = 0; // the record, for Station
};
NextHop nextHop(const Route& route, std::string_view originatorAddress, std::string_view ownAddress);

// The run recipient of a hop: the record's person, or the originator going home.
std::optional<RunRecipient> hopRecipient(const Route& route, const memo::MemoParty& originator, const NextHop& hop);

// Whether a record other than this desktop's own has not been visited yet.
bool hasUnvisited(const Route& route, std::string_view ownAddress);

// What a station reports to the originator (and marks on its own copy) when a hop ended with
// `outcome` in transfer stage `stage`: CircularAbsent for a declined offer, CircularFailed for
// every other way the memo did not arrive (no ping answer, no connection, no reply in time, a
// program too old, a body refused), nothing when it arrived or the user cancelled it.
std::optional<Code> hopReport(RecipientOutcome outcome, int stage);

// "없는 사람 다시 보내기": every record except this desktop's own that is absent or failed
// becomes unvisited again. Returns how many did.
size_t resetMissed(Route& route, std::string_view ownAddress);

// The circular result: a received circular whose originator is this desktop (it came home).
bool isCircularResult(int32_t kind, std::string_view originatorAddress, std::string_view ownAddress);

// ---- The status dialog ("회람 상태 조회") -------------------------------------------------------
struct RouteStatusRow {
    std::string target;   // "%s(%s)": name and address
    std::string received; // "예" / "아니오"
    std::string passedOn; // "예" / "아니오"
    std::string state;    // "없음" (failed), "부재중" (absent), "있음"
};
std::vector<RouteStatusRow> statusRows(const Route& route);
// "내가 돌리는 회람입니다." on the originator's copy, else "%s(%s)의 회람입니다." with the
// originator's name and address.
std::string statusCaption(int32_t kind, const memo::MemoParty& originator);

} // namespace dm::peer
