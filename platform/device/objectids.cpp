// SPDX-License-Identifier: MIT
#include "platform/device/objectids.h"

#include "platform/cp949.h"
#include "platform/device/deviceroot.h"
#include "platform/fileutil.h"
#include "platform/inputfile.h"
#include "platform/le.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>

namespace dm::device {
namespace {

// Table layout in the store's HKEY_LOCAL_MACHINE hive: key "Objects" with the DWORD "Next",
// and one subkey per identifier (decimal) holding "Path" (text) and "Identity" (binary).
constexpr std::string_view kTable = "Objects";
constexpr auto kHive = reg::Hive::LocalMachine;
constexpr uint32_t kFirstId = 0x10000;
constexpr uint32_t kLastId = 0x7FFFFFFF; // identifiers travel as signed decimal text

reg::Store table() { return reg::Store(rootFolder() / ".objects"); }

// Device and inode numbers, and the birth time where the file system keeps one: inode numbers
// are reused at once, a birth time tells the new file from the deleted one.
std::optional<std::string> identityOf(const std::filesystem::path& host) {
    struct statx st;
    if (::statx(AT_FDCWD, host.c_str(), 0, STATX_INO | STATX_BTIME, &st) != 0) return std::nullopt;
    std::string id(28, '\0');
    le::putU32(id.data(), st.stx_dev_major);
    le::putU32(id.data() + 4, st.stx_dev_minor);
    le::putU64(id.data() + 8, st.stx_ino);
    if (st.stx_mask & STATX_BTIME) {
        le::putU64(id.data() + 16, uint64_t(st.stx_btime.tv_sec));
        le::putU32(id.data() + 24, st.stx_btime.tv_nsec);
    }
    return id;
}

std::string entryKey(uint32_t id) { return std::string(kTable) + "\\" + std::to_string(id); }

struct Entry {
    uint32_t id = 0;
    std::string path; // device path, UTF-8
    std::string identity;
};

std::vector<Entry> entries(const reg::HiveData& data) {
    std::vector<Entry> out;
    for (const std::string& name : data.subKeyNames(kTable)) {
        Entry e;
        auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), e.id);
        if (error != std::errc() || end != name.data() + name.size() || e.id == 0) continue;
        const reg::Value* path = data.findValue(entryKey(e.id), "Path");
        const reg::Value* identity = data.findValue(entryKey(e.id), "Identity");
        if (!path || path->type != reg::Type::String || !identity || identity->type != reg::Type::Binary) continue;
        e.path = path->data;
        e.identity = identity->data;
        out.push_back(std::move(e));
    }
    return out;
}

// An entry still names its file when the file at its path is the very file it was given to.
bool alive(const Entry& e) { return identityOf(hostPath(cp949::utf8ToUtf16(e.path))) == e.identity; }

// The living entries by path (ignoring ASCII case) and identity.
std::string lookupKey(std::string_view path, const std::string& identity) {
    std::string key = asciiLowered(path);
    key += '\0';
    key += identity;
    return key;
}

std::unordered_map<std::string, uint32_t> livingIndex(const reg::HiveData& data) {
    std::unordered_map<std::string, uint32_t> index;
    for (const Entry& e : entries(data)) index.emplace(lookupKey(e.path, e.identity), e.id);
    return index;
}

std::optional<uint32_t> find(const std::unordered_map<std::string, uint32_t>& index, const std::string& key) {
    auto it = index.find(key);
    return it == index.end() ? std::nullopt : std::optional<uint32_t>(it->second);
}

// The table as last parsed, kept while the file holds the same bytes. File times and inode
// numbers alone cannot tell two quick rewrites apart (the clock is coarse and inodes are reused),
// so the bytes are compared, unless the file was already settled when it was read: its times
// then lay well before that reading, and any rewrite since would carry a later time.
constexpr auto kSettled = std::chrono::seconds(2);

struct TableView {
    bool loaded = false;
    bool settled = false; // `seen` describes the file `text` was read from, and it was settled then
    struct stat seen {};
    std::string text;
    std::vector<Entry> entries;
    std::unordered_map<uint32_t, size_t> byId;
    std::unordered_map<std::string, uint32_t> index; // lookupKey -> identifier
};

