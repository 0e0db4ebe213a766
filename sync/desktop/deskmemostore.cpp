// SPDX-License-Identifier: MIT
#include "sync/desktop/deskmemostore.h"

#include "memo/memostore.h"
#include "platform/atomicfile.h"
#include "platform/comobject.h"
#include "platform/device/deviceroot.h"
#include "platform/fileutil.h"
#include "platform/le.h"
#include "platform/replpackets.h"
#include "sync/desktop/gzipmember.h"
#include "sync/desktop/memoconvert.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

// The handles the service holds: a kind word, then what the kind needs.
struct ReplObjectTag {
    // Every handle starts with this word. asFolder and asItem read it before downcasting, so a
    // handle of the other kind is never treated as this one.
    uint32_t kind;
};

namespace dm::syncprov {
namespace fs = std::filesystem;

namespace {

// Width of the serialised name field in bytes, terminator included.
constexpr size_t kNameField = 260;
// Items whose two last-write times lie closer than this may still be the same memo (copies).
constexpr uint64_t kSameTimeWindow = 5ull * 10000000ull;
// Incoming handheld files larger than this are refused (the ink limit plus room for the rest).
constexpr uint64_t kMaxIncomingBytes = uint64_t(sync::kMaxInkBytes) + (1u << 20);

struct FolderObject : ReplObjectTag {
    std::string typeName;
};

struct ItemObject : ReplObjectTag {
    fs::path path;
    uint64_t time = 0; // FILETIME of the file when the item was made or last updated
};

// Downcasts only when the kind word matches. Any other handle, or null, gives nullptr.
FolderObject* asFolder(HREPLOBJ o) {
    return o && o->kind == uint32_t(ObjectKind::Folder) ? static_cast<FolderObject*>(o) : nullptr;
}
ItemObject* asItem(HREPLOBJ o) { return o && o->kind == uint32_t(ObjectKind::Item) ? static_cast<ItemObject*>(o) : nullptr; }

// Uses non-throwing new, so allocation failure returns null, and callers report it as
// E_OUTOFMEMORY.
ItemObject* newItem(fs::path path, uint64_t time) {
    auto* item = new (std::nothrow) ItemObject;
    if (!item) return nullptr;
    item->kind = uint32_t(ObjectKind::Item);
    item->path = std::move(path);
    item->time = time;
    return item;
}

FolderObject* newFolder(std::string typeName) {
    auto* folder = new (std::nothrow) FolderObject;
    if (!folder) return nullptr;
    folder->kind = uint32_t(ObjectKind::Folder);
    folder->typeName = std::move(typeName);
    return folder;
}

// Copies at most width−1 bytes and always terminates the string, so width must be at least 1. For
// example, width 4 and "abcdef" give "abc".
void copyText(char* field, size_t width, std::string_view text) {
    const size_t n = std::min(width - 1, text.size());
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

bool sameContent(const fs::path& a, const fs::path& b) {
    std::string x, y;
    // Unreadable files never count as equal, even when neither can be read.
    return readWholeFile(a, x) && readWholeFile(b, y) && x == y;
}

// Classifies by file name only. Any name that is neither a text nor a drawing memo gives nullopt.
std::optional<memo::BodyKind> bodyKindOf(const fs::path& path) {
    switch (memoFileKindOf(path.filename().string())) {
    case MemoFileKind::Text: return memo::BodyKind::Text;
    case MemoFileKind::Drawing: return memo::BodyKind::Ink;
    default: return std::nullopt;
    }
}

// A new desktop memo file name of the packet kind, not yet taken.
std::optional<fs::path> newMemoName(const fs::path& folder, memo::BodyKind kind) {
    return memo::nameNewMemoFileIn(folder, kind);
}

class DeskmemoStore;

// Per-folder object handler that holds a reference to its store. Outgoing items are converted in
// memory and streamed as packets. Incoming packets are gathered in a "<item>.~im" file, then
// converted into the item's path.
class DeskmemoHandler final : public RefCounted<IReplObjHandler> {
public:
    explicit DeskmemoHandler(DeskmemoStore& store);

    // Answers only IUnknown.
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!(iid == IID_IUnknown)) return E_NOINTERFACE;
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }

