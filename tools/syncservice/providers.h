// SPDX-License-Identifier: MIT
// Finding and loading the two synchronisation providers through their registration, as the
// sync services of the desktop and the handheld do:
//   desktop:  HKLM "Software\Microsoft\Windows CE Services\Services\Synchronization\Objects\deskmemo"
//             value "Store" (a program id) -> HKCR "<program id>\CLSID" -> HKCR
//             "CLSID\{...}\InprocServer32" (the library) -> DllGetClassObject -> IReplStore;
//   handheld: the device registry, HKLM "Windows CE Services\Synchronization\Objects\deskmemo"
//             value "Store" (the library) -> InitObjType, ObjectNotify, GetObjTypeInfo, ReportStatus.
// Installing registers both and this program's own path under the App Paths key the desktop
// program looks for.
#pragma once

#include "platform/registry.h"
#include "platform/replication.h"

#include <filesystem>
#include <memory>
#include <string>

namespace dm {
class SharedLibrary;
}

namespace dm::syncservice {

inline constexpr const char* kObjectsKey = "Software\\Microsoft\\Windows CE Services\\Services\\Synchronization\\Objects";
inline constexpr const char* kDesktopObjectKey =
    "Software\\Microsoft\\Windows CE Services\\Services\\Synchronization\\Objects\\deskmemo";
inline constexpr const char* kDeviceObjectKey = "Windows CE Services\\Synchronization\\Objects\\deskmemo";
inline constexpr const char* kAppPathsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WCESMGR.EXE";

// The desktop store, loaded; released and unloaded with the object.
class DesktopProvider {
public:
    ~DesktopProvider();
    IReplStore* store() const { return m_store; }
    const std::string& library() const { return m_library; }

    // Follows the registration in `registry`; nullptr with `error` set when any step fails.
    static std::unique_ptr<DesktopProvider> load(const reg::Store& registry, std::string& error);

private:
    DesktopProvider() = default;
    const SharedLibrary* m_handle = nullptr; // stays loaded
    IReplStore* m_store = nullptr;
    std::string m_library;
};

class DeviceProvider {
public:
    ~DeviceProvider();
    InitObjTypeFn initObjType = nullptr;
    ObjectNotifyFn objectNotify = nullptr;
    GetObjTypeInfoFn getObjTypeInfo = nullptr;
    ReportStatusFn reportStatus = nullptr;
    const std::string& library() const { return m_library; }

    // Follows the registration in the device registry (of $DESKMEMO_DEVICE_ROOT).
    static std::unique_ptr<DeviceProvider> load(std::string& error);

private:
    DeviceProvider() = default;
    const SharedLibrary* m_handle = nullptr; // stays loaded
    std::string m_library;
};

// Installs: the service's objects key, App Paths -> `program`, the desktop library's own
// registration (its DllRegisterServer, with VANTREL_REGISTRY pointing at `registry`) and the
// handheld library in the device registry. False with `error` on the first failure.
bool registerAll(reg::Store& registry, const std::filesystem::path& program, const std::filesystem::path& desktopLibrary,
                 const std::filesystem::path& deviceLibrary, std::string& error);
// Removes what registerAll wrote (the desktop library through its DllUnregisterServer).
bool unregisterAll(reg::Store& registry, const std::filesystem::path& desktopLibrary, std::string& error);

} // namespace dm::syncservice
