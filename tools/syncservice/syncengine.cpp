// SPDX-License-Identifier: MIT
#include "tools/syncservice/syncengine.h"

#include "device/memoutil/vmcformat.h"
#include "platform/cp949.h"
#include "platform/device/deviceroot.h"
#include "platform/device/objectids.h"
#include "platform/le.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace dm::syncservice {
namespace fs = std::filesystem;

namespace {

constexpr const char* kPartnersKey = "Windows CE Services\\Partners";
constexpr char16_t kTypeName[] = u"deskmemo";
constexpr int kMaxPasses = 3;

// The service's side of Initialize: the store may tell it about changes; this service
// enumerates anyway.
class ServiceNotify final : public IReplNotify {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = iid == IID_IUnknown ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    HRESULT OnItemNotify(uint32_t, const char*, const char*, HREPLITEM, uint32_t) override { return S_OK; }
};

// Which memo, in which version: what both sides keep through every conversion.
struct Identity {
    std::array<uint8_t, 16> guid{};
    double created = 0, modified = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
    friend bool operator<(const Identity& a, const Identity& b) {
        if (a.guid != b.guid) return a.guid < b.guid;
        if (a.created != b.created) return a.created < b.created;
        return a.modified < b.modified;
    }
};

std::optional<Identity> identityOf(std::string_view deviceFile) {
    memoutil::VmcRecords records;
    if (memoutil::scanVmcHeader(deviceFile, records) != memoutil::VmcStatus::Ok) return std::nullopt;
    tagVMCE_HEADER::Attributes attr{};
    memoutil::decodeAttributes(records.attributes, attr);
    Identity id;
    std::copy(std::begin(attr.guid), std::end(attr.guid), id.guid.begin());
    id.created = attr.created;
    id.modified = attr.modified;
    return id;
}

// Holds an exclusive lock on a file for the life of the object.
class RunLock {
public:
    explicit RunLock(const fs::path& file) {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RunLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Every file of the handheld, hidden folders (its registry, its identifier table) left out.
std::vector<std::u16string> deviceFiles() {
    std::vector<std::u16string> out;
    std::error_code ec;
    const fs::path root = device::rootFolder();
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with(".")) {
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ec)) continue;
        if (std::optional<std::u16string> path = device::devicePath(it->path())) out.push_back(std::move(*path));
    }
    return out;
}

class Run {
public:
    Run(DesktopProvider& desktop, DeviceProvider& device, const EngineOptions& options)
        : m_store(*desktop.store()), m_device(device), m_options(options) {}

    SyncSummary execute();

private:
    struct Pair {
        uint32_t oid = 0;
        HREPLITEM saved = nullptr;   // from the state
        HREPLITEM current = nullptr; // from this enumeration
        bool devicePresent = false;
        bool deviceChanged = false;
    };

    bool start();
    void finish();
    bool pass(bool& conflictsSeen);
    bool enumerateDesktop(std::vector<HREPLITEM>& items);
    std::map<uint32_t, bool> enumerateDevice();
    void pairByIdentity(std::vector<HREPLITEM>& newItems, std::map<uint32_t, bool>& newObjects);

    std::optional<std::string> readDesktop(HREPLITEM item);
    std::optional<std::string> readDevice(uint32_t oid);
    HRESULT transfer(IReplObjHandler& from, ReplSetup& fromSetup, IReplObjHandler& to, ReplSetup& toSetup);
    std::optional<uint32_t> sendToDevice(HREPLITEM item, uint32_t oid);
    HREPLITEM receiveFromDevice(uint32_t oid, HREPLITEM item, bool conflict);
    void markDeviceSynchronised(uint32_t oid);
    bool notifyDevice(uint32_t oid, uint32_t flags, ReplObjectNotify& n);

    void keep(uint32_t oid, HREPLITEM item);
    void forget(uint32_t oid) { m_live.erase(oid); }
    void step();
    void checkpoint();
    void fail(std::string why) {
        if (m_summary.error.empty()) m_summary.error = std::move(why);
    }

    IReplStore& m_store;
    DeviceProvider& m_device;
    const EngineOptions& m_options;
    ServiceNotify m_notify;
    HREPLFLD m_folder = nullptr;
    IReplObjHandler* m_desktopHandler = nullptr;
    IReplObjHandler* m_deviceHandler = nullptr;
    ReplState m_state;
    std::map<uint32_t, std::string> m_live; // the pairs as they stand now
    SyncSummary m_summary;
    Progress m_progress;
    size_t m_sinceCheckpoint = 0;
};

