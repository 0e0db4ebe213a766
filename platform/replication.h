// SPDX-License-Identifier: MIT
// The contract between the sync service and the two synchronisation providers it loads: the
// desktop store (a shared library exporting the Dll... functions, handing out an IReplStore) and
// the handheld provider (a shared library exporting InitObjType, ObjectNotify, GetObjTypeInfo
// and ReportStatus). Both move one object at a time through an IReplObjHandler in packets.
//
// These are our own declarations of the COM-style interfaces, written from the methods the
// providers implement; the service and the providers are built from this one header, so the
// method order (the vtable slots) is what binds them. Results are HRESULTs; Booleans are int.
#pragma once

#include <cstdint>

// ---- Results ---------------------------------------------------------------------------------
typedef int32_t HRESULT;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
inline constexpr HRESULT E_POINTER = HRESULT(0x80004003);
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005);
inline constexpr HRESULT E_HANDLE = HRESULT(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HRESULT(0x80040111);

// Replication results.
inline constexpr HRESULT REPL_S_LAST_PACKET = HRESULT(0x00140001);     // GetPacket: this was the last one
inline constexpr HRESULT REPL_E_DIALOG_CANCELLED = HRESULT(0x80140003);
inline constexpr HRESULT REPL_E_IGNORE_CONFLICT = HRESULT(0x80140005); // both versions are kept; nothing to ask
inline constexpr HRESULT REPL_E_OBJECT_GONE = HRESULT(0x80140007);     // the item is no longer valid
inline constexpr HRESULT REPL_E_OBJECT_UNUSABLE = HRESULT(0x80140101); // cannot be read, converted or written: skip it

inline constexpr bool succeeded(HRESULT hr) { return hr >= 0; }
// A system error number (errno or a Windows error code) as a failure result.
inline constexpr HRESULT hresultFromError(uint32_t error) {
    return error == 0 ? S_OK : HRESULT(0x80070000u | (error & 0xFFFFu));
}

// ---- GUIDs -----------------------------------------------------------------------------------
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IReplStore = {0xA417BC0F, 0x7BE1, 0x11CE, {0xAD, 0x82, 0x00, 0xAA, 0x00, 0x6E, 0xC5, 0x59}};

// ---- Interfaces common to both sides ---------------------------------------------------------
// Destruction goes through Release() only.
struct IUnknown {
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    virtual HRESULT LockServer(int lock) = 0;

protected:
    ~IClassFactory() = default;
};

// The provider's objects as the service sees them: opaque handles it stores (as bytes, through
// ObjectToBytes), compares and frees only through the store.
typedef struct ReplObjectTag* HREPLOBJ;
typedef HREPLOBJ HREPLITEM;
typedef HREPLOBJ HREPLFLD;

// One object's transfer, handed to IReplObjHandler::Setup, Reset and DeleteObj.
inline constexpr uint32_t REPL_SETUP_CONFLICT = 0x1; // the object arrives as the other side of a conflict
inline constexpr uint32_t REPL_SETUP_NEW = 0x2;      // the object is new on the receiving side
struct ReplSetup {
    uint32_t size = sizeof(ReplSetup);
    int read = 0;        // nonzero: the handler sends the object (GetPacket); zero: receives (SetPacket)
    uint32_t flags = 0;  // REPL_SETUP_*
    // Desktop store: the folder and the item; the store attaches a new item when it receives a new object.
    HREPLFLD folder = nullptr;
    HREPLITEM item = nullptr;
    // Handheld: the object identifier of the object, and the one it has after SetPacket.
    uint32_t oid = 0;
    uint32_t newOid = 0;
};

// Packets: a 32-bit flag word, then at most 3996 bytes of the handheld memo file. The low 4 bits
// of the first packet give the memo kind; later packets carry 0x10; the last one has 0x20 added.
inline constexpr uint32_t REPL_PACKET_SIZE = 4000;
inline constexpr uint32_t REPL_PACKET_DATA = REPL_PACKET_SIZE - 4;
inline constexpr uint32_t REPL_PACKET_KIND_MASK = 0x0F;
inline constexpr uint32_t REPL_PACKET_KIND_TEXT = 1;
inline constexpr uint32_t REPL_PACKET_KIND_DRAWING = 2;
inline constexpr uint32_t REPL_PACKET_KIND_UNUSABLE = 15;
inline constexpr uint32_t REPL_PACKET_MORE = 0x10;
inline constexpr uint32_t REPL_PACKET_LAST = 0x20;

struct IReplObjHandler : IUnknown {
    virtual HRESULT Setup(ReplSetup* setup) = 0;
    virtual HRESULT Reset(ReplSetup* setup) = 0;
    // `*data` points into the handler's buffer, valid until the next call.
    virtual HRESULT GetPacket(const uint8_t** data, uint32_t* length, uint32_t recommended) = 0;
    virtual HRESULT SetPacket(const uint8_t* data, uint32_t length) = 0;
    virtual HRESULT DeleteObj(ReplSetup* setup) = 0;

protected:
    ~IReplObjHandler() = default;
};

// ---- The desktop store -----------------------------------------------------------------------
// The service's side, handed to Initialize.
struct IReplNotify : IUnknown {
    // The store reports an item changed, created or deleted behind the service's back.
    virtual HRESULT OnItemNotify(uint32_t what, const char* programId, const char* typeName, HREPLITEM item,
                                 uint32_t flags) = 0;

protected:
    ~IReplNotify() = default;
};

// The items a dialog is about (ActivateDialog).
struct IEnumReplItem : IUnknown {
    virtual HRESULT Next(HREPLITEM* item) = 0; // S_FALSE at the end
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumReplItem() = default;
};

inline constexpr uint32_t REPL_STORE_SINGLE_THREADED = 0x1;
struct ReplStoreInfo {
    uint32_t size = sizeof(ReplStoreInfo);
    uint32_t flags = 0;          // REPL_STORE_*
    char programId[256] = {};    // NUL-terminated
    char description[256] = {};  // UTF-8
    uint32_t storeIdLength = 0;  // out: bytes of the store identifier
    uint32_t storeIdMax = 0;     // in: room at storeId
    uint8_t* storeId = nullptr;  // in: the caller's buffer
};

struct ReplObjectUiData {
    uint32_t size = sizeof(ReplObjectUiData);
    char largeIcon[520] = {};    // "module path, -resource" (32x32)
    char smallIcon[520] = {};    // the same for 16x16
    char typeName[80] = {};      // the object type
    char itemName[80] = {};      // one item
    char pluralName[80] = {};    // several items
};

struct ReplConflictInfo {
    uint32_t size = sizeof(ReplConflictInfo);
    HREPLFLD folder = nullptr;
    HREPLITEM localItem = nullptr;
    HREPLITEM remoteItem = nullptr;  // the other side's version, received as a conflict object
    char localName[260] = {};        // out
    char localDescription[260] = {}; // out
    char remoteName[260] = {};
    char remoteDescription[260] = {};
};

// IReplStore::ReportStatus codes.
inline constexpr uint32_t REPL_STATUS_SYNC_ENDED = 2;
inline constexpr uint32_t REPL_STATUS_CHANGE_CHECK = 3;
inline constexpr uint32_t REPL_STATUS_RELEASE = 6;

struct IReplStore : IUnknown {
    virtual HRESULT Initialize(IReplNotify* notify, uint32_t flags) = 0;
    virtual HRESULT GetStoreInfo(ReplStoreInfo* info) = 0;
    virtual HRESULT ReportStatus(HREPLFLD folder, HREPLITEM item, uint32_t status, uint32_t param) = 0;
    virtual int CompareStoreIDs(const uint8_t* a, uint32_t lengthA, const uint8_t* b, uint32_t lengthB) = 0;
    virtual int CompareItem(HREPLITEM a, HREPLITEM b) = 0;
    virtual int IsItemChanged(HREPLFLD folder, HREPLITEM item, HREPLITEM reference) = 0;
    virtual int IsItemReplicated(HREPLFLD folder, HREPLITEM item) = 0;
    virtual HRESULT UpdateItem(HREPLFLD folder, HREPLITEM item, HREPLOBJ source) = 0;
    virtual HRESULT GetFolderInfo(const char* typeName, HREPLFLD* folder, IReplObjHandler** handler) = 0;
    virtual HRESULT IsFolderChanged(HREPLFLD folder, int* changed) = 0;
    virtual HRESULT FindFirstItem(HREPLFLD folder, HREPLITEM* item, int* exists) = 0;
    virtual HRESULT FindNextItem(HREPLFLD folder, HREPLITEM* item, int* exists) = 0;
    virtual HRESULT FindItemClose(HREPLFLD folder) = 0;
    // Writes the object's serialised form to `bytes` (when not null); returns its length.
    virtual uint32_t ObjectToBytes(HREPLOBJ object, uint8_t* bytes) = 0;
    // Rebuilds an object from `length` bytes; null when they are not one.
    virtual HREPLOBJ BytesToObject(const uint8_t* bytes, uint32_t length) = 0;
    virtual void FreeObject(HREPLOBJ object) = 0;
    virtual int CopyObject(HREPLOBJ source, HREPLOBJ destination) = 0;
    virtual HRESULT IsValidObject(HREPLFLD folder, HREPLITEM item, uint32_t flags) = 0;
    // `parent` is the caller's window (a QWidget in the same process).
    virtual HRESULT ActivateDialog(uint32_t dialog, void* parent, HREPLFLD folder, IEnumReplItem* items) = 0;
    virtual HRESULT GetObjTypeUIData(HREPLFLD folder, ReplObjectUiData* data) = 0;
    virtual HRESULT GetConflictInfo(ReplConflictInfo* info) = 0;
    virtual HRESULT RemoveDuplicates(const char* programId, uint32_t flags) = 0;

protected:
    ~IReplStore() = default;
};

// The desktop store library's exports.
typedef HRESULT (*DllGetClassObjectFn)(const CLSID& clsid, const IID& iid, void** object);
typedef HRESULT (*DllCanUnloadNowFn)();
typedef HRESULT (*DllRegisterServerFn)();
typedef HRESULT (*DllUnregisterServerFn)();

// ---- The handheld provider -------------------------------------------------------------------
// ReplObjectNotify::flags.
inline constexpr uint32_t REPL_NOTIFY_FILE = 0x1;
inline constexpr uint32_t REPL_NOTIFY_CHANGED = 0x10;
inline constexpr uint32_t REPL_NOTIFY_DELETED = 0x20;
inline constexpr uint32_t REPL_NOTIFY_CLEAR_CHANGE = 0x40; // the object went across; mark it synchronised

// A change of the handheld's file system, or (no change flag) one existing object during the
// enumeration. The provider answers through `objects` and the two counts: the objects it reports
// changed come first, then those it reports deleted (in the enumeration: unchanged).
struct ReplObjectNotify {
    uint32_t size = sizeof(ReplObjectNotify);
    uint32_t flags = 0;           // REPL_NOTIFY_*
    char16_t typeName[80] = {};   // NUL-terminated
    uint32_t oid = 0;             // the object concerned
    const uint32_t* objects = nullptr;
    uint32_t changedCount = 0;
    uint32_t deletedCount = 0;
};

struct ReplObjectTypeInfo {
    uint32_t size = sizeof(ReplObjectTypeInfo);
    char16_t typeName[80] = {};
    uint32_t objectCount = 0;
    uint64_t totalSize = 0;
    uint64_t lastModified = 0;    // FILETIME
};

// Handheld ReportStatus codes.
inline constexpr uint32_t REPL_DEVICE_SYNC_BEGINS = 1;
inline constexpr uint32_t REPL_DEVICE_SYNC_ENDED = 2;
// Our own: between BEGINS and ENDED the provider may keep what it writes down about objects in
// memory; at CHECKPOINT (and at ENDED) it makes everything so far durable, answering FALSE when
// it could not. The sync service saves its state only after a checkpoint that succeeded.
inline constexpr uint32_t REPL_DEVICE_SYNC_CHECKPOINT = 0x8001;

typedef int (*InitObjTypeFn)(const char16_t* typeName, IReplObjHandler** handler, uint32_t partnerBit);
typedef int (*ObjectNotifyFn)(ReplObjectNotify* notify);
typedef int (*GetObjTypeInfoFn)(ReplObjectTypeInfo* info);
typedef int (*ReportStatusFn)(const char16_t* typeName, uint32_t status, uint32_t param);
