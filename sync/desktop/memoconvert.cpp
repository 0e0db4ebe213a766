// SPDX-License-Identifier: MIT
#include "sync/desktop/memoconvert.h"

#include "device/memoutil/vmcformat.h"
#include "memo/memofile.h"
#include "platform/atomicfile.h"
#include "platform/richtext/rtfwriter.h"
#include "sync/desktop/gzipmember.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace dm::sync {
namespace fs = std::filesystem;
using memo::BodyKind;

namespace {

// Written as the handheld attribute kind for a drawing; a text memo gets 0.
constexpr uint32_t kDeviceDrawingKind = 0x100;
// A colour without the RGB bit is an index into a table of this many entries; applyDeviceFields
// turns larger indexes into 0.
constexpr uint32_t kColourTableSize = 13;

// Keeps the stored opacity so a round trip does not alter it. A set `kind` makes a file of the
// other kind fail; stopSynchronising passes nullopt to accept either. Any parse error, whatever
// its cause, gives nullopt.
std::optional<memo::Memo> parseDesktop(std::string_view bytes, std::optional<BodyKind> kind) {
    memo::ParseOptions options;
    options.expectedKind = kind;
    options.keepStoredOpacity = true;
    memo::Memo out;
    if (!memo::parseMemo(bytes, options, out).ok()) return std::nullopt;
    return out;
}

// The desktop fields the handheld carries, applied over `m`.
void applyDeviceFields(const tagVMCE_HEADER& device, memo::Memo& m) {
    // A handheld memo made before its identity travelled holds a zero id; it never wipes out the
    // desktop memo's own identity, which receipts and circulars rely on.
    const bool hasGuid = std::any_of(std::begin(device.attr.guid), std::end(device.attr.guid), [](uint8_t b) { return b; });
    if (hasGuid) std::copy(std::begin(device.attr.guid), std::end(device.attr.guid), m.header.id.bytes.begin());
    uint32_t colour = device.attr.colour;
    // Example: colour 20 without the RGB bit is past the 13-entry table and becomes 0; a colour
    // with the RGB bit passes whatever its value.
    if (!(colour & memo::kColourIsRgb) && colour >= kColourTableSize) colour = 0;
    m.header.colour = colour;
    m.header.created = device.attr.created;
    m.header.modified = device.attr.modified;
    // The status-line flag is always forced on. A memo not marked to sync always is marked to sync
    // by the settings, so isReplicated's flag test keeps accepting a memo that came from the
    // handheld.
    uint32_t flags = device.attr.flags | memo::kFlagStatusLine;
    if (!(flags & memo::kFlagSyncAlways)) flags |= memo::kFlagSyncBySettings;
    m.header.flags = flags;
    m.state.alarmTime = device.ext.alarmTime;
    // The lead travels unsigned on the handheld and is signed here; deviceFileFromDesktop casts it
    // back.
    m.state.alarmLead = int32_t(device.ext.alarmLead);
}

} // namespace

// The trailing return covers values outside the enumeration.
const char* describe(ConvertStatus status) {
    switch (status) {
    case ConvertStatus::Ok: return "written";
    case ConvertStatus::Unchanged: return "unchanged";
    case ConvertStatus::BadDeviceFile: return "not a complete handheld memo file";
    case ConvertStatus::BadInk: return "damaged drawing data";
    case ConvertStatus::WriteFailed: return "the desktop memo could not be written";
    }
    return "?";
}

memo::Memo desktopDefaults(BodyKind kind) {
    memo::Memo m;
    m.bodyKind = kind;
    m.header = memo::MemoHeader{};
    m.header.kind = kind == BodyKind::Ink ? 256 : 0;
    m.header.flags = memo::kFlagStatusLine;
    m.state = memo::MemoState{};
    m.state.alpha = 255;
    return m;
}

// A read failure and a parse failure both give nullopt, so desktopFromDeviceFile falls back to
// defaults for a missing file and a damaged one alike.
std::optional<memo::Memo> readDesktopMemo(const fs::path& path, BodyKind kind) {
    std::string bytes;
    if (!readWholeFile(path, bytes)) return std::nullopt;
    return parseDesktop(bytes, kind);
}

