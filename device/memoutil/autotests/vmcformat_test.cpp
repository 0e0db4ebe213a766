// SPDX-License-Identifier: MIT
#include "device/memoutil/autotests/vmcfixtures.h"

#include <gtest/gtest.h>

using namespace dm::memoutil;
using namespace dm::memoutil::test;

namespace {

// Decodes the two raw blocks the scanner captured into a zeroed header, so tests compare decoded
// fields and the view-state fields stay zero.
tagVMCE_HEADER decoded(const VmcRecords& r) {
    tagVMCE_HEADER h{};
    decodeAttributes(r.attributes, h.attr);
    decodeExtension(r.extension, h.ext);
    return h;
}

} // namespace

// Each record is a 2-byte tag and a 4-byte little-endian payload length. The header is therefore 7
// signature bytes + (6 + 80) + (6 + 18) + a 6-byte body tag = 123, and the 4 body bytes and a
// 6-byte end tag make 133.
TEST(VmcFormat, WriterEmitsTheFixedLayout) {
    tagVMCE_HEADER h = sampleHeader();
    std::string file = encodeVmc(h, "BODY");
    ASSERT_EQ(file.size(), 123u + 4 + 6);
    EXPECT_EQ(file.substr(0, 7), std::string("VMCE11\x1A", 7));
    // Block 1 starts at 7, block 2 at 7 + 86 = 93 and the body tag at 93 + 24 = 117; each length
    // field counts the payload only, not the 6-byte record head.
    EXPECT_EQ(file.substr(7, 6), std::string("\x10\0\x50\0\0\0", 6));
    EXPECT_EQ(file.substr(93, 6), std::string("\x20\0\x12\0\0\0", 6));
    EXPECT_EQ(file.substr(117, 6), std::string("\x80\0\x04\0\0\0", 6));
    EXPECT_EQ(file.substr(123, 4), "BODY");
    EXPECT_EQ(file.substr(127), std::string("\xFE\0\0\0\0\0", 6));
    // Block 1 fields at their offsets (block starts at 13), little-endian.
    EXPECT_EQ(file.substr(13, 4), std::string("\0\x01\0\0", 4)); // kind: drawing in byte 1
    EXPECT_EQ(uint8_t(file[13 + 4]), 0xA0);                      // guid
    EXPECT_EQ(uint8_t(file[13 + 20]), 1);                        // reserved
    EXPECT_EQ(file.substr(13 + 40, 4), "\x99\x66\x33\x01");      // colour
    // Block 1 has no padding: kind 0, guid 4, reserved 20, colour 40, the four doubles at 44, 52,
    // 60 and 68, flags 76, 80 bytes in all.
    EXPECT_EQ(dm::le::getF64(file.data() + 13 + 44), 45000.25);  // created
    EXPECT_EQ(dm::le::getF64(file.data() + 13 + 68), -1.125);    // syncedPartner2
    EXPECT_EQ(file.substr(13 + 76, 4), std::string("\x11\0\0\x80", 4));
    // Block 2 at 99: 'S', 0, size 18, alarm time, lead.
    EXPECT_EQ(file.substr(99, 6), std::string("S\0\x12\0\0\0", 6));
    // Block 2 is packed the same way: signature 0, zero 1, size 2, alarm time 6, lead 14, 18
    // bytes.
    EXPECT_EQ(dm::le::getF64(file.data() + 99 + 6), 45002.0625);
    EXPECT_EQ(dm::le::getU32(file.data() + 99 + 14), 3u);
}

TEST(VmcFormat, EmptyBodyHasAZeroLengthTagFollowedByTheEndTag) {
    std::string file = encodeVmc(sampleHeader(), {});
    // 123 header bytes, no body bytes and a 6-byte end tag make 129, because the body record is
    // still written with length 0.
    ASSERT_EQ(file.size(), 129u);
    EXPECT_EQ(file.substr(117), std::string("\x80\0\0\0\0\0\xFE\0\0\0\0\0", 12));
    VmcRecords r;
    ASSERT_EQ(scanVmcBody(file, r), VmcStatus::Ok);
    EXPECT_EQ(r.bodyLength, 0u);
}

