// SPDX-License-Identifier: MIT
#include "device/devsync/devsync.h"

#include "device/devsync/syncrecords.h"
#include "device/memoutil/memoutil.h"
#include "device/memoutil/vmcformat.h"
#include "platform/atomicfile.h"
#include "platform/comobject.h"
#include "platform/device/deviceroot.h"
#include "platform/device/objectids.h"
#include "platform/fileutil.h"
#include "platform/qt/syncnotice.h"
#include "platform/replpackets.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

using namespace dm;
using namespace dm::devsync;
namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kTypeName = u"deskmemo";
// How long the start of a synchronisation waits for pocketmemo to save the memo it shows.
constexpr int kPocketSaveWaitMs = 5000;
// Incoming memo files larger than this are refused.
constexpr uint64_t kMaxIncomingBytes = 80u << 20;

// The provider's state between calls: the partner of the current synchronisation and whether
// the sync records are open. The service calls from one thread; the lock keeps a second caller
// from tearing the two apart.
struct ProviderState {
    std::mutex lock;
    int partner = 0;
    bool recordsOpen = false;
    // During a synchronisation: the records as they stand, and what changed since the last
    // checkpoint (a record, or nullopt for one removed).
    bool batching = false;
    std::map<uint32_t, SyncRecord> records;
    std::map<uint32_t, std::optional<SyncRecord>> changed;
    // The marker's time when this provider last read a memo or finished writing it: what a
    // "synchronised" mark records, so that a save by pocketmemo in between still counts as a
    // change.
    std::map<uint32_t, uint64_t> handledAt;
};
ProviderState& state() {
    static ProviderState s;
    return s;
}
int currentPartner() {
    std::lock_guard guard(state().lock);
    return state().partner;
}
bool recordsOpen() {
    std::lock_guard guard(state().lock);
    return state().recordsOpen;
}

bool isType(const char16_t* name) { return name && std::u16string_view(name) == kTypeName; }

// ---- Sync records ----

std::optional<SyncRecord> readRecord(uint32_t oid) {
    if (!recordsOpen()) return std::nullopt;
    {
        std::lock_guard guard(state().lock);
        if (state().batching) {
            auto it = state().records.find(oid);
            return it == state().records.end() ? std::nullopt : std::optional(it->second);
        }
    }
    std::optional<reg::Value> v = device::registry().get(reg::Hive::CurrentUser, kRecordsKey, recordName(oid));
    return v ? decodeRecord(*v) : std::nullopt;
}

bool writeRecord(const SyncRecord& record) {
    if (!recordsOpen()) return false;
    {
        std::lock_guard guard(state().lock);
        if (state().batching) {
            state().records[record.oid] = record;
            state().changed[record.oid] = record;
            return true;
        }
    }
    return device::registry().setBinary(reg::Hive::CurrentUser, kRecordsKey, recordName(record.oid), encodeRecord(record));
}

void removeRecord(uint32_t oid) {
    if (!recordsOpen()) return;
    {
        std::lock_guard guard(state().lock);
        if (state().batching) {
            state().records.erase(oid);
            state().changed[oid] = std::nullopt;
            return;
        }
    }
    device::registry().deleteValue(reg::Hive::CurrentUser, kRecordsKey, recordName(oid));
}

// Keeping the records in memory for a synchronisation: read once, written at each checkpoint in
// one change that touches only the records that changed (pocketmemo may write the registry too).
void beginBatch() {
    std::map<uint32_t, SyncRecord> records;
    for (const reg::Value& v : device::registry().values(reg::Hive::CurrentUser, kRecordsKey))
        if (std::optional<SyncRecord> r = decodeRecord(v); r && recordName(r->oid) == v.name) records[r->oid] = *r;
    std::lock_guard guard(state().lock);
    if (state().batching) return;
    state().batching = true;
    state().records = std::move(records);
    state().changed.clear();
    device::beginIdentifierBatch();
    VMF_BeginBatch();
}

