// SPDX-License-Identifier: MIT
#include "peer/wire.h"

#include "platform/cp949.h"
#include "platform/le.h"

#include <algorithm>
#include <cstring>

namespace dm::peer {
namespace {

// Every code, count and total that the encoders append goes through this one helper.
void appendU32(std::string& out, uint32_t v) {
    le::appendU32(out, v);
}

// The file record's bytes 0..44 and 48..76 are the wire's 72; the padding word (44..48) and the
// pointer slot (76..80) stay home.
constexpr size_t kPaddingOffset = memo::header_offset::padding;
constexpr size_t kAfterPadding = memo::header_offset::created;
constexpr size_t kSlotOffset = memo::header_offset::pointerSlot;
// If a record offset moves so the two copied runs no longer total kWireHeaderSize, the build stops
// here instead of shifting head fields on the wire.
static_assert(kPaddingOffset + (kSlotOffset - kAfterPadding) == kWireHeaderSize);

// How the bytes after a code are framed; this picks the reader's first payload state, and Unknown
// means they cannot be framed.
enum class Payload { None, TextBlock, Head, Body, BodyPiece, Receipt, Unknown };

// One number can be known from one side and unknown from the other: AcceptOffer read from an
// initiator is Unknown.
Payload payloadOf(From from, uint32_t code) {
    if (from == From::Initiator) {
        switch (code) {
        case uint32_t(Code::OfferMemo):
        case uint32_t(Code::SendCancelled):
        case uint32_t(Code::StatusQuery):
            return Payload::None;
        case uint32_t(Code::MemoHead):
            return Payload::Head;
        case uint32_t(Code::BodyStart):
            return Payload::Body;
        case uint32_t(Code::BodyMore):
            return Payload::BodyPiece;
        default:
            return isReceiptCode(code) ? Payload::Receipt : Payload::Unknown;
        }
    }
    switch (code) {
    case uint32_t(Code::AcceptOffer):
    case uint32_t(Code::HeadAccepted):
    case uint32_t(Code::PieceAccepted):
    case uint32_t(Code::BodyRefused):
    case uint32_t(Code::StatusAbsent):
    case uint32_t(Code::StatusPresent):
    case uint32_t(Code::StatusScreenSaver):
    case uint32_t(Code::KindUnsupported):
    case uint32_t(Code::BodyComplete):
        return Payload::None;
    case uint32_t(Code::DeclineOffer):
        return Payload::TextBlock;
    default:
        return Payload::Unknown;
    }
}

} // namespace

// Inclusive range: 22 and 25 are receipts, 21 and 26 are not.
bool isReceiptCode(uint32_t code) {
    return code >= uint32_t(Code::CircularReceived) && code <= uint32_t(Code::CircularAbsent);
}

bool isKnownCode(From from, uint32_t code) {
    return payloadOf(from, code) != Payload::Unknown;
}

std::string encodeCode(Code code) {
    std::string out;
    appendU32(out, uint32_t(code));
    return out;
}

// The count is the exact byte count, so an empty view yields just the four count bytes.
std::string encodeBlock(std::string_view bytes) {
    std::string out;
    out.reserve(4 + bytes.size());
    appendU32(out, uint32_t(bytes.size()));
    out.append(bytes);
    return out;
}

// The count includes the added NUL: the two-byte text ab is sent as count 3 and three bytes, and
// an empty text as count 1.
std::string encodeTextBlock(std::string_view text) {
    std::string out;
    out.reserve(5 + text.size());
    appendU32(out, uint32_t(text.size() + 1));
    out.append(text);
    out.push_back('\0');
    return out;
}

// With its NUL the block then stays within kMaxDeclineText, the bound the reader checks in
// DeclineSize.
std::string encodeDeclineOffer(std::string_view reasonText) {
    // Windows desktops read at most 1024 bytes, NUL included: a longer text is cut whole-character.
    return encodeCode(Code::DeclineOffer) + encodeTextBlock(cp949::truncate(reasonText, kMaxDeclineText - 1));
}

// Serialises the whole record, then copies two runs into out, leaving out the padding word and the
// pointer slot; out must hold kWireHeaderSize bytes.
void encodeWireHeader(const memo::MemoHeader& header, uint8_t* out) {
    uint8_t record[memo::kHeaderSize];
    memo::encodeHeader(header, record);
    std::memcpy(out, record, kPaddingOffset);
    std::memcpy(out + kPaddingOffset, record + kAfterPadding, kSlotOffset - kAfterPadding);
}

// The record starts zeroed, so the padding word and pointer slot, which the wire lacks, decode as
// zero bytes.
memo::MemoHeader decodeWireHeader(const uint8_t* in) {
    uint8_t record[memo::kHeaderSize] = {};
    std::memcpy(record, in, kPaddingOffset);
    std::memcpy(record + kAfterPadding, in + kPaddingOffset, kSlotOffset - kAfterPadding);
    return memo::decodeHeader(record);
}

MemoHead memoHeadOf(const memo::Memo& memo, memo::MemoParty sender) {
    MemoHead head;
    head.sender = std::move(sender);
    head.header = memo.header;
    // Only bits 8..15 are replaced; the low byte and higher bits are kept. Example: kind 0x0203
    // goes as 0x0103 for ink, 0x0003 for text.
    const uint32_t bodyBits = memo.bodyKind == memo::BodyKind::Ink ? 0x100u : 0u;
    head.header.kind = int32_t((uint32_t(memo.header.kind) & ~0xFF00u) | bodyBits);
    head.recipients = memo.recipients;
    return head;
}

// The string is sized exactly for code plus head, then filled in place through p, which advances
// by each part's fixed size.
std::string encodeMemoHead(const MemoHead& head) {
    std::string out(kCodeSize + memoHeadSize(head.recipients.size()), '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    le::putU32(p, uint32_t(Code::MemoHead));
    p += kCodeSize;
    memo::encodeParty(head.sender, p);
    p += memo::kPartySize;
    memo::MemoHeader header = head.header;
    // recipientCount always comes from the vector, so the count the reader's HeadRecord state
    // waits for matches the records written below.
    header.recipientCount = int32_t(head.recipients.size());
    encodeWireHeader(header, p);
    p += kWireHeaderSize;
    for (const memo::RecipientState& r : head.recipients) {
        memo::encodeRecipientState(r, p);
        p += memo::kRecipientStateSize;
    }
    return out;
}

// Layout: code, the 4-byte total as given, then the first piece as a block.
std::string encodeBodyStart(uint32_t total, std::string_view firstPiece) {
    std::string out = encodeCode(Code::BodyStart);
    appendU32(out, total);
    return out + encodeBlock(firstPiece);
}

std::string encodeBodyMore(std::string_view piece) {
    return encodeCode(Code::BodyMore) + encodeBlock(piece);
}

// The GUID goes as a raw binary block without NUL, the address as a text block.
std::string encodeReceipt(Code code, const Guid& memoId, std::string_view address) {
    std::string out = encodeCode(code);
    out += encodeBlock(std::string_view(reinterpret_cast<const char*>(memoId.bytes.data()), memoId.bytes.size()));
    // Windows desktops keep at most 256 bytes of the address, NUL included.
    out += encodeTextBlock(cp949::truncate(address, kMaxReceiptAddress - 1));
    return out;
}

// Only one trailing NUL is removed: a block ending in two keeps one, and an empty block stays
// empty.
std::string_view blockText(std::string_view block) {
    if (!block.empty() && block.back() == '\0') block.remove_suffix(1);
    return block;
}

// ---- MessageReader ---------------------------------------------------------------------------

MessageReader::MessageReader(From from) : m_from(from) {}

// Appends only what is still missing, so the next field's bytes stay in input; m_buffer must not
// already exceed size. Size 0 completes at once.
bool MessageReader::collect(std::string_view& input, size_t size) {
    const size_t take = std::min(size - m_buffer.size(), input.size());
    m_buffer.append(input.substr(0, take));
    input.remove_prefix(take);
    return m_buffer.size() == size;
}

// Failed is terminal: next() then swallows all input and returns Bad on every call.
MessageReader::Token MessageReader::fail(std::string why) {
    m_state = State::Failed;
    m_error = std::move(why);
    m_buffer.clear();
    return Token::Bad;
}

MessageReader::Token MessageReader::finishMessage() {
    m_state = State::Code;
    m_buffer.clear();
    return Token::Message;
}

// m_message is reset here, so the consumer must read message() before feeding the next code. Codes
// without payload leave m_state at Code.
MessageReader::Token MessageReader::afterCode(uint32_t code) {
    m_message = Message{};
    m_message.code = code;
    m_buffer.clear();
    switch (payloadOf(m_from, code)) {
    case Payload::None:
        return Token::Message;
    case Payload::TextBlock:
        m_state = State::DeclineSize;
        return Token::NeedMore;
    case Payload::Head:
        m_state = State::HeadFixed;
        return Token::NeedMore;
    case Payload::Body:
        m_state = State::BodyTotal;
        return Token::NeedMore;
    // BodyMore has no fixed part: its Message comes at once and the next call reads the piece
    // count.
    case Payload::BodyPiece:
        m_state = State::PieceSize;
        return Token::Message;
    case Payload::Receipt:
        m_state = State::GuidSize;
        return Token::NeedMore;
    case Payload::Unknown:
        break;
    }
    // The code number is still reported; the stream stays Opaque because this payload's length
    // cannot be known.
    m_message.known = false;
    m_state = State::Opaque;
    return Token::Message;
}

// States that only move on break and loop, so one call consumes up to the next token; each return
// leaves the rest of input for later calls.
MessageReader::Token MessageReader::next(std::string_view& input) {
    // Cleared first so data() never shows an earlier call's run after a token that carries none.
    m_data = {};
    for (;;) {
        switch (m_state) {
        case State::Failed:
            input = {};
            return Token::Bad;

        case State::Opaque:
            if (input.empty()) return Token::NeedMore;
            // The whole remaining input becomes one run; m_data views the caller's buffer.
            m_data = input;
            input = {};
            return Token::Opaque;

        case State::Code: {
            if (!collect(input, kCodeSize)) return Token::NeedMore;
            const uint32_t code = le::getU32(m_buffer.data());
            // NeedMore from afterCode means a payload state was entered; the loop goes on with the
            // input left.
            const Token t = afterCode(code);
            if (t != Token::NeedMore) return t;
            break;
        }

        case State::DeclineSize: {
            if (!collect(input, 4)) return Token::NeedMore;
            const uint32_t n = le::getU32(m_buffer.data());
            // Checked before m_want is used, so at most kMaxDeclineText bytes are ever buffered
            // for the text.
            if (n > kMaxDeclineText) return fail("decline text of " + std::to_string(n) + " bytes");
            m_want = n;
            m_buffer.clear();
            m_state = State::DeclineText;
            break;
        }
        case State::DeclineText:
            if (!collect(input, m_want)) return Token::NeedMore;
            // Kept as sent, NUL included; finishMessage's clear() leaves the moved-from buffer
            // empty.
            m_message.block = std::move(m_buffer);
            return finishMessage();

        case State::HeadFixed: {
            if (!collect(input, kHeadFixedSize)) return Token::NeedMore;
            const auto* p = reinterpret_cast<const uint8_t*>(m_buffer.data());
            m_message.head.sender = memo::decodeParty(p);
            m_message.head.header = decodeWireHeader(p + memo::kPartySize);
            const int32_t count = m_message.head.header.recipientCount;
            // Checked before any record is read, so a head announcing too many is refused with
            // only its fixed bytes buffered.
            if (count < 0 || count > kMaxHeadRecipients)
                return fail("memo head with " + std::to_string(count) + " recipients");
            m_recordsLeft = count;
            m_buffer.clear();
            if (count == 0) return finishMessage();
            m_state = State::HeadRecord;
            break;
        }
        case State::HeadRecord:
            if (!collect(input, memo::kRecipientStateSize)) return Token::NeedMore;
            m_message.head.recipients.push_back(
                memo::decodeRecipientState(reinterpret_cast<const uint8_t*>(m_buffer.data())));
            m_buffer.clear();
            if (--m_recordsLeft == 0) return finishMessage();
            break;

        case State::BodyTotal:
            if (!collect(input, 4)) return Token::NeedMore;
            m_message.total = le::getU32(m_buffer.data());
            m_buffer.clear();
            m_state = State::PieceSize;
            // The total comes with its own Message before any piece, so the consumer can weigh it
            // first.
            return Token::Message;

        case State::PieceSize:
            // A zero-length piece needs PieceStart and then PieceEnd; this flag yields the second
            // without reading input, so no NeedMore falls between them.
            if (m_pieceEndPending) {
                m_pieceEndPending = false;
                m_state = State::Code;
                return Token::PieceEnd;
            }
            if (!collect(input, 4)) return Token::NeedMore;
            // Example: a count of 5000 yields PieceStart with pieceLength() 5000, then PieceData
            // runs of any size up to what remains.
            m_pieceLength = m_pieceLeft = le::getU32(m_buffer.data());
            m_buffer.clear();
            if (m_pieceLength == 0)
                m_pieceEndPending = true; // PieceEnd on the next call
            else
                m_state = State::PieceBytes;
            return Token::PieceStart;

        case State::PieceBytes: {
            if (m_pieceLeft == 0) {
                m_state = State::Code;
                return Token::PieceEnd;
            }
            if (input.empty()) return Token::NeedMore;
            // Takes no more than the piece still needs: with 10 left and 30 given, 10 are yielded
            // and 20 stay for the next code.
            const size_t take = std::min<size_t>(m_pieceLeft, input.size());
            m_data = input.substr(0, take);
            input.remove_prefix(take);
            m_pieceLeft -= uint32_t(take);
            return Token::PieceData;
        }

        case State::GuidSize: {
            if (!collect(input, 4)) return Token::NeedMore;
            const uint32_t n = le::getU32(m_buffer.data());
            // Anything but exactly kReceiptGuidSize fails, since the Guid state copies a fixed 16
            // bytes.
            if (n != kReceiptGuidSize) return fail("receipt GUID block of " + std::to_string(n) + " bytes");
            m_buffer.clear();
            m_state = State::Guid;
            break;
        }
        case State::Guid:
            if (!collect(input, kReceiptGuidSize)) return Token::NeedMore;
            std::memcpy(m_message.guid.bytes.data(), m_buffer.data(), kReceiptGuidSize);
            m_buffer.clear();
            m_state = State::AddressSize;
            break;
        case State::AddressSize: {
            if (!collect(input, 4)) return Token::NeedMore;
            const uint32_t n = le::getU32(m_buffer.data());
            // Same bound the encoder keeps by truncating: at most kMaxReceiptAddress bytes, NUL
            // included.
            if (n > kMaxReceiptAddress) return fail("receipt address block of " + std::to_string(n) + " bytes");
            m_want = n;
            m_buffer.clear();
            m_state = State::Address;
            break;
        }
        case State::Address:
            if (!collect(input, m_want)) return Token::NeedMore;
            m_message.block = std::move(m_buffer);
            return finishMessage();
        }
    }
}

} // namespace dm::peer
