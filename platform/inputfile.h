// SPDX-License-Identifier: MIT
// Reading files whole, safely: only regular files are read (a FIFO or a device named like one of
// our files is refused without blocking), and never more than a stated number of bytes, so a
// huge or endless file cannot exhaust memory. Readers that recognise a file by its first bytes
// look at those before reading the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace dm {

enum class ReadFileStatus {
    Ok,
    CannotOpen, // missing, no permission
    NotRegular, // a folder, FIFO, socket or device
    TooLarge,   // more bytes than the reader's limit
    ReadError,  // an I/O error while reading
};

// What readWholeFile reads at most unless told otherwise: far above any file of ours.
inline constexpr uint64_t kDefaultReadLimit = uint64_t(256) << 20;

// "cannot open the file", "not a regular file" ... for messages and logs.
const char* describe(ReadFileStatus status);

class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens a regular file for reading (symlinks followed). Never blocks on a FIFO.
    ReadFileStatus open(const std::filesystem::path& path);
    // The size and the modification time the file had when it was opened.
    uint64_t size() const { return m_size; }
    std::filesystem::file_time_type modified() const { return m_modified; }
    // Appends up to `count` further bytes to `out`; fewer only at the end of the file.
    ReadFileStatus read(size_t count, std::string& out);
    // Appends the rest of the file to `out`. TooLarge, with `out` as it was, when the file holds
    // more than `limit` bytes in all (counted from its start, also when it grows while read).
    ReadFileStatus readRest(std::string& out, uint64_t limit);
    void close();

private:
    int m_fd = -1;
    uint64_t m_size = 0;
    uint64_t m_consumed = 0;
    std::filesystem::file_time_type m_modified{};
};

// Reads a whole regular file of at most `limit` bytes into `out` (replacing its content).
ReadFileStatus readFile(const std::filesystem::path& path, std::string& out, uint64_t limit = kDefaultReadLimit);
// readFile() == Ok, for callers that need no reason.
bool readWholeFile(const std::filesystem::path& path, std::string& out);

} // namespace dm