// Order matters for a process killed in between: memo files first, then the identifiers of
// their markers, then the records naming those identifiers. Each step alone is safe to lose:
// a memo without an identifier gets one next time, one without a record counts as changed.
bool checkpointBatch() {
    std::map<uint32_t, std::optional<SyncRecord>> changed;
    {
        std::lock_guard guard(state().lock);
        if (!state().batching) return true;
        changed = state().changed;
    }
    if (!VMF_FlushBatch() || !device::flushIdentifierBatch()) return false;
    if (!changed.empty() && !device::registry().update(reg::Hive::CurrentUser, [&](reg::HiveData& data) {
            for (const auto& [oid, record] : changed) {
                if (record)
                    data.setValue(kRecordsKey, reg::Value{recordName(oid), reg::Type::Binary, encodeRecord(*record), 0});
                else
                    data.removeValue(kRecordsKey, recordName(oid));
            }
        }))
        return false;
    std::lock_guard guard(state().lock);
    for (const auto& [oid, record] : changed) {
        auto now = state().changed.find(oid);
        if (now != state().changed.end() && now->second == record) state().changed.erase(now);
    }
    return true;
}

bool endBatch() {
    {
        std::lock_guard guard(state().lock);
        if (!state().batching) return true;
    }
    const bool ok = checkpointBatch();
    std::lock_guard guard(state().lock);
    state().batching = false;
    state().records.clear();
    state().changed.clear();
    device::endIdentifierBatch();
    VMF_EndBatch();
    return ok;
}

// ---- Markers and memos ----

std::optional<std::u16string> markerOf(uint32_t oid) { return device::pathOfObject(oid); }

std::optional<uint64_t> deviceFileTime(std::u16string_view path) { return device::lastWriteTime(device::hostPath(path)); }

std::u16string memoFileOf(std::u16string_view anyPath) {
    std::u16string in(anyPath);
    char16_t out[VMCE_MAX_PATH] = {};
    return Sync_GetMemoFile(in.c_str(), out) ? std::u16string(out) : std::u16string();
}

std::u16string markerFileOf(std::u16string_view anyPath) {
    std::u16string in(anyPath);
    char16_t out[VMCE_MAX_PATH] = {};
    return Sync_GetSyncFile(in.c_str(), out) ? std::u16string(out) : std::u16string();
}

bool deviceFileExists(std::u16string_view path) {
    std::u16string p(path);
    return CfxCeFileExist(p.c_str()) != 0;
}

std::u16string upper(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return text;
}

// Whether a notified object is a memo's marker. A marker whose memo is gone is removed.
bool isMemo(uint32_t oid) {
    if (std::optional<std::u16string> marker = markerOf(oid)) {
        const size_t dot = marker->find_last_of(u'.');
        if (dot == std::u16string::npos || upper(marker->substr(dot)) != u".SYN") return false;
        if (deviceFileExists(memoFileOf(*marker))) return true;
        std::error_code ec;
        fs::remove(device::hostPath(*marker), ec);
        return false;
    }
    std::optional<SyncRecord> record = readRecord(oid);
    return record && record->oid == oid;
}

bool changedForPartner(uint32_t oid) {
    std::optional<std::u16string> marker = markerOf(oid);
    if (!marker) return true;
    std::optional<uint64_t> time = deviceFileTime(*marker);
    if (!time) return true;
    std::optional<SyncRecord> record = readRecord(oid);
    const int partner = currentPartner();
    if (!record || !record->synced[partner]) return true;
    return record->time[partner] != *time;
}

void rememberHandled(uint32_t oid, uint64_t markerTime) {
    std::lock_guard guard(state().lock);
    state().handledAt[oid] = markerTime;
}

bool markSynchronised(uint32_t oid) {
    std::optional<std::u16string> marker = markerOf(oid);
    if (!marker) return false;
    std::optional<uint64_t> time;
    {
        std::lock_guard guard(state().lock);
        if (auto it = state().handledAt.find(oid); it != state().handledAt.end()) time = it->second;
    }
    if (!time) time = deviceFileTime(*marker);
    if (!time) return false;
    SyncRecord record = readRecord(oid).value_or(SyncRecord{});
    const int partner = currentPartner();
    record.oid = oid;
    record.time[partner] = *time;
    record.synced[partner] = 1;
    return writeRecord(record);
}

