// SPDX-License-Identifier: MIT
#include "tools/syncservice/syncengine.h"

#include "device/memoutil/vmcformat.h"
#include "platform/atomicfile.h"
#include "platform/device/deviceroot.h"
#include "platform/device/objectids.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <map>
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

// A memo in one version (kVersionBytes): its identity, creation and change time, read from the
// handheld memo file both providers' packets carry. The first 24 bytes name the memo alone.
using Version = std::string;
constexpr size_t kMemoKeyBytes = 24;

std::optional<Version> versionOf(std::string_view deviceFile) {
    memoutil::VmcRecords records;
    if (memoutil::scanVmcHeader(deviceFile, records) != memoutil::VmcStatus::Ok) return std::nullopt;
    const auto* a = reinterpret_cast<const char*>(records.attributes);
    Version v(a + 4, 16);         // guid
    v.append(a + 44, 16);         // created, modified
    return v;
}

// One object read whole from a handler: its packets as they came, and the file they carry.
struct Packets {
    std::vector<std::string> packets;
    std::string file;
    std::optional<Version> version;
};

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
    ~Run() {
        if (m_journal >= 0) ::close(m_journal);
    }

    SyncSummary execute();

private:
    // What the state holds for one pair.
    struct Live {
        std::string item;
        Version synced;
        std::vector<Pending> pending;
    };
    struct Pair {
        uint32_t oid = 0;
        HREPLITEM saved = nullptr;   // from the state
        HREPLITEM current = nullptr; // from this enumeration
        bool devicePresent = false;
        bool deviceChanged = false;
        Version synced;
        std::vector<Pending> pending;
    };

    bool start();
    void finish();
    bool pass(bool& conflictsSeen);
    bool enumerateDesktop(std::vector<HREPLITEM>& items);
    std::map<uint32_t, bool> enumerateDevice();
    void pairNewObjects(std::vector<HREPLITEM>& newItems, std::map<uint32_t, bool>& newObjects, bool& conflictsSeen);
    void settle(Pair& p, const Version& mine, const Version& theirs, bool& conflictsSeen);
    // Whether `v` on the side that `target` names ('d' handheld, 'h' desktop) is a version that
    // side held at the last synchronisation or received since: then it did not change there.
    static bool knownOn(const Pair& p, const Version& v, char target) {
        if (!p.synced.empty() && v == p.synced) return true;
        return std::any_of(p.pending.begin(), p.pending.end(),
                           [&](const Pending& x) { return x.direction == target && x.version == v; });
    }
    void conflict(Pair& p, bool& conflictsSeen);

    std::optional<Packets> read(IReplObjHandler& handler, ReplSetup& setup);
    std::optional<Packets> readDesktop(HREPLITEM item);
    std::optional<Packets> readDevice(uint32_t oid);
    HRESULT write(IReplObjHandler& handler, ReplSetup& setup, const Packets& object);
    std::optional<std::pair<uint32_t, Version>> sendToDevice(HREPLITEM item, uint32_t oid);
    std::optional<std::pair<HREPLITEM, Version>> receiveFromDevice(uint32_t oid, HREPLITEM item, bool conflict);
    void markDeviceSynchronised(uint32_t oid);
    bool notifyDevice(uint32_t oid, uint32_t flags, ReplObjectNotify& n);
    bool openJournal();
    void journal(const JournalEntry& entry);

    void keep(uint32_t oid, HREPLITEM item, Version synced, std::vector<Pending> pending = {});
    void step();
    void checkpointWhenDue();
    void checkpoint();
    bool checkpointDevice();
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
    std::map<uint32_t, Live> m_live;       // the pairs as they stand now
    std::vector<Pending> m_pendingNew;     // new objects that were on their way when a run stopped
    std::map<uint32_t, std::vector<Pending>> m_pendingUnpaired; // updates of pairs the state never saw
    int m_journal = -1;
    SyncSummary m_summary;
    Progress m_progress;
    size_t m_sinceCheckpoint = 0;
    std::chrono::steady_clock::time_point m_lastCheckpoint = std::chrono::steady_clock::now();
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
    for (StatePair& p : m_state.pairs) m_live[p.oid] = Live{p.item, p.synced, p.pending};

    // What was on its way when the last run stopped.
    const fs::path journalFile = journalOf(m_options.stateFile);
    std::string text;
    if (readWholeFile(journalFile, text))
        for (JournalEntry& e : parseJournal(text)) {
            if (e.isNew)
                m_pendingNew.push_back(e.pending);
            else {
                auto it = m_live.find(e.oid);
                std::vector<Pending>& list = it != m_live.end() ? it->second.pending : m_pendingUnpaired[e.oid];
                list.push_back(e.pending);
                if (list.size() > kMaxPending) list.erase(list.begin());
            }
        }
    if (!openJournal()) return false;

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
        // Everything on its way has arrived or been dealt with.
        m_pendingNew.clear();
        m_pendingUnpaired.clear();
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

