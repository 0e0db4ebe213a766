// SPDX-License-Identifier: MIT
// The address-book folder: which folder is current, which file a reader takes (with the earlier
// product's book as fallback), and whether a folder can hold a book at all.
#pragma once

#include "directory/addressbook/recordformat.h"

#include <filesystem>
#include <optional>
#include <string>

namespace dm::abook {

inline constexpr const char* kBookFileName = "VelPad.hdr";
inline constexpr const char* kWorkingCopyName = "VelPad.hd~";
inline constexpr const char* kLegacyBookName = "ZEZud.hdr";
inline constexpr const char* kLegacyWorkingCopyName = "ZEZud.hd~";

// The folders of the settings `UseAddress1`, `AddressBook1`, `AddressBook2`.
struct BookFolders {
    int useAddress1 = 0;        // 0 book 1, 1 book 2, 2 or more the directory server
    std::filesystem::path book1; // empty: the data folder
    std::filesystem::path book2;
    std::filesystem::path dataFolder;
};

bool serverIsCurrent(const BookFolders& folders);
// The folder of the current book (book 2 when `useAddress1` is 1, else book 1), an empty
// setting standing for the data folder.
std::filesystem::path currentBookFolder(const BookFolders& folders);

// The file a reader opens in `folder`: VelPad.hdr when it exists; else, when the earlier
// product is not editing there (no ZEZud.hd~), its ZEZud.hdr; nullopt when neither is there.
std::optional<std::filesystem::path> bookFileForReading(const std::filesystem::path& folder);

// Opens the book of `folder` for reading and reads the records `set` takes; nullopt when no
// book can be opened or read (callers show message 5015 or start the own-entry dialog).
// A book replaced while it is read is seen whole, old or new.
std::optional<ReadResult> readBook(const std::filesystem::path& folder, RecordSet set,
                                   std::filesystem::path* usedFile = nullptr);

// True when VelPad.hdr in `folder` can be opened for reading and writing, or created (and is
// then removed again). The settings page refuses a folder that fails this (message 5021).
bool folderCanHoldBook(const std::filesystem::path& folder);

// The folder choice of the settings page. `use` is what the page shows: 0 folder 1, 1 folder 2,
// 2 the directory server (a stored value above 2 is kept). Empty fields take the data folder.
// When the current folder changes it must be able to hold a book; otherwise `refusedBook` names
// the field (1 or 2) for message 5021 and `folders` is not to be stored.
struct FolderChoice {
    BookFolders folders;
    bool currentChanged = false;
    int refusedBook = 0;
};
FolderChoice chooseBookFolders(const BookFolders& before, int use, const std::filesystem::path& field1,
                               const std::filesystem::path& field2);

} // namespace dm::abook
