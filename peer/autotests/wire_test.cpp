// SPDX-License-Identifier: MIT
// The memo protocol's bytes: message layouts at their exact offsets, and the incremental
// reader in any slicing and at its bounds.
#include "peer/wire.h"

#include "peer/autotests/tokenlog.h"

#include "platform/cp949.h"
#include "platform/le.h"

#include <gtest/gtest.h>

#include <random>

using namespace dm;
using namespace dm::peer;
using Token = MessageReader::Token;

namespace {

// Gives every header field a distinct value so that a shifted offset shows up. Recipient i gets
// number i + 1, address 10.0.0.(i + 1) and id "id" + i.
MemoHead sampleHead(size_t recipients) {
    MemoHead h;
    h.sender = {"10.1.2.3", "kim", cp949::fromUtf8("김철수"), "kim@example.com"};
    h.header.kind = 0x100 | memo::ReceivedMemo;
    for (uint8_t i = 0; i < 16; ++i)
        h.header.id.bytes[i] = uint8_t(0xA0 + i);
    h.header.iconified = 1;
    h.header.left = -20;
    h.header.top = 30;
    h.header.width = 300;
    h.header.height = 200;
    h.header.colour = 0x01020304;
    h.header.created = 45000.25;
    h.header.modified = 45001.5;
    h.header.changed = 1;
    h.header.flags = 0x109;
    for (size_t i = 0; i < recipients; ++i)
        h.recipients.push_back({uint8_t(i + 1), "10.0.0." + std::to_string(i + 1), "id" + std::to_string(i), "n"});
    // Kept equal to the list size here; HeadWithoutRecipientsIsCodePlus448Plus72 shows that the
    // encoder counts the list itself.
    h.header.recipientCount = int32_t(recipients);
    return h;
}

using dm::peer::test::tokenLog;

// Returns the 4-byte little-endian word that appendU32 writes, for building the expected streams.
std::string u32(uint32_t v) {
    std::string s;
    le::appendU32(s, v);
    return s;
}

} // namespace

TEST(Wire, MemoHeadPutsEveryFieldAtItsOffset) {
    const MemoHead head = sampleHead(2);
    const std::string bytes = encodeMemoHead(head);
    // The size is a 4-byte code, a 448-byte sender, a 72-byte header and 321 bytes per recipient:
    // 4 + 448 + 72 + 642 = 1166.
    ASSERT_EQ(bytes.size(), 4 + 448 + 72 + 2 * 321u);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(le::getU32(b), 4u);
    // The sender fields are 128, 64, 128 and 128 bytes wide, at offsets 4, 132, 196 and 324, which
    // sums to 448.
    EXPECT_EQ(cp949::readField(b + 4, 128), "10.1.2.3");
    EXPECT_EQ(cp949::readField(b + 4 + 128, 64), "kim");
    EXPECT_EQ(cp949::readField(b + 4 + 192, 128), cp949::fromUtf8("김철수"));
    EXPECT_EQ(cp949::readField(b + 4 + 320, 128), "kim@example.com");
    // The header begins right after the code and the sender: 4 + 448 = 452.
    const uint8_t* h = b + 452; // the header fields, each by itself
    EXPECT_EQ(le::getI32(h + 0), 0x101);
    // The 16 id bytes occupy h + 4 to h + 19, holding 0xA0 to 0xAF.
    EXPECT_EQ(h[4], 0xA0);
    EXPECT_EQ(h[19], 0xAF);
    EXPECT_EQ(le::getI32(h + 20), 1);
    EXPECT_EQ(le::getI32(h + 24), -20);
    EXPECT_EQ(le::getI32(h + 28), 30);
    EXPECT_EQ(le::getI32(h + 32), 300);
    EXPECT_EQ(le::getI32(h + 36), 200);
    EXPECT_EQ(le::getU32(h + 40), 0x01020304u); // no padding word after the colour
    // The two doubles sit at offsets 44 and 52 with no alignment padding.
    EXPECT_EQ(le::getF64(h + 44), 45000.25);
    EXPECT_EQ(le::getF64(h + 52), 45001.5);
    EXPECT_EQ(le::getI32(h + 60), 1);
    EXPECT_EQ(le::getU32(h + 64), 0x109u);
    EXPECT_EQ(le::getI32(h + 68), 2); // recipientCount, and no pointer slot after it
    // The recipients begin at 452 + 72 = 524. Each is 321 bytes: a number byte, then fields of
    // 128, 64 and 128 bytes.
    const uint8_t* r = b + 524;
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(cp949::readField(r + 1, 128), "10.0.0.1");
    EXPECT_EQ(r[321], 2);
    EXPECT_EQ(cp949::readField(r + 321 + 129, 64), "id1");
}

TEST(Wire, HeadWithoutRecipientsIsCodePlus448Plus72) {
    MemoHead head = sampleHead(0);
    head.header.recipientCount = 5; // the list counts, not the field
    EXPECT_EQ(encodeMemoHead(head).size(), 4u + 448 + 72);
}

