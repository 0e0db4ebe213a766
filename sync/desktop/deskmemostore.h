// SPDX-License-Identifier: MIT
// The desktop memo store that the sync service drives through IReplStore: it enumerates the
// memo files of the desktop memo folder that belong on the handheld, tells which changed, and
// hands out the object handler that sends a memo as handheld memo file packets and turns
// arriving packets back into desktop memos. Plain C++; the library glue (syncprov.cpp) adds the
// class factory, registration, the bus notice and the options dialog through the hooks below.
#pragma once

#include "platform/registry.h"
#include "platform/replication.h"
#include "sync/desktop/syncfilters.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dm::syncprov {

inline constexpr const char* kTypeName = "deskmemo";
inline constexpr const char* kProgramId = "Vantrel.WinCE.deskmemoActiveSync";
inline constexpr const char* kStoreDescription = "반트렐 rur";
inline constexpr const char* kItemDescription = "rur 항목";
inline constexpr uint32_t kStoreId = 25707; // bytes 6B 64 00 00, the same on every desktop
inline constexpr int kIconResource = 101;

// What the store needs from outside; tests fill it with temporary folders and fakes.
struct StoreEnvironment {
    std::filesystem::path memoFolder;      // the desktop memo folder ("DeskTop" of the app home)
    std::filesystem::path registryFolder;  // the desktop registry (the filters)
    std::string modulePath;                // the library, for the icon reference
    std::function<void(uint32_t status)> notice;      // start/end notice to the desktop program
    // The options dialog: 1 for OK, 0 for Cancel, -1 when no dialog can be shown here.
    std::function<int(void* parent)> optionsDialog;
};

// Live store and handler objects and server locks of the library (DllCanUnloadNow).
std::atomic<long>& liveObjects();

// The objects behind HREPLOBJ.
struct ReplObject;
enum class ObjectKind : uint32_t { Folder = 1, Item = 2 };

// Sizes of the serialised forms.
inline constexpr uint32_t kSerialisedFolderSize = 4 + 260;
inline constexpr uint32_t kSerialisedItemSize = 4 + 260 + 8;

// Creates a store with one reference; nullptr when memory cannot be had.
IReplStore* createStore(StoreEnvironment environment);

} // namespace dm::syncprov