bool Run::start() {
    m_state = loadState(m_options.stateFile).value_or(ReplState{});
    if (!succeeded(m_store.Initialize(&m_notify, 0))) return fail("the desktop store did not start"), false;
    uint8_t id[kMaxStoreIdBytes] = {};
    ReplStoreInfo info;
    info.storeIdMax = sizeof id;
    info.storeId = id;
    if (!succeeded(m_store.GetStoreInfo(&info)) || info.storeIdLength > sizeof id)
        return fail("the desktop store gave no identifier"), false;
    const std::string storeId(reinterpret_cast<char*>(id), info.storeIdLength);
    // State from another store describes other memos.
    if (m_store.CompareStoreIDs(reinterpret_cast<const uint8_t*>(m_state.storeId.data()), uint32_t(m_state.storeId.size()),
                                id, info.storeIdLength) != 0)
        m_state.pairs.clear();
    m_state.storeId = storeId;

    std::string error;
    const int slot = partnerSlot(m_options.partnerId, error);
    if (!slot) return fail(error), false;
    if (m_state.partnerSlot != slot || m_state.partnerId != m_options.partnerId) m_state.pairs.clear();
    m_state.partnerSlot = slot;
    m_state.partnerId = m_options.partnerId;
    for (const StatePair& p : m_state.pairs) m_live[p.oid] = p.item;

    if (!succeeded(m_store.GetFolderInfo("deskmemo", &m_folder, &m_desktopHandler)) || !m_desktopHandler)
        return fail("the desktop store has no \"deskmemo\" folder"), false;
    if (!m_device.initObjType(kTypeName, &m_deviceHandler, slot == 1 ? 0x1 : 0x2) || !m_deviceHandler)
        return fail("the handheld provider refused the object type \"deskmemo\""), false;
    m_store.ReportStatus(m_folder, nullptr, REPL_STATUS_CHANGE_CHECK, 0);
    m_device.reportStatus(kTypeName, REPL_DEVICE_SYNC_BEGINS, 0);
    return true;
}

void Run::finish() {
    if (m_deviceHandler) {
        m_device.reportStatus(kTypeName, REPL_DEVICE_SYNC_ENDED, 0);
        m_deviceHandler->Release();
        m_device.initObjType(nullptr, nullptr, 0);
    }
    if (m_desktopHandler) {
        m_store.ReportStatus(m_folder, nullptr, REPL_STATUS_SYNC_ENDED, 0);
        m_desktopHandler->Release();
    }
    m_store.ReportStatus(m_folder, nullptr, REPL_STATUS_RELEASE, 0);
    if (m_folder) m_store.FreeObject(m_folder);
}

SyncSummary Run::execute() {
    RunLock lock(m_options.stateFile.string() + ".lock");
    if (!lock.held()) {
        m_summary.error = "another synchronisation of these folders is running";
        return m_summary;
    }
    bool ok = start();
    for (int i = 0; ok && i < kMaxPasses; ++i) {
        bool conflicts = false;
        ok = pass(conflicts);
        if (!conflicts) break; // conflict copies go across in one more pass
    }
    if (ok) {
        checkpoint();
        ok = m_summary.error.empty();
    }
    finish();
    m_summary.ok = ok;
    return m_summary;
}

bool Run::enumerateDesktop(std::vector<HREPLITEM>& items) {
    HREPLITEM item = nullptr;
    int exists = 0;
    HRESULT hr = m_store.FindFirstItem(m_folder, &item, &exists);
    while (succeeded(hr) && exists) {
        items.push_back(item);
        hr = m_store.FindNextItem(m_folder, &item, &exists);
    }
    m_store.FindItemClose(m_folder);
    if (succeeded(hr)) return true;
    for (HREPLITEM i : items) m_store.FreeObject(i);
    items.clear();
    fail("the desktop memo folder cannot be listed");
    return false;
}

bool Run::notifyDevice(uint32_t oid, uint32_t flags, ReplObjectNotify& n) {
    n = ReplObjectNotify{};
    std::copy(std::begin(kTypeName), std::end(kTypeName), n.typeName);
    n.flags = REPL_NOTIFY_FILE | flags;
    n.oid = oid;
    return m_device.objectNotify(&n) != 0;
}

