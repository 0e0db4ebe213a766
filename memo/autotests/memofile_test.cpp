// SPDX-License-Identifier: MIT
#include "memo/memofile.h"

#include "platform/atomicfile.h"
#include "platform/cp949.h"
#include "platform/le.h"
#include "platform/prompter.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dm;
using namespace dm::memo;

namespace {

// Fills every optional record: a sender, two recipients (one marked as received), a party, a state
// that differs from the defaults, and an RTF body. This gives round trips and corruption tests a
// file with every part present.
Memo receivedMemo() {
    Memo m = newMemo(BodyKind::Text, {});
    m.header.kind = ReceivedMemo;
    m.header.left = 40;
    m.header.width = 250;
    m.sender = {"10.1.2.3", "lee", cp949::fromUtf8("이순신"), "lee@example.com"};
    m.recipients = {{kReceiptReceived, "10.1.2.4", "park", "Park"}, {0, "10.1.2.5", "choi", "Choi"}};
    m.state.locked = 1;
    m.state.alarmTime = 46001.5;
    m.state.alpha = 200;
    m.parties = {{"10.1.2.4", "park", "Park", "p@example.com"}};
    m.body = "{\\rtf1\\ansi\\ansicpg949 hello}";
    return m;
}

// The header is encoded into a zeroed buffer of exactly kHeaderSize bytes.
std::string headerBytes(const MemoHeader& h) {
    std::string raw(kHeaderSize, '\0');
    encodeHeader(h, reinterpret_cast<uint8_t*>(raw.data()));
    return raw;
}

// The whole state record is encoded first (the buffer is at least kStateSize), then the size word
// at offset 4 is set to `size` and the buffer is cut or zero-padded to `size`. So 72 gives a full
// record plus 12 zero bytes, with 72 in its size word.
std::string stateBytes(const MemoState& s, size_t size) {
    std::string raw(std::max(size, kStateSize), '\0');
    encodeState(s, reinterpret_cast<uint8_t*>(raw.data()));
    le::putI32(raw.data() + 4, int32_t(size));
    raw.resize(size);
    return raw;
}

// A failed parse adds a test failure that shows the parser's problem text, but whatever `m` then
// holds is still returned.
Memo parse(std::string_view bytes, ParseOptions options = {}) {
    Memo m;
    ReadResult r = parseMemo(bytes, options, m);
    EXPECT_TRUE(r.ok()) << r.problem;
    return m;
}

} // namespace

TEST(MemoFile, RoundTripKeepsEveryRecordAndTheBody) {
    Memo m = receivedMemo();
    // The expected size adds, in file order: the magic, the header, one party record for the
    // sender, two recipient records, the state, one party, and the body.
    std::string bytes = serializeMemo(m);
    EXPECT_EQ(bytes.substr(0, kMagicSize), textMagicV11());
    EXPECT_EQ(bytes.size(), kMagicSize + kHeaderSize + kPartySize + 2 * kRecipientStateSize + kStateSize + kPartySize +
                                m.body.size());
    Memo back = parse(bytes);
    // The writer fills recipientCount and partyCount from the vectors' sizes, and the parsed copy
    // carries them, so the original is brought to the same counts before the comparison.
    m.header.recipientCount = 2;
    m.state.partyCount = 1;
    EXPECT_EQ(back, m);

    Memo ink = newMemo(BodyKind::Ink, {});
    // The ink body is 4 + 36 = 40 bytes. The file ends with a 4-byte length word and then the
    // block, so the word 44 bytes from the end reads 40.
    ink.body = std::string("\x02\0\0\0", 4) + std::string(36, '\x01');
    std::string inkBytes = serializeMemo(ink);
    EXPECT_EQ(inkBytes.substr(0, kMagicSize), inkMagic());
    EXPECT_EQ(le::getU32(inkBytes.data() + inkBytes.size() - 44), 40u); // L before the block
    EXPECT_EQ(parse(inkBytes).body, ink.body);
}