TEST(Wire, HeadComesBackAsSent) {
    const MemoHead head = sampleHead(3);
    std::string_view bytes;
    const std::string stream = encodeMemoHead(head);
    bytes = stream;
    MessageReader reader(From::Initiator);
    // Fed the whole encoding in one call, the reader yields the head and consumes every byte.
    ASSERT_EQ(reader.next(bytes), Token::Message);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(reader.message().head, head);
}

TEST(Wire, SmallMessagesByteForByte) {
    EXPECT_EQ(encodeCode(Code::StatusQuery), std::string("\x32\0\0\0", 4));
    // The announced total (5) comes before the piece's own length (3), so a first piece may be
    // shorter than the total.
    EXPECT_EQ(encodeBodyStart(5, "abc"), u32(5) + u32(5) + u32(3) + "abc");
    EXPECT_EQ(encodeBodyMore(""), u32(6) + u32(0));
    // The block length counts the terminating NUL: "away" gives 5.
    EXPECT_EQ(encodeDeclineOffer("away"), u32(3) + u32(5) + std::string("away\0", 5));
    Guid g;
    g.bytes.fill(0x11);
    EXPECT_EQ(encodeReceipt(Code::CircularFailed, g, "10.0.0.9"),
              u32(24) + u32(16) + std::string(16, '\x11') + u32(9) + std::string("10.0.0.9\0", 9));
}

TEST(Wire, OverlongTextsAreCutToWhatWindowsDesktopsRead) {
    // 600 Hangul syllables are 1200 bytes; the block keeps 511 of them and the NUL.
    std::string text;
    for (int i = 0; i < 600; ++i)
        text += cp949::fromUtf8("가");
    const std::string decline = encodeDeclineOffer(text);
    EXPECT_EQ(le::getU32(decline.data() + 4), 1023u);
    EXPECT_EQ(decline.back(), '\0');
    EXPECT_EQ(decline.size(), 8u + 1023);
    // A 300-byte address is cut to a 256-byte block, NUL included. Its length word follows the
    // code, the guid length and the 16 guid bytes.
    const std::string receipt = encodeReceipt(Code::CircularReceived, Guid{}, std::string(300, 'a'));
    EXPECT_EQ(le::getU32(receipt.data() + 4 + 4 + 16), 256u);
}

TEST(Wire, ReaderGivesTheSameTokensInEverySlicing) {
    Guid g;
    g.bytes.fill(0x5A);
    // Covers every token kind: messages, a full first piece, a one-byte piece, an empty piece and
    // a receipt.
    const std::string fromInitiator = encodeCode(Code::OfferMemo) + encodeMemoHead(sampleHead(2)) +
                                      encodeBodyStart(2049, std::string(2048, 'x')) + encodeBodyMore("y") +
                                      encodeBodyMore("") + encodeReceipt(Code::CircularPassedOn, g, "a.b") +
                                      encodeCode(Code::SendCancelled) + encodeCode(Code::StatusQuery);
    const auto whole = tokenLog(From::Initiator, fromInitiator, fromInitiator.size());
    // The 14 lines are offer, head, body start, start 2048, piece, BodyMore, start 1, piece y,
    // BodyMore, start 0, empty piece, receipt, cancel and status query.
    ASSERT_EQ(whole.size(), 14u);
    EXPECT_EQ(whole[2].substr(0, 6), "msg 5 ");
    EXPECT_EQ(whole[3], "start 2048");
    EXPECT_EQ(whole[6], "start 1");
    EXPECT_EQ(whole[7], "piece y");
    EXPECT_EQ(whole[9], "start 0");
    EXPECT_EQ(whole[10], "piece ");
    EXPECT_NE(whole[11].find("block=a.b"), std::string::npos);

    const std::string fromAcceptor = encodeCode(Code::AcceptOffer) + encodeCode(Code::HeadAccepted) +
                                     encodeDeclineOffer("x") + encodeCode(Code::BodyComplete);
    const auto replies = tokenLog(From::Acceptor, fromAcceptor, fromAcceptor.size());
    ASSERT_EQ(replies.size(), 4u);

    // Slices from 1 byte to beyond a whole piece; the odd sizes split length words and blocks at
    // every possible position.
    for (size_t slice : {1, 3, 5, 7, 511, 4096}) {
        SCOPED_TRACE(slice);
        EXPECT_EQ(tokenLog(From::Initiator, fromInitiator, slice), whole);
        EXPECT_EQ(tokenLog(From::Acceptor, fromAcceptor, slice), replies);
    }
}

