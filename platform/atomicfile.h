// SPDX-License-Identifier: MIT
// Crash-safe replacement of a whole file: the new content goes to a hidden temporary file in
// the same folder, is flushed to disk, and is renamed over the target; the folder is flushed
// too. A crash, power loss or full disk at any moment leaves either the old or the new file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dm {

class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    // Writes through the temporary file `temp` (same folder as the target) instead of a hidden
    // unique name, truncating what an interrupted earlier write left there.
    AtomicFile(std::filesystem::path target, std::filesystem::path temp);
    ~AtomicFile(); // abandons the temporary file unless commit() succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file. False (with error()) when the folder cannot take it.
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
    std::filesystem::path m_fixedTemp; // empty: a hidden unique name
    std::filesystem::path m_temp;
    int m_fd = -1;
    bool m_failed = false;
    std::string m_error;
};

// Writes `bytes` as the whole content of `target` through AtomicFile.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::string* error = nullptr);

// Reads a whole file; false when it cannot be opened or read.
bool readWholeFile(const std::filesystem::path& path, std::string& out);

// fsyncs a folder so that a rename or creation inside it survives a power loss.
bool syncDirectory(const std::filesystem::path& dir);

} // namespace dm