std::map<uint32_t, bool> Run::enumerateDevice() {
    std::map<uint32_t, bool> objects; // oid -> changed since the last synchronisation
    const std::vector<std::u16string> files = deviceFiles();
    const std::vector<std::optional<uint32_t>> ids = device::objectIdsOf(files);
    for (const std::optional<uint32_t>& oid : ids) {
        if (!oid) continue;
        ReplObjectNotify n;
        if (notifyDevice(*oid, 0, n) && n.changedCount + n.deletedCount > 0) objects[*oid] = n.changedCount > 0;
    }
    return objects;
}

void Run::markDeviceSynchronised(uint32_t oid) {
    ReplObjectNotify n;
    notifyDevice(oid, REPL_NOTIFY_CLEAR_CHANGE, n);
}

std::optional<std::string> Run::readDesktop(HREPLITEM item) {
    ReplSetup setup;
    setup.read = 1;
    setup.folder = m_folder;
    setup.item = item;
    std::optional<std::string> bytes;
    if (succeeded(m_desktopHandler->Setup(&setup))) {
        std::string out;
        for (;;) {
            const uint8_t* data = nullptr;
            uint32_t length = 0;
            HRESULT hr = m_desktopHandler->GetPacket(&data, &length, REPL_PACKET_SIZE);
            if (!succeeded(hr) || !data || length < 4) break;
            out.append(reinterpret_cast<const char*>(data) + 4, length - 4);
            if (hr == REPL_S_LAST_PACKET) {
                bytes = std::move(out);
                break;
            }
        }
    }
    m_desktopHandler->Reset(&setup);
    return bytes;
}

std::optional<std::string> Run::readDevice(uint32_t oid) {
    ReplSetup setup;
    setup.read = 1;
    setup.oid = oid;
    std::optional<std::string> bytes;
    if (succeeded(m_deviceHandler->Setup(&setup))) {
        std::string out;
        for (;;) {
            const uint8_t* data = nullptr;
            uint32_t length = 0;
            HRESULT hr = m_deviceHandler->GetPacket(&data, &length, REPL_PACKET_SIZE);
            if (!succeeded(hr) || !data || length < 4) break;
            out.append(reinterpret_cast<const char*>(data) + 4, length - 4);
            if (hr == REPL_S_LAST_PACKET) {
                bytes = std::move(out);
                break;
            }
        }
    }
    m_deviceHandler->Reset(&setup);
    return bytes;
}

HRESULT Run::transfer(IReplObjHandler& from, ReplSetup& fromSetup, IReplObjHandler& to, ReplSetup& toSetup) {
    HRESULT hr = from.Setup(&fromSetup);
    if (succeeded(hr)) hr = to.Setup(&toSetup);
    while (succeeded(hr)) {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        const HRESULT got = from.GetPacket(&data, &length, REPL_PACKET_SIZE);
        if (!succeeded(got)) {
            hr = got;
            break;
        }
        hr = to.SetPacket(data, length);
        if (succeeded(hr) && got == REPL_S_LAST_PACKET) break;
    }
    from.Reset(&fromSetup);
    to.Reset(&toSetup);
    return hr;
}

std::optional<uint32_t> Run::sendToDevice(HREPLITEM item, uint32_t oid) {
    ReplSetup from;
    from.read = 1;
    from.folder = m_folder;
    from.item = item;
    ReplSetup to;
    to.flags = oid ? 0 : REPL_SETUP_NEW;
    to.oid = oid;
    if (!succeeded(transfer(*m_desktopHandler, from, *m_deviceHandler, to)) || !to.newOid) {
        ++m_summary.skipped;
        return std::nullopt;
    }
    ++m_summary.sent;
    return to.newOid;
}

HREPLITEM Run::receiveFromDevice(uint32_t oid, HREPLITEM item, bool conflict) {
    ReplSetup from;
    from.read = 1;
    from.oid = oid;
    ReplSetup to;
    to.folder = m_folder;
    to.item = item;
    to.flags = (item ? 0 : REPL_SETUP_NEW) | (conflict ? REPL_SETUP_CONFLICT : 0);
    const HRESULT hr = transfer(*m_deviceHandler, from, *m_desktopHandler, to);
    if (!succeeded(hr) || !to.item) {
        if (to.item && to.item != item) m_store.FreeObject(to.item);
        ++m_summary.skipped;
        return nullptr;
    }
    if (!conflict) {
        markDeviceSynchronised(oid);
        ++m_summary.received;
    }
    return to.item;
}

void Run::keep(uint32_t oid, HREPLITEM item) {
    std::string bytes(m_store.ObjectToBytes(item, nullptr), '\0');
    m_store.ObjectToBytes(item, reinterpret_cast<uint8_t*>(bytes.data()));
    m_live[oid] = std::move(bytes);
}

