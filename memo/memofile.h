// SPDX-License-Identifier: MIT
// Reading and writing memo files (".DRD"): the magic, the fixed records, then the body. A text
// memo's body is the rich-text stream to the end of the file; an ink memo's body is a 4-byte
// length followed by that many bytes of ink block. Writes replace the file crash-safely.
#pragma once

#include "memo/memo.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dm::memo {

enum class ReadStatus { Ok, CannotOpen, BadFile };

// The largest memo file read: far above any real memo (a body of 16 MB with pictures is real),
// so that a huge or sparse file cannot exhaust memory at start-up. Larger files are not loaded.
inline constexpr uint64_t kMaxMemoFileSize = uint64_t(128) << 20;
// Files up to this size are read in one go; of larger ones the magic is read first.
inline constexpr uint64_t kSmallMemoFileSize = 64 * 1024;

struct ReadResult {
    ReadStatus status = ReadStatus::Ok;
    std::string problem; // for logs and tools: "truncated header", "recipient count 9 exceeds the file" ...
    bool ok() const { return status == ReadStatus::Ok; }
};

struct ParseOptions {
    std::optional<BodyKind> expectedKind; // nullopt: whichever kind the magic names
    bool allowDeferredBody = false;       // leave the body of an iconified memo unread
    MemoSettings settings;                // layered windows and the default opacity
    // Keep the opacity as stored (255 when the file has no state record) instead of fitting it
    // to this display: for tools that rewrite a memo without showing it.
    bool keepStoredOpacity = false;
};

// Parses a whole memo file image into `out`. Shows nothing. Counts and sizes read from the file
// are checked against the bytes really there before anything is allocated. On failure `out` is
// left in an unspecified state.
ReadResult parseMemo(std::string_view bytes, const ParseOptions& options, Memo& out);

// Reads the bytes of a memo file: regular files only (a FIFO is refused, never waited on), the
// magic checked before more than kSmallMemoFileSize bytes are read, at most kMaxMemoFileSize
// bytes. CannotOpen for a file that cannot be opened, is not a regular file or is too large;
// BadFile for a foreign magic. Shows nothing. `modified`, when given, receives the modification
// time of the file that was read.
ReadResult readMemoFileBytes(const std::filesystem::path& path, std::string& bytes,
                             std::filesystem::file_time_type* modified = nullptr);

// The file image of `memo`: version 1.1 for text, the ink magic for ink, the sender record only
// for kinds that have one, and the record counts taken from the lists (not from the header).
std::string serializeMemo(const Memo& memo);

// Reads a memo file of the given body kind. Shows nothing: CannotOpen leaves `memo` unchanged;
// BadFile resets `memo` to a new memo with a fresh id.
ReadResult readMemoFile(const std::filesystem::path& path, BodyKind kind, const MemoSettings& settings,
                        bool allowDeferredBody, Memo& memo, std::filesystem::file_time_type* modified = nullptr);

// Reads the body that an earlier read with deferral left in the file; the records in memory are
// kept. Failures are treated as readMemoFile treats them.
ReadResult readDeferredBody(const std::filesystem::path& path, const MemoSettings& settings, Memo& memo);

enum class WriteStatus { Ok, CannotCreate, WriteFailed };

// Writes `memo` as the whole content of `path`: a temporary file in the same folder, flushed and
// renamed over the old file, so a crash or a full disk leaves the old or the new file, never a
// partial one. Shows nothing: CannotCreate when the folder cannot take the file or the file is
// read-only, WriteFailed on a write error; the old file stays untouched either way.
WriteStatus writeMemoFile(const std::filesystem::path& path, const Memo& memo);

} // namespace dm::memo
