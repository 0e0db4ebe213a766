// SPDX-License-Identifier: MIT
#include "memo/memofile.h"

#include "platform/atomicfile.h"
#include "platform/fileutil.h"
#include "platform/inputfile.h"
#include "platform/le.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <tuple>

namespace dm::memo {
namespace {

// Every structural refusal in this file is BadFile; CannotOpen comes only from the file layer.
ReadResult bad(std::string problem) { return {ReadStatus::BadFile, std::move(problem)}; }

// Reads `count` records of `size` bytes, refusing counts the remaining bytes cannot hold.
template <typename T, typename Decode>
bool readRecords(le::ByteReader& r, int32_t count, size_t size, Decode decode, std::vector<T>& out) {
    // The count is compared with remaining / size instead of count·size being computed, so a huge
    // count cannot overflow: with 100 bytes left and 40-byte records, 2 fit and a count of 3 is
    // refused before anything is allocated or `out` is touched.
    if (count < 0 || size_t(count) > r.remaining() / size) return false;
    out.clear();
    out.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        // Each record is decoded in place at the cursor, and the cursor then moves past it, so
        // `decode` never advances the reader itself.
        out.push_back(decode(r.current()));
        r.skip(size);
    }
    return true;
}

// The 8-byte state record of version 1.0 carries only `locked`.
void readStateV10(le::ByteReader& r, MemoState& s) {
    // When the tag is missing or fewer than kStateSizeV10 bytes remain, the record is taken as
    // absent, `s` keeps its defaults and the remaining bytes become the body.
    if (r.remaining() >= kStateSizeV10 && r.current()[0] == kStateTag) {
        s.locked = le::getI32(r.current() + 4);
        r.skip(kStateSizeV10);
    }
}

// The state record of version 1.1 (and of ink files): any size from its size word; only the
// first 60 bytes are kept and the rest is skipped. Without the tag the record is absent. A record
// whose size cannot hold its own tag and size word, or that the end of the file cuts, makes the
// file bad: taking its bytes as the body would show them as text.
std::optional<std::string> readStateV11(le::ByteReader& r, MemoState& s) {
    // An empty rest or a foreign first byte means there is no record, which is not an error; only
    // a record that starts with the tag is checked further.
    if (r.remaining() == 0 || r.current()[0] != kStateTag) return std::nullopt;
    if (r.remaining() < 8) return "state record cut by the end of the file";
    const int32_t size = le::getI32(r.current() + state_offset::size);
    if (size < 8) return "state record size " + std::to_string(size) + " is below its own 8 bytes";
    if (size_t(size) > r.remaining())
        return "state record of " + std::to_string(size) + " bytes cut by the end of the file";
    decodeState(r.current(), size_t(size), s);
    r.skip(size_t(size));
    // Tag and size are normalised after decoding, so a record stored as 80 bytes still reads as
    // kStateSize, and a later save writes the standard record.
    s.tag = kStateTag;
    s.size = int32_t(kStateSize);
    return std::nullopt;
}

// The body kind and version a magic names; nullopt for a foreign one.
std::optional<std::pair<BodyKind, FileVersion>> kindOfMagic(std::string_view magic) {
    if (magic == textMagicV11()) return std::pair{BodyKind::Text, FileVersion::V11};
    if (magic == textMagicV10()) return std::pair{BodyKind::Text, FileVersion::V10};
    if (magic == inkMagic()) return std::pair{BodyKind::Ink, FileVersion::V11}; // ink files always carry the full state record
    return std::nullopt;
}

} // namespace