void Run::step() {
    ++m_progress.done;
    if (m_options.progress) m_options.progress(m_progress);
    if (++m_sinceCheckpoint >= m_options.checkpointEvery) checkpoint();
}

void Run::checkpoint() {
    m_sinceCheckpoint = 0;
    m_state.pairs.clear();
    for (const auto& [oid, item] : m_live) m_state.pairs.push_back({oid, item});
    if (!saveState(m_options.stateFile, m_state)) fail("cannot write the replication state " + m_options.stateFile.string());
}

// Objects neither side's state knows (a first synchronisation, or one that was cut short) that
// hold the same memo in the same version are one object already.
void Run::pairByIdentity(std::vector<HREPLITEM>& newItems, std::map<uint32_t, bool>& newObjects) {
    if (newItems.empty() || newObjects.empty()) return;
    std::map<Identity, uint32_t> byIdentity;
    std::set<Identity> ambiguous;
    for (const auto& [oid, changed] : newObjects) {
        std::optional<std::string> bytes = readDevice(oid);
        std::optional<Identity> id = bytes ? identityOf(*bytes) : std::nullopt;
        if (!id) continue;
        if (!byIdentity.emplace(*id, oid).second) ambiguous.insert(*id);
    }
    for (auto it = newItems.begin(); it != newItems.end();) {
        std::optional<std::string> bytes = readDesktop(*it);
        std::optional<Identity> id = bytes ? identityOf(*bytes) : std::nullopt;
        auto match = id && !ambiguous.count(*id) ? byIdentity.find(*id) : byIdentity.end();
        if (match == byIdentity.end()) {
            ++it;
            continue;
        }
        const uint32_t oid = match->second;
        byIdentity.erase(match);
        markDeviceSynchronised(oid);
        keep(oid, *it);
        newObjects.erase(oid);
        m_store.FreeObject(*it);
        it = newItems.erase(it);
    }
}