bool Run::openJournal() {
    if (m_journal >= 0) ::close(m_journal);
    const fs::path file = journalOf(m_options.stateFile);
    m_journal = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (m_journal < 0) fail("cannot write " + file.string());
    return m_journal >= 0;
}

void Run::journal(const JournalEntry& entry) {
    // Not flushed to the disk: it only has to outlive this process, and should a power loss
    // take it, the cost is a memo that may arrive twice, never one lost.
    const std::string line = journalLine(entry);
    if (::write(m_journal, line.data(), line.size()) != ssize_t(line.size())) fail("cannot write the journal");
}

std::optional<Packets> Run::read(IReplObjHandler& handler, ReplSetup& setup) {
    std::optional<Packets> result;
    if (succeeded(handler.Setup(&setup))) {
        Packets object;
        for (;;) {
            const uint8_t* data = nullptr;
            uint32_t length = 0;
            const HRESULT hr = handler.GetPacket(&data, &length, REPL_PACKET_SIZE);
            if (!succeeded(hr) || !data || length < 4 || length > REPL_PACKET_SIZE) break;
            object.packets.emplace_back(reinterpret_cast<const char*>(data), length);
            object.file.append(reinterpret_cast<const char*>(data) + 4, length - 4);
            if (hr == REPL_S_LAST_PACKET) {
                object.version = versionOf(object.file);
                result = std::move(object);
                break;
            }
        }
    }
    handler.Reset(&setup);
    return result;
}

std::optional<Packets> Run::readDesktop(HREPLITEM item) {
    ReplSetup setup;
    setup.read = 1;
    setup.folder = m_folder;
    setup.item = item;
    return read(*m_desktopHandler, setup);
}

std::optional<Packets> Run::readDevice(uint32_t oid) {
    ReplSetup setup;
    setup.read = 1;
    setup.oid = oid;
    return read(*m_deviceHandler, setup);
}

HRESULT Run::write(IReplObjHandler& handler, ReplSetup& setup, const Packets& object) {
    HRESULT hr = handler.Setup(&setup);
    for (size_t i = 0; succeeded(hr) && i < object.packets.size(); ++i)
        hr = handler.SetPacket(reinterpret_cast<const uint8_t*>(object.packets[i].data()), uint32_t(object.packets[i].size()));
    handler.Reset(&setup);
    return hr;
}

std::optional<std::pair<uint32_t, Version>> Run::sendToDevice(HREPLITEM item, uint32_t oid) {
    std::optional<Packets> object = readDesktop(item);
    if (!object || !object->version) {
        ++m_summary.skipped;
        return std::nullopt;
    }
    journal(oid ? JournalEntry{false, oid, {*object->version, 'd'}} : JournalEntry{true, 0, {*object->version, 'd'}});
    ReplSetup to;
    to.flags = oid ? 0 : REPL_SETUP_NEW;
    to.oid = oid;
    if (!succeeded(write(*m_deviceHandler, to, *object)) || !to.newOid) {
        ++m_summary.skipped;
        return std::nullopt;
    }
    ++m_summary.sent;
    return std::pair(to.newOid, *object->version);
}

