// SPDX-License-Identifier: MIT
// INI files as the Windows profile-string functions see them: "[section]" lines and
// "key=value" lines, section and key names ignoring ASCII case, names and values trimmed of
// surrounding blanks, lines without '=' outside a section header ignored. The file's bytes are
// CP949; in memory everything is UTF-8. Writing replaces the whole file atomically.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dm {

class IniDocument {
public:
    // Parses CP949 text. Never fails: lines that cannot be understood are skipped.
    static IniDocument parse(std::string_view cp949Text);
    // Reads a file; a missing or unreadable file gives an empty document.
    static IniDocument load(const std::filesystem::path& file);

    // The value, or `fallback` when the section or key is absent.
    std::string value(std::string_view section, std::string_view key, std::string_view fallback = {}) const;
    // GetPrivateProfileInt: leading decimal digits (with an optional sign), else `fallback`.
    int intValue(std::string_view section, std::string_view key, int fallback) const;
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    // setValue for many keys of one section at once (in one pass, for long files).
    void setValues(std::string_view section, const std::vector<std::pair<std::string, std::string>>& values);
    // The sections in file order, and the keys and values of one section in file order (empty
    // when it is absent): readers of long files walk these once instead of looking up each key.
    std::vector<std::string> sectionNames() const;
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;
    // Drops every key of the section (the section stays, empty).
    void clearSection(std::string_view section);

    std::string serialize() const; // CP949, CRLF line ends
    bool save(const std::filesystem::path& file) const;

private:
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    Section* find(std::string_view section);
    const Section* find(std::string_view section) const;
    std::vector<Section> m_sections;
};

} // namespace dm