void ensureRecord(uint32_t oid) {
    if (!recordsOpen() || readRecord(oid)) return;
    SyncRecord record;
    record.oid = oid;
    writeRecord(record);
}

uint32_t packetKindOf(std::u16string_view memoPath) {
    const size_t slash = memoPath.find_last_of(u"\\/");
    std::u16string name = upper(std::u16string(memoPath.substr(slash == std::u16string_view::npos ? 0 : slash + 1)));
    if (name.starts_with(u"VMT")) return REPL_PACKET_KIND_TEXT;
    if (name.starts_with(u"VMD")) return REPL_PACKET_KIND_DRAWING;
    return REPL_PACKET_KIND_UNUSABLE;
}

// ---- The object handler ----

class DeviceHandler final : public RefCounted<IReplObjHandler> {
public:
    DeviceHandler() = default;

    HRESULT QueryInterface(const IID&, void** object) override {
        if (!object) return E_POINTER;
        *object = static_cast<IReplObjHandler*>(this);
        AddRef();
        return S_OK;
    }

    HRESULT Setup(ReplSetup* setup) override {
        if (!setup) return E_INVALIDARG;
        m_setup = setup;
        m_source.clear();
        dropIncoming();
        m_memoPath.clear();
        m_markerPath.clear();
        m_arrived = false;
        if (setup->read) {
            try {
                m_packet.assign(REPL_PACKET_SIZE + 16, 0);
            } catch (const std::bad_alloc&) {
                return E_OUTOFMEMORY;
            }
        }
        return S_OK;
    }

    HRESULT Reset(ReplSetup* setup) override {
        // The memo that just arrived is not sent back: its record (made here when it has none)
        // marks it synchronised with this partner. One that did not arrive whole marks nothing.
        if (setup && !setup->read && setup->newOid && m_arrived) markSynchronised(setup->newOid);
        m_arrived = false;
        m_packet.clear();
        m_packet.shrink_to_fit();
        m_source.clear();
        dropIncoming();
        return S_OK;
    }

    HRESULT GetPacket(const uint8_t** data, uint32_t* length, uint32_t) override {
        if (!data || !length) return E_INVALIDARG;
        *data = nullptr;
        *length = 0;
        if (!m_setup || !m_setup->read || m_packet.empty()) return REPL_E_OBJECT_UNUSABLE;
        if (!m_source.active()) {
            std::optional<std::u16string> marker = markerOf(m_setup->oid);
            if (!marker) return REPL_E_OBJECT_UNUSABLE;
            const std::u16string memo = memoFileOf(*marker);
            const uint32_t kind = packetKindOf(memo);
            // The marker's time before the content: a save after it shows as a change.
            const std::optional<uint64_t> before = deviceFileTime(*marker);
            std::string bytes;
            if (!before || memo.empty() || kind == REPL_PACKET_KIND_UNUSABLE || !readWholeFile(device::hostPath(memo), bytes))
                return REPL_E_OBJECT_UNUSABLE;
            rememberHandled(m_setup->oid, *before);
            m_source.start(std::move(bytes), kind);
        }
        uint32_t n = 0;
        const HRESULT hr = m_source.next(m_packet.data(), n);
        if (!succeeded(hr)) return REPL_E_OBJECT_UNUSABLE;
        *data = m_packet.data();
        *length = n;
        return hr;
    }

    HRESULT SetPacket(const uint8_t* data, uint32_t length) override;
    HRESULT DeleteObj(ReplSetup* setup) override;

private:
    ~DeviceHandler() override = default;
    HRESULT choosePaths(uint32_t kind);
    HRESULT finishIncoming(uint32_t kind);
    void dropIncoming() {
        m_incoming.reset();
        m_incomingBytes.clear();
        if (m_incomingBytes.capacity() > (1u << 20)) m_incomingBytes.shrink_to_fit();
    }