TEST(VmcFormat, ReadsBackFieldForField) {
    tagVMCE_HEADER h = sampleHeader();
    // The explicit length 10 takes the embedded NUL, the 0xFF byte and the literal's own
    // terminating NUL, so the body must round-trip past zero bytes.
    std::string body = std::string("{\\rtf1 \0\xFF", 10);
    std::string file = encodeVmc(h, body);
    VmcRecords r;
    ASSERT_EQ(scanVmcHeader(file, r), VmcStatus::Ok);
    expectSameAttributes(decoded(r), h);
    ASSERT_EQ(scanVmcBody(file, r), VmcStatus::Ok);
    EXPECT_EQ(file.substr(r.bodyOffset, r.bodyLength), body);
}

TEST(VmcFormat, AcceptsRecordsInAnyOrderAndSkipsUnknownOnes) {
    tagVMCE_HEADER h = sampleHeader();
    std::string sig(kSignature);
    // Unknown tags 0x0042 and 0x7777 (even with an empty payload) are skipped by their length, the
    // body precedes block 1, and nothing after the end tag is read.
    std::string file = sig + record(0x0042, "unknown payload") + record(kTagExtension, extensionBlock(h)) +
                       record(0x0080, "body") + record(0x7777, "") + record(0x0110, attributesBlock(h)) + endTag() +
                       "trailing bytes after the end are never read";
    VmcRecords r;
    ASSERT_EQ(scanVmcHeader(file, r), VmcStatus::Ok);
    expectSameAttributes(decoded(r), h); // 0x0110 counts as block 1: only the low byte names the type
    ASSERT_EQ(scanVmcBody(file, r), VmcStatus::Ok);
    EXPECT_EQ(file.substr(r.bodyOffset, r.bodyLength), "body");
}

TEST(VmcFormat, BlocksOfOtherLengthsAreCutOrPadded) {
    tagVMCE_HEADER h = sampleHeader();
    // Block 1 is kept as exactly 80 bytes: the 100-byte block keeps its first 80, the 60-byte one
    // gets 20 zero bytes, and the 1-byte block 2 is padded to 18.
    std::string longBlock = attributesBlock(h) + std::string(20, '\x55');
    std::string shortBlock = attributesBlock(h).substr(0, 60);
    std::string sig(kSignature);
    VmcRecords r;

    ASSERT_EQ(scanVmcHeader(sig + record(kTagAttributes, longBlock) + record(kTagExtension, extensionBlock(h)) + endTag(), r),
              VmcStatus::Ok);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.attributes), 80), attributesBlock(h));

    ASSERT_EQ(scanVmcHeader(sig + record(kTagAttributes, shortBlock) + record(kTagExtension, "S") + endTag(), r),
              VmcStatus::Ok);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.attributes), 80), shortBlock + std::string(20, '\0'));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.extension), 18), "S" + std::string(17, '\0'));
}

