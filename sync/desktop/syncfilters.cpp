// SPDX-License-Identifier: MIT
#include "sync/desktop/syncfilters.h"

#include "memo/memofile.h"
#include "platform/atomicfile.h"
#include "platform/device/deviceroot.h"
#include "platform/fileutil.h"

namespace dm::syncprov {
namespace fs = std::filesystem;

namespace {

// FILETIME counts 100-nanosecond ticks, so one day is 86400 × 10^7 of them.
constexpr uint64_t kFileTimePerDay = 86400ull * 10000000ull;

// Any result other than Ok, such as an absent value or a value of another type, yields the
// fallback.
uint32_t dwordOr(const reg::Store& store, std::string_view name, uint32_t fallback) {
    uint32_t value = fallback;
    return store.getDword(reg::Hive::CurrentUser, kFiltersKey, name, value) == reg::Result::Ok ? value : fallback;
}

} // namespace

SyncFilters readFilters(reg::Store& store) {
    // A failure to create the key is ignored, and the defaults then apply.
    if (!store.keyExists(reg::Hive::CurrentUser, kFiltersKey)) store.createKey(reg::Hive::CurrentUser, kFiltersKey);
    SyncFilters f;
    f.onlyMine = dwordOr(store, "OnlyMine", 1) != 0;
    f.deleteOnDesktop = dwordOr(store, "DelDesktop", 1) != 0;
    f.dayLimit = dwordOr(store, "DayLimit", 0);
    f.totalCountLimit = dwordOr(store, "TotalCountLimit", 0);
    // Widened to 64 bits before multiplying, so 4194304 KB becomes 4294967296 bytes instead of
    // wrapping.
    f.totalSizeLimit = uint64_t(dwordOr(store, "TotalSizeLimit", 0)) * 1024;
    f.oneSizeLimit = uint64_t(dwordOr(store, "OneSizeLimit", 0)) * 1024;
    return f;
}

// Only the third character counts, in either case; a name shorter than three characters is never a
// memo.
MemoFileKind memoFileKindOf(std::string_view fileName) {
    if (fileName.size() < 3) return MemoFileKind::None;
    switch (fileName[2]) {
    case 'P':
    case 'p': return MemoFileKind::Text;
    case 'D':
    case 'd': return MemoFileKind::Drawing;
    default: return MemoFileKind::None;
    }
}

bool isReplicated(const fs::path& file, const ReplicationRules& rules, const EnumerationTally* tally) {
    const MemoFileKind kind = memoFileKindOf(file.filename().string());
    if (kind == MemoFileKind::None) return false;

    std::error_code ec;
    std::string bytes;
    const memo::BodyKind bodyKind = kind == MemoFileKind::Text ? memo::BodyKind::Text : memo::BodyKind::Ink;
    // If the read failed because the file has vanished, exists gives false and the memo drops out;
    // the error code keeps exists from throwing.
    if (!readWholeFile(file, bytes)) return fs::exists(file, ec);
    const std::string_view head = std::string_view(bytes).substr(0, memo::kMagicSize);
    const bool magicMatches = bodyKind == memo::BodyKind::Ink ? head == memo::inkMagic()
                                                              : head == memo::textMagicV11() || head == memo::textMagicV10();
    if (!magicMatches) return true; // it exists: we have just read it

    memo::ParseOptions options;
    options.expectedKind = bodyKind;
    options.keepStoredOpacity = true;
    memo::Memo m;
    // The magic is right but the records are damaged, so the memo is not replicated.
    if (!memo::parseMemo(bytes, options, m).ok()) return false;

    const uint32_t flags = m.header.flags;
    if (!(flags & (memo::kFlagSyncBySettings | memo::kFlagSyncAlways))) return false;
    // With onlyMine set, any memo whose kind byte is not OwnMemo stays on the desktop.
    if (rules.filters.onlyMine && m.header.kindByte() != memo::OwnMemo) return false;

    const uint64_t size = bytes.size();
    // A memo flagged 0x200 bypasses every limit. Without a tally, no limit applies at all.
    if (!(flags & memo::kFlagSyncAlways) && tally) {
        const SyncFilters& f = rules.filters;
        if (f.dayLimit && rules.referenceTime) {
            const uint64_t written = device::lastWriteTime(file).value_or(*rules.referenceTime);
            // A file stamped after the reference time counts as 0 days old, as does one with no
            // readable stamp. A file 3.5 days old truncates to 3, which still passes a limit of 3.
            const uint64_t days = written < *rules.referenceTime ? (*rules.referenceTime - written) / kFileTimePerDay : 0;
            if (days > f.dayLimit) return false;
        }
        if (f.oneSizeLimit && size > f.oneSizeLimit) return false;
        // Both totals include this memo. With a count limit of 10 and 10 already tallied, 11 > 10
        // rejects it.
        if (f.totalSizeLimit && tally->size + size > f.totalSizeLimit) return false;
        if (f.totalCountLimit && uint64_t(tally->count) + 1 > f.totalCountLimit) return false;
    }
    return true;
}

std::optional<uint64_t> referenceTimeOf(const fs::path& folder) {
    // A freshly created file's stamp gives "now" in the folder's own file system clock, the same
    // clock as the stamps compared in isReplicated.
    std::optional<fs::path> stamp = createUniqueTempFile(folder, "~T");
    if (!stamp) return std::nullopt;
    std::optional<uint64_t> time = device::lastWriteTime(*stamp);
    std::error_code ec;
    // A removal error is ignored; the time is returned even if the file stays.
    fs::remove(*stamp, ec);
    return time;
}

} // namespace dm::syncprov