// The memo kind left by newMemo has no sender record, so the expected size has no kPartySize for
// it.
TEST(MemoFile, OwnMemoHasNoSenderRecord) {
    Memo m = newMemo(BodyKind::Text, {});
    m.recipients = {{0, "a", "b", "c"}};
    m.body = "x";
    std::string bytes = serializeMemo(m);
    ASSERT_EQ(bytes.size(), kMagicSize + kHeaderSize + kRecipientStateSize + kStateSize + 1);
    EXPECT_EQ(bytes[kMagicSize + kHeaderSize + 1], 'a'); // the recipient follows the header directly
    Memo back = parse(bytes);
    EXPECT_EQ(back.recipients.size(), 1u);
    EXPECT_EQ(back.body, "x");
}

TEST(MemoFile, Version10LoadsLockedOnlyAndIsWrittenBackAs11) {
    MemoHeader h;
    h.flags = kFlagStatusLine;
    // The 1.0 state record: 'S', three zero bytes, `locked`.
    std::string v10 = std::string(textMagicV10()) + headerBytes(h) + std::string("S\0\0\0\1\0\0\0", 8) + "{\\rtf1 old}";
    // A 1.0 file carries only `locked` in its state. Every other state field keeps its default
    // (alpha 128), and no parties are read.
    Memo m = parse(v10);
    EXPECT_EQ(m.version, FileVersion::V10);
    EXPECT_EQ(m.state.locked, 1);
    EXPECT_EQ(m.state.alpha, 128);
    EXPECT_TRUE(m.parties.empty());
    EXPECT_EQ(m.body, "{\\rtf1 old}");
    // Writing uses the 1.1 magic here, so saving a 1.0 memo upgrades the file while `locked`
    // survives.
    std::string again = serializeMemo(m);
    EXPECT_EQ(again.substr(0, kMagicSize), textMagicV11());
    EXPECT_EQ(parse(again).state.locked, 1);

    // Without its state record a 1.0 body starts right after the header.
    EXPECT_EQ(parse(std::string(textMagicV10()) + headerBytes(h) + "{\\rtf1 x}").body, "{\\rtf1 x}");
}

TEST(MemoFile, StateRecordSizesAndAbsence) {
    MemoHeader h;
    std::string head = std::string(textMagicV11()) + headerBytes(h);
    MemoState s;
    s.locked = 1;
    s.alpha = 100;
    s.selEnd = 9;

    // A larger record from a newer writer: the first 60 bytes count, the body follows the whole record.
    std::string rec72 = stateBytes(s, 72);
    // Bytes 60 to 71 are overwritten with letters. If the parser read past byte 60 into state
    // fields, or took those bytes as body, the checks below would fail.
    rec72.replace(60, 12, "NEWERFIELDS!");
    Memo m = parse(head + rec72 + "BODY");
    EXPECT_EQ(m.state.locked, 1);
    EXPECT_EQ(m.state.selEnd, 9);
    // `size` records the 60 bytes the parser kept, not the 72 the file declared.
    EXPECT_EQ(m.state.size, 60);
    EXPECT_EQ(m.body, "BODY");

    // No tag: the record is absent and the body follows the header.
    Memo absent = parse(head + "{\\rtf1 a}");
    EXPECT_EQ(absent.state.locked, 0);
    EXPECT_EQ(absent.state.alpha, 128);
    EXPECT_EQ(absent.body, "{\\rtf1 a}");

    // A record that cannot be what its size says makes the file bad: its bytes are never a body.
    const std::string tag = stateBytes(s, 60).substr(0, 4);
    auto sized = [&](int32_t size) {
        std::string word(4, '\0');
        le::putI32(word.data(), size);
        return tag + word;
    };
    struct Case {
        const char* name;
        std::string afterHeader;
        const char* problem;
    } cases[] = {
        {"size beyond the file", sized(0x7FFFFFFF) + "zz", "state record of 2147483647 bytes cut by the end of the file"},
        {"negative size", sized(-16) + std::string(62, 'x'), "state record size -16 is below its own 8 bytes"},
        {"size below its own 8 bytes", sized(4) + std::string(62, 'x'), "state record size 4 is below its own 8 bytes"},
        {"record cut at 30 bytes", stateBytes(s, 60).substr(0, 30), "state record of 60 bytes cut by the end of the file"},
        {"tag and padding only", tag, "state record cut by the end of the file"},
    };
    // Each case must give BadFile with its exact message. A size past the end, below the 8 bytes
    // of tag and size word, or a record cut short each has its own text. A tag with no size word
    // at all is reported without a size.
    for (const Case& c : cases) {
        Memo d;
        ReadResult r = parseMemo(head + c.afterHeader, {}, d);
        EXPECT_EQ(r.status, ReadStatus::BadFile) << c.name;
        EXPECT_EQ(r.problem, c.problem) << c.name;
    }
    // A size of exactly 8 holds the tag and size word only: defaults, and the body right after.
    Memo minimal = parse(head + sized(8) + "BODY");
    EXPECT_EQ(minimal.state.locked, 0);
    EXPECT_EQ(minimal.body, "BODY");
}

