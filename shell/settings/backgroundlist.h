// SPDX-License-Identifier: MIT
// The background-picture list "usermark.inf" in the "AdvImg" folder, section "background":
// "watercount" pictures (at most 5), each with "file%03d" (name inside AdvImg), "effect%03d"
// (comma-separated words: tile, full, transparent; anything else draws the picture once) and
// an optional "url%03d".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dm::settings {

inline constexpr int kMaxBackgrounds = 5;
// Folders of the app home: the pictures with their list, and the image-filter plug-ins the
// background tools use.
inline constexpr const char* kAdvImgFolder = "AdvImg";
inline constexpr const char* kFilterFolder = "Filter";

struct BackgroundEntry {
    enum Mode { Normal = 0, Tile = 1, Full = 2 };
    std::string file;
    Mode mode = Normal;
    bool transparent = false;
    std::string url;
};

// The entries as listed (files are not checked here); a missing file gives an empty list.
std::vector<BackgroundEntry> readBackgroundList(const std::filesystem::path& usermarkFile);
// Writes "watercount" and the entries (at most five are kept), keeping other sections.
bool writeBackgroundList(const std::filesystem::path& usermarkFile, const std::vector<BackgroundEntry>& entries);
// "tile", "full" or "norm", followed by ",transparent" when set.
std::string effectText(const BackgroundEntry& entry);
void parseEffect(const std::string& effect, BackgroundEntry& entry);

} // namespace dm::settings
