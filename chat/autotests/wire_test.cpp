// SPDX-License-Identifier: MIT
// The chat protocol's bytes: frames at their exact offsets, ChatInvite's length rule, and the
// incremental reader in any slicing, at its bounds and with codes it does not handle.
#include "chat/wire.h"

#include "platform/cp949.h"
#include "platform/le.h"

#include <gtest/gtest.h>


using namespace dm;
using namespace dm::chat;
using Token = FrameReader::Token;

namespace {

// Four little-endian bytes, the form every code, length and count takes on the wire.
std::string u32(uint32_t v) {
    std::string s;
    le::appendU32(s, v);
    return s;
}

// A count followed by that many bytes.
std::string block(std::string_view bytes) {
    return u32(uint32_t(bytes.size())) + std::string(bytes);
}

// Text is sent with its NUL, which is included in the count: "a: b" becomes count 5 plus 5 bytes.
std::string textBlock(std::string_view text) {
    return block(std::string(text) + '\0');
}

// The 8-byte header, code then length, followed by the payload; the length is passed separately so
// that tests can make it disagree with the payload.
std::string frameOf(Code code, uint32_t length, std::string_view payload) {
    return u32(uint32_t(code)) + u32(length) + std::string(payload);
}

struct Read {
    std::vector<Message> messages;
    std::vector<uint32_t> skipped;
    bool bad = false;
    std::string error;
};

// Feeds `bytes` in slices of `slice` bytes and collects every token.
Read readAll(Reader side, std::string_view bytes, size_t slice = 1 << 20) {
    // Each slice may hold several frames or only part of one, so `next` is called until it asks
    // for more input; a Bad token stops both loops.
    FrameReader reader(side);
    Read out;
    for (size_t at = 0; at < bytes.size() && !out.bad; at += slice) {
        std::string_view piece = bytes.substr(at, slice);
        for (;;) {
            const Token t = reader.next(piece);
            if (t == Token::NeedMore) break;
            if (t == Token::Message) out.messages.push_back(reader.message());
            if (t == Token::Skipped) out.skipped.push_back(reader.skippedCode());
            if (t == Token::Bad) {
                out.bad = true;
                out.error = reader.error();
                break;
            }
        }
    }
    return out;
}

Identity sampleIdentity() {
    // Block sizes with the NUL: chat name 4 + 1 = 5, address 9, name 7, email 16; these numbers
    // appear in the encoded lengths below.
    return {cp949::fromUtf8("하늘"), "10.0.0.7", cp949::fromUtf8("김하늘"), "sky@example.com", 3};
}

} // namespace