    HRESULT Setup(ReplSetup* setup) override;
    HRESULT Reset(ReplSetup* setup) override;
    HRESULT GetPacket(const uint8_t** data, uint32_t* length, uint32_t recommended) override;
    HRESULT SetPacket(const uint8_t* data, uint32_t length) override;
    HRESULT DeleteObj(ReplSetup* setup) override;

private:
    ~DeskmemoHandler() override;
    void clearIncoming();

    DeskmemoStore& m_store;
    // The service's setup block from the last Setup call. It is used across calls but never freed
    // here.
    ReplSetup* m_setup = nullptr;
    // Sized only when Setup is for reading. GetPacket checks this size, so calling it after a
    // write setup fails.
    std::vector<uint8_t> m_packet; // the 4000-byte buffer while reading
    repl::PacketSource m_source;
    // Capped at kMaxIncomingBytes, so an oversized incoming file is refused while it arrives.
    repl::PacketAssembler m_incoming{kMaxIncomingBytes};
    // Empty except between the first and last packet of an incoming item.
    fs::path m_incomingPath;
};

// The store object handed to the service. It counts itself in liveObjects while alive, holds the
// notify sink, and keeps the filter rules and the enumeration state that its calls share.
class DeskmemoStore final : public RefCounted<IReplStore> {
public:
    explicit DeskmemoStore(StoreEnvironment env) : m_env(std::move(env)), m_registry(m_env.registryFolder) {
        ++liveObjects();
    }

    // ---- IUnknown ----
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IReplStore) {
            *object = static_cast<IReplStore*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }

    // ---- IReplStore, in slot order ----
    HRESULT Initialize(IReplNotify* notify, uint32_t) override {
        if (notify) notify->AddRef();
        releaseNotify();
        m_notify = notify;
        m_initialised = true;
        return S_OK;
    }

    HRESULT GetStoreInfo(ReplStoreInfo* info) override {
        // Before Initialize it reports success without filling anything in.
        if (!m_initialised) return S_OK;
        if (!info) return E_POINTER;
        info->flags = REPL_STORE_SINGLE_THREADED;
        copyText(info->programId, sizeof info->programId, kProgramId);
        copyText(info->description, sizeof info->description, kStoreDescription);
        // The needed length is set before the capacity check, so a caller with a buffer under 4
        // bytes learns the size it must provide.
        info->storeIdLength = 4;
        if (info->storeIdMax < 4) return E_OUTOFMEMORY;
        if (!info->storeId) return E_POINTER;
        le::putU32(info->storeId, kStoreId);
        return S_OK;
    }

    HRESULT ReportStatus(HREPLFLD, HREPLITEM, uint32_t status, uint32_t) override {
        // Only the sync-ended and change-check statuses reach the notice callback. Release drops
        // the notify sink.
        if ((status == REPL_STATUS_SYNC_ENDED || status == REPL_STATUS_CHANGE_CHECK) && m_env.notice) m_env.notice(status);
        if (status == REPL_STATUS_RELEASE) releaseNotify();
        return S_OK;
    }

    // The shorter id sorts first. At equal non-zero lengths, a null pointer sorts before a
    // non-null one, and otherwise the bytes decide.
    int CompareStoreIDs(const uint8_t* a, uint32_t lengthA, const uint8_t* b, uint32_t lengthB) override {
        if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
        if (lengthA == 0) return 0;
        if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
        const int c = std::memcmp(a, b, lengthA);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }

    int CompareItem(HREPLITEM a, HREPLITEM b) override {
        ItemObject* x = asItem(a);
        ItemObject* y = asItem(b);
        // A null or foreign handle sorts before a valid item, and two such handles are equal.
        // Items compare by full path, ignoring case.
        if (!x || !y) return x == y ? 0 : (x ? 1 : -1);
        return compareIgnoreCase(x->path.native(), y->path.native());
    }

    int IsItemChanged(HREPLFLD, HREPLITEM item, HREPLITEM reference) override {
        ItemObject* it = asItem(item);
        if (!it) return 0;
        if (ItemObject* ref = asItem(reference)) {
            // Two different files written within a few seconds of each other with the same bytes
            // are the same memo (a copy keeps its content, file systems round times). For one and
            // the same file the bytes prove nothing, so its times decide alone.
            const uint64_t apart = it->time > ref->time ? it->time - ref->time : ref->time - it->time;
            if (apart < kSameTimeWindow && CompareItem(item, reference) != 0 && sameContent(it->path, ref->path)) return 0;
            return it->time != ref->time ? 1 : 0;
        }
        // Without a reference, the file's current time is compared with the stored one. A file
        // that can no longer be read reports unchanged.
        std::optional<uint64_t> now = device::lastWriteTime(it->path);
        return now && *now != it->time ? 1 : 0;
    }

