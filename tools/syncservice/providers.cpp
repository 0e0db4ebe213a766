// SPDX-License-Identifier: MIT
#include "tools/syncservice/providers.h"

#include "platform/device/deviceroot.h"
#include "platform/guid.h"
#include "platform/sharedlibrary.h"

#include <cstdio>
#include <vector>

namespace dm::syncservice {
namespace {

// Prints the code as its unsigned bit pattern with a 0x prefix and eight upper-case hex digits.
// The ten characters and the terminator fit in the 16-byte buffer.
std::string hresultText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", uint32_t(hr));
    return text;
}

// GUID text in the registry's form into the COM layout (Data1..3 little-endian words).
std::optional<CLSID> clsidFrom(std::string_view text) {
    // Text that Guid::fromString cannot read gives nullopt, which load reports as a class with no
    // library.
    std::optional<Guid> g = Guid::fromString(text);
    if (!g) return std::nullopt;
    const auto& b = g->bytes;
    CLSID id{};
    // Data1 is built with byte 0 as its lowest byte. For example, bytes 01 02 03 04 give
    // 0x04030201. Data2 and Data3 take their two bytes the same way.
    id.Data1 = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    id.Data2 = uint16_t(b[4] | b[5] << 8);
    id.Data3 = uint16_t(b[6] | b[7] << 8);
    // The last eight bytes are copied in order, with no reordering.
    for (int i = 0; i < 8; ++i) id.Data4[i] = b[8 + i];
    return id;
}

// A provider library stays loaded until the program ends: objects of the Qt libraries it uses
// may outlive the provider. nullptr with `error` set when it cannot be loaded.
const SharedLibrary* openLibrary(const std::string& path, std::string& error) {
    // The list is allocated once and never deleted, so no library is unloaded during static
    // destruction. Each call opens and appends again, so opening the same path twice keeps two
    // entries.
    static auto* const loaded = new std::vector<std::unique_ptr<SharedLibrary>>;
    auto library = std::make_unique<SharedLibrary>();
    // On failure the unique_ptr frees the unopened library and nothing is added to the list.
    if (!library->open(path)) {
        error = "cannot load " + path + ": " + library->error();
        return nullptr;
    }
    // The returned pointer is owned by the list and stays valid for the rest of the process.
    return loaded->emplace_back(std::move(library)).get();
}

// Environment variable set for the length of one call.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        // The old value is copied into a std::string because setenv may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. Both callers pass a string
    // literal.
    const char* m_name;
    // nullopt means the variable was unset before, so the destructor removes it rather than
    // leaving an empty value.
    std::optional<std::string> m_old;
};

} // namespace

// Drops the one reference taken by CreateInstance. The library stays loaded because openLibrary
// never unloads.
DesktopProvider::~DesktopProvider() {
    if (m_store) m_store->Release();
}