TEST(ChatWire, FramesCarryCodeLengthAndPayload) {
    // An empty frame is only the header: code 2, length 0.
    EXPECT_EQ(encodeEmpty(Code::ChatHello), std::string("\x02\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(encodeSay("a: b"), frameOf(Code::ChatSay, 9, textBlock("a: b")));
    // The address block is 4 + 9 bytes and the text block 4 + 2, so the length is 19.
    EXPECT_EQ(encodeLine("10.0.0.1", "x"), frameOf(Code::ChatLine, 4 + 9 + 4 + 2, textBlock("10.0.0.1") + textBlock("x")));
    const Identity who = sampleIdentity();
    // Four counts (16) plus 37 text bytes plus the face and the flag (8) gives 61.
    EXPECT_EQ(encodeIdentity(who, 1),
              frameOf(Code::ChatIdentity, 4 * 4 + 5 + 9 + 7 + 16 + 8,
                      textBlock(who.chatName) + textBlock(who.address) + textBlock(who.name) + textBlock(who.email) +
                          u32(3) + u32(1)));
    const FaceImage face{"MASK", "COLOURS"};
    Identity custom = who;
    custom.face = kCustomFace;
    // The kind word comes first. A custom face is written as 0xFFFFFFFF and followed by two bitmap
    // blocks: 4 + 4 for "MASK" and 4 + 7 for "COLOURS".
    EXPECT_EQ(encodeMember(MemberKind::Changed, custom, &face),
              frameOf(Code::ChatMember, 4 + 4 * 4 + 5 + 9 + 7 + 16 + 4 + 8 + 11,
                      u32(12) + textBlock(who.chatName) + textBlock(who.address) + textBlock(who.name) +
                          textBlock(who.email) + u32(0xFFFFFFFF) + block("MASK") + block("COLOURS")));
    // A custom face whose bitmaps never came goes as the first built-in face.
    EXPECT_EQ(encodeMember(MemberKind::Present, custom, nullptr).substr(8 + 4 + 4 * 4 + 5 + 9 + 7 + 16), u32(0));
}

TEST(ChatWire, InviteLengthIsTheBlockBytesPlusEight) {
    const Invitation inv{"kim", "10.0.0.2", "lee", "10.0.0.3"};
    const std::string bytes = encodeInvite(inv);
    const std::string payload = textBlock("kim") + textBlock("10.0.0.2") + textBlock("lee") + textBlock("10.0.0.3");
    // The text bytes come to 3 + 1 + 9 + 3 + 1 + 9 = 26, plus 8 gives 34, while the payload itself
    // is 16 + 26 = 42 bytes.
    EXPECT_EQ(bytes, frameOf(Code::ChatInvite, 4 + 9 + 4 + 9 + 8, payload));
    const Read ok = readAll(Reader::Host, bytes);
    ASSERT_EQ(ok.messages.size(), 1u);
    EXPECT_EQ(ok.messages[0].invitation, inv);

    // The length a careless writer would give (the whole payload, four counts included) is 8 too
    // many: the reader refuses it as soon as the four blocks are in.
    const Read wrong = readAll(Reader::Host, frameOf(Code::ChatInvite, uint32_t(payload.size()) + 8, payload));
    EXPECT_TRUE(wrong.bad);
    EXPECT_TRUE(wrong.messages.empty());
}

TEST(ChatWire, EveryMessageReadsBackInAnySlicing) {
    const Identity who = sampleIdentity();
    Identity custom = who;
    custom.face = kCustomFace;
    const FaceImage face{std::string(300, 'm'), std::string(4136, 'c')};
    const std::string toHost = encodeEmpty(Code::ChatHello) + encodeIdentity(who, 0) + encodeFace(face) +
                               encodeSay("hello") + encodeWhisper("10.0.0.9", "psst") +
                               encodeInvite({"a", "b", "c", "d"}) + encodeEmpty(Code::ChatBye) +
                               encodeEmpty(Code::ChatMove);
    const std::string toClient = encodeEmpty(Code::ChatNoEntry) + encodeEmpty(Code::ChatRefused) +
                                 encodeMember(MemberKind::Present, custom, &face) +
                                 encodeMember(MemberKind::Left, who, nullptr) + encodeNotice(">>> hi") +
                                 encodeLine("10.0.0.7", "x: y") + encodeEmpty(Code::ChatHostClosing);
    // One-byte slices cut every field at every possible point; the largest slice sends the whole
    // stream at once.
    for (size_t slice : {size_t(1), size_t(3), size_t(7), size_t(64), size_t(1) << 20}) {
        const Read h = readAll(Reader::Host, toHost, slice);
        ASSERT_FALSE(h.bad) << h.error;
        ASSERT_EQ(h.messages.size(), 8u) << slice;
        EXPECT_EQ(h.messages[1].who, who);
        EXPECT_EQ(h.messages[1].flag, 0u);
        EXPECT_EQ(h.messages[2].face, face);
        EXPECT_EQ(h.messages[3].text, "hello");
        EXPECT_EQ(h.messages[4].address, "10.0.0.9");
        EXPECT_EQ(h.messages[4].text, "psst");
        EXPECT_EQ(h.messages[5].invitation.roomAddress, "d");
        EXPECT_EQ(h.messages[7].code, uint32_t(Code::ChatMove));

        const Read c = readAll(Reader::Client, toClient, slice);
        ASSERT_FALSE(c.bad) << c.error;
        ASSERT_EQ(c.messages.size(), 7u);
        EXPECT_TRUE(c.messages[2].customFace);
        EXPECT_EQ(c.messages[2].who, custom);
        EXPECT_EQ(c.messages[2].face, face);
        EXPECT_FALSE(c.messages[3].customFace);
        // A Left member reads back as kind 19, and without a custom face.
        EXPECT_EQ(c.messages[3].memberKind, 19u);
        EXPECT_EQ(c.messages[5].address, "10.0.0.7");
        EXPECT_EQ(c.messages[6].code, uint32_t(Code::ChatHostClosing));
    }
}

TEST(ChatWire, LengthsThatDisagreeWithThePayloadAreRefused) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"length beyond the payload", frameOf(Code::ChatSay, 20, textBlock("hi")) + std::string(13, 'z')},
        {"length short of the payload", frameOf(Code::ChatSay, 5, textBlock("hello"))},
        {"no payload but a length", frameOf(Code::ChatBye, 4, "abcd")},
        {"identity cut short by its length", frameOf(Code::ChatIdentity, 8, textBlock("abc") + textBlock("d"))},
    };
    for (const Case& c : cases) {
        const Read r = readAll(Reader::Host, c.bytes);
        EXPECT_TRUE(r.bad) << c.what;
        EXPECT_TRUE(r.messages.empty()) << c.what;
    }
    // A length short of the payload is known before the rest arrives: no waiting for bytes that
    // the length says are not coming.
    FrameReader reader(Reader::Host);
    // The length is 5, but the count already asks for 4 + 600 bytes, so the frame is refused from
    // the header and count alone.
    std::string head = frameOf(Code::ChatSay, 5, u32(600));
    std::string_view in = head;
    EXPECT_EQ(reader.next(in), Token::Bad);
}