    ReplSetup* m_setup = nullptr;
    std::vector<uint8_t> m_packet;
    repl::PacketSource m_source;
    repl::PacketAssembler m_incoming{kMaxIncomingBytes};
    // The incoming memo file collects here (the assembler bounds its size): the handheld gets
    // only the finished memo, and an interrupted transfer leaves nothing behind.
    std::string m_incomingBytes;
    std::u16string m_memoPath, m_markerPath;
    std::optional<uint64_t> m_writtenAt; // the marker's time right after the memo was written
    bool m_arrived = false;              // the whole object was written
};

HRESULT DeviceHandler::choosePaths(uint32_t kind) {
    if (!(m_setup->flags & REPL_SETUP_NEW)) {
        // An existing object: its marker names the memo at every packet.
        std::optional<std::u16string> marker = markerOf(m_setup->oid);
        if (!marker) return REPL_E_OBJECT_UNUSABLE;
        m_markerPath = *marker;
        m_memoPath = memoFileOf(*marker);
        if (m_memoPath.empty()) return REPL_E_OBJECT_UNUSABLE;
        return S_OK;
    }
    if (!m_memoPath.empty()) return S_OK;
    if (kind != REPL_PACKET_KIND_TEXT && kind != REPL_PACKET_KIND_DRAWING) return REPL_E_OBJECT_UNUSABLE;
    if (!__szMemoDesktopPath[0]) Sync_InitInfo();
    // A new memo takes a name of the handheld's kind ("VMT" or "VMD" and 1 to 4 hex digits) that
    // no memo holds and that no one is claiming through its ".TMP" file at this moment; the
    // marker, made empty and only when none exists, claims the name.
    const std::u16string folder(__szMemoDesktopPath);
    const std::u16string prefix = kind == REPL_PACKET_KIND_TEXT ? u"VMT" : u"VMD";
    const unsigned start = unsigned(std::chrono::steady_clock::now().time_since_epoch().count()) & 0xFFFF;
    for (unsigned i = 0; i < 0xFFFF; ++i) {
        char hex[8];
        const int digits = std::snprintf(hex, sizeof hex, "%X", (start + i) % 0xFFFF + 1);
        const std::u16string stem = folder + prefix + std::u16string(hex, hex + digits); // the folder ends in '\\'
        const std::u16string memo = stem + u".VMC";
        if (device::exists(memo) || device::exists(stem + u".TMP")) continue;
        const std::u16string marker = markerFileOf(memo);
        if (marker.empty()) break;
        const int fd = ::open(device::hostPath(marker).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue; // a marker left behind; removed when it is next seen
        if (fd < 0) break;
        ::close(fd);
        m_memoPath = memo;
        m_markerPath = marker;
        return S_OK;
    }
    m_memoPath.clear();
    m_markerPath.clear();
    return REPL_E_OBJECT_UNUSABLE;
}

HRESULT DeviceHandler::finishIncoming(uint32_t kind) {
    memoutil::VmcRecords records;
    if (memoutil::scanVmcHeader(m_incomingBytes, records) != memoutil::VmcStatus::Ok || !records.hasBody)
        return REPL_E_OBJECT_UNUSABLE;
    tagVMCE_HEADER in{};
    memoutil::decodeAttributes(records.attributes, in.attr);
    memoutil::decodeExtension(records.extension, in.ext);
    const auto* body = reinterpret_cast<const uint8_t*>(m_incomingBytes.data()) + records.bodyOffset;
    const uint32_t bodyLength = records.bodyLength;
    // A new object's name was chosen free a moment ago: there is no memo to read.
    tagVMCE_HEADER* memo = (m_setup->flags & REPL_SETUP_NEW) ? nullptr : VMF_ReadHeader(m_memoPath.c_str());
    if (!memo) {
        memo = VMF_NewHeader(m_memoPath.c_str());
        if (memo) {
            memo->attr.syncedPartner1 = in.attr.modified;
            memo->attr.syncedPartner2 = in.attr.modified;
            memo->ext.extSignature = 0x53;
            memo->ext.extSize = 18;
        }
    }
    HRESULT hr = REPL_E_OBJECT_UNUSABLE;
    if (memo) {
        // A memo's identity travels with it; one the handheld has none for yet takes the desktop's.
        const bool hasGuid = std::any_of(std::begin(memo->attr.guid), std::end(memo->attr.guid), [](uint8_t b) { return b; });
        if (!hasGuid) std::memcpy(memo->attr.guid, in.attr.guid, sizeof memo->attr.guid);
        memo->attr.kind = kind == REPL_PACKET_KIND_DRAWING ? uint32_t(VMCE_KIND_DRAWING) << 8 : 0;
        memo->attr.colour = in.attr.colour;
        memo->attr.created = in.attr.created;
        memo->attr.modified = in.attr.modified;
        memo->attr.flags = in.attr.flags;
        memo->ext.alarmTime = in.ext.alarmTime;
        memo->ext.alarmLead = in.ext.alarmLead;
        (currentPartner() == 0 ? memo->attr.syncedPartner1 : memo->attr.syncedPartner2) = in.attr.modified;
        if (VMF_WriteFile(memo, body, bodyLength)) {
            hr = S_OK;
            m_writtenAt = deviceFileTime(m_markerPath);
        }
    }
    VMF_FreeHeader(memo);
    return hr;
}

HRESULT DeviceHandler::SetPacket(const uint8_t* data, uint32_t length) {
    if (!m_setup || m_setup->read) return REPL_E_OBJECT_UNUSABLE;
    const repl::PacketAssembler::Step step = m_incoming.accept(data, length);
    if (step.action == repl::PacketAssembler::Action::Refuse) {
        dropIncoming();
        return step.error == E_INVALIDARG ? REPL_E_OBJECT_UNUSABLE : step.error;
    }
    if (HRESULT hr = choosePaths(m_incoming.kind()); hr != S_OK) {
        dropIncoming();
        return hr;
    }
    try {
        if (step.action == repl::PacketAssembler::Action::Start) m_incomingBytes.clear();
        m_incomingBytes.append(step.data);
    } catch (const std::bad_alloc&) {
        dropIncoming();
        return E_OUTOFMEMORY;
    }
    if (step.last) {
        m_writtenAt.reset();
        const HRESULT hr = finishIncoming(m_incoming.kind());
        dropIncoming();
        if (hr != S_OK) return hr;
    }
    std::optional<uint32_t> oid = device::objectIdOf(m_markerPath);
    if (!oid) return REPL_E_OBJECT_UNUSABLE;
    m_setup->newOid = *oid;
    if (step.last && m_writtenAt) {
        rememberHandled(*oid, *m_writtenAt);
        m_arrived = true;
    }
    return S_OK;
}

HRESULT DeviceHandler::DeleteObj(ReplSetup* setup) {
    if (!setup) return E_INVALIDARG;
    removeRecord(setup->oid);
    std::optional<std::u16string> marker = markerOf(setup->oid);
    if (!marker) return REPL_E_OBJECT_UNUSABLE;
    const std::u16string memo = memoFileOf(*marker);
    // The memo first: a process stopped in between leaves a marker without its memo, which the
    // next synchronisation removes, never a memo without the marker it would be synchronised by.
    std::error_code ec;
    if (!memo.empty()) fs::remove(device::hostPath(memo), ec);
    fs::remove(device::hostPath(*marker), ec);
    return S_OK;
}

} // namespace

