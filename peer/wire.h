// SPDX-License-Identifier: MIT
// The memo protocol between desktops, byte for byte: message codes, blocks, the memo head, and
// an incremental reader that takes a byte stream in any slicing and yields its messages.
//
// Every message starts with a 32-bit little-endian code. A block is a 32-bit little-endian
// byte count n and exactly n bytes; text sent as a block carries its terminating NUL in n.
// Which payload follows a code depends on who sends it: the initiating side (the one that
// connected) or the accepting side. Windows and Linux desktops share this wire.
#pragma once

#include "memo/memo.h"
#include "memo/records.h"
#include "platform/guid.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dm::peer {

// I: the initiating side (it connected); A: the accepting side.
enum class Code : uint32_t {
    OfferMemo = 1,          // I→A
    AcceptOffer = 2,        // A→I
    DeclineOffer = 3,       // A→I, text block (the reason)
    MemoHead = 4,           // I→A, the memo head
    BodyStart = 5,          // I→A, 32-bit total length, the first piece as a block
    BodyMore = 6,           // I→A, the next piece as a block; an empty block ends the body
    CircularReceived = 22,  // I→A, GUID block, address block
    CircularPassedOn = 23,  // I→A, as 22
    CircularFailed = 24,    // I→A, as 22 (the address of who could not be reached)
    CircularAbsent = 25,    // I→A, as 24
    HeadAccepted = 31,      // A→I
    PieceAccepted = 32,     // A→I
    BodyRefused = 39,       // A→I
    SendCancelled = 40,     // I→A
    StatusQuery = 50,       // I→A
    StatusAbsent = 51,      // A→I
    StatusPresent = 52,     // A→I
    StatusScreenSaver = 53, // A→I; only ever read, never sent by our desktops
    KindUnsupported = 94,   // A→I
    BodyComplete = 99,      // A→I
};

// Who wrote the bytes a reader decodes.
enum class From { Initiator, Acceptor };

// ---- Fixed quantities of the wire ---------------------------------------------------------
inline constexpr size_t kCodeSize = 4;
inline constexpr size_t kPieceSize = 2048;        // largest body piece a sender writes
inline constexpr int kReplyTimeoutMs = 12500;     // sender's wait for each reply
inline constexpr int kStatusTimeoutMs = 1000;     // a status query's wait for its answer
inline constexpr size_t kMaxDeclineText = 1024;   // DeclineOffer block, NUL included
inline constexpr size_t kReceiptGuidSize = 16;    // receipt GUID block, exactly
inline constexpr size_t kMaxReceiptAddress = 256; // receipt address block, NUL included
// The memo head: sender MemoParty, the 72 header bytes (the file record without its padding
// word and pointer slot), then recipientCount RecipientState records.
inline constexpr size_t kWireHeaderSize = 72;
inline constexpr size_t kHeadFixedSize = memo::kPartySize + kWireHeaderSize; // 520
// No route or recipient list comes near this; a head announcing more is refused unread.
inline constexpr int32_t kMaxHeadRecipients = 16384;
// The largest memo body a desktop takes (64 MiB). Memo bodies are rich text with the odd
// picture; a sender announcing more is answered with BodyRefused and nothing is allocated.
inline constexpr uint32_t kMaxBodySize = 64u << 20;

constexpr size_t memoHeadSize(size_t recipients) {
    return kHeadFixedSize + memo::kRecipientStateSize * recipients;
}

// Ink memos carry 0x01 in bits 8..15 of kind, text memos 0; other values are newer kinds.
inline uint8_t bodyKindBits(int32_t kind) {
    return uint8_t((uint32_t(kind) >> 8) & 0xFF);
}
inline bool bodyKindSupported(int32_t kind) {
    return bodyKindBits(kind) <= 1;
}

// What a MemoHead carries. header.recipientCount is written from recipients.size().
struct MemoHead {
    memo::MemoParty sender;
    memo::MemoHeader header;
    std::vector<memo::RecipientState> recipients;
    friend bool operator==(const MemoHead&, const MemoHead&) = default;
};

// The head that carries `memo` from `sender`: its header and route records, with bits 8–15 of
// `kind` set from the memo's body kind. A memo file tells ink from text by its magic and may
// hold 0 there; a peer tells them only by these bits and would take an ink block for text.
MemoHead memoHeadOf(const memo::Memo& memo, memo::MemoParty sender);

// ---- Encoders: each returns one whole message, ready to write ------------------------------
std::string encodeCode(Code code);
// A block: the count, then the bytes as they are.
std::string encodeBlock(std::string_view bytes);
// A text block: the text (CP949) with its terminating NUL, counted in n.
std::string encodeTextBlock(std::string_view text);
std::string encodeDeclineOffer(std::string_view reasonText);
std::string encodeMemoHead(const MemoHead& head);
std::string encodeBodyStart(uint32_t total, std::string_view firstPiece);
std::string encodeBodyMore(std::string_view piece);
// A receipt (codes 22..25): the GUID block (16 bytes) and the address text block.
std::string encodeReceipt(Code code, const Guid& memoId, std::string_view address);