std::optional<std::pair<HREPLITEM, Version>> Run::receiveFromDevice(uint32_t oid, HREPLITEM item, bool conflict) {
    std::optional<Packets> object = readDevice(oid);
    if (!object || !object->version) {
        ++m_summary.skipped;
        return std::nullopt;
    }
    if (!conflict)
        journal(item ? JournalEntry{false, oid, {*object->version, 'h'}} : JournalEntry{true, 0, {*object->version, 'h'}});
    ReplSetup to;
    to.folder = m_folder;
    to.item = item;
    to.flags = (item ? 0 : REPL_SETUP_NEW) | (conflict ? REPL_SETUP_CONFLICT : 0);
    if (!succeeded(write(*m_desktopHandler, to, *object)) || !to.item) {
        if (to.item && to.item != item) m_store.FreeObject(to.item);
        ++m_summary.skipped;
        return std::nullopt;
    }
    if (!conflict) {
        markDeviceSynchronised(oid);
        ++m_summary.received;
    }
    return std::pair(to.item, *object->version);
}

void Run::keep(uint32_t oid, HREPLITEM item, Version synced, std::vector<Pending> pending) {
    if (!item) return;
    if (pending.size() > kMaxPending) pending.erase(pending.begin(), pending.end() - kMaxPending);
    std::string bytes(m_store.ObjectToBytes(item, nullptr), '\0');
    m_store.ObjectToBytes(item, reinterpret_cast<uint8_t*>(bytes.data()));
    m_live[oid] = Live{std::move(bytes), std::move(synced), std::move(pending)};
}

void Run::step() {
    ++m_progress.done;
    if (m_options.progress) m_options.progress(m_progress);
    ++m_sinceCheckpoint;
    checkpointWhenDue();
}

// The state is saved every so many transfers, and at least every few seconds while work is done,
// so that a run cut short keeps most of what it achieved. (What it loses is not lost data: the
// journal lets the next run pair what went across since.)
void Run::checkpointWhenDue() {
    const size_t every = m_options.checkpointEvery ? m_options.checkpointEvery : std::max<size_t>(1024, m_live.size() / 2);
    const auto now = std::chrono::steady_clock::now();
    if (m_sinceCheckpoint >= every || (m_sinceCheckpoint && now - m_lastCheckpoint >= std::chrono::seconds(3))) checkpoint();
}

// What the handheld provider keeps in memory is written down first: the state may then name
// objects and records that are on the disk, never ones a crash could take back.
bool Run::checkpointDevice() {
    if (m_deviceHandler && !m_device.reportStatus(kTypeName, REPL_DEVICE_SYNC_CHECKPOINT, 0)) {
        fail("the handheld could not write down its sync records");
        return false;
    }
    return true;
}

void Run::checkpoint() {
    m_sinceCheckpoint = 0;
    m_lastCheckpoint = std::chrono::steady_clock::now();
    if (!checkpointDevice()) return;
    m_state.pairs.clear();
    for (const auto& [oid, live] : m_live) m_state.pairs.push_back({oid, live.item, live.synced, live.pending});
    std::string carried;
    for (const Pending& p : m_pendingNew) carried += journalLine({true, 0, p});
    for (const auto& [oid, list] : m_pendingUnpaired)
        for (const Pending& p : list) carried += journalLine({false, oid, p});
    if (!saveState(m_options.stateFile, m_state, carried)) fail("cannot write the replication state " + m_options.stateFile.string());
    openJournal();
}

