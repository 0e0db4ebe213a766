// SPDX-License-Identifier: MIT
#include "memo/records.h"

#include "platform/cp949.h"
#include "platform/le.h"

#include <gtest/gtest.h>

using namespace dm;
using namespace dm::memo;

TEST(MemoRecords, MagicStringsAreSeventeenBytesEndingIn1ANul) {
    for (std::string_view m : {textMagicV11(), textMagicV10(), inkMagic()}) {
        ASSERT_EQ(m.size(), kMagicSize);
        EXPECT_EQ(m[15], '\x1A');
        EXPECT_EQ(m[16], '\0');
    }
    EXPECT_EQ(cp949::toUtf8(textMagicV11().substr(0, 15)), "코반메모파일1.1");
    EXPECT_EQ(cp949::toUtf8(textMagicV10().substr(0, 15)), "코반메모파일1.0");
    EXPECT_EQ(cp949::toUtf8(inkMagic().substr(0, 15)), "코반잉크파일1.0");
}

// The buffer is pre-filled with 0xEE. The zero checks at offsets 44 and 76 therefore show that
// encodeHeader writes the padding and pointer slot itself, rather than leaving earlier bytes
// there.
TEST(MemoRecords, HeaderFieldsSitAtTheirOffsets) {
    MemoHeader h;
    h.kind = 0x103;
    // The id bytes run 0xA0 to 0xAF and are expected at offsets 4 to 19, so the first and last
    // bytes pin both ends of the 16-byte id field.
    for (int i = 0; i < 16; ++i) h.id.bytes[size_t(i)] = uint8_t(0xA0 + i);
    h.iconified = 1;
    h.left = -5;
    h.top = 7;
    h.width = 300;
    h.height = 200;
    // The check at offset 40 expects the combined word 0x01123456. This ties kColourIsRgb to the
    // top byte 0x01 above the 24-bit colour.
    h.colour = kColourIsRgb | 0x123456;
    h.created = 45000.5;
    h.modified = 45001.25;
    h.changed = 1;
    h.flags = kFlagSyncAlways | kFlagSecure;
    h.recipientCount = 3;
    uint8_t raw[kHeaderSize];
    std::memset(raw, 0xEE, sizeof raw);
    encodeHeader(h, raw);
    EXPECT_EQ(le::getI32(raw + 0), 0x103);
    EXPECT_EQ(raw[4], 0xA0);
    EXPECT_EQ(raw[19], 0xAF);
    EXPECT_EQ(le::getI32(raw + 24), -5);
    EXPECT_EQ(le::getI32(raw + 36), 200);
    EXPECT_EQ(le::getU32(raw + 40), 0x01123456u);
    EXPECT_EQ(le::getU32(raw + 44), 0u); // padding
    EXPECT_EQ(le::getF64(raw + 48), 45000.5);
    EXPECT_EQ(le::getF64(raw + 56), 45001.25);
    EXPECT_EQ(le::getU32(raw + 68), 0x202u);
    EXPECT_EQ(le::getI32(raw + 72), 3);
    EXPECT_EQ(le::getU32(raw + 76), 0u); // pointer slot
    EXPECT_EQ(h.kindByte(), ReceivedCircular);
    // This is a round trip: decoding the encoded bytes must give back a header equal to the one
    // built here, in every field.
    EXPECT_EQ(decodeHeader(raw), h);
}

TEST(MemoRecords, PartyAndRecipientFieldsAreFixedWidthCp949) {
    // The 200-byte email is longer than its field. Decoding yields only 127 bytes because the last
    // byte of the field stays a NUL terminator.
    MemoParty p{"192.168.0.7", "hong", cp949::fromUtf8("홍길동"), std::string(200, 'e')};
    uint8_t raw[kPartySize];
    encodeParty(p, raw);
    EXPECT_STREQ(reinterpret_cast<char*>(raw + 128), "hong");
    EXPECT_EQ(cp949::toUtf8(reinterpret_cast<char*>(raw + 192)), "홍길동");
    MemoParty back = decodeParty(raw);
    EXPECT_EQ(back.email, std::string(127, 'e')); // cut to the field, NUL kept
    // The email is put back so that a single equality can check every other field of the party.
    back.email = p.email;
    EXPECT_EQ(back, p);

    // The two receipt bits encode to the status byte 3 at offset 0. The strings follow at 1, 129
    // and 193, one byte later than in a party record.
    RecipientState rs{kReceiptReceived | kReceiptPassedOn, "10.0.0.1", "kim", "Kim"};
    uint8_t rraw[kRecipientStateSize];
    encodeRecipientState(rs, rraw);
    EXPECT_EQ(rraw[0], 3);
    EXPECT_STREQ(reinterpret_cast<char*>(rraw + 1), "10.0.0.1");
    EXPECT_STREQ(reinterpret_cast<char*>(rraw + 129), "kim");
    EXPECT_STREQ(reinterpret_cast<char*>(rraw + 193), "Kim");
    EXPECT_EQ(decodeRecipientState(rraw), rs);
}

TEST(MemoRecords, StateRecordLayoutAndShortOverlay) {
    MemoState s;
    s.locked = 1;
    s.zOrder = kZOrderBottom | 1;
    s.alarmTime = 46000.75;
    s.alarmLead = 2;
    s.hidden = 1;
    s.partyCount = 4;
    s.selStart = 10;
    s.selEnd = 12;
    s.firstLine = 3;
    s.alpha = 200;
    uint8_t raw[kStateSize];
    encodeState(s, raw);
    // The record opens with the tag 'S' and three zero bytes.
    EXPECT_EQ(raw[0], 'S');
    EXPECT_EQ(raw[1] | raw[2] | raw[3], 0);
    EXPECT_EQ(le::getI32(raw + 4), 60);
    EXPECT_EQ(le::getF64(raw + 16), 46000.75);
    EXPECT_EQ(le::getI32(raw + 36), 4);
    EXPECT_EQ(le::getU32(raw + 40), 0u);
    EXPECT_EQ(le::getI32(raw + 56), 200);
    MemoState back;
    // decodeState takes the record length; passing kStateSize reads every field.
    decodeState(raw, kStateSize, back);
    EXPECT_EQ(back, s);

    // A 40-byte record fills the fields up to partyCount and leaves the rest as they were.
    MemoState partial;
    partial.alpha = 77;
    // A length of 40 covers offsets 0 to 39, ending with partyCount at 36. selStart keeps its
    // default 0 and alpha keeps the 77 set before the call.
    decodeState(raw, 40, partial);
    EXPECT_EQ(partial.partyCount, 4);
    EXPECT_EQ(partial.selStart, 0);
    EXPECT_EQ(partial.alpha, 77);
}