// Identifiers given in a batch and not yet written, and the reserved block they come from.
struct Batch {
    int depth = 0;
    std::vector<Entry> pending;
    std::unordered_map<std::string, uint32_t> pendingIndex; // lookupKey -> identifier, of `pending`
    std::vector<uint32_t> reserved;                         // handed out from the back

    std::optional<uint32_t> findPending(const std::string& key) const { return find(pendingIndex, key); }
    void clearPending() {
        pending.clear();
        pendingIndex.clear();
    }
};

struct Shared {
    std::mutex lock;
    TableView view;
    Batch batch;
};
Shared& shared() {
    static Shared s;
    return s;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool settledAt(const struct stat& st, std::chrono::system_clock::time_point now) {
    auto time = [](const timespec& t) {
        return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
    };
    return now - time(st.st_mtim) >= kSettled && now - time(st.st_ctim) >= kSettled;
}

// The current table; call with the lock held.
const TableView& currentTable() {
    TableView& view = shared().view;
    const std::filesystem::path file = table().hiveFile(kHive);
    // Looked at before it is read: a change in between shows as a difference next time.
    struct stat st {};
    const bool statted = ::stat(file.c_str(), &st) == 0;
    if (view.loaded && view.settled && statted && sameFile(st, view.seen)) return view;
    const auto now = std::chrono::system_clock::now();
    std::string text;
    if (!readWholeFile(file, text)) text.clear(); // none yet, or unreadable: no entries
    if (!view.loaded || text != view.text) {
        view = TableView{};
        view.entries = entries(reg::HiveData::parse(text, kHive));
        for (size_t i = 0; i < view.entries.size(); ++i) {
            view.byId.emplace(view.entries[i].id, i);
            view.index.emplace(lookupKey(view.entries[i].path, view.entries[i].identity), view.entries[i].id);
        }
        view.text = std::move(text);
        view.loaded = true;
    }
    view.seen = st;
    view.settled = statted && settledAt(st, now);
    return view;
}

uint32_t following(uint32_t id) { return id >= kLastId ? kFirstId : id + 1; }

// Takes `count` identifiers no entry holds, from "Next" on, and moves "Next" past them.
void takeFree(reg::HiveData& data, size_t count, std::vector<uint32_t>& out, const std::vector<Entry>& alsoTaken) {
    const reg::Value* next = data.findValue(kTable, "Next");
    uint32_t candidate = next && next->type == reg::Type::Dword ? next->dword : kFirstId;
    if (candidate < kFirstId || candidate > kLastId) candidate = kFirstId;
    auto taken = [&](uint32_t id) {
        return data.findKey(entryKey(id)) ||
               std::any_of(alsoTaken.begin(), alsoTaken.end(), [&](const Entry& e) { return e.id == id; });
    };
    for (size_t n = 0; n < count; ++n) {
        for (uint64_t tries = 0; taken(candidate) && tries <= kLastId; ++tries) candidate = following(candidate);
        out.push_back(candidate);
        candidate = following(candidate);
    }
    data.setValue(kTable, reg::Value{"Next", reg::Type::Dword, {}, candidate});
}

void sweepDead(reg::HiveData& data) {
    for (const Entry& e : entries(data))
        if (!alive(e)) data.removeKey(entryKey(e.id));
}

constexpr size_t kReserveBlock = 256;

} // namespace

std::optional<uint32_t> objectIdOf(std::u16string_view devicePathText) {
    return objectIdsOf({std::u16string(devicePathText)}).front();
}