int InitObjType(const char16_t* typeName, IReplObjHandler** handler, uint32_t partnerBit) {
    if (!typeName) {
        endBatch();
        std::lock_guard guard(state().lock);
        state().recordsOpen = false;
        state().handledAt.clear();
        return 1;
    }
    if (!isType(typeName) || !handler) return 0;
    auto* h = new (std::nothrow) DeviceHandler;
    if (!h) return 0;
    {
        std::lock_guard guard(state().lock);
        if (partnerBit & 0x1)
            state().partner = 0;
        else if (partnerBit & 0x2)
            state().partner = 1;
    }
    // The memo folders of the handheld as it is now (the library set them up when it was loaded;
    // a folder removed since is made again).
    Sync_InitInfo();
    reg::Store registry = device::registry();
    const bool open = registry.keyExists(reg::Hive::CurrentUser, kRecordsKey) || registry.createKey(reg::Hive::CurrentUser, kRecordsKey);
    {
        std::lock_guard guard(state().lock);
        state().recordsOpen = open;
    }
    *handler = h;
    return 1;
}

int ObjectNotify(ReplObjectNotify* notify) {
    if (!notify || notify->size < sizeof(ReplObjectNotify)) return 0;
    if (std::u16string_view(notify->typeName, std::char_traits<char16_t>::length(notify->typeName)) != kTypeName) return 0;
    if (!(notify->flags & REPL_NOTIFY_FILE)) return 0;
    const uint32_t oid = notify->oid;
    if (notify->flags & REPL_NOTIFY_CLEAR_CHANGE) return markSynchronised(oid) ? 0 : 1;
    if (!isMemo(oid)) return 0;
    ensureRecord(oid);
    notify->objects = &notify->oid;
    if (notify->flags & REPL_NOTIFY_DELETED) {
        notify->changedCount = 0;
        notify->deletedCount = 1;
        removeRecord(oid);
        return 1;
    }
    if (notify->flags & REPL_NOTIFY_CHANGED) {
        notify->changedCount = 1;
        notify->deletedCount = 0;
        return 1;
    }
    const bool changed = changedForPartner(oid);
    notify->changedCount = changed ? 1 : 0;
    notify->deletedCount = changed ? 0 : 1;
    return 1;
}

