// SPDX-License-Identifier: MIT
// The chat protocol between a room's host and its participants, byte for byte: message codes,
// the frame (code, payload length, payload), the payloads, and an incremental reader that takes
// a byte stream in any slicing and yields whole messages. Windows and Linux desktops share it.
//
// Every message is a 32-bit little-endian code, a 32-bit little-endian payload length and the
// payload. Texts are blocks: a 32-bit count that includes the terminating NUL, then the CP949
// bytes. The length equals the payload's byte count, except for ChatInvite, whose length is the
// sum of its four block counts plus 8 (the payload is 8 bytes longer than it says).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dm::chat {

enum class Code : uint32_t {
    ChatHostClosing = 1, // host→client, no payload
    ChatHello = 2,       // client→host, no payload
    ChatNoEntry = 4,     // host→client, no payload
    ChatIdentity = 13,   // client→host: chat name, address, name, e-mail, face index, flag
    ChatInvite = 15,     // inviter→invitee's host: inviter's name and address, room host's name and address
    ChatRefused = 16,    // host→client, no payload
    ChatFace = 17,       // client→host: mask bitmap, colour bitmap
    ChatMember = 22,     // host→client: kind, chat name, address, name, e-mail, face (-1 and two bitmaps)
    ChatSay = 101,       // client→host: the line
    ChatNotice = 102,    // host→client: a notice line
    ChatBye = 103,       // client→host, no payload
    ChatWhisper = 104,   // client→host: the target's address, the line
    ChatLine = 105,      // host→client: the speaker's address, the line
    ChatMove = 106,      // client→host, no payload
};

// Who reads: the host reads what clients send, a client what the host sends. A code the reader
// does not handle is skipped by its length.
enum class Reader { Host, Client };

inline constexpr size_t kFrameHeaderSize = 8;
// Every text block carries at most this many bytes, NUL included.
inline constexpr size_t kMaxTextBlock = 1024;
// A face bitmap block: a packed DIB of at most 64×64 pixels (face.h checks what is inside).
inline constexpr size_t kMaxBitmapBlock = 32768;
// ChatInvite's length field counts its four blocks' bytes plus 8, while the payload also holds
// the four 4-byte counts: the payload is this much longer than the field says.
inline constexpr uint32_t kInviteLengthShortfall = 8;

// ChatIdentity's flag.
inline constexpr uint32_t kIdentityJoining = 0;
inline constexpr uint32_t kIdentityChanged = 1;

// ChatMember's kind.
enum class MemberKind : uint32_t { Present = 11, Changed = 12, Left = 19 };

// Faces: the built-in ones are 0..10; a participant with a custom face has index 11, and
// ChatMember sends -1 followed by the two bitmaps in place of an index.
inline constexpr int32_t kBuiltInFaces = 11;
inline constexpr int32_t kCustomFace = 11;
inline constexpr int32_t kWireCustomFace = -1;

// A custom face: two packed device-independent bitmaps (40-byte info header, colour table,
// pixel rows), the icon's mask and its colours.
struct FaceImage {
    std::string mask, colour;
    bool empty() const { return mask.empty() && colour.empty(); }
    friend bool operator==(const FaceImage&, const FaceImage&) = default;
};

// Who someone in a room is. Texts are CP949.
struct Identity {
    std::string chatName, address, name, email;
    int32_t face = 0; // 0..10 built in, kCustomFace
    friend bool operator==(const Identity&, const Identity&) = default;
};

struct Invitation {
    std::string inviterName, inviterAddress, roomName, roomAddress; // CP949
    friend bool operator==(const Invitation&, const Invitation&) = default;
};

// One decoded message; which fields are set depends on the code.
struct Message {
    uint32_t code = 0;
    Identity who;             // ChatIdentity, ChatMember
    uint32_t flag = 0;        // ChatIdentity
    uint32_t memberKind = 0;  // ChatMember
    bool customFace = false;  // ChatMember carried -1 and the bitmaps
    FaceImage face;           // ChatFace, ChatMember with a custom face
    Invitation invitation;    // ChatInvite
    std::string address;      // ChatWhisper: the target; ChatLine: the speaker
    std::string text;         // ChatSay, ChatWhisper, ChatLine: the line; ChatNotice: the notice
};

// ---- Encoders: each returns one whole frame, ready to write ---------------------------------
// Texts longer than a block holds are cut at a whole CP949 character (Windows desktops read
// at most 1024 bytes).
std::string encodeEmpty(Code code); // ChatHostClosing, ChatHello, ChatNoEntry, ChatRefused, ChatBye, ChatMove
std::string encodeIdentity(const Identity& who, uint32_t flag);
std::string encodeInvite(const Invitation& invitation);
std::string encodeFace(const FaceImage& face);
// A custom face (who.face == kCustomFace with a face given) goes as -1 and the bitmaps.
std::string encodeMember(MemberKind kind, const Identity& who, const FaceImage* face);
std::string encodeSay(std::string_view line);
std::string encodeNotice(std::string_view notice);
std::string encodeWhisper(std::string_view targetAddress, std::string_view line);
std::string encodeLine(std::string_view speakerAddress, std::string_view line);

// ---- Incremental reader ---------------------------------------------------------------------
//
// Feed it bytes as they arrive, in any slicing. A handled code's payload is read field by field:
// every text block is checked against kMaxTextBlock and every bitmap block against
// kMaxBitmapBlock as soon as its count is there, and the bytes the fields take are checked
// against the length field (ChatInvite: the length plus 8) both while they arrive (more than
// the length allows: Bad at once) and at the end (fewer: Bad). A code the reader does not handle
// is skipped: its length's bytes are consumed without being kept, then Skipped.
// After Bad the reader stays failed and consumes everything.
class FrameReader {
public:
    enum class Token { NeedMore, Message, Skipped, Bad };

    explicit FrameReader(Reader reader) : m_reader(reader) {}

    // Takes bytes from the front of `input` (advancing it) up to and including the next token.
    Token next(std::string_view& input);

    const Message& message() const { return m_message; }
    Message& message() { return m_message; }
    uint32_t skippedCode() const { return m_code; }
    const std::string& error() const { return m_error; }
    // True while a frame has begun and is not yet whole.
    bool midFrame() const { return m_state != State::Header || !m_buffer.empty(); }
    bool failed() const { return m_state == State::Failed; }

    // True when `code` is a message this reader handles.
    static bool handles(Reader reader, uint32_t code);

private:
    enum class State { Header, Payload, Skip, Failed };
    enum class Parse { Complete, NeedMore, Bad };
    Token fail(std::string why);
    Parse parse();

    Reader m_reader;
    State m_state = State::Header;
    std::string m_buffer; // the header, then the payload read so far
    uint32_t m_code = 0;
    uint64_t m_expected = 0; // payload bytes the length field stands for
    uint64_t m_need = 0;     // payload bytes to collect before the next parse
    uint64_t m_skipLeft = 0;
    Message m_message;
    std::string m_error;
};

} // namespace dm::chat