std::vector<std::optional<uint32_t>> objectIdsOf(const std::vector<std::u16string>& devicePaths) {
    struct Wanted {
        std::string path; // canonical device path, UTF-8
        std::string identity;
        std::string key;  // lookupKey(path, identity)
    };
    std::vector<std::optional<Wanted>> wanted;
    wanted.reserve(devicePaths.size());
    for (const std::u16string& text : devicePaths) {
        std::filesystem::path host = hostPath(text);
        std::optional<std::string> identity = identityOf(host);
        std::optional<std::u16string> canonical = devicePath(host);
        if (identity && canonical) {
            std::string path = cp949::utf16ToUtf8(*canonical);
            std::string key = lookupKey(path, *identity);
            wanted.push_back(Wanted{std::move(path), *identity, std::move(key)});
        } else {
            wanted.push_back(std::nullopt);
        }
    }

    std::lock_guard guard(shared().lock);
    Batch& batch = shared().batch;
    std::vector<std::optional<uint32_t>> ids(devicePaths.size());
    size_t missing = 0;
    {
        const TableView& view = currentTable();
        for (size_t i = 0; i < wanted.size(); ++i) {
            if (!wanted[i]) continue;
            ids[i] = find(view.index, wanted[i]->key);
            if (!ids[i]) ids[i] = batch.findPending(wanted[i]->key);
            if (!ids[i]) ++missing;
        }
    }
    if (!missing) return ids;

    if (batch.depth > 0) {
        if (batch.reserved.size() < missing) {
            std::vector<uint32_t> block;
            const size_t want = std::max(kReserveBlock, missing - batch.reserved.size());
            if (!table().update(kHive, [&](reg::HiveData& data) {
                    block.clear();
                    takeFree(data, want, block, batch.pending);
                }))
                return ids;
            batch.reserved.insert(batch.reserved.begin(), block.rbegin(), block.rend());
        }
        for (size_t i = 0; i < ids.size(); ++i) {
            if (!wanted[i] || ids[i]) continue;
            // The same file asked for twice in one call gets one identifier.
            if ((ids[i] = batch.findPending(wanted[i]->key))) continue;
            ids[i] = batch.reserved.back();
            batch.reserved.pop_back();
            batch.pending.push_back(Entry{*ids[i], wanted[i]->path, wanted[i]->identity});
            batch.pendingIndex.emplace(wanted[i]->key, *ids[i]);
        }
        return ids;
    }

    std::vector<std::optional<uint32_t>> given(ids.size());
    bool written = table().update(kHive, [&](reg::HiveData& data) {
        given.assign(ids.size(), std::nullopt);
        const auto index = livingIndex(data);
        bool swept = false;
        for (size_t i = 0; i < wanted.size(); ++i) {
            if (!wanted[i] || ids[i]) continue;
            if ((given[i] = find(index, wanted[i]->key))) continue; // another process was first
            if (!swept) {
                sweepDead(data);
                swept = true;
            }
            std::vector<uint32_t> one;
            takeFree(data, 1, one, {});
            given[i] = one.front();
            data.setValue(entryKey(one.front()), reg::Value{"Path", reg::Type::String, wanted[i]->path, 0});
            data.setValue(entryKey(one.front()), reg::Value{"Identity", reg::Type::Binary, wanted[i]->identity, 0});
        }
    });
    if (!written) return ids;
    for (size_t i = 0; i < ids.size(); ++i)
        if (!ids[i]) ids[i] = given[i];
    return ids;
}

std::optional<std::u16string> pathOfObject(uint32_t objectId) {
    std::lock_guard guard(shared().lock);
    for (const Entry& e : shared().batch.pending)
        if (e.id == objectId) return alive(e) ? std::optional(cp949::utf8ToUtf16(e.path)) : std::nullopt;
    const TableView& view = currentTable();
    auto it = view.byId.find(objectId);
    if (it == view.byId.end()) return std::nullopt;
    const Entry& e = view.entries[it->second];
    return alive(e) ? std::optional(cp949::utf8ToUtf16(e.path)) : std::nullopt;
}

void beginIdentifierBatch() {
    std::lock_guard guard(shared().lock);
    ++shared().batch.depth;
}

bool flushIdentifierBatch() {
    std::lock_guard guard(shared().lock);
    Batch& batch = shared().batch;
    if (batch.pending.empty()) return true;
    const bool written = table().update(kHive, [&](reg::HiveData& data) {
        sweepDead(data);
        for (const Entry& e : batch.pending) {
            if (!alive(e)) continue; // deleted before it was written down
            data.setValue(entryKey(e.id), reg::Value{"Path", reg::Type::String, e.path, 0});
            data.setValue(entryKey(e.id), reg::Value{"Identity", reg::Type::Binary, e.identity, 0});
        }
    });
    if (written) batch.clearPending();
    return written;
}

bool endIdentifierBatch() {
    const bool ok = flushIdentifierBatch();
    std::lock_guard guard(shared().lock);
    Batch& batch = shared().batch;
    if (batch.depth > 0 && --batch.depth == 0) batch.reserved.clear();
    return ok;
}

} // namespace dm::device