    int IsItemReplicated(HREPLFLD folder, HREPLITEM item) override {
        // A question about the folder alone, with no item, is answered yes whenever a folder is
        // given.
        if (!item) return folder ? 1 : 0;
        ItemObject* it = asItem(item);
        // Passing no tally means the count and size limits are not applied here.
        return it && isReplicated(it->path, m_rules, nullptr) ? 1 : 0;
    }

    HRESULT UpdateItem(HREPLFLD, HREPLITEM item, HREPLOBJ source) override {
        ItemObject* it = asItem(item);
        if (!it) return E_INVALIDARG;
        // With a source item, its stored time is copied. Otherwise the file is checked again.
        if (ItemObject* from = asItem(source)) {
            it->time = from->time;
            return S_OK;
        }
        std::optional<uint64_t> time = device::lastWriteTime(it->path);
        // When stat leaves errno at 0, ENOENT is reported, so the result is never a success code.
        if (!time) return hresultFromError(uint32_t(errno ? errno : ENOENT));
        it->time = *time;
        return S_OK;
    }

    HRESULT GetFolderInfo(const char* typeName, HREPLFLD* folder, IReplObjHandler** handler) override {
        if (!typeName || std::strcmp(typeName, kTypeName) != 0 || !folder || !handler) return E_INVALIDARG;
        // Filters and the reference time are reloaded on every call, so options saved since the
        // last run take effect.
        m_rules.filters = readFilters(m_registry);
        m_rules.referenceTime = referenceTimeOf(m_env.memoFolder);
        // Leftovers are removed before any enumeration, so they are never listed as items.
        removeLeftovers();
        auto* h = new (std::nothrow) DeskmemoHandler(*this);
        if (!h) return E_OUTOFMEMORY;
        // A folder handle the caller already holds is reused. The handler is made first and
        // released again if the folder cannot be allocated.
        if (!*folder) {
            FolderObject* f = newFolder(kTypeName);
            if (!f) {
                h->Release();
                return E_OUTOFMEMORY;
            }
            *folder = f;
        }
        *handler = h;
        return S_OK;
    }

    HRESULT IsFolderChanged(HREPLFLD, int* changed) override {
        // Always reports a change, so the service enumerates the folder on every run.
        if (changed) *changed = 1;
        return S_OK;
    }

    HRESULT FindFirstItem(HREPLFLD folder, HREPLITEM* item, int* exists) override {
        // Closing first resets the tally, so the size and count limits count from zero in each
        // enumeration.
        FindItemClose(folder);
        // A memo folder that cannot be listed must not look like one whose memos were all
        // deleted: the service would delete them on the handheld too.
        std::error_code ec;
        if (!fs::is_directory(m_env.memoFolder, ec) || ::access(m_env.memoFolder.c_str(), R_OK | X_OK) != 0)
            return hresultFromError(uint32_t(ENOENT));
        // File names come back relative to the memo folder.
        m_listing = listMatchingFiles(m_env.memoFolder, "DR*.DRD");
        m_listingAt = 0;
        return FindNextItem(folder, item, exists);
    }

