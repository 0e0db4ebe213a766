// SPDX-License-Identifier: MIT
#include "chat/wire.h"

#include "platform/cp949.h"
#include "platform/le.h"

#include <algorithm>

namespace dm::chat {
namespace {

void appendTextBlock(std::string& out, std::string_view text) {
    // Windows desktops take at most 1024 bytes, NUL included; a text is cut whole-character.
    const std::string_view kept = cp949::truncate(text.substr(0, text.find('\0')), kMaxTextBlock - 1);
    le::appendU32(out, uint32_t(kept.size() + 1));
    out.append(kept);
    out.push_back('\0');
}

void appendBlock(std::string& out, std::string_view bytes) {
    // A raw block's count is its exact byte count, with no NUL added.
    le::appendU32(out, uint32_t(bytes.size()));
    out.append(bytes);
}

// The frame: code, the length, the payload. ChatInvite's length is given by its caller.
std::string frame(Code code, std::string_view payload, uint32_t length) {
    std::string out;
    // The header is the 8 bytes of code and length written just below.
    out.reserve(kFrameHeaderSize + payload.size());
    le::appendU32(out, uint32_t(code));
    le::appendU32(out, length);
    out.append(payload);
    return out;
}

std::string frame(Code code, std::string_view payload) {
    return frame(code, payload, uint32_t(payload.size()));
}

// Reads a payload's fields in order; a read that lacks bytes says how many the payload needs
// at least, a block beyond its bound says why it is refused.
class Fields {
public:
    explicit Fields(std::string_view payload) : m_in(payload) {}

    bool u32(uint32_t& v) {
        // A short read sets the needed byte count and leaves the position where it was.
        if (!have(4)) return false;
        v = le::getU32(m_in.data() + m_pos);
        m_pos += 4;
        return true;
    }
    bool i32(int32_t& v) {
        uint32_t u = 0;
        if (!u32(u)) return false;
        v = int32_t(u);
        return true;
    }
    // A block of at most `max` bytes, its bytes as they are.
    bool block(std::string& out, size_t max, const char* what) {
        if (!have(4)) return false;
        const uint32_t n = le::getU32(m_in.data() + m_pos);
        // The count is checked against the bound before its bytes need to be present, so an
        // oversized block is refused as soon as its 4-byte count arrives.
        if (n > max) {
            m_bad = std::string(what) + " block of " + std::to_string(n) + " bytes";
            return false;
        }
        // The sum is taken in 64 bits, so a count near 2^32 cannot wrap around.
        if (!have(4 + uint64_t(n))) return false;
        out.assign(m_in.substr(m_pos + 4, n));
        m_pos += 4 + n;
        return true;
    }
    // A text block: its text ends at the first NUL, as Windows desktops read it.
    bool text(std::string& out) {
        if (!block(out, kMaxTextBlock, "text")) return false;
        // find returns npos when there is no NUL, and min then keeps the whole block.
        out.resize(std::min(out.size(), out.find('\0')));
        return true;
    }

