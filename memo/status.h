// SPDX-License-Identifier: MIT
// What an operation of the memo store came to. The store shows nothing and asks nothing: the
// desktop turns a status into its message (shell/memowindow/storemessages.h), tools print it, and
// a memo arriving from the network is answered on the wire without a word on screen.
#pragma once

#include <filesystem>

namespace dm::memo {

enum class Failure {
    None,
    Refused,            // nothing to tell: the root folder cannot be renamed or deleted, the user said No
    CannotOpen,         // a memo file could not be opened or read; the memo was left as it was
    BadFile,            // a memo file is damaged or foreign; the memo read into was reset to a new one
    CannotCreate,       // no file could be named or created in the folder, or the file is read-only
    WriteFailed,        // writing the file failed (a full disk); the old file is whole
    TooManyMemos,       // kMaxOpenMemos memos are open already
    NoFolderName,       // "새 폴더" up to "새 폴더(99)" are all taken
    RecycleBinRename,   // the recycle bin keeps its name
    CannotRename,       // the name is taken or not allowed, or the folder could not be renamed
    RecycleBinDelete,   // the recycle bin cannot be deleted
    CannotDeleteFile,   // `file` could not be deleted; the deletion stopped there
    CannotDeleteFolder, // the emptied folder itself could not be removed
};

struct Status {
    Status() = default;
    Status(Failure f, std::filesystem::path concerned = {}) : failure(f), file(std::move(concerned)) {}

    Failure failure = Failure::None;
    std::filesystem::path file; // the memo file, or the file that stopped a deletion; may be empty

    bool ok() const { return failure == Failure::None; }
    explicit operator bool() const { return ok(); }
};

} // namespace dm::memo