    HRESULT FindNextItem(HREPLFLD, HREPLITEM* item, int* exists) override {
        if (!item || !exists) return E_INVALIDARG;
        *item = nullptr;
        *exists = 0;
        while (m_listingAt < m_listing.size()) {
            fs::path path = m_env.memoFolder / m_listing[m_listingAt++];
            // The tally passed here holds only the memos accepted so far. The file being checked
            // is added only after it passes, which is what the limits expect.
            if (!isReplicated(path, m_rules, &m_tally)) continue;
            struct stat st{};
            if (::stat(path.c_str(), &st) != 0) continue; // gone since the listing
            ItemObject* it = newItem(path, device::fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
            if (!it) return E_OUTOFMEMORY;
            m_tally.count += 1;
            m_tally.size += uint64_t(st.st_size);
            *item = it;
            *exists = 1;
            return S_OK;
        }
        // The end of the listing is S_OK with exists set to 0, not an error.
        return S_OK;
    }

    HRESULT FindItemClose(HREPLFLD) override {
        m_listing.clear();
        m_listingAt = 0;
        m_tally = {};
        return S_OK;
    }

    // With null bytes it only reports the size. Layout: a 4-byte kind, a 260-byte name field, and,
    // for items, an 8-byte time after the name. An unknown handle yields its 4-byte kind.
    uint32_t ObjectToBytes(HREPLOBJ object, uint8_t* bytes) override {
        if (FolderObject* f = asFolder(object)) {
            if (bytes) {
                std::memset(bytes, 0, kSerialisedFolderSize);
                le::putU32(bytes, f->kind);
                copyText(reinterpret_cast<char*>(bytes + 4), kNameField, f->typeName);
            }
            return kSerialisedFolderSize;
        }
        if (ItemObject* it = asItem(object)) {
            if (bytes) {
                std::memset(bytes, 0, kSerialisedItemSize);
                le::putU32(bytes, it->kind);
                // A path too long for the field is kept by its name: the folder is known.
                std::string path = it->path.string();
                // Traced: a path of 300 characters would not fit in 259, so only its file name is
                // stored.
                if (path.size() >= kNameField) path = it->path.filename().string();
                copyText(reinterpret_cast<char*>(bytes + 4), kNameField, path);
                le::putU64(bytes + 4 + kNameField, it->time);
            }
            return kSerialisedItemSize;
        }
        if (bytes && object) le::putU32(bytes, object->kind);
        return 4;
    }

    HREPLOBJ BytesToObject(const uint8_t* bytes, uint32_t length) override {
        // The name is read with strnlen bounded by the field width, so a field without a
        // terminator cannot run past it.
        if (!bytes || length < 4) return nullptr;
        const uint32_t kind = le::getU32(bytes);
        auto field = [&] {
            const char* text = reinterpret_cast<const char*>(bytes + 4);
            return std::string(text, strnlen(text, kNameField));
        };
        if (kind == uint32_t(ObjectKind::Folder) && length >= kSerialisedFolderSize) {
            std::string name = field();
            // A folder is rebuilt only when its stored name is this store's type name.
            return name == kTypeName ? newFolder(name) : nullptr;
        }
        if (kind == uint32_t(ObjectKind::Item) && length >= kSerialisedItemSize) {
            fs::path stored = field();
            if (stored.filename().empty()) return nullptr;
            // Items live in the memo folder; a stored path elsewhere (the app home moved, or a
            // name kept alone) is taken by its file name.
            fs::path path = stored.parent_path() == m_env.memoFolder ? stored : m_env.memoFolder / stored.filename();
            return newItem(std::move(path), le::getU64(bytes + 4 + kNameField));
        }
        return nullptr;
    }

    // Deletes by concrete type. Handles of unknown kind are left alone.
    void FreeObject(HREPLOBJ object) override {
        if (FolderObject* f = asFolder(object))
            delete f;
        else if (ItemObject* it = asItem(object))
            delete it;
    }

    // Returns 1 after copying, or 0 when the two handles are not of the same known kind.
    int CopyObject(HREPLOBJ source, HREPLOBJ destination) override {
        if (FolderObject* from = asFolder(source)) {
            FolderObject* to = asFolder(destination);
            if (!to) return 0;
            to->typeName = from->typeName;
            return 1;
        }
        ItemObject* from = asItem(source);
        ItemObject* to = asItem(destination);
        if (!from || !to) return 0;
        to->path = from->path;
        to->time = from->time;
        return 1;
    }

    HRESULT IsValidObject(HREPLFLD folder, HREPLITEM item, uint32_t) override {
        if (folder && !asFolder(folder)) return E_HANDLE;
        if (!item) return S_OK;
        ItemObject* it = asItem(item);
        if (!it) return E_HANDLE;
        std::error_code ec;
        // An item is gone once its file is missing or it no longer passes the filters. The limits
        // are not applied here.
        return fs::exists(it->path, ec) && isReplicated(it->path, m_rules, nullptr) ? S_OK : REPL_E_OBJECT_GONE;
    }

    HRESULT ActivateDialog(uint32_t dialog, void* parent, HREPLFLD folder, IEnumReplItem* items) override {
        if (!parent || !folder || !items) return E_INVALIDARG;
        if (dialog != 0) return E_NOTIMPL;
        // The callback's answer: negative means it failed, zero means cancelled, positive means
        // confirmed. A missing callback counts as failed.
        const int answer = m_env.optionsDialog ? m_env.optionsDialog(parent) : -1;
        if (answer < 0) return E_FAIL;
        return answer ? S_OK : REPL_E_DIALOG_CANCELLED;
    }

    HRESULT GetObjTypeUIData(HREPLFLD, ReplObjectUiData* data) override {
        if (!data) return E_INVALIDARG;
        // Same form as the registered icon: module path, comma, then the negative resource number.
        const std::string icon = m_env.modulePath + ", -" + std::to_string(kIconResource);
        copyText(data->largeIcon, sizeof data->largeIcon, icon);
        copyText(data->smallIcon, sizeof data->smallIcon, icon);
        copyText(data->typeName, sizeof data->typeName, kTypeName);
        copyText(data->itemName, sizeof data->itemName, "deskmemo Item");
        copyText(data->pluralName, sizeof data->pluralName, "deskmemo Items");
        return S_OK;
    }

    HRESULT GetConflictInfo(ReplConflictInfo* info) override {
        // The caller must set the structure size. Names and descriptions are filled in before any
        // outcome is chosen.
        if (!info || info->size != sizeof(ReplConflictInfo)) return E_INVALIDARG;
        ItemObject* local = asItem(info->localItem);
        ItemObject* remote = asItem(info->remoteItem);
        if (local) copyText(info->localName, sizeof info->localName, local->path.string());
        if (remote) copyText(info->remoteName, sizeof info->remoteName, remote->path.string());
        copyText(info->localDescription, sizeof info->localDescription, kItemDescription);
        copyText(info->remoteDescription, sizeof info->remoteDescription, kItemDescription);
        std::string remoteBytes;
        // Traced: if the remote file cannot be read, or both files hold the same bytes, the
        // conflict is ignored and nothing is written.
        if (!local || !remote || !readWholeFile(remote->path, remoteBytes)) return REPL_E_IGNORE_CONFLICT;
        std::string localBytes;
        if (readWholeFile(local->path, localBytes) && localBytes == remoteBytes) return REPL_E_IGNORE_CONFLICT;
        // Neither version is lost and nobody is asked: the other side's version becomes a memo of
        // its own, and the local one is stamped so that it goes across again.
        std::optional<memo::BodyKind> kind = bodyKindOf(local->path);
        if (!kind) return REPL_E_IGNORE_CONFLICT;
        // When no copy can be written, the item is reported unusable, and the local file keeps its
        // time.
        if (!keepConflictCopy(remoteBytes, *kind)) return REPL_E_OBJECT_UNUSABLE;
        ::utimensat(AT_FDCWD, local->path.c_str(), nullptr, 0);
        return REPL_E_IGNORE_CONFLICT;
    }

    // Reports success without doing anything.
    HRESULT RemoveDuplicates(const char*, uint32_t) override { return S_OK; }

    // ---- For the handler ----
    const fs::path& memoFolder() const { return m_env.memoFolder; }
    // Read by DeleteObj to choose between removing a memo and only stopping its synchronisation.
    bool deleteOnDesktop() const { return m_rules.filters.deleteOnDesktop; }

private:
    // Drops the notify reference and leaves the live count it joined in the constructor.
    ~DeskmemoStore() override {
        releaseNotify();
        --liveObjects();
    }

    void releaseNotify() {
        if (m_notify) m_notify->Release();
        m_notify = nullptr;
    }

    // What a synchronisation cut short may leave: a conflict object never settled, a memo half
    // received, a desktop write never renamed. None of them is a memo; a new run starts afresh.
    void removeLeftovers() {
        // Removal errors are ignored. A file that cannot be removed stays, and it is not a memo
        // name for the listing.
        for (const char* pattern : {"DR*.DRD.CFT", "DR*.DRD.~im", "DR*.DRD.~dr"})
            for (const std::string& name : listMatchingFiles(m_env.memoFolder, pattern)) {
                std::error_code ec;
                fs::remove(m_env.memoFolder / name, ec);
            }
    }

    // Writes the other side's version under a new name, unless an interrupted earlier run left
    // exactly this copy already (then it is not made twice).
    bool keepConflictCopy(const std::string& bytes, memo::BodyKind kind) {
        // Every memo file of the same kind is read and compared, so the cost grows with the
        // folder's size.
        for (const std::string& name : listMatchingFiles(m_env.memoFolder, kind == memo::BodyKind::Ink ? "DRD*.DRD" : "DRP*.DRD")) {
            std::string existing;
            if (readWholeFile(m_env.memoFolder / name, existing) && existing == bytes) return true;
        }
        std::optional<fs::path> name = newMemoName(m_env.memoFolder, kind);
        // Fails when no free name is found or the atomic write fails.
        return name && writeFileAtomically(*name, bytes);
    }

    StoreEnvironment m_env;
    reg::Store m_registry;
    IReplNotify* m_notify = nullptr;
    bool m_initialised = false;
    ReplicationRules m_rules;
    // File names relative to m_env.memoFolder, with m_listingAt as the cursor into them.
    std::vector<std::string> m_listing;
    size_t m_listingAt = 0;
    // Count and total size of the items accepted in the current enumeration.
    EnumerationTally m_tally;
};

// ---- The object handler ----

DeskmemoHandler::DeskmemoHandler(DeskmemoStore& store) : m_store(store) {
    // The reference keeps the store alive for as long as the handler exists. The destructor
    // releases it.
    m_store.AddRef();
    ++liveObjects();
}

DeskmemoHandler::~DeskmemoHandler() {
    // Only the assembler state is reset. A temporary file on disk is removed by the callers.
    clearIncoming();
    m_store.Release();
    --liveObjects();
}

void DeskmemoHandler::clearIncoming() {
    m_incoming.reset();
    m_incomingPath.clear();
}

HRESULT DeskmemoHandler::Setup(ReplSetup* setup) {
    if (!setup) return E_INVALIDARG;
    // Any state from the previous item is dropped, so every item starts without leftovers.
    m_setup = setup;
    m_source.clear();
    clearIncoming();
    if (setup->read) {
        try {
            // A buffer is made only for reading, and an allocation failure is reported instead of
            // thrown.
            m_packet.assign(REPL_PACKET_SIZE, 0);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

HRESULT DeskmemoHandler::Reset(ReplSetup*) {
    // shrink_to_fit releases the packet buffer between runs.
    m_packet.clear();
    m_packet.shrink_to_fit();
    m_source.clear();
    clearIncoming();
    return S_OK;
}

HRESULT DeskmemoHandler::GetPacket(const uint8_t** data, uint32_t* length, uint32_t) {
    if (!data || !length) return E_INVALIDARG;
    *data = nullptr;
    *length = 0;
    if (!m_setup || m_packet.size() != REPL_PACKET_SIZE) return E_FAIL;
    ItemObject* item = asItem(m_setup->item);
    if (!item) return REPL_E_OBJECT_UNUSABLE;
    // The first call for an item converts the whole file. Later calls take the following chunks
    // from m_source until it is used up.
    if (!m_source.active()) {
        const std::string name = item->path.filename().string();
        uint32_t kind = REPL_PACKET_KIND_UNUSABLE;
        if (name.size() >= 3 && equalsIgnoreCase(name.substr(0, 3), "DRP")) kind = REPL_PACKET_KIND_TEXT;
        // Traced: "drd12.drd" matches the drawing prefix ignoring case. A name with neither prefix
        // is unusable.
        if (name.size() >= 3 && equalsIgnoreCase(name.substr(0, 3), "DRD")) kind = REPL_PACKET_KIND_DRAWING;
        if (kind == REPL_PACKET_KIND_UNUSABLE) return REPL_E_OBJECT_UNUSABLE;
        // Converted in memory: an interrupted transfer leaves nothing behind in the memo folder.
        std::optional<std::string> device = sync::deviceFileFromDesktop(
            item->path, kind == REPL_PACKET_KIND_TEXT ? memo::BodyKind::Text : memo::BodyKind::Ink);
        if (!device) return REPL_E_OBJECT_UNUSABLE;
        m_source.start(std::move(*device), kind);
    }
    uint32_t n = 0;
    const HRESULT hr = m_source.next(m_packet.data(), n);
    if (!succeeded(hr)) return REPL_E_OBJECT_UNUSABLE;
    *data = m_packet.data();
    *length = n;
    // The result of next() is passed through, so the service sees whether more packets follow.
    return hr;
}

HRESULT DeskmemoHandler::SetPacket(const uint8_t* data, uint32_t length) {
    if (!m_setup || m_setup->read) return E_FAIL;
    const repl::PacketAssembler::Step step = m_incoming.accept(data, length);
    // On refusal, any partial temporary file is removed and the assembler's own error is returned.
    if (step.action == repl::PacketAssembler::Action::Refuse) {
        if (!m_incomingPath.empty()) {
            std::error_code ec;
            fs::remove(m_incomingPath, ec);
        }
        clearIncoming();
        return step.error;
    }
    const memo::BodyKind kind = m_incoming.kind() == REPL_PACKET_KIND_DRAWING ? memo::BodyKind::Ink : memo::BodyKind::Text;
    if (step.action == repl::PacketAssembler::Action::Start) {
        // A new item without a handle gets a fresh name. For a conflict, the name gains a .CFT
        // suffix, which DeleteObj always removes and the next run clears as a leftover.
        if ((m_setup->flags & REPL_SETUP_NEW) && !m_setup->item) {
            std::optional<fs::path> name = newMemoName(m_store.memoFolder(), kind);
            if (!name) return REPL_E_OBJECT_UNUSABLE;
            if (m_setup->flags & REPL_SETUP_CONFLICT) *name += ".CFT";
            m_setup->item = newItem(*name, 0);
            if (!m_setup->item) return E_OUTOFMEMORY;
        }
        ItemObject* item = asItem(m_setup->item);
        // A memo arriving for a desktop file of the other kind would make a file the desktop
        // program cannot open under that name.
        if (!item || bodyKindOf(item->path) != kind) {
            clearIncoming();
            return REPL_E_OBJECT_UNUSABLE;
        }
        m_incomingPath = item->path;
        m_incomingPath += ".~im";
    }
    // The first packet creates the temporary file, and each later packet appends to it.
    if (!repl::writeIncoming(m_incomingPath, step.action == repl::PacketAssembler::Action::Start, step.data)) {
        std::error_code ec;
        fs::remove(m_incomingPath, ec);
        clearIncoming();
        return REPL_E_OBJECT_UNUSABLE;
    }
    if (!step.last) return S_OK;

    std::string deviceFile;
    const bool read = readWholeFile(m_incomingPath, deviceFile);
    ItemObject* item = asItem(m_setup->item);
    // The conversion writes straight to the item's path. The temporary file goes in every case.
    const bool converted = read && item && sync::succeeded(sync::desktopFromDeviceFile(deviceFile, kind, item->path));
    std::error_code ec;
    fs::remove(m_incomingPath, ec);
    clearIncoming();
    if (!converted) return REPL_E_OBJECT_UNUSABLE;
    // The stored time now matches the file just written, so the next IsItemChanged does not see it
    // as a fresh change.
    if (std::optional<uint64_t> time = device::lastWriteTime(item->path)) item->time = *time;
    return S_OK;
}

HRESULT DeskmemoHandler::DeleteObj(ReplSetup* setup) {
    if (!setup) return E_INVALIDARG;
    ItemObject* item = asItem(setup->item);
    if (!item) return REPL_E_OBJECT_UNUSABLE;
    std::error_code ec;
    // A file that no longer exists counts as deleted.
    if (!fs::exists(item->path, ec)) return S_OK; // already gone
    // Conflict copies are always removed. Other memos are removed only when the filters allow
    // deleting on the desktop.
    if (endsWithIgnoreCase(item->path.string(), ".CFT") || m_store.deleteOnDesktop()) {
        fs::remove(item->path, ec);
        return ec ? REPL_E_OBJECT_UNUSABLE : S_OK;
    }
    // Kept on the desktop, but no longer sent to the handheld.
    return sync::stopSynchronising(item->path) ? S_OK : REPL_E_OBJECT_UNUSABLE;
}

} // namespace

// A function-local static gives one counter for the library, created on first use.
std::atomic<long>& liveObjects() {
    static std::atomic<long> count{0};
    return count;
}

// Returns null when allocation fails.
IReplStore* createStore(StoreEnvironment environment) { return new (std::nothrow) DeskmemoStore(std::move(environment)); }

} // namespace dm::syncprov