bool Run::pass(bool& conflictsSeen) {
    std::vector<HREPLITEM> current;
    if (!enumerateDesktop(current)) return false;
    std::map<uint32_t, bool> objects = enumerateDevice();

    // The saved pairs, matched with this enumeration's items by the store's own order.
    std::vector<Pair> pairs;
    for (const auto& [oid, bytes] : m_live) {
        Pair p;
        p.oid = oid;
        p.saved = m_store.BytesToObject(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
        if (p.saved) pairs.push_back(p);
    }
    m_live.clear();
    auto itemLess = [this](HREPLITEM a, HREPLITEM b) { return m_store.CompareItem(a, b) < 0; };
    std::sort(current.begin(), current.end(), itemLess);
    std::vector<HREPLITEM> newItems;
    {
        std::vector<size_t> order(pairs.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return itemLess(pairs[a].saved, pairs[b].saved); });
        size_t at = 0;
        for (HREPLITEM item : current) {
            while (at < order.size() && itemLess(pairs[order[at]].saved, item)) ++at;
            if (at < order.size() && m_store.CompareItem(pairs[order[at]].saved, item) == 0 && !pairs[order[at]].current)
                pairs[order[at]].current = item;
            else
                newItems.push_back(item);
        }
    }
    for (Pair& p : pairs) {
        auto it = objects.find(p.oid);
        if (it == objects.end()) {
            // Gone from the handheld: let the provider know, so it forgets its record.
            ReplObjectNotify n;
            notifyDevice(p.oid, REPL_NOTIFY_DELETED, n);
            continue;
        }
        p.devicePresent = true;
        p.deviceChanged = it->second;
        objects.erase(it);
    }
    pairByIdentity(newItems, objects);

    m_progress.total += pairs.size() + newItems.size() + objects.size();
    auto deskChanged = [&](const Pair& p) { return m_store.IsItemChanged(m_folder, p.current, p.saved) != 0; };

    for (Pair& p : pairs) {
        if (!m_summary.error.empty()) break;
        if (p.current && p.devicePresent) {
            const bool dc = deskChanged(p);
            if (dc && p.deviceChanged) {
                std::optional<std::string> mine = readDesktop(p.current);
                std::optional<std::string> theirs = readDevice(p.oid);
                std::optional<Identity> a = mine ? identityOf(*mine) : std::nullopt;
                std::optional<Identity> b = theirs ? identityOf(*theirs) : std::nullopt;
                if (a && b && *a == *b) {
                    // Both sides hold this version already (a run cut short after the transfer).
                    markDeviceSynchronised(p.oid);
                    keep(p.oid, p.current);
                } else if (HREPLITEM remote = receiveFromDevice(p.oid, nullptr, true)) {
                    ReplConflictInfo info;
                    info.folder = m_folder;
                    info.localItem = p.current;
                    info.remoteItem = remote;
                    const HRESULT hr = m_store.GetConflictInfo(&info);
                    ReplSetup drop;
                    drop.folder = m_folder;
                    drop.item = remote;
                    m_desktopHandler->DeleteObj(&drop);
                    m_store.FreeObject(remote);
                    bool sent = false;
                    if (hr == REPL_E_IGNORE_CONFLICT) {
                        ++m_summary.conflicts;
                        conflictsSeen = true;
                        m_store.UpdateItem(m_folder, p.current, nullptr); // the local memo was stamped
                        sent = sendToDevice(p.current, p.oid).has_value();
                    } else {
                        ++m_summary.skipped;
                    }
                    keep(p.oid, sent ? p.current : p.saved);
                } else {
                    keep(p.oid, p.saved); // try again next time
                }
            } else if (dc) {
                if (sendToDevice(p.current, p.oid)) keep(p.oid, p.current);
                else keep(p.oid, p.saved);
            } else if (p.deviceChanged) {
                if (receiveFromDevice(p.oid, p.current, false)) keep(p.oid, p.current);
                else keep(p.oid, p.saved);
            } else {
                keep(p.oid, p.current);
            }
        } else if (p.current) {
            // Deleted on the handheld. A memo changed on the desktop since goes across as new.
            if (deskChanged(p)) {
                if (std::optional<uint32_t> oid = sendToDevice(p.current, 0)) keep(*oid, p.current);
            } else {
                ReplSetup setup;
                setup.folder = m_folder;
                setup.item = p.current;
                if (succeeded(m_desktopHandler->DeleteObj(&setup))) {
                    ++m_summary.deleted;
                } else {
                    ++m_summary.skipped;
                    keep(p.oid, p.saved); // try again next time
                }
            }
        } else if (p.devicePresent) {
            // Gone from the desktop (deleted, or no longer chosen for the handheld). A memo
            // changed on the handheld since comes back as new rather than being lost.
            if (p.deviceChanged) {
                if (HREPLITEM item = receiveFromDevice(p.oid, nullptr, false)) {
                    keep(p.oid, item);
                    m_store.FreeObject(item);
                } else {
                    keep(p.oid, p.saved);
                }
            } else {
                ReplSetup setup;
                setup.oid = p.oid;
                m_deviceHandler->DeleteObj(&setup); // one already gone is as good
                ++m_summary.deleted;
            }
        }
        step();
    }
    for (HREPLITEM item : newItems) {
        if (!m_summary.error.empty()) break;
        if (std::optional<uint32_t> oid = sendToDevice(item, 0)) keep(*oid, item);
        step();
    }
    for (const auto& [oid, changed] : objects) {
        if (!m_summary.error.empty()) break;
        if (HREPLITEM item = receiveFromDevice(oid, nullptr, false)) {
            keep(oid, item);
            m_store.FreeObject(item);
        }
        step();
    }

    for (Pair& p : pairs) m_store.FreeObject(p.saved);
    for (HREPLITEM item : current) m_store.FreeObject(item);
    return m_summary.error.empty();
}

} // namespace

int partnerSlot(uint32_t partnerId, std::string& error) {
    reg::Store registry = device::registry();
    int slot = 0;
    bool written = registry.update(reg::Hive::LocalMachine, [&](reg::HiveData& data) {
        slot = 0;
        int free = 0;
        for (int i = 1; i <= 2; ++i) {
            const reg::Value* v = data.findValue(kPartnersKey, "PId" + std::to_string(i));
            const uint32_t id = v && v->type == reg::Type::Dword ? v->dword : 0;
            if (id == partnerId) slot = i;
            if (!id && !free) free = i;
        }
        if (slot) return;
        if (!free) return;
        slot = free;
        data.setValue(kPartnersKey, reg::Value{"PId" + std::to_string(free), reg::Type::Dword, {}, partnerId});
    });
    if (!written) {
        error = "cannot write the device registry in " + device::rootFolder().string();
        return 0;
    }
    if (!slot) error = "the handheld already has two other desktop partners";
    return slot;
}

SyncSummary synchronise(DesktopProvider& desktop, DeviceProvider& device, const EngineOptions& options) {
    Run run(desktop, device, options);
    return run.execute();
}

} // namespace dm::syncservice
