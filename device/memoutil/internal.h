// SPDX-License-Identifier: MIT
// Helpers shared by the memoutil sources; not exported.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dm::memoutil {

inline std::u16string_view view(const char16_t* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// Copies `text` into a VMCE_MAX_PATH buffer; false (with the text cut) when it does not fit.
bool copyToPathBuffer(std::u16string_view text, char16_t* out);

// What follows the last "\\" or "/" (the whole path when there is none).
std::u16string_view fileNamePart(std::u16string_view path);
// The base name of any path: the file name without folder and without its last extension.
std::u16string baseName(std::u16string_view path);

// The first `limit` bytes of a file (fewer when it is shorter); false when it cannot be read.
bool readFilePrefix(const std::filesystem::path& file, size_t limit, std::string& out);

} // namespace dm::memoutil