int GetObjTypeInfo(ReplObjectTypeInfo* info) {
    if (!info || !isType(info->typeName)) return 0;
    if (!__szMemoDesktopPath[0]) Sync_InitInfo();
    const fs::path folder = device::hostPath(__szMemoDesktopPath);
    info->objectCount = 0;
    info->totalSize = 0;
    for (const std::string& name : listMatchingFiles(folder, "VM*.VMC")) {
        std::optional<std::u16string> path = device::devicePath(folder / name);
        if (!path) continue;
        tagVMCE_HEADER* header = VMF_ReadHeader(path->c_str());
        if (!header) continue;
        struct stat st{};
        if (::stat((folder / name).c_str(), &st) == 0) {
            info->objectCount += 1;
            info->totalSize += uint64_t(st.st_size);
            info->lastModified = device::fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        }
        VMF_FreeHeader(header);
    }
    return 1;
}

int ReportStatus(const char16_t*, uint32_t status, uint32_t) {
    int ok = 1;
    if (status == REPL_DEVICE_SYNC_BEGINS && recordsOpen()) beginBatch();
    if (status == REPL_DEVICE_SYNC_CHECKPOINT) ok = checkpointBatch() ? 1 : 0;
    if (status == REPL_DEVICE_SYNC_ENDED) ok = endBatch() ? 1 : 0;
    if (status == REPL_DEVICE_SYNC_BEGINS || status == REPL_DEVICE_SYNC_ENDED) dm::qt::sendSyncUpdate(dm::qt::kSyncDevicePath, status);
    if (status == REPL_DEVICE_SYNC_BEGINS) {
        // The memo open in pocketmemo goes with this synchronisation, not the next one. A
        // pocketmemo that cannot save keeps its edit; it goes next time.
        switch (dm::qt::askPocketToSave(device::rootFolder(), kPocketSaveWaitMs)) {
        case dm::qt::PocketSave::NotSaved:
            std::fputs("devsync: pocketmemo could not save the memo it shows; its changes go with a later synchronisation\n", stderr);
            break;
        case dm::qt::PocketSave::NoAnswer:
            std::fputs("devsync: pocketmemo did not answer in time; the memo it shows goes as it was last saved\n", stderr);
            break;
        default:
            break;
        }
    }
    return ok;
}
