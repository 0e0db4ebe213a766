// SPDX-License-Identifier: MIT
#include "platform/device/objectids.h"

#include "platform/cp949.h"
#include "platform/device/deviceroot.h"
#include "platform/fileutil.h"
#include "platform/le.h"

#include <charconv>
#include <fcntl.h>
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
    std::string key(path);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    key += '\0';
    key += identity;
    return key;
}

std::unordered_map<std::string, uint32_t> livingIndex(const reg::HiveData& data) {
    std::unordered_map<std::string, uint32_t> index;
    for (const Entry& e : entries(data)) index.emplace(lookupKey(e.path, e.identity), e.id);
    return index;
}

std::optional<uint32_t> find(const std::unordered_map<std::string, uint32_t>& index, std::string_view path,
                             const std::string& identity) {
    auto it = index.find(lookupKey(path, identity));
    return it == index.end() ? std::nullopt : std::optional<uint32_t>(it->second);
}

} // namespace

std::optional<uint32_t> objectIdOf(std::u16string_view devicePathText) {
    return objectIdsOf({std::u16string(devicePathText)}).front();
}

std::vector<std::optional<uint32_t>> objectIdsOf(const std::vector<std::u16string>& devicePaths) {
    struct Wanted {
        std::string path; // canonical device path, UTF-8
        std::string identity;
    };
    std::vector<std::optional<Wanted>> wanted;
    wanted.reserve(devicePaths.size());
    for (const std::u16string& text : devicePaths) {
        std::filesystem::path host = hostPath(text);
        std::optional<std::string> identity = identityOf(host);
        std::optional<std::u16string> canonical = devicePath(host);
        if (identity && canonical)
            wanted.push_back(Wanted{cp949::utf16ToUtf8(*canonical), *identity});
        else
            wanted.push_back(std::nullopt);
    }

    std::vector<std::optional<uint32_t>> ids(devicePaths.size());
    bool missing = false;
    {
        const auto index = livingIndex(table().load(kHive));
        for (size_t i = 0; i < wanted.size(); ++i) {
            if (!wanted[i]) continue;
            ids[i] = find(index, wanted[i]->path, wanted[i]->identity);
            missing = missing || !ids[i];
        }
    }
    if (!missing) return ids;

    reg::Store store = table();
    std::vector<std::optional<uint32_t>> given(ids.size());
    bool written = store.update(kHive, [&](reg::HiveData& data) {
        given.assign(ids.size(), std::nullopt);
        const auto index = livingIndex(data);
        bool swept = false;
        const reg::Value* next = data.findValue(kTable, "Next");
        uint32_t candidate = next && next->type == reg::Type::Dword ? next->dword : kFirstId;
        for (size_t i = 0; i < wanted.size(); ++i) {
            if (!wanted[i] || ids[i]) continue;
            if ((given[i] = find(index, wanted[i]->path, wanted[i]->identity))) continue; // another process was first
            if (!swept) {
                for (const Entry& e : entries(data))
                    if (!alive(e)) data.removeKey(entryKey(e.id));
                swept = true;
            }
            if (candidate < kFirstId || candidate > kLastId) candidate = kFirstId;
            while (data.findKey(entryKey(candidate))) candidate = candidate == kLastId ? kFirstId : candidate + 1;
            given[i] = candidate;
            data.setValue(entryKey(candidate), reg::Value{"Path", reg::Type::String, wanted[i]->path, 0});
            data.setValue(entryKey(candidate), reg::Value{"Identity", reg::Type::Binary, wanted[i]->identity, 0});
            candidate = candidate == kLastId ? kFirstId : candidate + 1;
        }
        data.setValue(kTable, reg::Value{"Next", reg::Type::Dword, {}, candidate});
    });
    if (!written) return ids;
    for (size_t i = 0; i < ids.size(); ++i)
        if (!ids[i]) ids[i] = given[i];
    return ids;
}

std::optional<std::u16string> pathOfObject(uint32_t objectId) {
    for (const Entry& e : entries(table().load(kHive)))
        if (e.id == objectId) return alive(e) ? std::optional(cp949::utf8ToUtf16(e.path)) : std::nullopt;
    return std::nullopt;
}

} // namespace dm::device