TEST(Wire, ReaderBounds) {
    struct Case {
        const char* what;
        From from;
        std::string stream;
        bool bad;
    };
    MemoHead tooMany = sampleHead(0);
    std::string headTooMany = encodeMemoHead(tooMany);
    // Overwrites the count after encoding, because the encoder always writes the list size.
    le::putI32(headTooMany.data() + 4 + 448 + 68, kMaxHeadRecipients + 1);
    std::string headNegative = encodeMemoHead(tooMany);
    le::putI32(headNegative.data() + 4 + 448 + 68, -1);
    // A decline length over 1024 is rejected from its length word alone, before any text arrives.
    // A guid block must be exactly 16 bytes, and an address may be empty or up to 256 bytes.
    const Case cases[] = {
        {"decline of 1024", From::Acceptor, u32(3) + u32(1024) + std::string(1024, 'a'), false},
        {"decline of 1025", From::Acceptor, u32(3) + u32(1025), true},
        {"decline of 4 GB", From::Acceptor, u32(3) + u32(0xFFFFFFFF), true},
        {"guid block of 15", From::Initiator, u32(22) + u32(15), true},
        {"guid block of 17", From::Initiator, u32(22) + u32(17), true},
        {"address of 256", From::Initiator, u32(25) + u32(16) + std::string(16, 'g') + u32(256) + std::string(256, 'a'),
         false},
        {"address of 257", From::Initiator, u32(25) + u32(16) + std::string(16, 'g') + u32(257), true},
        {"empty address", From::Initiator, u32(23) + u32(16) + std::string(16, 'g') + u32(0), false},
        {"head with too many recipients", From::Initiator, headTooMany, true},
        {"head with a negative count", From::Initiator, headNegative, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto t = tokenLog(c.from, c.stream, c.stream.size());
        ASSERT_FALSE(t.empty());
        // A case counts as bad exactly when the log ends with a bad line; the good cases must end
        // on a complete message.
        EXPECT_EQ(t.back().substr(0, 3) == "bad", c.bad) << t.back();
        if (!c.bad) {
            EXPECT_EQ(t.back().substr(0, 3), "msg");
        }
    }
}

TEST(Wire, UnknownCodeEndsTheFramingAndTheRestIsOpaque) {
    // 7 is no message at all; OfferMemo is none that the accepting side sends.
    EXPECT_EQ(tokenLog(From::Initiator, u32(7) + "rest", 64), (std::vector<std::string>{"msg 7?", "opaque rest"}));
    const auto t = tokenLog(From::Acceptor, u32(1) + "zz", 64);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].substr(0, 6), "msg 1?");
    // Whether a code is known depends on the direction: 53 is known only from the acceptor.
    EXPECT_FALSE(isKnownCode(From::Acceptor, 1));
    EXPECT_TRUE(isKnownCode(From::Acceptor, 53));
    EXPECT_FALSE(isKnownCode(From::Initiator, 53));
}

TEST(Wire, BlockTextLeavesOnlyItsTerminatingNul) {
    // Exactly one trailing NUL is removed, and a text without one is returned as it is.
    EXPECT_EQ(blockText(std::string("abc\0", 4)), "abc");
    EXPECT_EQ(blockText("abc"), "abc");
    EXPECT_EQ(blockText(std::string("a\0b\0", 4)), std::string("a\0b", 3)); // data, not a C string
    EXPECT_EQ(blockText(""), "");
}

// Only bits 8 to 15 of kind carry the body kind. Ink sets 0x100 there; text clears those bits but
// keeps the low byte and the upper bytes.
TEST(MemoHeadOf, TheBodyKindTravelsInBitsEightToFifteenOfKind) {
    struct Case {
        memo::BodyKind body;
        int32_t storedKind; // as the memo file holds it
        int32_t sentKind;
    };
    const Case cases[] = {
        {memo::BodyKind::Text, memo::OwnMemo, 0x000},
        {memo::BodyKind::Ink, memo::OwnMemo, 0x100},        // a drawing saved by this desktop
        {memo::BodyKind::Ink, 0x101, 0x101},                 // a drawing received and sent on
        {memo::BodyKind::Ink, memo::ReceivedCircular, 0x103},
        {memo::BodyKind::Text, 0x101, 0x001},                // stray bits do not make text ink
        {memo::BodyKind::Text, int32_t(0x7F0200), 0x7F0000}, // bytes 2 and 3 are left as they are
    };
    for (const Case& c : cases) {
        // The stored kind overwrites what newMemo set, so the body kind alone decides bits 8 to
        // 15.
        memo::Memo m = memo::newMemo(c.body, {});
        m.header.kind = c.storedKind;
        // The recipient list, including the unset first entry, must reach the head unchanged.
        m.recipients.resize(2);
        m.recipients[1].address = "10.0.0.7";
        memo::MemoParty sender;
        sender.name = "kim";
        const MemoHead head = memoHeadOf(m, sender);
        EXPECT_EQ(head.header.kind, c.sentKind) << c.storedKind;
        EXPECT_EQ(head.header.id, m.header.id);
        EXPECT_EQ(head.recipients, m.recipients);
        EXPECT_EQ(head.sender, sender);
        EXPECT_TRUE(bodyKindSupported(head.header.kind));
    }
}