std::optional<std::string> deviceFileFromDesktop(const fs::path& desktopMemo, BodyKind kind) {
    std::optional<memo::Memo> m = readDesktopMemo(desktopMemo, kind);
    if (!m) return std::nullopt;

    // Zero-initialised, so every field not set below reaches the handheld as zero.
    tagVMCE_HEADER device{};
    device.attr.kind = kind == BodyKind::Ink ? kDeviceDrawingKind : 0;
    std::copy(m->header.id.bytes.begin(), m->header.id.bytes.end(), device.attr.guid);
    uint8_t header[memo::kHeaderSize];
    memo::encodeHeader(m->header, header);
    // The whole desktop header is encoded only to copy the bytes starting at the iconified field
    // into the handheld's reserved area verbatim.
    std::memcpy(device.attr.reserved, header + memo::header_offset::iconified, sizeof device.attr.reserved);
    device.attr.colour = m->header.colour;
    device.attr.created = m->header.created;
    device.attr.modified = m->header.modified;
    device.attr.flags = m->header.flags;
    device.ext.extSignature = memoutil::kExtSignature;
    device.ext.extSize = memoutil::kExtensionSize;
    device.ext.alarmTime = m->state.alarmTime;
    device.ext.alarmLead = uint32_t(m->state.alarmLead);

    // Stays empty for an empty drawing, which then carries no gzip member at all; applyDeviceFile
    // reads an empty body record back as an empty drawing.
    std::string body;
    if (kind == BodyKind::Text) {
        body = richtext::rtfWithoutObjects(m->body); // empty when the body is not RTF
    } else if (!m->body.empty()) {
        std::optional<std::string> member = makeGzipMember(m->body);
        if (!member) return std::nullopt;
        body = std::move(*member);
    }
    return memoutil::encodeVmc(device, body);
}

ConvertStatus applyDeviceFile(std::string_view deviceFile, BodyKind kind, memo::Memo& m) {
    memoutil::VmcRecords records;
    // Any scan error is reported as BadDeviceFile before `m` is touched.
    if (memoutil::scanVmcHeader(deviceFile, records) != memoutil::VmcStatus::Ok) return ConvertStatus::BadDeviceFile;
    // A drawing needs its body record; an empty one is an empty drawing.
    if (kind == BodyKind::Ink && !records.hasBody) return ConvertStatus::BadDeviceFile;
    tagVMCE_HEADER device{};
    memoutil::decodeAttributes(records.attributes, device.attr);
    memoutil::decodeExtension(records.extension, device.ext);
    std::string_view body = records.hasBody ? deviceFile.substr(records.bodyOffset, records.bodyLength) : std::string_view();

    std::string content;
    // Only ink beginning with 1F 8B is inflated, under the default size limit; ink without the
    // magic is taken as uncompressed data.
    if (kind == BodyKind::Ink && startsWithGzipMagic(body)) {
        if (gunzipMembers(body, content) != GunzipStatus::Ok) return ConvertStatus::BadInk;
    } else {
        content.assign(body); // a text body byte for byte; plain ink data as it is
    }
    // The fields are applied only after the ink has inflated, so a BadDeviceFile or BadInk return
    // leaves `m` as it was.
    applyDeviceFields(device, m);
    m.body = std::move(content);
    m.bodyDeferred = false;
    return ConvertStatus::Ok;
}

ConvertStatus desktopFromDeviceFile(std::string_view deviceFile, BodyKind kind, const fs::path& desktopMemo) {
    // A memo that cannot be read or parsed is replaced by the defaults. Otherwise every field the
    // handheld does not carry is kept from the existing file.
    memo::Memo m = readDesktopMemo(desktopMemo, kind).value_or(desktopDefaults(kind));
    if (ConvertStatus s = applyDeviceFile(deviceFile, kind, m); s != ConvertStatus::Ok) return s;
    return writeDesktopMemo(desktopMemo, m);
}

ConvertStatus writeDesktopMemo(const fs::path& target, const memo::Memo& m) {
    const std::string bytes = memo::serializeMemo(m);
    std::string existing;
    // Comparing the whole serialized bytes avoids rewriting an unchanged memo and keeps its
    // last-write time, which isReplicated's day limit reads.
    if (readWholeFile(target, existing) && existing == bytes) return ConvertStatus::Unchanged;
    // A rename would replace a read-only memo too; such a memo stays as it is.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) return ConvertStatus::WriteFailed;
    // The temporary name is the target plus ".~dr"; the target is replaced only when open, write
    // and commit all succeed.
    AtomicFile file(target, std::string(".~dr"));
    if (!file.open() || !file.write(bytes) || !file.commit()) return ConvertStatus::WriteFailed;
    return ConvertStatus::Ok;
}

bool stopSynchronising(const fs::path& desktopMemo) {
    std::string bytes;
    if (!readWholeFile(desktopMemo, bytes)) return false;
    std::optional<memo::Memo> m = parseDesktop(bytes, std::nullopt);
    if (!m) return false;
    // With neither 0x100 nor 0x200 set, isReplicated rejects the memo at its first flag test.
    m->header.flags &= ~(memo::kFlagSyncBySettings | memo::kFlagSyncAlways);
    // Unchanged also counts as success, so a memo that already had neither flag is simply left as
    // it is.
    return succeeded(writeDesktopMemo(desktopMemo, *m));
}

} // namespace dm::sync
