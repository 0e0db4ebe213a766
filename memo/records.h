// SPDX-License-Identifier: MIT
// The fixed records of a memo file, one place for their exact little-endian byte layouts:
// the magic strings, MemoHeader (80 bytes), MemoParty (448), RecipientState (321) and
// MemoState (60). Reader and writer, the peer protocol and the sync provider all code them here.
#pragma once

#include "platform/guid.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dm::memo {

// ---- Magic strings: 12 bytes of Hangul in CP949, three ASCII characters, 0x1A, NUL --------
inline constexpr size_t kMagicSize = 17;
enum class BodyKind { Text, Ink };
enum class FileVersion { V10, V11 }; // "1.0" text files are read only; everything is written as 1.1

std::string_view textMagicV11(); // "코반메모파일1.1"
std::string_view textMagicV10(); // "코반메모파일1.0"
std::string_view inkMagic();     // "코반잉크파일1.0"
inline std::string_view magicFor(BodyKind kind) { return kind == BodyKind::Ink ? inkMagic() : textMagicV11(); }

// ---- MemoHeader, 80 bytes --------------------------------------------------------------------
inline constexpr size_t kHeaderSize = 80;
namespace header_offset {
inline constexpr size_t kind = 0, id = 4, iconified = 20, left = 24, top = 28, width = 32, height = 36, colour = 40,
                        padding = 44, created = 48, modified = 56, changed = 64, flags = 68, recipientCount = 72,
                        pointerSlot = 76;
}

// Memo kinds (only the low byte of MemoHeader.kind counts).
enum MemoKind : uint8_t { OwnMemo = 0, ReceivedMemo = 1, CircularMaster = 2, ReceivedCircular = 3 };

// MemoHeader.flags bits.
inline constexpr uint32_t kFlagStatusLine = 0x1;
inline constexpr uint32_t kFlagSecure = 0x2;
inline constexpr uint32_t kFlagTransparent = 0x8;
inline constexpr uint32_t kFlagReadOnly = 0x10;
inline constexpr uint32_t kFlagSyncBySettings = 0x100;
inline constexpr uint32_t kFlagSyncAlways = 0x200;
// MemoHeader.colour: set = the low 24 bits are a free COLORREF, clear = index 0..12.
inline constexpr uint32_t kColourIsRgb = 0x01000000;

struct MemoHeader {
    int32_t kind = OwnMemo;
    Guid id;
    int32_t iconified = 0;
    int32_t left = 0, top = 0, width = 0, height = 0; // 0 width/height: not placed yet
    uint32_t colour = 0;
    double created = 0, modified = 0; // OLE Automation dates, local time
    int32_t changed = 0;
    uint32_t flags = kFlagStatusLine;
    int32_t recipientCount = 0; // RecipientState records that follow; the writer takes the list's size

    uint8_t kindByte() const { return uint8_t(kind & 0xFF); }
    bool hasSender() const { return kindByte() != OwnMemo; }
    friend bool operator==(const MemoHeader&, const MemoHeader&) = default;
};

// ---- MemoParty, 448 bytes: one person. Texts are CP949 bytes without the NUL. ---------------
inline constexpr size_t kPartySize = 448;
namespace party_field {
inline constexpr size_t addressOffset = 0, addressWidth = 128, userIdOffset = 128, userIdWidth = 64, nameOffset = 192,
                        nameWidth = 128, emailOffset = 320, emailWidth = 128;
}

struct MemoParty {
    std::string address, userId, name, email;
    friend bool operator==(const MemoParty&, const MemoParty&) = default;
};

// ---- RecipientState, 321 bytes: receipt bits, then the first three fields of MemoParty ------
inline constexpr size_t kRecipientStateSize = 321;
inline constexpr uint8_t kReceiptReceived = 0x1, kReceiptPassedOn = 0x2, kReceiptAbsent = 0x4, kReceiptFailed = 0x8;

struct RecipientState {
    uint8_t state = 0; // 0: not yet visited
    std::string address, userId, name;
    friend bool operator==(const RecipientState&, const RecipientState&) = default;
};

// ---- MemoState, the 'S' record: 60 bytes in 1.1 files, 8 bytes in 1.0 files -----------------
inline constexpr size_t kStateSize = 60;
inline constexpr size_t kStateSizeV10 = 8;
inline constexpr uint8_t kStateTag = 'S';
namespace state_offset {
inline constexpr size_t tag = 0, size = 4, locked = 8, zOrder = 12, alarmTime = 16, alarmLead = 24, desktopColour = 28,
                        hidden = 32, partyCount = 36, pointerSlot = 40, selStart = 44, selEnd = 48, firstLine = 52,
                        alpha = 56;
}
inline constexpr int32_t kZOrderBottom = 0x8000; // any value with this bit: always at the bottom
inline constexpr int32_t kZOrderTop = 1;

struct MemoState {
    uint8_t tag = kStateTag;
    int32_t size = int32_t(kStateSize);
    int32_t locked = 0;
    int32_t zOrder = 0;
    double alarmTime = 0; // 0: no alarm
    int32_t alarmLead = 0;
    int32_t desktopColour = 0;
    int32_t hidden = 0;
    int32_t partyCount = 0; // MemoParty records that follow; the writer takes the list's size
    int32_t selStart = 0, selEnd = 0, firstLine = 0;
    int32_t alpha = 255;
    friend bool operator==(const MemoState&, const MemoState&) = default;
};

// ---- Coding. Encoders fill exactly the record's size; padding and pointer slots are zero. ----
// Texts longer than their field are cut whole-character by the CP949 field writer.
void encodeHeader(const MemoHeader& h, uint8_t* out /*kHeaderSize*/);
MemoHeader decodeHeader(const uint8_t* in /*kHeaderSize*/);
void encodeParty(const MemoParty& p, uint8_t* out /*kPartySize*/);
MemoParty decodeParty(const uint8_t* in /*kPartySize*/);
void encodeRecipientState(const RecipientState& r, uint8_t* out /*kRecipientStateSize*/);
RecipientState decodeRecipientState(const uint8_t* in /*kRecipientStateSize*/);
void encodeState(const MemoState& s, uint8_t* out /*kStateSize*/);
// Decodes the first `length` bytes (at most kStateSize) of a state record over `into`, so that
// a shorter record leaves the later fields as they were.
void decodeState(const uint8_t* in, size_t length, MemoState& into);

} // namespace dm::memo