// The 72 header bytes of the head (no padding word, no pointer slot) and back.
void encodeWireHeader(const memo::MemoHeader& header, uint8_t* out /*kWireHeaderSize*/);
memo::MemoHeader decodeWireHeader(const uint8_t* in /*kWireHeaderSize*/);

// The text of a text block: the block without its terminating NUL (a block without one is
// taken whole). A NUL inside stays where it is: peer text is data, never a C string.
std::string_view blockText(std::string_view block);

bool isReceiptCode(uint32_t code);
// True when `code` is a message that `from` sends.
bool isKnownCode(From from, uint32_t code);

// ---- Incremental reader -----------------------------------------------------------------------
//
// Feed it bytes as they arrive, in any slicing; it yields tokens in wire order. Small payloads
// (texts, GUIDs, the head) are collected and handed over whole, within their bounds. A body
// piece is handed over as it arrives: PieceStart with its length, PieceData for each run of
// its bytes, PieceEnd; so no piece is ever held whole and nothing is allocated for a length
// that has not arrived. The consumer judges a piece's length at PieceStart and simply stops
// feeding when it will not take it.
//
// States (what the reader waits for, and where it goes next):
//   Code        the 4 code bytes. A known code without payload yields Message and stays in
//               Code; a known code with payload goes to its first payload state; an unknown
//               code yields Message with known == false and goes to Opaque (its payload
//               cannot be framed).
//   DeclineSize, DeclineText
//               the count (more than kMaxDeclineText: Bad) and the text; then Message, Code.
//   HeadFixed   the 520 fixed head bytes; recipientCount < 0 or > kMaxHeadRecipients: Bad;
//               with no recipients Message, Code; else HeadRecord.
//   HeadRecord  one 321-byte record at a time until recipientCount are in; Message, Code.
//   BodyTotal   BodyStart's 4-byte total; yields Message (total set), goes to PieceSize.
//   PieceSize   a block count: yields PieceStart(length); length 0 yields PieceEnd next.
//   PieceBytes  the piece's bytes, yielded as PieceData runs; PieceEnd, Code.
//   GuidSize, Guid, AddressSize, Address
//               a receipt: a GUID block of exactly 16 bytes and an address block of at most
//               kMaxReceiptAddress bytes (else Bad); Message, Code.
//   Opaque      after an unknown code: every byte is consumed as Opaque; no framing again.
//   Failed      after Bad: nothing more is read.
class MessageReader {
public:
    enum class Token {
        NeedMore,   // every byte given was consumed; feed more
        Message,    // message() holds a whole message (for BodyStart/BodyMore: its heading)
        PieceStart, // pieceLength() bytes of body follow
        PieceData,  // data() is the next run of the piece
        PieceEnd,   // the piece is whole
        Opaque,     // data() was consumed after an unknown code
        Bad,        // the stream broke a bound; error() says which. The reader stays failed.
    };
    struct Message {
        uint32_t code = 0;
        bool known = true;  // false: a code this side never sends (its payload is unknown)
        std::string block;  // DeclineOffer: the text block as sent; receipts: the address block
        Guid guid;          // receipts
        MemoHead head;      // MemoHead
        uint32_t total = 0; // BodyStart
    };

    explicit MessageReader(From from);

    // Takes bytes from the front of `input` (advancing it) up to and including the next token.
    Token next(std::string_view& input);

    // True while the payload of message().code is being read: the code is known before its
    // payload is there, so a consumer can refuse a message it does not expect at once.
    bool inPayload() const { return m_state != State::Code && m_state != State::Opaque && m_state != State::Failed; }
    const Message& message() const { return m_message; }
    Message& message() { return m_message; }
    uint32_t pieceLength() const { return m_pieceLength; }
    std::string_view data() const { return m_data; }
    const std::string& error() const { return m_error; }

private:
    enum class State {
        Code,
        DeclineSize,
        DeclineText,
        HeadFixed,
        HeadRecord,
        BodyTotal,
        PieceSize,
        PieceBytes,
        GuidSize,
        Guid,
        AddressSize,
        Address,
        Opaque,
        Failed,
    };
    // Collects `size` bytes into m_buffer; true once they are all there.
    bool collect(std::string_view& input, size_t size);
    Token fail(std::string why);
    Token afterCode(uint32_t code);
    Token finishMessage();

    From m_from;
    State m_state = State::Code;
    std::string m_buffer;
    Message m_message;
    size_t m_want = 0;         // payload bytes of the current text block
    int32_t m_recordsLeft = 0; // head records still to come
    uint32_t m_pieceLength = 0;
    uint32_t m_pieceLeft = 0;
    bool m_pieceEndPending = false;
    std::string_view m_data;
    std::string m_error;
};

} // namespace dm::peer