ReadResult parseMemo(std::string_view bytes, const ParseOptions& options, Memo& out) {
    le::ByteReader r(bytes);
    // substr clips to what is there, so a file of fewer than kMagicSize bytes gives a short view
    // and is refused.
    std::string_view magic = bytes.substr(0, kMagicSize);
    if (magic.size() < kMagicSize) return bad("truncated magic");
    const auto kind = kindOfMagic(magic);
    if (!kind) return bad("not a memo file (foreign magic)");
    std::tie(out.bodyKind, out.version) = *kind;
    // The kind is set from the magic before this check, so on a mismatch `out` already names the
    // kind that was found.
    if (options.expectedKind && *options.expectedKind != out.bodyKind)
        return bad(out.bodyKind == BodyKind::Ink ? "an ink memo where a text memo was expected"
                                                 : "a text memo where an ink memo was expected");
    r.skip(kMagicSize);

    if (r.remaining() < kHeaderSize) return bad("truncated header");
    out.header = decodeHeader(r.current());
    r.skip(kHeaderSize);
    // These lists and records are reset, so nothing from an earlier parse into the same `out`
    // survives when the file lacks them.
    out.sender = {};
    if (out.header.hasSender()) {
        if (r.remaining() < kPartySize) return bad("truncated sender record");
        out.sender = decodeParty(r.current());
        r.skip(kPartySize);
    }
    if (!readRecords(r, out.header.recipientCount, kRecipientStateSize, decodeRecipientState, out.recipients))
        return bad("recipient count " + std::to_string(out.header.recipientCount) + " does not fit the file");

    out.state = MemoState{};
    // The default opacity is put in before the state record is read: a record overwrites it, and
    // without a record the memo keeps the setting.
    if (!options.keepStoredOpacity) out.state.alpha = options.settings.defaultOpacity;
    out.parties.clear();
    if (out.version == FileVersion::V10) {
        readStateV10(r, out.state);
    } else {
        if (std::optional<std::string> problem = readStateV11(r, out.state)) return bad(*problem);
        if (!readRecords(r, out.state.partyCount, kPartySize, decodeParty, out.parties))
            return bad("party count " + std::to_string(out.state.partyCount) + " does not fit the file");
    }
    // Stored alpha is fitted to 10..245: a value of 250 or 5 becomes 128, while 200 is kept.
    if (!options.keepStoredOpacity && (out.state.alpha < 10 || out.state.alpha > 245)) out.state.alpha = 128;

    out.body.clear();
    // A deferred body leaves `body` empty even though the records are complete; readDeferredBody
    // later parses the file again to fetch it.
    out.bodyDeferred = options.allowDeferredBody && out.header.iconified != 0;
    if (out.bodyDeferred) return {};
    if (out.bodyKind == BodyKind::Text) {
        // A text body has no length word, so every byte left is the body.
        out.body.assign(reinterpret_cast<const char*>(r.current()), r.remaining());
        return {};
    }
    // An ink body is a u32 length and then that many bytes; any bytes after the block are not
    // examined.
    uint32_t length = 0;
    if (!r.readU32(length)) return bad("missing ink block length");
    if (!r.readBytes(out.body, length))
        return bad("ink block of " + std::to_string(length) + " bytes does not fit the file");
    return {};
}

std::string serializeMemo(const Memo& memo) {
    // These are copies, because `memo` is const: the counts written come from the list sizes, so a
    // header count that disagrees with the lists cannot reach the file.
    MemoHeader header = memo.header;
    header.recipientCount = int32_t(memo.recipients.size());
    MemoState state = memo.state;
    state.tag = kStateTag;
    state.size = int32_t(kStateSize);
    state.partyCount = int32_t(memo.parties.size());

    std::string out(magicFor(memo.bodyKind));
    // The fixed part is sized once and then filled in the order parseMemo reads it; with no
    // sender, 2 recipients and 1 party it is kHeaderSize + 2·kRecipientStateSize + kStateSize +
    // kPartySize.
    size_t fixed = kHeaderSize + (header.hasSender() ? kPartySize : 0) + memo.recipients.size() * kRecipientStateSize +
                   kStateSize + memo.parties.size() * kPartySize;
    size_t at = out.size();
    out.resize(at + fixed);
    auto* p = reinterpret_cast<uint8_t*>(out.data()) + at;
    encodeHeader(header, p);
    p += kHeaderSize;
    if (header.hasSender()) {
        encodeParty(memo.sender, p);
        p += kPartySize;
    }
    for (const RecipientState& rs : memo.recipients) {
        encodeRecipientState(rs, p);
        p += kRecipientStateSize;
    }
    encodeState(state, p);
    p += kStateSize;
    for (const MemoParty& party : memo.parties) {
        encodeParty(party, p);
        p += kPartySize;
    }
    if (memo.bodyKind == BodyKind::Ink) le::appendU32(out, uint32_t(memo.body.size()));
    out += memo.body;
    return out;
}