// Both sides hold the memo, in versions `mine` (desktop) and `theirs` (handheld), and at least
// one of them was written since the last synchronisation. Which of them really changed is told
// by the version both held then, and by a version that was on its way to one side when a run
// stopped: the side it was going to may hold it without having changed.
void Run::settle(Pair& p, const Version& mine, const Version& theirs, bool& conflictsSeen) {
    if (mine == theirs) {
        markDeviceSynchronised(p.oid);
        keep(p.oid, p.current, mine);
        return;
    }
    const bool desktopChanged = !knownOn(p, mine, 'h');
    const bool deviceChanged = !knownOn(p, theirs, 'd');
    // Neither changed (two versions both known to have been on their way): the desktop's goes.
    const bool send = !deviceChanged;
    const bool receive = deviceChanged && !desktopChanged;
    if (send) {
        if (auto sent = sendToDevice(p.current, p.oid)) keep(p.oid, p.current, sent->second);
        else keep(p.oid, p.saved, p.synced, p.pending);
    } else if (receive) {
        if (auto got = receiveFromDevice(p.oid, p.current, false)) keep(p.oid, p.current, got->second);
        else keep(p.oid, p.saved, p.synced, p.pending);
    } else {
        conflict(p, conflictsSeen);
    }
}

// Changed on both sides: the desktop store keeps both versions (the handheld's as a memo of its
// own) and the desktop's goes across.
void Run::conflict(Pair& p, bool& conflictsSeen) {
    auto remote = receiveFromDevice(p.oid, nullptr, true);
    if (!remote) {
        keep(p.oid, p.saved, p.synced, p.pending); // try again next time
        return;
    }
    ReplConflictInfo info;
    info.folder = m_folder;
    info.localItem = p.current;
    info.remoteItem = remote->first;
    const HRESULT hr = m_store.GetConflictInfo(&info);
    ReplSetup drop;
    drop.folder = m_folder;
    drop.item = remote->first;
    m_desktopHandler->DeleteObj(&drop);
    m_store.FreeObject(remote->first);
    if (hr != REPL_E_IGNORE_CONFLICT) {
        ++m_summary.skipped;
        keep(p.oid, p.saved, p.synced, p.pending);
        return;
    }
    ++m_summary.conflicts;
    conflictsSeen = true;
    m_store.UpdateItem(m_folder, p.current, nullptr); // the desktop memo was stamped
    if (auto sent = sendToDevice(p.current, p.oid)) keep(p.oid, p.current, sent->second);
    else keep(p.oid, p.saved, p.synced, p.pending);
}

