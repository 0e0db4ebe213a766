// SPDX-License-Identifier: MIT
#include "memo/ink/inkblock.h"

#include "memo/memofile.h"
#include "platform/hex.h"
#include "platform/inputfile.h"
#include "platform/le.h"
#include "testsupport/tempdir.h"

#include <climits>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace dm;
using namespace dm::ink;

namespace {

// Bytes from hex text; spaces and line breaks are ignored.
std::string bytesOf(std::string_view hex) {
    // Digits are taken in pairs, high nibble first, so "0a 00" gives the bytes 0x0a and 0x00. Any
    // character that hexDigitValue rejects is skipped, and a lone final digit is dropped.
    std::string out;
    int high = -1;
    for (char c : hex) {
        int v = hexDigitValue(c);
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out += char(high << 4 | v);
            high = -1;
        }
    }
    return out;
}

// One red stroke of width 2 through (10,20), (11,22), (13,25): the worked example of the docs.
const std::vector<Stroke> kThreePoints = {{2, 0x0000FF, {{10, 20}, {11, 22}, {13, 25}}}};

std::vector<Stroke> parsed(std::string_view block) {
    std::vector<Stroke> out;
    InkResult r = parseInkBlock(block, out);
    EXPECT_TRUE(r.ok) << r.problem;
    return out;
}

} // namespace

// The 40 bytes are a 12-byte head (width 2, colour 0x0000FF written low byte first as ff000000,
// count 3), then three 8-byte points, then a 4-byte zero terminator.
TEST(InkBlock, AThreePointStrokeIsFortyBytesLaidOutAsWorkedInTheDocs) {
    EXPECT_EQ(inkBlockSize(kThreePoints), 40u);
    EXPECT_EQ(serializeInkBlock(kThreePoints), bytesOf("02000000 ff000000 03000000"
                                                       "0a000000 14000000 0b000000 16000000 0d000000 19000000"
                                                       "00000000"));
    // After the magic, an ink file holds L, the block's length (here 0x28 = 40), followed by the
    // block itself.
    EXPECT_EQ(serializeInkFile(kThreePoints).substr(memo::kMagicSize),
              bytesOf("28000000") + serializeInkBlock(kThreePoints));
}

TEST(InkBlock, AnEmptyPictureHasNoBlockAndAnEmptyBlockIsAnEmptyPicture) {
    // An empty picture writes no block at all, not even a terminator, so its file is just the
    // magic and an L of zero.
    EXPECT_EQ(inkBlockSize({}), 0u);
    EXPECT_EQ(serializeInkBlock({}), "");
    EXPECT_EQ(serializeInkFile({}), std::string(memo::inkMagic()) + std::string(4, '\0'));
    // out starts full so the test can show that parsing clears it.
    std::vector<Stroke> out = kThreePoints;
    EXPECT_TRUE(parseInkBlock("", out).ok);
    EXPECT_TRUE(out.empty());
    // Four zero bytes: a block holding just its terminator.
    EXPECT_TRUE(parsed(std::string(4, '\0')).empty());
}

TEST(InkBlock, StrokesComeBackExactlyWithWhateverWidthsColoursAndCoordinatesTheyHold) {
    const std::vector<Stroke> strokes = {
        {1, 0x00FFFFFF, {{0, 0}}},
        {5, 0xFF123456, {{-3, -4}, {INT_MAX, INT_MIN}}}, // a foreign writer's high colour byte is kept
        {40, 0x000080, {}},                              // width beyond the pop-up, no points
        {3, 0x808080, std::vector<InkPoint>(1000, InkPoint{7, 9})},
    };
    std::string block = serializeInkBlock(strokes);
    EXPECT_EQ(block.size(), inkBlockSize(strokes));
    // The size is four heads of 12 bytes, 1 + 2 + 0 + 1000 = 1003 points of 8 bytes, and one
    // terminator: 48 + 8024 + 4 = 8076 bytes.
    EXPECT_EQ(block.size(), 4 * 12 + 8 * 1003 + 4u);
    EXPECT_EQ(parsed(block), strokes);
}

TEST(InkBlock, ReadingEndsAtTheFirstZeroWidth) {
    // Bytes after the zero width are never looked at.
    std::string block = serializeInkBlock(kThreePoints) + "trailing bytes after the terminator";
    EXPECT_EQ(parsed(block), kThreePoints);
}