ReadResult readMemoFileBytes(const std::filesystem::path& path, std::string& bytes,
                             std::filesystem::file_time_type* modified) {
    bytes.clear();
    InputFile file;
    ReadFileStatus status = file.open(path);
    if (status != ReadFileStatus::Ok) return {ReadStatus::CannotOpen, describe(status)};
    if (modified) *modified = file.modified();
    // For a small file, the magic is checked only after the whole read has succeeded; a read that
    // fails falls through to the status mapping below.
    if (file.size() <= kSmallMemoFileSize) {
        // A memo of the usual size takes one read; one that grew past the limit meanwhile is
        // too large, whatever its first bytes.
        status = file.readRest(bytes, kMaxMemoFileSize);
        if (status == ReadFileStatus::Ok) {
            if (bytes.size() < kMagicSize) return bad("truncated magic");
            if (!kindOfMagic(std::string_view(bytes).substr(0, kMagicSize))) return bad("not a memo file (foreign magic)");
        }
    } else {
        // A large file is read in two steps so that a foreign file is refused after only
        // kMagicSize bytes, with no need to read up to 128 MB first.
        status = file.read(kMagicSize, bytes);
        if (status != ReadFileStatus::Ok) return {ReadStatus::CannotOpen, describe(status)};
        if (bytes.size() < kMagicSize) return bad("truncated magic");
        if (!kindOfMagic(bytes)) return bad("not a memo file (foreign magic)");
        status = file.readRest(bytes, kMaxMemoFileSize);
    }
    if (status == ReadFileStatus::TooLarge)
        return {ReadStatus::CannotOpen, "a file of " + std::to_string(file.size()) + " bytes is beyond the " +
                                            std::to_string(kMaxMemoFileSize >> 20) + " MB of a memo file"};
    if (status != ReadFileStatus::Ok) return {ReadStatus::CannotOpen, describe(status)};
    return {};
}

namespace {
ReadResult failBadFile(ReadResult result, BodyKind kind, const MemoSettings& settings, Memo& memo) {
    memo = newMemo(kind, settings);
    return result;
}
} // namespace

ReadResult readMemoFile(const std::filesystem::path& path, BodyKind kind, const MemoSettings& settings,
                        bool allowDeferredBody, Memo& memo, std::filesystem::file_time_type* modified) {
    std::string bytes;
    ReadResult result = readMemoFileBytes(path, bytes, modified);
    // CannotOpen returns before `memo` is touched; a foreign magic from the read skips the parse
    // and reaches failBadFile like a parse error does.
    if (result.status == ReadStatus::CannotOpen) return result;
    // Parsing goes into a separate Memo because parseMemo leaves its target unspecified on
    // failure, and `memo` must then become a fresh memo instead.
    Memo parsed;
    if (result.ok()) result = parseMemo(bytes, {kind, allowDeferredBody, settings}, parsed);
    if (!result.ok()) return failBadFile(std::move(result), kind, settings, memo);
    memo = std::move(parsed);
    return result;
}

ReadResult readDeferredBody(const std::filesystem::path& path, const MemoSettings& settings, Memo& memo) {
    std::string bytes;
    ReadResult result = readMemoFileBytes(path, bytes);
    if (result.status == ReadStatus::CannotOpen) return result;
    Memo parsed;
    // Deferral is switched off here so the body is really read; only the body is taken, while the
    // records in memory, which may have changed since, are kept.
    if (result.ok()) result = parseMemo(bytes, {memo.bodyKind, false, settings}, parsed);
    if (!result.ok()) return failBadFile(std::move(result), memo.bodyKind, settings, memo);
    memo.body = std::move(parsed.body);
    memo.bodyDeferred = false;
    return result;
}

WriteStatus writeMemoFile(const std::filesystem::path& path, const Memo& memo) {
    AtomicFile file(path);
    // The read-only check comes before the temporary file is created, so such a file is reported
    // as CannotCreate and no temporary file is made.
    if (isReadOnlyFile(path) || !file.open()) return WriteStatus::CannotCreate;
    if (!file.write(serializeMemo(memo)) || !file.commit()) return WriteStatus::WriteFailed;
    return WriteStatus::Ok;
}

} // namespace dm::memo