TEST(MemoFile, OpacityOutsideItsRangeBecomes128) {
    struct Case {
        int32_t stored, expected;
    } cases[] = {{5, 128}, {250, 128}, {9, 128}, {10, 10}, {245, 245}, {246, 128}, {100, 100}, {255, 128}};
    for (const Case& c : cases) {
        Memo m = newMemo(BodyKind::Text, {});
        m.state.alpha = c.stored;
        EXPECT_EQ(parse(serializeMemo(m), {}).state.alpha, c.expected) << c.stored;
    }
}

TEST(MemoFile, BadInputIsRejectedWithoutTrustingCounts) {
    Memo good = receivedMemo();
    std::string bytes = serializeMemo(good);
    const size_t recipientCountAt = kMagicSize + header_offset::recipientCount;
    const size_t stateAt = kMagicSize + kHeaderSize + kPartySize + 2 * kRecipientStateSize;
    // Copies the good file and overwrites one little-endian int32 at `at`, so each case corrupts a
    // single field.
    auto patched = [&](size_t at, int32_t value) {
        std::string b = bytes;
        le::putI32(b.data() + at, value);
        return b;
    };
    Memo ink = newMemo(BodyKind::Ink, {});
    ink.body = "0123456789";
    std::string inkBytes = serializeMemo(ink);
    // Cutting 14 bytes drops the 10-byte block and its 4-byte length word together. Cutting one
    // byte leaves a block shorter than its length.
    std::string inkNoLength = inkBytes.substr(0, inkBytes.size() - 14);
    std::string inkShort = inkBytes.substr(0, inkBytes.size() - 1);
    std::string foreign = bytes;
    // Flipping one bit inside the magic makes the file foreign while its length stays the same.
    foreign[3] ^= 1;

    struct Case {
        const char* name;
        std::string input;
    } cases[] = {
        {"empty", ""},
        {"truncated magic", bytes.substr(0, 16)},
        {"foreign magic", foreign},
        {"truncated header", bytes.substr(0, kMagicSize + 79)},
        {"truncated sender", bytes.substr(0, kMagicSize + kHeaderSize + 100)},
        {"recipient count huge", patched(recipientCountAt, 0x7FFFFFFF)},
        {"recipient count negative", patched(recipientCountAt, -1)},
        {"recipient count one too many", patched(recipientCountAt, 3 + int32_t(bytes.size() / kRecipientStateSize))},
        {"party count huge", patched(stateAt + state_offset::partyCount, 0x7FFFFFFF)},
        {"party count negative", patched(stateAt + state_offset::partyCount, int32_t(0x80000000))},
        {"ink length missing", inkNoLength},
        {"ink block short", inkShort},
    };
    for (const Case& c : cases) {
        Memo m;
        ReadResult r = parseMemo(c.input, {}, m);
        EXPECT_EQ(r.status, ReadStatus::BadFile) << c.name;
        EXPECT_FALSE(r.problem.empty()) << c.name;
    }
    Memo m;
    ParseOptions expectText, expectInk;
    expectText.expectedKind = BodyKind::Text;
    expectInk.expectedKind = BodyKind::Ink;
    // With an expected kind set, a well-formed file of the other kind is refused as BadFile.
    EXPECT_EQ(parseMemo(inkBytes, expectText, m).status, ReadStatus::BadFile);
    EXPECT_EQ(parseMemo(bytes, expectInk, m).status, ReadStatus::BadFile);
}