TEST(InkBlock, DamagedBlocksAreRefusedWithoutStrokes) {
    const std::string good = serializeInkBlock(kThreePoints);
    // Overwrites the 32-bit word at offset in a copy of the good block. Offset 0 is the width and
    // offset 8 is the point count.
    auto withWord = [&](size_t offset, int32_t value) {
        std::string b = good;
        le::putI32(b.data() + offset, value);
        return b;
    };
    // Traced on the 40-byte block: 36 bytes end where the next width should start; 39 bytes leave
    // only 3 bytes of it; 30 bytes leave 18 after the head, room for just 2 of the 3 points; 6
    // bytes cut off the colour; a count of 4 needs 32 of the 28 bytes left; INT_MAX is caught by
    // the same comparison.
    const struct {
        const char* what;
        std::string block;
    } cases[] = {
        {"no terminator", good.substr(0, good.size() - 4)},
        {"cut inside the terminator", good.substr(0, good.size() - 1)},
        {"cut inside the points", good.substr(0, 30)},
        {"cut inside the stroke head", good.substr(0, 6)},
        {"fewer than four bytes", bytesOf("0100")},
        {"negative width", withWord(0, -2)},
        {"negative point count", withWord(8, -1)},
        {"count beyond the block", withWord(8, 4)},
        {"count beyond any block", withWord(8, INT_MAX)},
    };
    for (const auto& c : cases) {
        // Each case starts from a full list to check that a refusal leaves no strokes behind.
        std::vector<Stroke> out = kThreePoints;
        InkResult r = parseInkBlock(c.block, out);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_FALSE(r.problem.empty()) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

TEST(InkFile, ExportedFilesAndInkMemoFilesBothGiveTheirPicture) {
    std::vector<Stroke> out;
    // This is the export form, where L matches the number of bytes after it.
    EXPECT_TRUE(parseInkFile(serializeInkFile(kThreePoints), out).ok());
    EXPECT_EQ(out, kThreePoints);
    EXPECT_TRUE(parseInkFile(serializeInkFile({}), out).ok());
    EXPECT_TRUE(out.empty());

    // An ink memo file begins with the same magic, but its first word after it is the memo's kind
    // (here 0x100, an ink memo), not L: read as an export it would be 256 bytes of header.
    memo::Memo m = memo::newMemo(memo::BodyKind::Ink, {});
    m.header.kind = 0x100;
    m.body = serializeInkBlock(kThreePoints);
    EXPECT_TRUE(parseInkFile(memo::serializeMemo(m), out).ok());
    EXPECT_EQ(out, kThreePoints);
}

TEST(InkFile, ForeignOrDamagedFilesAreBad) {
    memo::Memo text = memo::newMemo(memo::BodyKind::Text, {});
    text.body = "{\\rtf1 hello}";
    std::string exported = serializeInkFile(kThreePoints);
    std::string longer = exported;
    // With L = 44 but only 40 block bytes after it, the file matches neither form: L is not the
    // length of the rest, and the bytes do not parse as an ink memo.
    le::putU32(longer.data() + memo::kMagicSize, 44); // L beyond the file
    // In the damaged-terminator case, the last 8 bytes (the final point's y and the terminator)
    // are overwritten, so the terminator reads as width -1 and is refused.
    const std::string cases[] = {
        "",
        exported.substr(0, 10),                   // cut magic
        exported.substr(0, memo::kMagicSize + 2), // cut length word
        exported.substr(0, exported.size() - 1),  // cut block
        longer,
        memo::serializeMemo(text),                                        // a text memo
        "x" + exported.substr(1),                                         // foreign magic
        exported.substr(0, exported.size() - 8) + std::string(8, '\xff'), // damaged terminator
    };
    for (const std::string& bytes : cases) {
        std::vector<Stroke> out = kThreePoints;
        InkFileResult r = parseInkFile(bytes, out);
        EXPECT_EQ(r.status, InkFileStatus::BadFile) << bytes.size();
        EXPECT_TRUE(out.empty());
    }
}

TEST(InkFile, WritesAndReadsOnDiskAndLeavesAReadOnlyFileAlone) {
    test::TempDir dir;
    const auto path = dir / "drawing.ink";
    // Round trip on disk: the file holds exactly serializeInkFile's bytes and reads back to the
    // same strokes.
    ASSERT_TRUE(writeInkFile(path, kThreePoints).ok());
    std::string bytes;
    ASSERT_TRUE(readWholeFile(path, bytes));
    EXPECT_EQ(bytes, serializeInkFile(kThreePoints));
    std::vector<Stroke> out;
    EXPECT_TRUE(readInkFile(path, out).ok());
    EXPECT_EQ(out, kThreePoints);

    EXPECT_EQ(readInkFile(dir / "missing.ink", out).status, InkFileStatus::CannotOpen);
    // A directory cannot be opened as an ink file either.
    EXPECT_EQ(readInkFile(dir.path(), out).status, InkFileStatus::CannotOpen);

    if (::geteuid() != 0) { // root may write anything
        // A read-only target must be refused before anything is written, and its old contents must
        // stay as they were.
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        EXPECT_EQ(writeInkFile(path, {}).status, InkFileStatus::CannotCreate);
        ASSERT_TRUE(readWholeFile(path, bytes));
        EXPECT_EQ(bytes, serializeInkFile(kThreePoints));
    }
    // A path whose folder does not exist is refused as CannotCreate, not as a write failure.
    EXPECT_EQ(writeInkFile(dir / "no/such/folder.ink", {}).status, InkFileStatus::CannotCreate);
}

TEST(InkFile, AnInkMemoSavedAndReadAgainKeepsItsBlockByteForByte) {
    test::TempDir dir;
    memo::Memo m = memo::newMemo(memo::BodyKind::Ink, {});
    m.body = serializeInkBlock(kThreePoints);
    const auto path = dir / "DRD1.DRD";
    // Inside a memo file, the ink block is the last thing in the file, preceded by its length L.
    ASSERT_EQ(memo::writeMemoFile(path, m), memo::WriteStatus::Ok);
    std::string bytes;
    ASSERT_TRUE(readWholeFile(path, bytes));
    // L = 40 sits right before the block at the end of the file.
    EXPECT_EQ(bytes.substr(bytes.size() - 44), bytesOf("28000000") + m.body);
    memo::Memo back;
    ASSERT_TRUE(memo::parseMemo(bytes, {memo::BodyKind::Ink, false, {}}, back).ok());
    EXPECT_EQ(back.body, m.body);

    m.body.clear(); // an empty picture: L = 0 and nothing after it
    ASSERT_EQ(memo::writeMemoFile(path, m), memo::WriteStatus::Ok);
    ASSERT_TRUE(readWholeFile(path, bytes));
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));
    ASSERT_TRUE(memo::parseMemo(bytes, {memo::BodyKind::Ink, false, {}}, back).ok());
    EXPECT_TRUE(parsed(back.body).empty());
}
