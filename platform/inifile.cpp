// SPDX-License-Identifier: MIT
#include "platform/inifile.h"

#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "platform/atomicfile.h"
#include "platform/cp949.h"
#include "platform/fileutil.h"

namespace dm {
namespace {
// The trailing '\r' is stripped too, so CRLF files parse like LF ones.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}
} // namespace

IniDocument IniDocument::parse(std::string_view text) {
    IniDocument doc;
    // Names compare ignoring ASCII case; while parsing they are looked up by their lower-case
    // form, so that a long file is read in one pass.
    std::unordered_map<std::string, size_t> sectionIndex;
    std::vector<std::unordered_set<std::string>> keysSeen;
    Section* current = nullptr;
    std::unordered_set<std::string>* currentKeys = nullptr;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // A last line without '\n' is consumed whole and ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            // A header without ']' is ignored, and keys keep going to the previous section.
            if (close == std::string_view::npos) continue;
            std::string name = cp949::toUtf8(trim(line.substr(1, close - 1)));
            // A repeated header in any case reopens the first section, which keeps its first
            // spelling; the keys merge into it.
            const auto [at, added] = sectionIndex.emplace(asciiLowered(name), doc.m_sections.size());
            if (added) {
                doc.m_sections.push_back(Section{std::move(name), {}});
                keysSeen.emplace_back();
            }
            // The pointer may go stale when push_back reallocates, but that happens only at a
            // header, and both pointers are taken again right after it.
            current = &doc.m_sections[at->second];
            currentKeys = &keysSeen[at->second];
            continue;
        }
        size_t eq = line.find('=');
        // Key lines before any header, and lines without '=', are dropped.
        if (!current || eq == std::string_view::npos) continue;
        std::string key = cp949::toUtf8(trim(line.substr(0, eq)));
        if (!currentKeys->insert(asciiLowered(key)).second) continue; // the first occurrence wins
        // The split is at the first '=', so a value may itself contain '='.
        current->entries.push_back({std::move(key), cp949::toUtf8(trim(line.substr(eq + 1)))});
    }
    return doc;
}

IniDocument IniDocument::load(const std::filesystem::path& file) {
    std::string bytes;
    if (!readWholeFile(file, bytes)) return {};
    return parse(bytes);
}

IniDocument::Section* IniDocument::find(std::string_view section) {
    for (Section& s : m_sections)
        if (equalsIgnoreCase(s.name, section)) return &s;
    return nullptr;
}

const IniDocument::Section* IniDocument::find(std::string_view section) const {
    // The non-const find changes nothing, so casting away const here is harmless.
    return const_cast<IniDocument*>(this)->find(section);
}

std::string IniDocument::value(std::string_view section, std::string_view key, std::string_view fallback) const {
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (equalsIgnoreCase(e.key, key)) return e.value;
    return std::string(fallback);
}

int IniDocument::intValue(std::string_view section, std::string_view key, int fallback) const {
    std::string v = value(section, key);
    // A single optional sign is skipped; "+" alone, "" or "x1" give `fallback`, and "-12abc" gives
    // -12.
    size_t i = (!v.empty() && (v[0] == '-' || v[0] == '+')) ? 1 : 0;
    if (i >= v.size() || v[i] < '0' || v[i] > '9') return fallback;
    long long n = 0;
    // The loop stops once n reaches 0x7FFFFFFF, so long long cannot overflow. "99999999999" gives
    // 2147483647, and its negative gives -2147483647.
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9' && n < 0x7FFFFFFF; ++i) n = n * 10 + (v[i] - '0');
    if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
    return int(v[0] == '-' ? -n : n);
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
    Section* s = find(section);
    // An absent section is appended at the end under the spelling given here.
    if (!s) s = &m_sections.emplace_back(Section{std::string(section), {}});
    for (Entry& e : s->entries)
        if (equalsIgnoreCase(e.key, key)) {
            e.value = value;
            return;
        }
    s->entries.push_back({std::string(key), std::string(value)});
}

std::vector<std::string> IniDocument::sectionNames() const {
    std::vector<std::string> names;
    names.reserve(m_sections.size());
    for (const Section& s : m_sections) names.push_back(s.name);
    return names;
}

std::vector<std::pair<std::string, std::string>> IniDocument::entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    if (const Section* s = find(section)) {
        out.reserve(s->entries.size());
        for (const Entry& e : s->entries) out.emplace_back(e.key, e.value);
    }
    return out;
}

void IniDocument::setValues(std::string_view section,
                            const std::vector<std::pair<std::string, std::string>>& values) {
    Section* s = find(section);
    if (!s) s = &m_sections.emplace_back(Section{std::string(section), {}});
    std::unordered_map<std::string, size_t> index;
    // Indexing the existing keys once makes each of the values a hash lookup instead of a scan.
    for (size_t i = 0; i < s->entries.size(); ++i) index.emplace(asciiLowered(s->entries[i].key), i);
    for (const auto& [key, value] : values) {
        // A new key is mapped to the position push_back gives it; a key repeated in `values`
        // updates that entry, so the later value wins.
        const auto [at, added] = index.emplace(asciiLowered(key), s->entries.size());
        if (added)
            s->entries.push_back({key, value});
        else
            s->entries[at->second].value = value;
    }
}

void IniDocument::clearSection(std::string_view section) {
    // An absent section is left absent rather than created.
    if (Section* s = find(section)) s->entries.clear();
}

std::string IniDocument::serialize() const {
    std::string out;
    // Empty sections are still written as a header; comments and blank lines were dropped by parse
    // and do not come back.
    for (const Section& s : m_sections) {
        out += '[';
        out += cp949::fromUtf8(s.name);
        out += "]\r\n";
        for (const Entry& e : s.entries) {
            out += cp949::fromUtf8(e.key);
            out += '=';
            out += cp949::fromUtf8(e.value);
            out += "\r\n";
        }
    }
    return out;
}

bool IniDocument::save(const std::filesystem::path& file) const { return writeFileAtomically(file, serialize()); }

} // namespace dm