    size_t consumed() const { return m_pos; }
    uint64_t need() const { return m_need; }
    const std::string& bad() const { return m_bad; }

private:
    // m_need is an absolute offset into the payload. At position 12, asking for 4 bytes with 14
    // bytes present sets it to 16. m_pos never exceeds m_in.size(), so the subtraction cannot
    // underflow.
    bool have(uint64_t n) {
        if (m_in.size() - m_pos >= n) return true;
        m_need = m_pos + n;
        return false;
    }
    std::string_view m_in;
    size_t m_pos = 0;
    uint64_t m_need = 0;
    std::string m_bad;
};

} // namespace

// ---- Encoders --------------------------------------------------------------------------------

std::string encodeEmpty(Code code) {
    return frame(code, {});
}

std::string encodeIdentity(const Identity& who, uint32_t flag) {
    std::string p;
    appendTextBlock(p, who.chatName);
    appendTextBlock(p, who.address);
    appendTextBlock(p, who.name);
    appendTextBlock(p, who.email);
    le::appendU32(p, uint32_t(who.face));
    le::appendU32(p, flag);
    return frame(Code::ChatIdentity, p);
}

std::string encodeInvite(const Invitation& invitation) {
    std::string p;
    appendTextBlock(p, invitation.inviterName);
    appendTextBlock(p, invitation.inviterAddress);
    appendTextBlock(p, invitation.roomName);
    appendTextBlock(p, invitation.roomAddress);
    // The four counts are not counted, but 8 is added: what every desktop writes and expects.
    const uint32_t length = uint32_t(p.size() - 4 * 4) + kInviteLengthShortfall;
    return frame(Code::ChatInvite, p, length);
}

std::string encodeFace(const FaceImage& face) {
    std::string p;
    // Bitmaps are cut to the block bound so that a reader does not refuse the frame.
    appendBlock(p, face.mask.substr(0, kMaxBitmapBlock));
    appendBlock(p, face.colour.substr(0, kMaxBitmapBlock));
    return frame(Code::ChatFace, p);
}

std::string encodeMember(MemberKind kind, const Identity& who, const FaceImage* face) {
    std::string p;
    le::appendU32(p, uint32_t(kind));
    appendTextBlock(p, who.chatName);
    appendTextBlock(p, who.address);
    appendTextBlock(p, who.name);
    appendTextBlock(p, who.email);
    // The custom face goes out only when bitmaps are actually given. Otherwise the index is
    // clamped, so 11 or a negative index is sent as 0.
    if (who.face == kCustomFace && face && !face->empty()) {
        le::appendU32(p, uint32_t(kWireCustomFace));
        appendBlock(p, std::string_view(face->mask).substr(0, kMaxBitmapBlock));
        appendBlock(p, std::string_view(face->colour).substr(0, kMaxBitmapBlock));
    } else {
        // A custom face whose bitmaps never came shows the first built-in face.
        le::appendU32(p, uint32_t(who.face >= 0 && who.face < kBuiltInFaces ? who.face : 0));
    }
    return frame(Code::ChatMember, p);
}

std::string encodeSay(std::string_view line) {
    std::string p;
    appendTextBlock(p, line);
    return frame(Code::ChatSay, p);
}

std::string encodeNotice(std::string_view notice) {
    std::string p;
    appendTextBlock(p, notice);
    return frame(Code::ChatNotice, p);
}

std::string encodeWhisper(std::string_view targetAddress, std::string_view line) {
    std::string p;
    appendTextBlock(p, targetAddress);
    appendTextBlock(p, line);
    return frame(Code::ChatWhisper, p);
}

std::string encodeLine(std::string_view speakerAddress, std::string_view line) {
    std::string p;
    appendTextBlock(p, speakerAddress);
    appendTextBlock(p, line);
    return frame(Code::ChatLine, p);
}

// ---- FrameReader -----------------------------------------------------------------------------

bool FrameReader::handles(Reader reader, uint32_t code) {
    // Each code belongs to one direction only. Codes not listed, such as 3, fall through to false
    // and are skipped by length.
    switch (Code(code)) {
    case Code::ChatHello:
    case Code::ChatIdentity:
    case Code::ChatInvite:
    case Code::ChatFace:
    case Code::ChatSay:
    case Code::ChatBye:
    case Code::ChatWhisper:
    case Code::ChatMove:
        return reader == Reader::Host;
    case Code::ChatHostClosing:
    case Code::ChatNoEntry:
    case Code::ChatRefused:
    case Code::ChatMember:
    case Code::ChatNotice:
    case Code::ChatLine:
        return reader == Reader::Client;
    }
    return false;
}

FrameReader::Token FrameReader::fail(std::string why) {
    m_state = State::Failed;
    m_error = std::move(why);
    // The buffer's memory is released, since a failed reader never buffers again.
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    return Token::Bad;
}

FrameReader::Parse FrameReader::parse() {
    // Each call re-reads the payload from its start into m_message, with a fresh Fields. The
    // fields already read are simply assigned again.
    Fields f(m_buffer);
    Message& m = m_message;
    bool whole = false;
    switch (Code(m_code)) {
    case Code::ChatHostClosing:
    case Code::ChatHello:
    case Code::ChatNoEntry:
    case Code::ChatRefused:
    case Code::ChatBye:
    case Code::ChatMove:
        // These codes have no fields. A non-zero length then fails the consumed check below.
        whole = true;
        break;
    case Code::ChatIdentity: {
        uint32_t face = 0;
        whole = f.text(m.who.chatName) && f.text(m.who.address) && f.text(m.who.name) && f.text(m.who.email) &&
                f.u32(face) && f.u32(m.flag);
        m.who.face = int32_t(face);
        break;
    }
    case Code::ChatInvite:
        whole = f.text(m.invitation.inviterName) && f.text(m.invitation.inviterAddress) &&
                f.text(m.invitation.roomName) && f.text(m.invitation.roomAddress);
        break;
    case Code::ChatFace:
        whole = f.block(m.face.mask, kMaxBitmapBlock, "mask bitmap") &&
                f.block(m.face.colour, kMaxBitmapBlock, "colour bitmap");
        break;
    case Code::ChatMember: {
        whole = f.u32(m.memberKind) && f.text(m.who.chatName) && f.text(m.who.address) && f.text(m.who.name) &&
                f.text(m.who.email) && f.i32(m.who.face);
        // A face of -1 means two bitmap blocks follow. The face is stored as kCustomFace so it
        // matches the Roster's convention.
        if (whole && m.who.face == kWireCustomFace) {
            m.customFace = true;
            m.who.face = kCustomFace;
            whole = f.block(m.face.mask, kMaxBitmapBlock, "mask bitmap") &&
                    f.block(m.face.colour, kMaxBitmapBlock, "colour bitmap");
        }
        break;
    }
    case Code::ChatSay:
    case Code::ChatNotice:
        whole = f.text(m.text);
        break;
    case Code::ChatWhisper:
    case Code::ChatLine:
        whole = f.text(m.address) && f.text(m.text);
        break;
    }
    // A refused block takes precedence over completeness and length checks.
    if (!f.bad().empty()) {
        m_error = f.bad();
        return Parse::Bad;
    }
    if (whole) {
        // Trailing bytes are refused too. For example, a ChatSay with length 10 whose block takes
        // 7 bytes is Bad.
        if (f.consumed() != m_expected) {
            m_error = "length field says " + std::to_string(m_expected) + " payload bytes, the message has " +
                      std::to_string(f.consumed());
            return Parse::Bad;
        }
        return Parse::Complete;
    }
    // A need larger than the announced length fails at once, without waiting for bytes that would
    // overrun the frame.
    if (f.need() > m_expected) {
        m_error = "the message needs more than the " + std::to_string(m_expected) + " payload bytes its length says";
        return Parse::Bad;
    }
    // next() collects exactly this many payload bytes before parsing again.
    m_need = f.need();
    return Parse::NeedMore;
}

FrameReader::Token FrameReader::next(std::string_view& input) {
    for (;;) {
        switch (m_state) {
        case State::Failed:
            input = {};
            return Token::Bad;

        case State::Header: {
            // The 8 header bytes may arrive split across calls. They gather in m_buffer.
            const size_t take = std::min(kFrameHeaderSize - m_buffer.size(), input.size());
            m_buffer.append(input.substr(0, take));
            input.remove_prefix(take);
            if (m_buffer.size() < kFrameHeaderSize) return Token::NeedMore;
            m_code = le::getU32(m_buffer.data());
            const uint32_t length = le::getU32(m_buffer.data() + 4);
            m_buffer.clear();
            if (!handles(m_reader, m_code)) {
                // An unhandled frame is skipped by its length field as given.
                m_skipLeft = length;
                m_state = State::Skip;
                break;
            }
            // The message is reset so fields from the previous frame do not carry over.
            m_message = Message{};
            m_message.code = m_code;
            // This is computed in 64 bits, so adding 8 to a length near 2^32 cannot overflow.
            m_expected = uint64_t(length) + (Code(m_code) == Code::ChatInvite ? kInviteLengthShortfall : 0);
            // A need of 0 parses once with an empty buffer. No-payload frames complete without
            // waiting for more input.
            m_need = 0;
            m_state = State::Payload;
            break;
        }

        case State::Payload: {
            if (m_buffer.size() < m_need) {
                // At most the needed bytes are taken, so bytes of the next frame stay in `input`.
                const size_t take = size_t(std::min<uint64_t>(m_need - m_buffer.size(), input.size()));
                m_buffer.append(input.substr(0, take));
                input.remove_prefix(take);
                if (m_buffer.size() < m_need) return Token::NeedMore;
            }
            switch (parse()) {
            case Parse::Bad:
                return fail(m_error);
            case Parse::Complete:
                m_buffer.clear();
                m_state = State::Header;
                return Token::Message;
            case Parse::NeedMore:
                // The parse set a larger m_need. The loop goes back to collect those bytes.
                break;
            }
            break;
        }

        case State::Skip: {
            // A zero-length skipped frame yields Skipped without consuming anything. skippedCode()
            // still holds its code.
            const size_t take = size_t(std::min<uint64_t>(m_skipLeft, input.size()));
            input.remove_prefix(take);
            m_skipLeft -= take;
            if (m_skipLeft > 0) return Token::NeedMore;
            m_state = State::Header;
            return Token::Skipped;
        }
        }
    }
}

} // namespace dm::chat