// Follows three lookups in turn: the program id, then its CLSID, then the library in the
// InprocServer32 default value. Each failure sets `error` and returns nullptr.
std::unique_ptr<DesktopProvider> DesktopProvider::load(const reg::Store& registry, std::string& error) {
    std::string progId, clsidText, library;
    if (registry.getString(reg::Hive::LocalMachine, kDesktopObjectKey, "Store", progId) != reg::Result::Ok || progId.empty()) {
        error = "the desktop provider is not registered (no \"Store\" under HKLM\\" + std::string(kDesktopObjectKey) + ")";
        return nullptr;
    }
    // The empty value name reads the key's default value.
    if (registry.getString(reg::Hive::ClassesRoot, progId + "\\CLSID", "", clsidText) != reg::Result::Ok) {
        error = "no class registered for " + progId;
        return nullptr;
    }
    // The same text is both parsed and used as the key name, so the CLSID key must be spelled
    // exactly as the program id's value gives it.
    std::optional<CLSID> clsid = clsidFrom(clsidText);
    if (!clsid ||
        registry.getString(reg::Hive::ClassesRoot, "CLSID\\" + clsidText + "\\InprocServer32", "", library) != reg::Result::Ok ||
        library.empty()) {
        error = "no library registered for the class " + clsidText;
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it. An early return destroys `p`
    // with m_store still null, so nothing is released.
    std::unique_ptr<DesktopProvider> p(new DesktopProvider);
    p->m_library = library;
    // openLibrary fills `error` itself.
    if (!(p->m_handle = openLibrary(library, error))) return nullptr;
    auto getClassObject = p->m_handle->function<DllGetClassObjectFn>("DllGetClassObject");
    if (!getClassObject) {
        error = library + " has no DllGetClassObject";
        return nullptr;
    }
    void* object = nullptr;
    HRESULT hr = getClassObject(*clsid, IID_IClassFactory, &object);
    if (!succeeded(hr) || !object) {
        error = "DllGetClassObject failed: " + hresultText(hr);
        return nullptr;
    }
    auto* factory = static_cast<IClassFactory*>(object);
    void* store = nullptr;
    hr = factory->CreateInstance(nullptr, IID_IReplStore, &store);
    // The factory is released right after one use, whether or not CreateInstance succeeded.
    factory->Release();
    if (!succeeded(hr) || !store) {
        error = "the desktop provider made no store: " + hresultText(hr);
        return nullptr;
    }
    // Ownership of the new reference passes to the provider, which releases it in its destructor.
    p->m_store = static_cast<IReplStore*>(store);
    return p;
}

DeviceProvider::~DeviceProvider() = default;

// On the handheld side, "Store" names the library directly; no class lookup is involved.
std::unique_ptr<DeviceProvider> DeviceProvider::load(std::string& error) {
    std::string library;
    if (device::registry().getString(reg::Hive::LocalMachine, kDeviceObjectKey, "Store", library) != reg::Result::Ok ||
        library.empty()) {
        error = "the handheld provider is not registered in the device registry (HKLM\\" + std::string(kDeviceObjectKey) + ")";
        return nullptr;
    }
    std::unique_ptr<DeviceProvider> p(new DeviceProvider);
    p->m_library = library;
    if (!(p->m_handle = openLibrary(library, error))) return nullptr;
    p->initObjType = p->m_handle->function<InitObjTypeFn>("InitObjType");
    p->objectNotify = p->m_handle->function<ObjectNotifyFn>("ObjectNotify");
    p->getObjTypeInfo = p->m_handle->function<GetObjTypeInfoFn>("GetObjTypeInfo");
    p->reportStatus = p->m_handle->function<ReportStatusFn>("ReportStatus");
    // All four entry points are required. When one is missing, `p` is destroyed but the library
    // stays loaded.
    if (!p->initObjType || !p->objectNotify || !p->getObjTypeInfo || !p->reportStatus) {
        error = library + " lacks one of InitObjType, ObjectNotify, GetObjTypeInfo, ReportStatus";
        return nullptr;
    }
    return p;
}

// Steps run in the order written and stop at the first failure. Writes made before a failure are
// left in place.
bool registerAll(reg::Store& registry, const std::filesystem::path& program, const std::filesystem::path& desktopLibrary,
                 const std::filesystem::path& deviceLibrary, std::string& error) {
    if (!registry.createKey(reg::Hive::LocalMachine, kObjectsKey) ||
        !registry.setString(reg::Hive::LocalMachine, kAppPathsKey, "", program.string())) {
        error = "cannot write the registry in " + registry.folder().string();
        return false;
    }
    std::string loadError;
    const SharedLibrary* handle = openLibrary(desktopLibrary.string(), loadError);
    if (!handle) {
        error = loadError;
        return false;
    }
    auto registerServer = handle->function<DllRegisterServerFn>("DllRegisterServer");
    // Starting from E_FAIL makes a library without DllRegisterServer report a failure with that
    // code.
    HRESULT hr = E_FAIL;
    if (registerServer) {
        // The variable holds only for the duration of the call and is restored afterwards.
        ScopedEnv env("VANTREL_REGISTRY", registry.folder().string());
        hr = registerServer();
    }
    if (!succeeded(hr)) {
        error = desktopLibrary.string() + ": DllRegisterServer failed: " + hresultText(hr);
        return false;
    }
    if (!device::registry().setString(reg::Hive::LocalMachine, kDeviceObjectKey, "Store", deviceLibrary.string())) {
        error = "cannot write the device registry in " + device::rootFolder().string();
        return false;
    }
    return true;
}

bool unregisterAll(reg::Store& registry, const std::filesystem::path& desktopLibrary, std::string& error) {
    std::string loadError;
    // Unregistering the library is best effort. A load failure, a missing entry point and the
    // call's result are all ignored, and loadError is dropped.
    if (const SharedLibrary* handle = openLibrary(desktopLibrary.string(), loadError)) {
        if (auto unregisterServer = handle->function<DllUnregisterServerFn>("DllUnregisterServer")) {
            ScopedEnv env("VANTREL_REGISTRY", registry.folder().string());
            unregisterServer();
        }
    }
    // Only the App Paths deletion decides the result. The device registry deletion is attempted,
    // but its outcome is ignored.
    bool ok = registry.deleteKey(reg::Hive::LocalMachine, kAppPathsKey);
    device::registry().deleteKey(reg::Hive::LocalMachine, kDeviceObjectKey);
    if (!ok) error = "cannot write the registry in " + registry.folder().string();
    return ok;
}

} // namespace dm::syncservice
