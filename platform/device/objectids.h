// SPDX-License-Identifier: MIT
// Object identifiers of device files, as the device's file system hands them out: a nonzero
// 32-bit number per file that stays while the file lives (rewriting it in place keeps it) and
// is never given to another file, so a deleted file's number names nothing any more. Kept in a
// small table in the hidden folder ".objects" of the device root (a registry store, so it is
// locked, replaced atomically and readable by people).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm::device {

// The identifier of the file at `devicePath`, given to it now when it has none; nullopt when
// there is no such file or the table cannot be written.
std::optional<uint32_t> objectIdOf(std::u16string_view devicePath);

// The identifiers of many files at once, in the same order, new ones given in one change of the
// table (an entry stays nullopt for a file that does not exist, or when the table cannot be
// written).
std::vector<std::optional<uint32_t>> objectIdsOf(const std::vector<std::u16string>& devicePaths);

// The device path of the file an identifier names; nullopt when the identifier was never given
// or its file was deleted or replaced.
std::optional<std::u16string> pathOfObject(uint32_t objectId);

// Batching, for a run that gives many files their identifiers (the handheld sync provider):
// from beginIdentifierBatch() to endIdentifierBatch() in this process, identifiers for new files
// come from a block reserved in the table with one change, and the entries are written together
// at flushIdentifierBatch() (this process sees them at once; other processes after the flush).
// Should the process die before the flush, those files simply get new identifiers when next
// asked for, and a number once handed out is never given again. Calls nest.
void beginIdentifierBatch();
// False when the table could not be written; the entries stay to be written next time.
bool flushIdentifierBatch();
bool endIdentifierBatch(); // flushes; the outermost call ends the batch

} // namespace dm::device