// Objects the state does not know on both sides (a first synchronisation, or one that stopped
// after an object went across) that hold the same memo are one object already. The same
// version pairs at once; two versions of one memo pair when that memo was on its way when a run
// stopped, and then the one that changed since goes across. The items stay the enumeration's.
void Run::pairNewObjects(std::vector<HREPLITEM>& newItems, std::map<uint32_t, bool>& newObjects, bool& conflictsSeen) {
    if (newItems.empty() || newObjects.empty()) return;
    std::map<Version, std::vector<uint32_t>> byVersion;
    std::map<std::string, std::vector<std::pair<uint32_t, Version>>> byMemo;
    for (const auto& [oid, changed] : newObjects) {
        std::optional<Packets> object = readDevice(oid);
        if (!object || !object->version) continue;
        byVersion[*object->version].push_back(oid);
        byMemo[object->version->substr(0, kMemoKeyBytes)].emplace_back(oid, *object->version);
    }
    for (auto it = newItems.begin(); it != newItems.end();) {
        std::optional<Packets> object = readDesktop(*it);
        if (!object || !object->version) {
            ++it;
            continue;
        }
        const Version& mine = *object->version;
        auto exact = byVersion.find(mine);
        if (exact != byVersion.end()) {
            auto free = std::find_if(exact->second.begin(), exact->second.end(), [&](uint32_t oid) { return newObjects.count(oid) > 0; });
            if (free != exact->second.end()) {
                const uint32_t oid = *free;
                markDeviceSynchronised(oid);
                keep(oid, *it, mine);
                newObjects.erase(oid);
                it = newItems.erase(it);
                continue;
            }
        }
        // Versions of this memo that went across as new objects when a run stopped, in order.
        const std::string memoKey = mine.substr(0, kMemoKeyBytes);
        std::vector<Pending> sentBefore;
        for (const Pending& v : m_pendingNew)
            if (v.version.substr(0, kMemoKeyBytes) == memoKey) sentBefore.push_back(v);
        auto same = byMemo.find(memoKey);
        std::optional<std::pair<uint32_t, Version>> match;
        if (same != byMemo.end() && !sentBefore.empty()) {
            // The object holding the latest of them; the others are copies a later run removes.
            for (auto v = sentBefore.rbegin(); v != sentBefore.rend() && !match; ++v)
                for (const auto& candidate : same->second)
                    if (newObjects.count(candidate.first) && candidate.second == v->version) match = candidate;
            if (!match) { // changed on the handheld since: only when it is the one candidate
                std::vector<std::pair<uint32_t, Version>> left;
                for (const auto& candidate : same->second)
                    if (newObjects.count(candidate.first)) left.push_back(candidate);
                if (left.size() == 1) match = left.front();
            }
        }
        if (!match) {
            ++it;
            continue;
        }
        Pair p;
        p.oid = match->first;
        p.current = *it;
        p.saved = *it;
        // What each side may hold without having changed: every version that went across, and
        // the pair's updates in runs that stopped before they saved it.
        p.pending = sentBefore;
        if (auto more = m_pendingUnpaired.find(p.oid); more != m_pendingUnpaired.end())
            p.pending.insert(p.pending.end(), more->second.begin(), more->second.end());
        newObjects.erase(p.oid);
        settle(p, mine, match->second, conflictsSeen);
        it = newItems.erase(it);
    }
}

