// SPDX-License-Identifier: MIT
// Drawings: the stroke data of a drawing body, the gzip member around it, and the pen.
#include "platform/le.h"
#include "pocket/core/drawingbody.h"
#include "pocket/autotests/drawinggzip.h"
#include "pocket/core/pen.h"

#include <gtest/gtest.h>

#include <random>

namespace {
using namespace dm::pocket;

// Each value is cut to 32 bits and appended little-endian, so -3 becomes the word 0xFFFFFFFD.
std::string words(std::initializer_list<int64_t> values) {
    std::string out;
    for (int64_t v : values) dm::le::appendU32(out, uint32_t(v));
    return out;
}

TEST(StrokeData, OnlyStrokesWithPointsAndAlwaysTheClosingWord) {
    const std::vector<Stroke> strokes = {
        {3, 0x0000FF, {{1, 2}, {-3, 40000}}},
        {1, 0x123456, {}}, // a tap that never moved: nothing to store
        {5, 0xFFFFFF, {{7, 8}}},
    };
    // Each stored stroke gives its first two values, its point count, then each point's two
    // coordinates. The data ends with one zero word: 3, 0x0000FF, 2, 1, 2, -3, 40000 for the first
    // stroke.
    EXPECT_EQ(strokeData(strokes), words({3, 0x0000FF, 2, 1, 2, -3, 40000, 5, 0xFFFFFF, 1, 7, 8, 0}));
    EXPECT_EQ(strokeData({strokes[0]}), words({3, 0x0000FF, 2, 1, 2, -3, 40000, 0}));
    EXPECT_EQ(strokeData({}), words({0})) << "a drawing without strokes";
    EXPECT_EQ(strokeData({strokes[1]}), words({0})) << "nothing but a tap";
}

TEST(GzipMember, HeaderAndTrailerAsTheDesktopWritesThem) {
    const std::string data = words({2, 0, 1, 10, 20, 0});
    const std::string member = gzip::compress(data).value();
    // The first ten bytes are fixed, and the last four hold the uncompressed length: six words
    // give 24.
    EXPECT_EQ(member.substr(0, 10), std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x0B", 10));
    EXPECT_EQ(dm::le::getU32(member.data() + member.size() - 4), data.size());
    EXPECT_EQ(gzip::decompress(member), data);
}

TEST(GzipMember, DamagedMembersAreRefused) {
    std::mt19937 random(7);
    std::string data(100000, '\0');
    // Random values below 16 make data that compresses well but still needs more than one pass.
    for (char& c : data) c = char(random() % 16); // compressible, larger than one step
    const std::string member = gzip::compress(data).value();
    ASSERT_EQ(gzip::decompress(member), data);

    std::string badCrc = member;
    // With the trailer being CRC-32 then length, byte size-8 is the first CRC byte and size-1 the
    // top length byte.
    badCrc[badCrc.size() - 8] ^= 1;
    std::string badLength = member;
    badLength[badLength.size() - 1] ^= 1;
    std::string notDeflate = member;
    // Byte 2 is the compression method and byte 3 the flags. 7 is not deflate, and 0x20 is a
    // reserved flag bit.
    notDeflate[2] = 7;
    std::string reserved = member;
    reserved[3] = char(0x20);
    EXPECT_EQ(gzip::decompress(badCrc), std::nullopt);
    EXPECT_EQ(gzip::decompress(badLength), std::nullopt);
    EXPECT_EQ(gzip::decompress(notDeflate), std::nullopt);
    EXPECT_EQ(gzip::decompress(reserved), std::nullopt);
    EXPECT_EQ(gzip::decompress(member.substr(0, member.size() - 3)), std::nullopt);
    EXPECT_EQ(gzip::decompress(member.substr(0, member.size() / 2)), std::nullopt);
    // A limit one byte below the real size must refuse the whole member.
    EXPECT_EQ(gzip::decompress(member, data.size() - 1), std::nullopt) << "past the limit";
    EXPECT_EQ(gzip::decompress(member + member), data + data) << "members follow each other";
}

TEST(GzipMember, OptionalHeaderFieldsAreSkipped) {
    const std::string plain = gzip::compress("abc").value();
    // FEXTRA (2 bytes), FNAME and FCOMMENT, FHCRC, as other gzip writers may add them.
    std::string withFields = plain.substr(0, 3) + char(0x04 | 0x08 | 0x10 | 0x02) + plain.substr(4, 6) +
                             std::string("\x02\x00xy", 4) + std::string("name\0", 5) + std::string("note\0", 5) +
                             std::string("\x00\x00", 2) + plain.substr(10);
    EXPECT_EQ(gzip::decompress(withFields), "abc");
    // Fourteen bytes end just after the extra field, before the name, so the header is incomplete.
    EXPECT_EQ(gzip::decompress(withFields.substr(0, 14)), std::nullopt);
}

TEST(DrawingBody, WorkedExampleOfTheFormatPage) {
    const std::string body = encodeDrawingBody({{2, 0x0000FF, {{10, 20}, {30, 25}}}});
    const unsigned char expected[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0b, 0x63, 0x62, 0x60, 0x60,
                                      0xf8, 0x0f, 0xc4, 0x4c, 0x40, 0xcc, 0x05, 0xc4, 0x22, 0x40, 0x2c, 0x07, 0xc4, 0x92,
                                      0x0c, 0x10, 0x00, 0x00, 0x79, 0xf2, 0xed, 0x88, 0x20, 0x00, 0x00, 0x00};
    // Compares against fixed expected bytes, so the encoder's output must be byte-for-byte
    // deterministic.
    EXPECT_EQ(body, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST(DrawingBody, ClearedDrawingIsTheSingleZeroWordCompressed) {
    dm::ink::Picture ink;
    ink.replace({{2, 0, {{1, 1}, {2, 2}}}});
    // After clear() no strokes remain, yet the body is still a gzip member holding only the
    // closing word.
    ink.clear();
    const std::string body = encodeDrawingBody(ink.strokes());
    EXPECT_TRUE(gzip::hasMagic(body));
    EXPECT_EQ(gzip::decompress(body), words({0}));
}

TEST(DrawingBody, ReadsEveryFormTheTwoSidesWrite) {
    const std::vector<Stroke> strokes = {{4, 0x00FF00, {{0, 0}, {100, 200}}}};
    std::vector<Stroke> out;
    EXPECT_EQ(decodeDrawingBody(encodeDrawingBody(strokes), out), DrawingBodyStatus::Ok);
    EXPECT_EQ(out, strokes);
    // Uncompressed stroke data and an empty body are accepted as well as the gzip form.
    EXPECT_EQ(decodeDrawingBody(strokeData(strokes), out), DrawingBodyStatus::Ok) << "plain stroke data";
    EXPECT_EQ(out, strokes);
    EXPECT_EQ(decodeDrawingBody("", out), DrawingBodyStatus::Ok) << "a desktop drawing without ink";
    EXPECT_TRUE(out.empty());

    std::string damaged = encodeDrawingBody(strokes);
    // Byte 12 lies inside the compressed data, so the CRC or the inflate step must fail. `out` is
    // left empty.
    damaged[12] ^= 0x55;
    EXPECT_NE(decodeDrawingBody(damaged, out), DrawingBodyStatus::Ok);
    EXPECT_TRUE(out.empty());
    // The count claims 3 points but only one value follows.
    EXPECT_EQ(decodeDrawingBody(gzip::compress(words({2, 0, 3, 1})).value(), out), DrawingBodyStatus::BadStrokes);
    EXPECT_EQ(decodeDrawingBody(gzip::compress(words({2, 0, 1, 5, 5})).value(), out), DrawingBodyStatus::BadStrokes)
        << "stroke data cut before its closing word";
    EXPECT_TRUE(out.empty());
}

TEST(PenColours, FixedTableAndRandom) {
    EXPECT_EQ(penColour(0), 0x0000FFu);  // red
    EXPECT_EQ(penColour(3), 0xFF0000u);  // blue
    EXPECT_EQ(penColour(kDefaultPenColour), 0x000000u);
    EXPECT_EQ(penColour(9), 0x008080u);  // olive
    EXPECT_EQ(penColour(15), 0xFFFFFFu);
    int next = 254;
    // The generator is called three times, and each result is taken modulo 255: 254, 255 → 0 and
    // 256 → 1. These are packed into the low, middle and high bytes.
    EXPECT_EQ(randomPenColour([&] { return next++; }), 254u | (0u << 8) | (1u << 16)) << "each part modulo 255";
}

} // namespace
