// SPDX-License-Identifier: MIT
// The ink block: how an ink memo's strokes are stored in its memo file, sent to other desktops
// and carried to the handheld. Each stroke is its width (i32), colour (u32 COLORREF), point count
// n (i32) and n points (i32 x, i32 y), 12 + 8·n bytes; a 32-bit zero ends the list. A picture
// without strokes has no block at all (0 bytes). All integers little-endian.
//
// Exported ink files (".ink") hold the ink magic, the block's length and the block.
#pragma once

#include "memo/ink/stroke.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace dm::ink {

// The block's size: 12 + 8·n for every stroke plus the 4-byte terminator; 0 without strokes.
size_t inkBlockSize(std::span<const Stroke> strokes);
// The block of `strokes`; empty without strokes.
std::string serializeInkBlock(std::span<const Stroke> strokes);

struct InkResult {
    bool ok = true;
    std::string problem; // for logs and tools: "stroke 3 has width -2", "the block ends inside stroke 1" ...
};

// Reads the strokes of a block into `out` (replacing its content). An empty block is a picture
// without strokes. Reading ends at the first stroke whose width is 0; bytes after it are
// ignored. A negative width, a negative point count, a count the block's bytes cannot hold, or
// a block that ends before its terminator is refused. On failure `out` is left empty.
InkResult parseInkBlock(std::string_view block, std::vector<Stroke>& out);

// ---- Exported ink files (".ink") ----------------------------------------------------------

// The exported file of `strokes`: the 17-byte ink magic, the block's length L (u32; 0 without
// strokes) and the block.
std::string serializeInkFile(std::span<const Stroke> strokes);

enum class InkFileStatus {
    Ok,
    CannotOpen,   // missing, unreadable, not a regular file or too large
    BadFile,      // not an ink file, or its block is damaged
    CannotCreate, // the folder cannot take the file, or the file is read-only
    WriteFailed,  // a write error, a full disk
};

struct InkFileResult {
    InkFileStatus status = InkFileStatus::Ok;
    std::string problem;
    bool ok() const { return status == InkFileStatus::Ok; }
};

// Reads the strokes of an exported ink file's bytes: the ink magic, L, and exactly L bytes of
// block to the end of the file. A whole ink memo file (".DRD") is taken too: its picture is
// read. Anything else is BadFile.
InkFileResult parseInkFile(std::string_view bytes, std::vector<Stroke>& out);

// Reads an ink file from disk (regular files only, at most the size of a memo file). Shows
// nothing; the caller turns the status into the message.
InkFileResult readInkFile(const std::filesystem::path& path, std::vector<Stroke>& out);
// Writes the exported ink file of `strokes` crash-safely, with the permissions of a file the
// user names. A read-only file is not replaced. Shows nothing.
InkFileResult writeInkFile(const std::filesystem::path& path, std::span<const Stroke> strokes);

} // namespace dm::ink