TEST(VmcFormat, RejectsDamagedFiles) {
    tagVMCE_HEADER h = sampleHeader();
    std::string sig(kSignature);
    std::string b1 = record(kTagAttributes, attributesBlock(h));
    std::string b2 = record(kTagExtension, extensionBlock(h));
    std::string good = encodeVmc(h, "body");
    // The header scan needs both blocks, the body scan a body record, and both need a complete end
    // tag. A known record running past the file gives RecordPastEnd, an unknown one gives
    // NoEndTag, and records after an end tag are never seen.
    const struct {
        const char* name;
        std::string file;
        VmcStatus header; // what the header reader says
        VmcStatus body;   // what the body reader says
    } cases[] = {
        {"empty", "", VmcStatus::BadSignature, VmcStatus::BadSignature},
        {"six bytes", sig.substr(0, 6), VmcStatus::BadSignature, VmcStatus::BadSignature},
        {"wrong signature", "VMCE12\x1A" + good.substr(7), VmcStatus::BadSignature, VmcStatus::BadSignature},
        {"signature only (7 bytes)", sig, VmcStatus::NoEndTag, VmcStatus::NoEndTag},
        {"no block 2", sig + b1 + record(kTagBody, "x") + endTag(), VmcStatus::NoExtension, VmcStatus::Ok},
        {"no block 1", sig + b2 + endTag(), VmcStatus::NoAttributes, VmcStatus::NoBody},
        {"no end tag", good.substr(0, good.size() - 6), VmcStatus::NoEndTag, VmcStatus::NoEndTag},
        {"end tag cut short", good.substr(0, good.size() - 1), VmcStatus::NoEndTag, VmcStatus::NoEndTag},
        {"block 1 far beyond the file", sig + tag(kTagAttributes, 0x7FFFFFF0) + attributesBlock(h) + b2 + endTag(),
         VmcStatus::RecordPastEnd, VmcStatus::RecordPastEnd},
        {"block 2 cut short", sig + b1 + tag(kTagExtension, 18) + "S", VmcStatus::RecordPastEnd, VmcStatus::RecordPastEnd},
        {"body of 0xFFFFFFFF", sig + b1 + b2 + tag(kTagBody, 0xFFFFFFFF) + "abc" + endTag(), VmcStatus::RecordPastEnd,
         VmcStatus::RecordPastEnd},
        {"unknown record past the end", sig + b1 + b2 + tag(0x33, 0xFFFFFFFF) + endTag(), VmcStatus::NoEndTag,
         VmcStatus::NoEndTag},
        {"end tag before the blocks", sig + endTag() + b1 + b2, VmcStatus::NoAttributes, VmcStatus::NoBody},
    };
    // A fresh VmcRecords for each case keeps results from carrying over, and the case name labels
    // each failure.
    for (const auto& c : cases) {
        VmcRecords r;
        EXPECT_EQ(scanVmcHeader(c.file, r), c.header) << c.name;
        EXPECT_EQ(scanVmcBody(c.file, r), c.body) << c.name;
    }
}

// Later records of a type overwrite earlier ones: the second block 1 (colour 7) and the second
// body "two!" win, even with block 2 between them.
TEST(VmcFormat, LastRecordOfATypeCounts) {
    tagVMCE_HEADER first = sampleHeader();
    tagVMCE_HEADER second = first;
    second.attr.colour = 7;
    std::string sig(kSignature);
    std::string file = sig + record(kTagAttributes, attributesBlock(first)) + record(kTagBody, "one") +
                       record(kTagExtension, extensionBlock(first)) + record(kTagAttributes, attributesBlock(second)) +
                       record(kTagBody, "two!") + endTag();
    VmcRecords r;
    ASSERT_EQ(scanVmcHeader(file, r), VmcStatus::Ok);
    EXPECT_EQ(decoded(r).attr.colour, 7u);
    EXPECT_EQ(file.substr(r.bodyOffset, r.bodyLength), "two!");
}

TEST(VmcFormat, StatusFileHoldsTheViewState) {
    // The status file is five 4-byte little-endian slots (20 bytes). The first is written as zero
    // whatever `dirty` holds, then selStart, selEnd, scrollPos and zoom.
    tagVMCE_HEADER h{};
    h.dirty = 1;
    h.selStart = 5;
    h.selEnd = -2;
    h.scrollPos = 300;
    h.zoom = 150;
    std::string status = encodeStatus(h);
    ASSERT_EQ(status.size(), 20u);
    EXPECT_EQ(status.substr(0, 8), std::string("\0\0\0\0\x05\0\0\0", 8)); // never stores `dirty`

    tagVMCE_HEADER back{};
    // `dirty` is set first so the check below proves that decoding clears it.
    back.dirty = 1;
    decodeStatus(status, back);
    EXPECT_EQ(back.dirty, 0u);
    EXPECT_EQ(back.selStart, 5);
    EXPECT_EQ(back.selEnd, -2);
    EXPECT_EQ(back.scrollPos, 300);
    EXPECT_EQ(back.zoom, 150);

    // A short file counts its missing bytes as 0.
    decodeStatus(status.substr(0, 10), back);
    EXPECT_EQ(back.selStart, 5);
    // Ten bytes keep selStart whole but only the low two bytes of selEnd, FE FF, so -2 reads back
    // as 0xFFFE, and scrollPos and zoom read 0.
    EXPECT_EQ(back.selEnd, 0xFFFE);
    EXPECT_EQ(back.scrollPos, 0);
    EXPECT_EQ(back.zoom, 0);
}
