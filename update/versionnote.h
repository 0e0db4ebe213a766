// SPDX-License-Identifier: MIT
// The version a program carries in its own file, where Windows programs keep a version resource:
// an ELF note in the section ".note.vantrel.version" (owner "Vantrel", type 1, four 32-bit
// little-endian numbers). `readelf -n PROGRAM` shows it. Programs embed theirs with
// DM_EMBED_VERSION_NOTE; the update check reads it from the installed file without running it.
#pragma once

#include "update/version.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace dm::update {

struct VersionNote {
    uint32_t nameSize = 8;  // "Vantrel" and its NUL
    uint32_t descSize = 16; // the four numbers
    uint32_t type = 1;
    char name[8] = {'V', 'a', 'n', 't', 'r', 'e', 'l', '\0'};
    uint32_t version[4] = {};
};
static_assert(sizeof(VersionNote) == 36);

// Reads `size` bytes at `offset` into `out`; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, void* out, size_t size)>;

// The version in the note of a 32- or 64-bit little-endian ELF file of `fileSize` bytes, or
// nullopt when the file is not such a file or carries no well-formed note. Every offset, size
// and count read from the file is checked against the file before it is used.
std::optional<Version> readVersionNote(uint64_t fileSize, const ReadAt& read);
// The same for a file on disk.
std::optional<Version> readVersionNote(const std::filesystem::path& file);

} // namespace dm::update

// AddressSanitizer would pad the note with a red zone and align it to 32 bytes, which makes it
// a note that other tools call corrupt.
#if defined(__clang__)
#define DM_VERSION_NOTE_UNPADDED __attribute__((no_sanitize("address")))
#else
#define DM_VERSION_NOTE_UNPADDED
#endif

// Puts the note with the given version into the program or library being built.
#define DM_EMBED_VERSION_NOTE(major, minor, patch, tweak)                                                  \
    [[gnu::used, gnu::section(".note.vantrel.version"), gnu::aligned(4)]] DM_VERSION_NOTE_UNPADDED const \
        dm::update::VersionNote dmEmbeddedVersionNote{                                                     \
            8, 16, 1, {'V', 'a', 'n', 't', 'r', 'e', 'l', '\0'}, {major, minor, patch, tweak}}
