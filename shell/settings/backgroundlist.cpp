// SPDX-License-Identifier: MIT
#include "shell/settings/backgroundlist.h"

#include <cstdio>

#include "platform/fileutil.h"
#include "platform/inifile.h"

namespace dm::settings {
namespace {
constexpr const char* kSection = "background";

// Builds keys such as file001 or effect012 from the stem and the number padded to three digits.
std::string numbered(const char* stem, int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%03d", stem, i);
    return buf;
}

// Only spaces are trimmed, not tabs, and only from the two ends.
std::string trimmed(std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
} // namespace

// The entry is reset first, then each comma-separated word is read. TILE or FULL sets the mode,
// with the later one winning, TRANSPARENT sets the flag, and other words are skipped. For example,
// "FULL, Transparent" gives Full with transparency.
void parseEffect(const std::string& effect, BackgroundEntry& entry) {
    entry.mode = BackgroundEntry::Normal;
    entry.transparent = false;
    size_t start = 0;
    // The loop also reads the text after the last comma, and an empty effect yields one empty word
    // that changes nothing.
    while (start <= effect.size()) {
        size_t comma = effect.find(',', start);
        std::string word = trimmed(effect.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (equalsIgnoreCase(word, "TILE")) entry.mode = BackgroundEntry::Tile;
        else if (equalsIgnoreCase(word, "FULL")) entry.mode = BackgroundEntry::Full;
        else if (equalsIgnoreCase(word, "TRANSPARENT")) entry.transparent = true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

std::string effectText(const BackgroundEntry& entry) {
    const char* mode = entry.mode == BackgroundEntry::Tile ? "tile" : entry.mode == BackgroundEntry::Full ? "full" : "norm";
    return std::string(mode) + (entry.transparent ? ",transparent" : "");
}

std::vector<BackgroundEntry> readBackgroundList(const std::filesystem::path& usermarkFile) {
    IniDocument ini = IniDocument::load(usermarkFile);
    // A missing or non-numeric count reads as 0, and so does a negative one in effect, since the
    // loop then never runs. Any count above four is taken as five.
    int count = ini.intValue(kSection, "watercount", 0);
    if (count > 4) count = kMaxBackgrounds;
    std::vector<BackgroundEntry> list;
    for (int i = 1; i <= count; ++i) {
        BackgroundEntry e;
        // Missing keys read as empty strings, so an entry with no file line still appears in the
        // list.
        e.file = ini.value(kSection, numbered("file", i));
        parseEffect(ini.value(kSection, numbered("effect", i)), e);
        e.url = ini.value(kSection, numbered("url", i));
        list.push_back(std::move(e));
    }
    return list;
}

bool writeBackgroundList(const std::filesystem::path& usermarkFile, const std::vector<BackgroundEntry>& entries) {
    IniDocument ini = IniDocument::load(usermarkFile);
    // Clearing the section first drops keys left by entries beyond the new count, while other
    // sections stay untouched.
    ini.clearSection(kSection);
    int count = int(std::min<size_t>(entries.size(), kMaxBackgrounds));
    ini.setValue(kSection, "watercount", std::to_string(count));
    for (int i = 1; i <= count; ++i) {
        const BackgroundEntry& e = entries[size_t(i - 1)];
        ini.setValue(kSection, numbered("file", i), e.file);
        ini.setValue(kSection, numbered("effect", i), effectText(e));
        // An empty url writes no key, which reads back as an empty url.
        if (!e.url.empty()) ini.setValue(kSection, numbered("url", i), e.url);
    }
    return ini.save(usermarkFile);
}

} // namespace dm::settings
