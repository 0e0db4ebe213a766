// SPDX-License-Identifier: MIT
#include "directory/addressbook/bookfolder.h"

#include "platform/atomicfile.h"

#include <fcntl.h>
#include <unistd.h>

namespace dm::abook {

namespace fs = std::filesystem;

// Any value of 2 or more means the server; this matches how chooseBookFolders keeps stored values
// above 2.
bool serverIsCurrent(const BookFolders& folders) { return folders.useAddress1 >= 2; }

fs::path currentBookFolder(const BookFolders& folders) {
    // Every value other than 1 takes book 1, so a server setting still yields book 1's folder
    // here.
    const fs::path& chosen = folders.useAddress1 == 1 ? folders.book2 : folders.book1;
    return chosen.empty() ? folders.dataFolder : chosen;
}

// The current book wins. The legacy book is only a fallback while no legacy working copy exists.
// Errors from these checks are ignored through ec and count as absent.
std::optional<fs::path> bookFileForReading(const fs::path& folder) {
    std::error_code ec;
    fs::path book = folder / kBookFileName;
    if (fs::is_regular_file(book, ec)) return book;
    if (fs::exists(folder / kLegacyWorkingCopyName, ec)) return std::nullopt;
    fs::path legacy = folder / kLegacyBookName;
    if (fs::is_regular_file(legacy, ec)) return legacy;
    return std::nullopt;
}

std::optional<ReadResult> readBook(const fs::path& folder, RecordSet set, fs::path* usedFile) {
    std::optional<fs::path> file = bookFileForReading(folder);
    if (!file) return std::nullopt;
    // The book is replaced by a rename, so one open sees one version from start to end.
    std::string bytes;
    if (!readWholeFile(*file, bytes)) return std::nullopt;
    // usedFile is set only after a read that worked, so on nullopt the caller's value stays as it
    // was.
    if (usedFile) *usedFile = *file;
    return readRecords(bytes, set);
}

// First tries to open an existing book for reading and writing without changing it. Otherwise it
// creates the book and unlinks it again, so a folder without a book is left as it was.
bool folderCanHoldBook(const fs::path& folder) {
    fs::path book = folder / kBookFileName;
    int fd = ::open(book.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // O_EXCL makes the probe fail rather than take over a book that appeared after the first open,
    // which it would then delete.
    fd = ::open(book.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(book.c_str());
    return true;
}

FolderChoice chooseBookFolders(const BookFolders& before, int use, const fs::path& field1, const fs::path& field2) {
    FolderChoice choice;
    BookFolders& next = choice.folders;
    next = before;
    next.book1 = field1.empty() ? before.dataFolder : field1;
    next.book2 = field2.empty() ? before.dataFolder : field2;
    // A request for the server keeps a stored server value. For example, before 5 with use 2 gives
    // 5, while coming from a folder gives 2.
    if (use >= 2)
        next.useAddress1 = serverIsCurrent(before) ? before.useAddress1 : 2;
    else
        next.useAddress1 = use;
    const bool server = serverIsCurrent(next);
    // Editing only the field of the folder that is not current counts as no change, so no probe
    // runs for it.
    choice.currentChanged = server != serverIsCurrent(before) ||
                            (!server && currentBookFolder(next) != currentBookFolder(before));
    if (choice.currentChanged && !server && !folderCanHoldBook(currentBookFolder(next)))
        choice.refusedBook = next.useAddress1 == 1 ? 2 : 1;
    return choice;
}

} // namespace dm::abook
