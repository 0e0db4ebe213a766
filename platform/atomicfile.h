// SPDX-License-Identifier: MIT
// Crash-safe replacement of a whole file: the new content goes to a hidden temporary file in
// the same folder, is flushed to disk, and is renamed over the target; the folder is flushed
// too. A crash, power loss or full disk at any moment leaves either the old or the new file.
//
// A target that is a symbolic link is written through: the file the link points to is replaced
// (its temporary file made beside it), and the link stays. A target that exists but is not a
// regular file (a folder, FIFO, socket or device) is refused; nothing is renamed over it.
#pragma once

#include "platform/inputfile.h" // readWholeFile, for the many callers that read what they write

#include <filesystem>
#include <string>
#include <string_view>

namespace dm {

// The permissions of the file an AtomicFile leaves behind.
enum class FilePermissions {
    OwnerOnly,  // 0600 whatever the umask, also when the old file had others: the program's own files
    LikeTarget, // those of the file replaced, else 0666 less the umask: files a person names (exports)
};

class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target, FilePermissions permissions = FilePermissions::OwnerOnly);
    // Writes through the temporary file named like the target with `tempSuffix` appended
    // ("memo.DRD.~dr") instead of a hidden unique name, truncating what an interrupted earlier
    // write left there.
    AtomicFile(std::filesystem::path target, std::string tempSuffix, FilePermissions permissions = FilePermissions::OwnerOnly);
    ~AtomicFile(); // abandons the temporary file unless commit() succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Finds the file to replace and creates the temporary file beside it. False (with error())
    // when the target is not a regular file or the folder cannot take the temporary file.
    bool open();
    // Appends bytes; false on a write error (disk full, I/O error). Further writes keep failing.
    bool write(std::string_view bytes);
    // fsync, rename over the target, fsync the folder. False leaves the target untouched.
    bool commit();
    // Removes the temporary file; the target keeps its old content.
    void abandon();

    const std::string& error() const { return m_error; }
    const std::filesystem::path& target() const { return m_target; }

private:
    std::filesystem::path m_target;
    std::filesystem::path m_resolved; // the target with its symbolic links followed
    std::filesystem::path m_temp;
    std::string m_tempSuffix; // empty: a hidden unique name
    FilePermissions m_permissions;
    int m_fd = -1;
    bool m_failed = false;
    std::string m_error;
};

// The file a write to `path` replaces: `path` with symbolic links followed (a dangling link
// gives the file it names). Empty with `error` when that is not a regular file or the links
// loop.
std::filesystem::path resolveWriteTarget(const std::filesystem::path& path, std::string& error);

// Writes `bytes` as the whole content of `target` through AtomicFile.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::string* error = nullptr,
                         FilePermissions permissions = FilePermissions::OwnerOnly);

// fsyncs a folder so that a rename or creation inside it survives a power loss.
bool syncDirectory(const std::filesystem::path& dir);

// Deferred flushing, for a run that creates many files and then records them all at once (the
// sync service does so at each checkpoint). From beginDeferredFlushes() to endDeferredFlushes()
// in this process, AtomicFile creates a file that did not exist without flushing it and its
// folder; flushDeferredWrites() makes every such file durable with one flush of each file system
// they are on. Call it before recording anywhere that the files exist. Replacing an existing file
// still flushes before the rename, so a power loss never costs content that was there: at worst
// a file created since the last flush is left incomplete (readers refuse it). A killed process
// loses nothing either way: what was renamed is whole. Calls nest; thread-safe.
void beginDeferredFlushes();
// False when a file system could not be flushed (the files may not be durable).
bool flushDeferredWrites();
// Flushes, and at the outermost call goes back to flushing each file.
bool endDeferredFlushes();

} // namespace dm
