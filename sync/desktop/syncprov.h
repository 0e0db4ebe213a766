// SPDX-License-Identifier: MIT
// syncprov: the desktop memo store as an in-process server that the sync service loads. The
// library exports the four Dll... functions; DllGetClassObject hands out a class factory whose
// CreateInstance makes one store (IReplStore, platform/replication.h). DllRegisterServer writes
// the class and the object type "deskmemo" into our HKCR and HKLM hives (VANTREL_REGISTRY),
// which is how the sync service finds this library.
//
// The store works on the desktop memo folder "DeskTop" of the app home ($DESKMEMO_HOME, else
// $XDG_DATA_HOME/deskmemo), taken when the store is created.
#pragma once

#include "platform/replication.h"
#include "sync/desktop/syncprov_export.h"

// {483A2263-9CB9-4682-8367-C444726AD0AF}
inline constexpr CLSID CLSID_DeskmemoSync = {0x483A2263, 0x9CB9, 0x4682, {0x83, 0x67, 0xC4, 0x44, 0x72, 0x6A, 0xD0, 0xAF}};

// Registry keys this library writes (DllRegisterServer) and removes (DllUnregisterServer).
inline constexpr const char* kSyncprovClassKey = "CLSID\\{483A2263-9CB9-4682-8367-C444726AD0AF}";
inline constexpr const char* kSyncprovProgIdKey = "Vantrel.WinCE.deskmemoActiveSync";
// Belongs to the sync service, which creates it when it is installed; registration needs it.
inline constexpr const char* kSyncObjectsKey = "Software\\Microsoft\\Windows CE Services\\Services\\Synchronization\\Objects";
inline constexpr const char* kSyncprovObjectKey =
    "Software\\Microsoft\\Windows CE Services\\Services\\Synchronization\\Objects\\deskmemo";

// A class factory for any class identifier asked (IUnknown, IClassFactory).
extern "C" SYNCPROV_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object);
// S_OK when no store object and no server lock is alive, else S_FALSE.
extern "C" SYNCPROV_EXPORT HRESULT DllCanUnloadNow();
// Failures come back as the system error in an HRESULT: 0x80070002 when the sync service's
// object key is missing, 0x80070005 when a hive cannot be written.
extern "C" SYNCPROV_EXPORT HRESULT DllRegisterServer();
extern "C" SYNCPROV_EXPORT HRESULT DllUnregisterServer();
