// SPDX-License-Identifier: MIT
// The library's exports: class factory, unload check and registration.
#include "sync/desktop/syncprov.h"

#include "memo/memostore.h"
#include "platform/comobject.h"
#include "platform/fileutil.h"
#include "platform/qt/syncnotice.h"
#include "platform/registry.h"
#include "sync/desktop/deskmemostore.h"
#ifdef DM_SYNCPROV_OPTIONS_DIALOG
#include "sync/desktop/optionsdialog.h"

#include <QApplication>
#include <QWidget>
#endif

#include <atomic>
#include <dlfcn.h>
#include <new>

using namespace dm;
using namespace dm::syncprov;

namespace {

// Win32 error codes, which hresultFromError turns into 0x80070002 and 0x80070005.
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorAccessDenied = 5;

// Finds the shared object that contains DllGetClassObject. Gives an absolute path when one can be
// formed, the name as the loader reported it otherwise, and an empty string when dladdr fails.
std::string modulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&DllGetClassObject), &info) && info.dli_fname) {
        std::error_code ec;
        std::filesystem::path p = std::filesystem::absolute(info.dli_fname, ec);
        return ec ? std::string(info.dli_fname) : p.string();
    }
    return {};
}

// Everything a store needs is gathered when the store is created, so the memo folder is fixed at
// that moment. The notice callback forwards each status value through sendSyncUpdate.
StoreEnvironment environment() {
    StoreEnvironment env;
    env.memoFolder = resolveAppHome({}) / memo::kDataRootName;
    env.registryFolder = reg::Store::defaultFolder();
    env.modulePath = modulePath();
    env.notice = [](uint32_t status) { dm::qt::sendSyncUpdate(dm::qt::kSyncDesktopPath, status); };
#ifdef DM_SYNCPROV_OPTIONS_DIALOG
    env.optionsDialog = [](void* parent) {
        // Gives -1 when the host process has no QApplication, because a widget dialog cannot be
        // shown there; otherwise 1 for OK and 0 for anything else.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return -1;
        return runOptionsDialog(static_cast<QWidget*>(parent)) ? 1 : 0;
    };
#endif
    return env;
}

// A factory without state; each CreateInstance makes a new store.
class ClassFactory final : public RefCounted<IClassFactory> {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // The out pointer is nulled first, so a failed query never leaves a stale value.
        if (!(iid == IID_IUnknown) && !(iid == IID_IClassFactory)) return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // Aggregation is refused.
        if (outer) return CLASS_E_NOAGGREGATION;
        IReplStore* store = createStore(environment());
        if (!store) return E_OUTOFMEMORY;
        const HRESULT hr = store->QueryInterface(iid, object);
        // Releasing the creation reference after the query leaves the caller's reference as the
        // only one taken here.
        store->Release();
        return hr;
    }
    // Server locks share the live-object counter, so DllCanUnloadNow refuses while any lock is
    // held; each lock needs a matching unlock.
    HRESULT LockServer(int lock) override {
        if (lock)
            ++liveObjects();
        else
            --liveObjects();
        return S_OK;
    }

private:
    // The private destructor means the factory can only be destroyed through its own reference
    // counting.
    ~ClassFactory() override = default;
};

} // namespace

HRESULT DllGetClassObject(const CLSID&, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // A new factory is made on each call. Releasing it after the query leaves it owned by the
    // caller's reference alone.
    auto* factory = new (std::nothrow) ClassFactory;
    if (!factory) return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

HRESULT DllCanUnloadNow() { return liveObjects().load() == 0 ? S_OK : S_FALSE; }

HRESULT DllRegisterServer() {
    reg::Store store(reg::Store::defaultFolder());
    // Nothing is written unless the sync service's object key already exists.
    if (!store.keyExists(reg::Hive::LocalMachine, kSyncObjectsKey)) return hresultFromError(kErrorFileNotFound);
    const std::string path = modulePath();
    const std::string classKey = kSyncprovClassKey;
    const std::string progIdKey = kSyncprovProgIdKey;
    bool ok = store.update(reg::Hive::ClassesRoot, [&](reg::HiveData& data) {
        data.setValue(classKey + "\\InprocServer32", {"", reg::Type::String, path, 0});
        data.setValue(classKey + "\\ProgId", {"", reg::Type::String, kProgramId, 0});
        data.setValue(progIdKey, {"", reg::Type::String, "deskmemoActSync", 0});
        data.setValue(progIdKey, {"Display Name", reg::Type::String, kStoreDescription, 0});
        data.setValue(progIdKey + "\\CLSID", {"", reg::Type::String, "{483A2263-9CB9-4682-8367-C444726AD0AF}", 0});
    });
    // The LocalMachine hive is written only when the ClassesRoot update succeeded.
    ok = ok && store.update(reg::Hive::LocalMachine, [&](reg::HiveData& data) {
        data.setValue(kSyncprovObjectKey, {"", reg::Type::String, "deskmemo Object", 0});
        data.setValue(kSyncprovObjectKey, {"Display Name", reg::Type::String, "rur", 0});
        data.setValue(kSyncprovObjectKey, {"Plural Name", reg::Type::String, "rur 항목", 0});
        data.setValue(kSyncprovObjectKey, {"Store", reg::Type::String, kProgramId, 0});
        // The icon value has the form "<module path>, -<resource id>".
        data.setValue(kSyncprovObjectKey, {"DefaultIcon", reg::Type::String, path + ", -" + std::to_string(kIconResource), 0});
    });
    return ok ? S_OK : hresultFromError(kErrorAccessDenied);
}

HRESULT DllUnregisterServer() {
    reg::Store store(reg::Store::defaultFolder());
    bool ok = store.update(reg::Hive::ClassesRoot, [](reg::HiveData& data) {
        data.removeKey(kSyncprovClassKey);
        data.removeKey(kSyncprovProgIdKey);
    });
    // Unregistration removes the same keys, again touching LocalMachine only after ClassesRoot was
    // written.
    ok = ok && store.update(reg::Hive::LocalMachine, [](reg::HiveData& data) { data.removeKey(kSyncprovObjectKey); });
    return ok ? S_OK : hresultFromError(kErrorAccessDenied);
}