TEST(ChatWire, BlocksAreBoundedBeforeTheyAreRead) {
    // 1023 characters plus the NUL is 1024, the largest block that is accepted.
    const std::string at1024 = std::string(1023, 'a');
    const Read ok = readAll(Reader::Host, encodeSay(at1024));
    ASSERT_EQ(ok.messages.size(), 1u);
    EXPECT_EQ(ok.messages[0].text, at1024);

    // 1025 bytes with the NUL: refused at the count, before the bytes (which never come here).
    FrameReader reader(Reader::Host);
    const std::string head = frameOf(Code::ChatSay, 4 + 1025, u32(1025));
    std::string_view in = head;
    EXPECT_EQ(reader.next(in), Token::Bad);

    const std::string bigBitmap = frameOf(Code::ChatFace, 8 + uint32_t(kMaxBitmapBlock) + 1,
                                          u32(uint32_t(kMaxBitmapBlock) + 1));
    EXPECT_TRUE(readAll(Reader::Host, bigBitmap).bad);
    // With a count this large and the length at its maximum, a sum would overflow 32 bits; the
    // frame is still refused.
    const std::string hugeCount = frameOf(Code::ChatLine, 0xFFFFFFFF, u32(0xFFFFFFF0));
    EXPECT_TRUE(readAll(Reader::Client, hugeCount).bad);
}

TEST(ChatWire, EncodersCutTextsToWhatABlockHolds) {
    // 600 two-byte characters: cut to 511 whole characters (1022 bytes) and the NUL.
    std::string korean;
    // 600 two-byte characters are 1200 bytes. 512 characters would need 1025 bytes with the NUL,
    // so the text is cut to 511.
    for (int i = 0; i < 600; ++i) korean += cp949::fromUtf8("가");
    const Read r = readAll(Reader::Host, encodeSay(korean));
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].text.size(), 1022u);
    // A text ends at its first NUL, as Windows desktops read it.
    const Read n = readAll(Reader::Client, frameOf(Code::ChatNotice, 4 + 6, block(std::string("ab\0cd\0", 6))));
    ASSERT_EQ(n.messages.size(), 1u);
    EXPECT_EQ(n.messages[0].text, "ab");
}

TEST(ChatWire, CodesNotHandledAreSkippedByTheirLength) {
    const std::string big(70000, '\x5A');
    // Code 7 has 70000 bytes, more than a 1000-byte slice, so skipping has to continue across many
    // pieces. A ChatLine arriving at the host reader is skipped as well.
    const std::string bytes = frameOf(Code(7), uint32_t(big.size()), big) + encodeSay("after") +
                              encodeLine("1.2.3.4", "meant for a client") + encodeEmpty(Code::ChatBye);
    for (size_t slice : {size_t(1000), size_t(1) << 20}) {
        const Read r = readAll(Reader::Host, bytes, slice);
        ASSERT_FALSE(r.bad) << r.error;
        EXPECT_EQ(r.skipped, (std::vector<uint32_t>{7, uint32_t(Code::ChatLine)}));
        // Only the spoken line and the bye remain as messages.
        ASSERT_EQ(r.messages.size(), 2u);
        EXPECT_EQ(r.messages[0].text, "after");
    }
}