bool Run::pass(bool& conflictsSeen) {
    // This process reads the object table itself; what the provider gave out must be in it.
    if (!checkpointDevice()) return false;
    std::vector<HREPLITEM> current;
    if (!enumerateDesktop(current)) return false;
    std::map<uint32_t, bool> objects = enumerateDevice();

    // The saved pairs, matched with this enumeration's items by the store's own order.
    std::vector<Pair> pairs;
    // m_live keeps every pair until its fate is known, so that a checkpoint in the middle of a
    // pass still holds the pairs not yet looked at.
    for (auto it = m_live.begin(); it != m_live.end();) {
        Pair p;
        p.oid = it->first;
        p.saved = m_store.BytesToObject(reinterpret_cast<const uint8_t*>(it->second.item.data()), uint32_t(it->second.item.size()));
        p.synced = it->second.synced;
        p.pending = it->second.pending;
        if (!p.saved) {
            it = m_live.erase(it); // not an item of this store
            continue;
        }
        pairs.push_back(p);
        ++it;
    }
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
    const size_t unpaired = newItems.size() + objects.size();
    pairNewObjects(newItems, objects, conflictsSeen);
    m_sinceCheckpoint += unpaired - newItems.size() - objects.size();
    checkpointWhenDue();

    m_progress.total += pairs.size() + newItems.size() + objects.size();

    for (Pair& p : pairs) {
        if (!m_summary.error.empty()) break;
        if (p.current && p.devicePresent) {
            const bool desktopChanged = m_store.IsItemChanged(m_folder, p.current, p.saved) != 0;
            if (desktopChanged && p.deviceChanged) {
                std::optional<Packets> mine = readDesktop(p.current);
                std::optional<Packets> theirs = readDevice(p.oid);
                if (mine && mine->version && theirs && theirs->version)
                    settle(p, *mine->version, *theirs->version, conflictsSeen);
                else
                    keep(p.oid, p.saved, p.synced, p.pending), ++m_summary.skipped;
            } else if (desktopChanged) {
                if (auto sent = sendToDevice(p.current, p.oid)) keep(p.oid, p.current, sent->second);
                else keep(p.oid, p.saved, p.synced, p.pending);
            } else if (p.deviceChanged) {
                if (auto got = receiveFromDevice(p.oid, p.current, false)) keep(p.oid, p.current, got->second);
                else keep(p.oid, p.saved, p.synced, p.pending);
            } else {
                keep(p.oid, p.current, p.synced);
            }
        } else if (p.current) {
            // Deleted on the handheld. A memo really changed on the desktop since goes across as new.
            std::optional<Packets> mine;
            if (m_store.IsItemChanged(m_folder, p.current, p.saved) != 0) mine = readDesktop(p.current);
            if (mine && mine->version && !knownOn(p, *mine->version, 'h')) {
                if (auto sent = sendToDevice(p.current, 0)) {
                    m_live.erase(p.oid);
                    keep(sent->first, p.current, sent->second);
                }
            } else {
                ReplSetup setup;
                setup.folder = m_folder;
                setup.item = p.current;
                if (succeeded(m_desktopHandler->DeleteObj(&setup))) {
                    m_live.erase(p.oid);
                    ++m_summary.deleted;
                } else {
                    ++m_summary.skipped;
                    keep(p.oid, p.saved, p.synced, p.pending); // try again next time
                }
            }
        } else if (p.devicePresent) {
            // Gone from the desktop (deleted, or no longer chosen for the handheld). A memo really
            // changed on the handheld since comes back as new rather than being lost.
            std::optional<Packets> theirs;
            if (p.deviceChanged) theirs = readDevice(p.oid);
            if (theirs && theirs->version && !knownOn(p, *theirs->version, 'd')) {
                if (auto got = receiveFromDevice(p.oid, nullptr, false)) {
                    keep(p.oid, got->first, got->second);
                    m_store.FreeObject(got->first);
                } else {
                    keep(p.oid, p.saved, p.synced, p.pending);
                }
            } else {
                ReplSetup setup;
                setup.oid = p.oid;
                m_deviceHandler->DeleteObj(&setup); // one already gone is as good
                m_live.erase(p.oid);
                ++m_summary.deleted;
            }
        } else {
            m_live.erase(p.oid); // gone on both sides
        }
        step();
    }
    // A new object that is exactly a memo sent across by a run that stopped before it saved the
    // pair, and whose origin is gone since, was deleted there: it goes on this side too.
    auto arrivedFromGoneOrigin = [&](const std::optional<Packets>& object, char direction) {
        if (!object || !object->version) return false;
        auto sent = [&](const Pending& p) { return p.direction == direction && p.version == *object->version; };
        if (std::any_of(m_pendingNew.begin(), m_pendingNew.end(), sent)) return true;
        for (const auto& [oid, list] : m_pendingUnpaired)
            if (std::any_of(list.begin(), list.end(), sent)) return true;
        return false;
    };
    for (HREPLITEM item : newItems) {
        if (!m_summary.error.empty()) break;
        if (!(m_pendingNew.empty() && m_pendingUnpaired.empty()) && arrivedFromGoneOrigin(readDesktop(item), 'h')) {
            ReplSetup setup;
            setup.folder = m_folder;
            setup.item = item;
            if (succeeded(m_desktopHandler->DeleteObj(&setup))) ++m_summary.deleted;
        } else if (auto sent = sendToDevice(item, 0)) {
            keep(sent->first, item, sent->second);
        }
        step();
    }
    for (const auto& [oid, changed] : objects) {
        if (!m_summary.error.empty()) break;
        if (!(m_pendingNew.empty() && m_pendingUnpaired.empty()) && arrivedFromGoneOrigin(readDevice(oid), 'd')) {
            ReplSetup setup;
            setup.oid = oid;
            m_deviceHandler->DeleteObj(&setup);
            ++m_summary.deleted;
        } else if (auto got = receiveFromDevice(oid, nullptr, false)) {
            keep(oid, got->first, got->second);
            m_store.FreeObject(got->first);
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
