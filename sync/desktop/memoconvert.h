// SPDX-License-Identifier: MIT
// Converting one memo between the desktop memo file (".DRD") and the handheld memo file
// (".VMC"), both ways, for text memos and drawings; and the rewrite that stops a desktop memo
// from being synchronised. Text bodies go to the handheld as RTF without objects; ink data
// travels in a gzip member. Desktop files are replaced only when their content really changes,
// through "<target>.~dr" and a rename, so a failed or interrupted write never damages a memo
// and an unchanged memo keeps its last-write time.
#pragma once

#include "memo/memo.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dm::sync {

// Reads a desktop memo file of the given kind with every stored field as it is (the opacity
// too). nullopt when the file cannot be read, its magic names another kind, or its records do
// not fit the file.
std::optional<memo::Memo> readDesktopMemo(const std::filesystem::path& path, memo::BodyKind kind);

// The handheld memo file for a desktop memo, in memory. nullopt when the desktop file cannot be
// read as a memo of that kind, or (drawings) its ink cannot be compressed.
std::optional<std::string> deviceFileFromDesktop(const std::filesystem::path& desktopMemo, memo::BodyKind kind);

enum class ConvertStatus {
    Ok,
    Unchanged,      // the desktop file already held exactly this content and was left alone
    BadDeviceFile,  // not a complete handheld memo (a drawing needs a body record too)
    BadInk,         // the drawing's gzip data is damaged or inflates past the limit
    WriteFailed,    // the temporary file could not be written or renamed; the target is as it was
};
const char* describe(ConvertStatus status);
inline bool succeeded(ConvertStatus s) { return s == ConvertStatus::Ok || s == ConvertStatus::Unchanged; }

// The desktop memo that a handheld memo file (its bytes) makes at `desktopMemo`: the fields the
// handheld carries are applied over the memo already there (when it reads as a memo of that
// kind) or over a new memo's defaults; everything else is kept.
ConvertStatus desktopFromDeviceFile(std::string_view deviceFile, memo::BodyKind kind,
                                    const std::filesystem::path& desktopMemo);

// The same in memory: applies a handheld memo file over `memo` (the memo already there, or
// desktopDefaults). On failure `memo` is left as it was.
ConvertStatus applyDeviceFile(std::string_view deviceFile, memo::BodyKind kind, memo::Memo& memo);

// Writes `memo` as the whole content of `target` unless the target already holds exactly these
// bytes. A read-only target is refused.
ConvertStatus writeDesktopMemo(const std::filesystem::path& target, const memo::Memo& memo);

// Rewrites a desktop memo (text or ink, whichever its magic says) with the flag bits 0x100 and
// 0x200 cleared and everything else kept, so that it is no longer sent to the handheld. False
// when the file is not a readable memo or cannot be written.
bool stopSynchronising(const std::filesystem::path& desktopMemo);

// The working record a conversion starts from when there is no memo: kind 0 (text) or 256
// (drawing), a zero id, no geometry, colour 0, times 0, flags 0x1; state with opacity 255.
memo::Memo desktopDefaults(memo::BodyKind kind);

} // namespace dm::sync