TEST(MemoFile, IconifiedBodyIsDeferredOnlyWhenAllowed) {
    test::TempDir dir;
    Memo m = receivedMemo();
    m.header.iconified = 1;
    auto path = dir / "DRP1.DRD";
    ASSERT_EQ(writeMemoFile(path, m), WriteStatus::Ok);

    Memo deferred;
    // The fourth argument allows deferring, so the iconified memo comes back with all its records
    // and an empty body marked as deferred.
    ASSERT_TRUE(readMemoFile(path, BodyKind::Text, {}, true, deferred).ok());
    EXPECT_TRUE(deferred.bodyDeferred);
    EXPECT_TRUE(deferred.body.empty());
    EXPECT_EQ(deferred.sender, m.sender);
    // readDeferredBody fills in only the body, so a record edited in memory meanwhile is kept.
    deferred.header.left = 99; // records in memory survive the body's late read
    ASSERT_TRUE(readDeferredBody(path, {}, deferred).ok());
    EXPECT_FALSE(deferred.bodyDeferred);
    EXPECT_EQ(deferred.body, m.body);
    EXPECT_EQ(deferred.header.left, 99);

    Memo whole;
    ASSERT_TRUE(readMemoFile(path, BodyKind::Text, {}, false, whole).ok());
    EXPECT_EQ(whole.body, m.body);
}

TEST(MemoFile, ReadFailuresAreReportedQuietlyAndABadFileResetsTheMemo) {
    test::TempDir dir;
    // While `scope` lives, any prompt goes to the scripted prompter and is recorded, so an empty
    // prompts() list proves that nothing was shown.
    ScriptedPrompter prompter;
    ScopedPrompter scope(prompter);
    Memo m = receivedMemo();
    const Memo before = m;

    // A file that cannot be opened leaves the memo exactly as it was.
    EXPECT_EQ(readMemoFile(dir / "missing.DRD", BodyKind::Text, {}, false, m).status, ReadStatus::CannotOpen);
    EXPECT_EQ(m, before);

    auto bad = dir / "DRP2.DRD";
    ASSERT_TRUE(writeFileAtomically(bad, std::string(textMagicV11()) + "short"));
    MemoSettings settings;
    settings.defaultColour = 4;
    // A file that opens but does not parse resets the memo: it gets a new non-null id, the OwnMemo
    // kind, the caller's default colour and an empty body.
    EXPECT_EQ(readMemoFile(bad, BodyKind::Text, settings, false, m).status, ReadStatus::BadFile);
    EXPECT_NE(m.header.id, before.header.id);
    EXPECT_FALSE(m.header.id.isNull());
    EXPECT_EQ(m.header.kind, OwnMemo);
    EXPECT_EQ(m.header.colour, 4u);
    EXPECT_TRUE(m.body.empty());
    EXPECT_TRUE(prompter.prompts().empty()) << "reading shows nothing";
}

TEST(MemoFile, WriteFailureIsReportedQuietlyAndKeepsTheOldFile) {
    test::TempDir dir;
    ScriptedPrompter prompter;
    ScopedPrompter scope(prompter);
    EXPECT_EQ(writeMemoFile(dir / "nofolder" / "DRP1.DRD", receivedMemo()), WriteStatus::CannotCreate);
    EXPECT_TRUE(prompter.prompts().empty()) << "writing shows nothing";

    // Permission bits do not stop root, so the read-only case is skipped under root.
    if (geteuid() == 0) GTEST_SKIP() << "read-only files are writable for root";
    auto readOnly = dir / "DRP2.DRD";
    ASSERT_TRUE(writeFileAtomically(readOnly, "old"));
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    // The failed write leaves the old content whole rather than a partial memo.
    EXPECT_EQ(writeMemoFile(readOnly, receivedMemo()), WriteStatus::CannotCreate);
    std::string content;
    ASSERT_TRUE(readWholeFile(readOnly, content));
    EXPECT_EQ(content, "old");
}

