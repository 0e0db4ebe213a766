// SPDX-License-Identifier: MIT
#include "sync/desktop/memoconvert.h"

#include "device/memoutil/vmcformat.h"
#include "memo/memofile.h"
#include "platform/atomicfile.h"
#include "platform/le.h"
#include "sync/desktop/gzipmember.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace dm;
using namespace dm::sync;
using memo::BodyKind;
namespace fs = std::filesystem;

namespace {

// RTF body with bold text, two hex-escaped characters and an embedded picture group. The
// conversion tests use it to check that the picture group is dropped while the formatting and the
// escaped text survive.
const std::string kRtfWithPicture = "{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fcharset129 X;}}\\f0\\b \\'c7\\'d1"
                                    "{\\pict\\pngblip 89504e47}z\\par}";

// Builds a memo whose fields all differ from the defaults. A round trip or a merge then shows
// which fields were carried across, which were kept and which were reset.
memo::Memo sampleMemo(BodyKind kind) {
    memo::Memo m = desktopDefaults(kind);
    // Ink memos add 256 to the received-memo value. The handheld header is expected to show 0x100
    // for ink and 0 for text, so the received-memo part does not travel.
    m.header.kind = kind == BodyKind::Ink ? 256 + memo::ReceivedMemo : memo::ReceivedMemo;
    m.header.id = *Guid::fromString("{00112233-4455-6677-8899-AABBCCDDEEFF}");
    m.header.iconified = 1;
    m.header.left = 10, m.header.top = 20, m.header.width = 300, m.header.height = 200;
    m.header.colour = 5;
    m.header.created = 45000.25;
    m.header.modified = 45001.5;
    m.header.flags = memo::kFlagStatusLine | memo::kFlagSyncBySettings | memo::kFlagReadOnly;
    m.sender = {"10.0.0.7", "kim", "김철수", "kim@example.org"};
    m.recipients.push_back({memo::kReceiptReceived, "10.0.0.8", "lee", "이영희"});
    m.state.locked = 1;
    m.state.alarmTime = 45002.75;
    m.state.alarmLead = 3;
    m.state.alpha = 200;
    m.parties.push_back({"10.0.0.9", "park", "박", ""});
    // The ink body starts with three control bytes and is 15 bytes long: three bytes, then twelve
    // characters.
    m.body = kind == BodyKind::Ink ? std::string("\x01\x02\x03 ink strokes", 15) : kRtfWithPicture;
    return m;
}

// Inside this void helper, ASSERT_TRUE only returns from the helper. A failed write is recorded,
// and the calling test still goes on.
void writeMemo(const fs::path& path, const memo::Memo& m) { ASSERT_TRUE(writeFileAtomically(path, memo::serializeMemo(m))); }

// A failed read is recorded as a test failure and yields a default Memo. The caller's comparisons
// still run and show the mismatch.
memo::Memo readBack(const fs::path& path, BodyKind kind) {
    std::optional<memo::Memo> m = readDesktopMemo(path, kind);
    EXPECT_TRUE(m.has_value()) << path;
    return m.value_or(memo::Memo{});
}

// Decoded view of a handheld file. hasBody tells a missing body record apart from a body record of
// length zero.
struct DeviceFile {
    tagVMCE_HEADER header{};
    bool hasBody = false;
    std::string body;
};

// Scans the record layout first, then decodes the attribute and extension records into one header.
// The body is copied by the offset and length that the scan reported, and only when a body record
// exists.
DeviceFile decode(std::string_view file) {
    memoutil::VmcRecords r;
    EXPECT_EQ(memoutil::scanVmcHeader(file, r), memoutil::VmcStatus::Ok);
    DeviceFile d;
    memoutil::decodeAttributes(r.attributes, d.header.attr);
    memoutil::decodeExtension(r.extension, d.header.ext);
    d.hasBody = r.hasBody;
    if (r.hasBody) d.body = std::string(file.substr(r.bodyOffset, r.bodyLength));
    return d;
}

// Handheld header whose values differ from sampleMemo's: guid bytes 0xA0..0xAF, colour 7, times
// 46000.5 and 46001.25, alarm 46002.0 with lead 2. Tests can then tell which side each field of a
// merged memo came from.
tagVMCE_HEADER deviceHeader(uint32_t kind) {
    tagVMCE_HEADER h{};
    h.attr.kind = kind;
    for (int i = 0; i < 16; ++i) h.attr.guid[i] = uint8_t(0xA0 + i);
    h.attr.colour = 7;
    h.attr.created = 46000.5;
    h.attr.modified = 46001.25;
    h.attr.syncedPartner1 = 1;
    h.attr.flags = 0;
    h.ext.extSignature = 0x53;
    h.ext.extSize = 18;
    h.ext.alarmTime = 46002.0;
    h.ext.alarmLead = 2;
    return h;
}

// Modification time in nanoseconds, so a rewrite within the same second still counts as a change.
int64_t mtimeNs(const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Sets both the access and modification times to a fixed point far in the past. Any later rewrite
// then gets a clearly different modification time.
void setOldTime(const fs::path& p) {
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

} // namespace

TEST(MemoConvert, TextMemoToTheHandheld) {
    test::TempDir dir;
    memo::Memo m = sampleMemo(BodyKind::Text);
    writeMemo(dir / "DRP1.DRD", m);
    // .value() throws when the conversion returns nothing, which turns a refused conversion into a
    // test error.
    DeviceFile d = decode(deviceFileFromDesktop(dir / "DRP1.DRD", BodyKind::Text).value());

    // The memo's kind holds the received-memo value, yet a text memo goes across as kind 0.
    EXPECT_EQ(d.header.attr.kind, 0u);
    // The 16 identity bytes are copied in their stored order.
    EXPECT_TRUE(std::equal(m.header.id.bytes.begin(), m.header.id.bytes.end(), d.header.attr.guid));
    // The window state travels as the header's bytes 20..39.
    const uint8_t* r = d.header.attr.reserved;
    // Each window field is a little-endian int32: iconified (1) at offset 0, left (10) at 4, and
    // height (200) at 16.
    EXPECT_EQ(le::getI32(r), 1);
    EXPECT_EQ(le::getI32(r + 4), 10);
    EXPECT_EQ(le::getI32(r + 16), 200);
    EXPECT_EQ(d.header.attr.colour, 5u);
    EXPECT_EQ(d.header.attr.created, 45000.25);
    EXPECT_EQ(d.header.attr.modified, 45001.5);
    // Both synced-partner times are cleared on the way out, whatever the desktop memo held.
    EXPECT_EQ(d.header.attr.syncedPartner1, 0.0);
    EXPECT_EQ(d.header.attr.syncedPartner2, 0.0);
    // The flags pass through unchanged.
    EXPECT_EQ(d.header.attr.flags, m.header.flags);
    EXPECT_EQ(d.header.ext.extSignature, 0x53);
    EXPECT_EQ(d.header.ext.extSize, 18u);
    // The alarm time and lead come from the memo's state, not its header, and land in the
    // extension record.
    EXPECT_EQ(d.header.ext.alarmTime, 45002.75);
    EXPECT_EQ(d.header.ext.alarmLead, 3u);
    // The picture stays behind; text and formatting go.
    EXPECT_EQ(d.body.find("\\pict"), std::string::npos);
    EXPECT_NE(d.body.find("\\b"), std::string::npos);
    EXPECT_NE(d.body.find("\\'c7\\'d1"), std::string::npos);

    // A body that is not RTF gives an empty handheld body; a file of the other kind is refused.
    m.body = "not rtf";
    writeMemo(dir / "DRP2.DRD", m);
    DeviceFile plain = decode(deviceFileFromDesktop(dir / "DRP2.DRD", BodyKind::Text).value());
    // A body record is still written, with zero length.
    EXPECT_TRUE(plain.hasBody);
    EXPECT_EQ(plain.body, "");
    // The same text memo file asked for as ink is refused.
    EXPECT_FALSE(deviceFileFromDesktop(dir / "DRP2.DRD", BodyKind::Ink).has_value());
    EXPECT_FALSE(deviceFileFromDesktop(dir / "missing.DRD", BodyKind::Text).has_value());
}

TEST(MemoConvert, DrawingsBothWays) {
    test::TempDir dir;
    memo::Memo m = sampleMemo(BodyKind::Ink);
    writeMemo(dir / "DRD1.DRD", m);
    DeviceFile d = decode(deviceFileFromDesktop(dir / "DRD1.DRD", BodyKind::Ink).value());
    EXPECT_EQ(d.header.attr.kind, 0x100u);
    // Ink bodies go across as a single gzip member. Its fixed ten-byte header is checked byte for
    // byte.
    ASSERT_TRUE(startsWithGzipMagic(d.body));
    EXPECT_EQ(d.body.substr(0, 10), std::string("\x1F\x8B\x08\0\0\0\0\0\0\x0B", 10));
    // The last four bytes of a gzip member hold the uncompressed size in little-endian order. Here
    // that is 15, the length of the sample ink.
    EXPECT_EQ(le::getU32(d.body.data() + d.body.size() - 4), m.body.size());

    // Back on the desktop under a new name: the ink and the carried fields arrive.
    tagVMCE_HEADER h = d.header;
    // The decoded header is re-encoded with the compressed body and converted into a file that
    // does not exist yet, so the desktop side has to decompress.
    ASSERT_EQ(desktopFromDeviceFile(memoutil::encodeVmc(h, d.body), BodyKind::Ink, dir / "DRD2.DRD"), ConvertStatus::Ok);
    memo::Memo back = readBack(dir / "DRD2.DRD", BodyKind::Ink);
    EXPECT_EQ(back.body, m.body);
    EXPECT_EQ(back.header.kind, 256); // a new drawing's defaults
    // The modification time arrives from the handheld header, which carried 45001.5 from the first
    // memo.
    EXPECT_EQ(back.header.modified, m.header.modified);

    // Ink of length 0: an empty handheld body, and back an empty drawing.
    m.body.clear();
    writeMemo(dir / "DRD3.DRD", m);
    DeviceFile empty = decode(deviceFileFromDesktop(dir / "DRD3.DRD", BodyKind::Ink).value());
    // Empty ink yields a present but empty body record, not a missing one.
    EXPECT_TRUE(empty.hasBody);
    EXPECT_EQ(empty.body, "");
    ASSERT_EQ(desktopFromDeviceFile(memoutil::encodeVmc(empty.header, ""), BodyKind::Ink, dir / "DRD4.DRD"), ConvertStatus::Ok);
    EXPECT_EQ(readBack(dir / "DRD4.DRD", BodyKind::Ink).body, "");
}

TEST(MemoConvert, HandheldDrawingBodies) {
    test::TempDir dir;
    tagVMCE_HEADER h = deviceHeader(0x100);
    // Plain ink data without the gzip magic is stored as it is.
    ASSERT_EQ(desktopFromDeviceFile(memoutil::encodeVmc(h, "raw ink"), BodyKind::Ink, dir / "DRD1.DRD"), ConvertStatus::Ok);
    EXPECT_EQ(readBack(dir / "DRD1.DRD", BodyKind::Ink).body, "raw ink");

    // A drawing without a body record is refused; so is damaged or oversized gzip data, and the
    // memo already there stays as it was.
    std::string noBody = memoutil::encodeVmc(h, "");
    // The test takes the body record's tag to sit twelve bytes from the end of an empty-body
    // encoding. Erasing six bytes there leaves a file that scans without a body record.
    const size_t bodyTag = noBody.size() - 12;
    noBody.erase(bodyTag, 6);
    EXPECT_EQ(desktopFromDeviceFile(noBody, BodyKind::Ink, dir / "DRD1.DRD"), ConvertStatus::BadDeviceFile);
    std::string member = makeGzipMember("strokes").value();
    // In a gzip member, the eight bytes from size()-8 onward are the CRC-32 and then the size.
    // Flipping one bit of the CRC makes decompression fail its check.
    member[member.size() - 8] ^= 1;
    EXPECT_EQ(desktopFromDeviceFile(memoutil::encodeVmc(h, member), BodyKind::Ink, dir / "DRD1.DRD"), ConvertStatus::BadInk);
    // One byte over kMaxInkBytes of zeros compresses to very little, but decompressing it would
    // exceed the limit, so the conversion refuses it as bad ink.
    std::string bomb = makeGzipMember(std::string(kMaxInkBytes + 1, '\0')).value();
    EXPECT_EQ(desktopFromDeviceFile(memoutil::encodeVmc(h, bomb), BodyKind::Ink, dir / "DRD1.DRD"), ConvertStatus::BadInk);
    // After the three refusals, the memo written by the first conversion is still there with its
    // body.
    EXPECT_EQ(readBack(dir / "DRD1.DRD", BodyKind::Ink).body, "raw ink");
    // A file of only a few header bytes is refused before any output is made, so the target file
    // is never created.
    EXPECT_EQ(desktopFromDeviceFile("VMCE11\x1A", BodyKind::Text, dir / "DRP9.DRD"), ConvertStatus::BadDeviceFile);
    EXPECT_FALSE(fs::exists(dir / "DRP9.DRD"));

    // A text memo may come without a body record: it is written without body bytes.
    ASSERT_EQ(desktopFromDeviceFile(noBody, BodyKind::Text, dir / "DRP1.DRD"), ConvertStatus::Ok);
    EXPECT_EQ(readBack(dir / "DRP1.DRD", BodyKind::Text).body, "");
}

TEST(MemoConvert, HandheldFieldsOverTheDesktopMemo) {
    test::TempDir dir;
    const memo::Memo original = sampleMemo(BodyKind::Text);
    // Each case sets the handheld colour and flags, and optionally a zero id, then states the
    // colour and flags the desktop memo must end with.
    struct Case {
        uint32_t colour, flags;
        bool zeroGuid;
        uint32_t wantColour, wantFlags;
    } cases[] = {
        {20, 0, false, 0, 0x101},                  // outside the 13-entry table
        {12, 0x200, false, 12, 0x201},             // always: 0x100 not added
        {0x010000FF, 0x100, false, 0x010000FF, 0x101}, // a free colour arrives unchanged
        {13, 0x310, true, 0, 0x311},
    };
    for (const Case& c : cases) {
        // The desktop memo is rewritten before every case, so each conversion merges over the same
        // original.
        writeMemo(dir / "DRP1.DRD", original);
        tagVMCE_HEADER h = deviceHeader(0);
        h.attr.colour = c.colour;
        h.attr.flags = c.flags;
        if (c.zeroGuid) std::fill(std::begin(h.attr.guid), std::end(h.attr.guid), 0);
        ASSERT_EQ(desktopFromDeviceFile(memoutil::encodeVmc(h, "{\\rtf1 new\\par}"), BodyKind::Text, dir / "DRP1.DRD"),
                  ConvertStatus::Ok);
        memo::Memo m = readBack(dir / "DRP1.DRD", BodyKind::Text);
        EXPECT_EQ(m.header.colour, c.wantColour) << c.colour;
        EXPECT_EQ(m.header.flags, c.wantFlags) << c.flags;
        // A zero handheld id never replaces the desktop memo's identity.
        EXPECT_EQ(m.header.id, c.zeroGuid ? original.header.id : *Guid::fromString("{A3A2A1A0-A5A4-A7A6-A8A9-AAABACADAEAF}"));
        // Times, alarm and body always come from the handheld, whatever the desktop memo held.
        EXPECT_EQ(m.header.created, 46000.5);
        EXPECT_EQ(m.header.modified, 46001.25);
        EXPECT_EQ(m.state.alarmTime, 46002.0);
        EXPECT_EQ(m.state.alarmLead, 2);
        EXPECT_EQ(m.body, "{\\rtf1 new\\par}");
        // Everything the handheld does not carry is kept.
        EXPECT_EQ(m.header.kind, original.header.kind);
        EXPECT_EQ(m.header.left, original.header.left);
        EXPECT_EQ(m.sender, original.sender);
        EXPECT_EQ(m.recipients, original.recipients);
        EXPECT_EQ(m.parties, original.parties);
        EXPECT_EQ(m.state.locked, 1);
        EXPECT_EQ(m.state.alpha, 200);
    }

    // A new memo starts from the defaults.
    ASSERT_EQ(desktopFromDeviceFile(memoutil::encodeVmc(deviceHeader(0), "x"), BodyKind::Text, dir / "DRP2.DRD"), ConvertStatus::Ok);
    memo::Memo fresh = readBack(dir / "DRP2.DRD", BodyKind::Text);
    EXPECT_EQ(fresh.header.kind, 0);
    EXPECT_EQ(fresh.header.width, 0);
    EXPECT_EQ(fresh.state.alpha, 255);
    EXPECT_TRUE(fresh.recipients.empty());
}

TEST(MemoConvert, IdenticalContentKeepsTheFileAndItsTime) {
    test::TempDir dir;
    const fs::path target = dir / "DRP1.DRD";
    std::string device = memoutil::encodeVmc(deviceHeader(0), "{\\rtf1 same\\par}");
    ASSERT_EQ(desktopFromDeviceFile(device, BodyKind::Text, target), ConvertStatus::Ok);
    // The time is pushed back so that any rewrite would show as a changed modification time.
    setOldTime(target);
    const int64_t before = mtimeNs(target);
    // Identical content returns Unchanged, without touching the file or leaving the temporary file
    // behind.
    EXPECT_EQ(desktopFromDeviceFile(device, BodyKind::Text, target), ConvertStatus::Unchanged);
    EXPECT_EQ(mtimeNs(target), before);
    EXPECT_FALSE(fs::exists(dir / "DRP1.DRD.~dr"));
    // A changed body replaces the file whole, through "<target>.~dr", even over a leftover one.
    ASSERT_TRUE(writeFileAtomically(dir / "DRP1.DRD.~dr", std::string(5000, 'x')));
    EXPECT_EQ(desktopFromDeviceFile(memoutil::encodeVmc(deviceHeader(0), "{\\rtf1 other\\par}"), BodyKind::Text, target),
              ConvertStatus::Ok);
    // The file was replaced, so its modification time moved away from the old one.
    EXPECT_NE(mtimeNs(target), before);
    EXPECT_EQ(readBack(target, BodyKind::Text).body, "{\\rtf1 other\\par}");
    // The leftover 5000-byte temporary file was overwritten and then renamed, so none remains.
    EXPECT_FALSE(fs::exists(dir / "DRP1.DRD.~dr"));

    // A read-only memo is not replaced.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    if (::access(target.c_str(), W_OK) != 0) { // root may write anyway
        EXPECT_EQ(desktopFromDeviceFile(device, BodyKind::Text, target), ConvertStatus::WriteFailed);
        // The failed write leaves the previous body in place.
        EXPECT_EQ(readBack(target, BodyKind::Text).body, "{\\rtf1 other\\par}");
    }
}

TEST(MemoConvert, StopSynchronisingClearsOnlyTheTwoBits) {
    test::TempDir dir;
    for (BodyKind kind : {BodyKind::Text, BodyKind::Ink}) {
        memo::Memo m = sampleMemo(kind);
        // SyncAlways is added so that both synchronisation bits are set before the call.
        m.header.flags |= memo::kFlagSyncAlways;
        writeMemo(dir / "DR1.DRD", m);
        ASSERT_TRUE(stopSynchronising(dir / "DR1.DRD"));
        memo::Memo back = readBack(dir / "DR1.DRD", kind);
        // Both synchronisation bits are cleared, while the status-line and read-only bits stay.
        EXPECT_EQ(back.header.flags, memo::kFlagStatusLine | memo::kFlagReadOnly);
        back.header.flags = m.header.flags;
        // With the old flags restored, the serialized bytes match the original exactly. Only the
        // flags changed, for both text and ink memos.
        EXPECT_EQ(memo::serializeMemo(back), memo::serializeMemo(m));
    }
    ASSERT_TRUE(writeFileAtomically(dir / "junk.DRD", "not a memo"));
    // Content that does not parse as a memo, and a missing file, both return false.
    EXPECT_FALSE(stopSynchronising(dir / "junk.DRD"));
    EXPECT_FALSE(stopSynchronising(dir / "missing.DRD"));
}