TEST(MemoFile, FilesAreCheckedBeforeTheyAreReadWhole) {
    test::TempDir dir;
    const Memo memo = receivedMemo();
    struct Case {
        const char* name;
        std::string content; // written, then grown to `size` as a sparse file when size > 0
        uint64_t size;
        ReadStatus status;
        const char* problem;
    } cases[] = {
        {"a memo", serializeMemo(memo), 0, ReadStatus::Ok, ""},
        {"4 GB with a memo's magic", serializeMemo(memo), uint64_t(4) << 30, ReadStatus::CannotOpen,
         "a file of 4294967296 bytes is beyond the 128 MB of a memo file"},
        {"4 GB of something else", "not a memo at all", uint64_t(4) << 30, ReadStatus::BadFile,
         "not a memo file (foreign magic)"},
        {"just over the limit", serializeMemo(memo), kMaxMemoFileSize + 1, ReadStatus::CannotOpen,
         "a file of 134217729 bytes is beyond the 128 MB of a memo file"},
        {"short", "DRP", 0, ReadStatus::BadFile, "truncated magic"},
    };
    // The size is only set on disk, so no 4 GB buffer is ever written. The order of checks shows
    // in the results: a foreign magic is reported before the size, while an oversized file with a
    // memo magic gets CannotOpen.
    for (const Case& c : cases) {
        const auto path = dir / "DRP1.DRD";
        ASSERT_TRUE(writeFileAtomically(path, c.content));
        if (c.size) std::filesystem::resize_file(path, c.size);
        std::string bytes;
        ReadResult r = readMemoFileBytes(path, bytes);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.problem, c.problem) << c.name;
        // Whatever the case, at most the magic or the one real memo is ever read into `bytes`, so
        // a huge file is never read whole.
        EXPECT_LE(bytes.size(), kMagicSize + serializeMemo(memo).size()) << c.name;
    }
    // A memo exactly at the limit loads (a body of 16 MB with pictures is a real memo).
    Memo big = memo;
    // The body is sized so that the whole file hits the limit exactly: limit minus the sample's
    // serialized size plus its own body length.
    big.body.assign(size_t(kMaxMemoFileSize) - serializeMemo(memo).size() + memo.body.size(), 'x');
    ASSERT_EQ(serializeMemo(big).size(), kMaxMemoFileSize);
    ASSERT_TRUE(writeFileAtomically(dir / "DRP2.DRD", serializeMemo(big)));
    std::string bytes;
    EXPECT_TRUE(readMemoFileBytes(dir / "DRP2.DRD", bytes).ok());
    EXPECT_EQ(bytes.size(), kMaxMemoFileSize);

    // A FIFO named like a memo is refused at once instead of waiting for a writer.
    ASSERT_EQ(::mkfifo((dir / "DRP3.DRD").c_str(), 0600), 0);
    ReadResult fifo = readMemoFileBytes(dir / "DRP3.DRD", bytes);
    EXPECT_EQ(fifo.status, ReadStatus::CannotOpen);
    EXPECT_EQ(fifo.problem, "not a regular file");
}

TEST(MemoFile, NewMemoTakesTheCallersDefaults) {
    MemoSettings s;
    s.defaultColour = kColourIsRgb | 0xABCDEF;
    s.defaultOpacity = 90;
    s.transparentNewMemos = true;
    s.syncNewMemos = true;
    Memo m = newMemo(BodyKind::Ink, s);
    EXPECT_EQ(m.header.colour, s.defaultColour);
    // Each boolean setting becomes its own flag, added to the status line flag.
    EXPECT_EQ(m.header.flags, kFlagStatusLine | kFlagTransparent | kFlagSyncBySettings);
    EXPECT_EQ(m.state.alpha, 90);
    // A new memo's creation and modification stamps start equal.
    EXPECT_EQ(m.header.created, m.header.modified);
    EXPECT_GT(m.header.created, 40000.0);
}
