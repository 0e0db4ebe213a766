// SPDX-License-Identifier: MIT
#include "directory/picker/pickermodel.h"

#include "platform/asciicase.h"
#include "platform/cp949.h"

#include <algorithm>
#include <arpa/inet.h>
#include <type_traits>

namespace dm::picker {

// Each record yields one row, in input order; fields a kind does not use keep their defaults.
std::vector<SourceRow> rowsFromRecords(const std::vector<abook::Record>& records) {
    std::vector<SourceRow> rows;
    rows.reserve(records.size());
    for (const abook::Record& record : records) {
        std::visit(
            [&](const auto& r) {
                using R = std::decay_t<decltype(r)>;
                SourceRow row;
                if constexpr (std::is_same_v<R, abook::GroupRecord>) {
                    row.kind = SourceRow::Kind::Group;
                    row.name = r.name;
                    // A group's description is kept in the email field, which the dialog shows for
                    // group rows.
                    row.email = r.description;
                } else if constexpr (std::is_same_v<R, abook::PersonRecord>) {
                    // Field order: kind, name, id, address, email, lastAccess, groups, shown,
                    // department.
                    row = {SourceRow::Kind::Person, r.name, r.id, r.address, r.email, {}, r.groups, {}, {}};
                } else {
                    // Every other alternative of abook::Record becomes a Directory row carrying
                    // lastAccess and no groups.
                    row = {SourceRow::Kind::Directory, r.name, r.id, r.address, r.email, r.lastAccess, {}, {}, {}};
                }
                rows.push_back(std::move(row));
            },
            record);
    }
    return rows;
}

namespace {

// The name as characters, ASCII letters folded: UTF-8 bytes compare in character order.
std::string sortKey(const std::string& cp949Name) {
    return asciiLowered(cp949::toUtf8(cp949Name));
}

// Rank 0 for groups, then 1 for rows with an address and 2 for rows without; every row kind other
// than Group is ranked by its address.
int rank(const SourceRow& row) {
    if (row.kind == SourceRow::Kind::Group) return 0;
    return row.address.empty() ? 2 : 1;
}

} // namespace

void sortRows(std::vector<SourceRow>& rows) {
    // Each key is computed once per row, paired with its original index; the stable sort keeps
    // file order for equal rank and key (two rows named 가나), and the rows are then moved into
    // sorted order.
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) keys.emplace_back(sortKey(rows[i].name), i);
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        const int ra = rank(rows[a.second]), rb = rank(rows[b.second]);
        return ra != rb ? ra < rb : a.first < b.first;
    });
    std::vector<SourceRow> sorted;
    sorted.reserve(rows.size());
    for (const auto& k : keys) sorted.push_back(std::move(rows[k.second]));
    rows = std::move(sorted);
}

// Exact byte comparison of CP949 names: no trimming, case folding or prefix matching.
std::vector<size_t> rowsNamed(const std::vector<SourceRow>& rows, std::string_view name) {
    std::vector<size_t> out;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == name) out.push_back(i);
    return out;
}

std::optional<ChosenEntry> typedAddress(std::string_view text) {
    // Only spaces and tabs are trimmed.
    const auto notSpace = [](char c) { return c != ' ' && c != '\t'; };
    const auto first = std::find_if(text.begin(), text.end(), notSpace);
    const auto last = std::find_if(text.rbegin(), text.rend(), notSpace).base();
    // For all-blank or empty text the forward search reaches the end and the backward one the
    // beginning, so first >= last.
    if (first >= last) return std::nullopt;
    const std::string dotted(first, last);
    in_addr parsed{};
    // Only the four-part decimal form, without leading zeros (which other parsers take as octal).
    if (::inet_pton(AF_INET, dotted.c_str(), &parsed) != 1) return std::nullopt;
    // The address text stands as both name and address; id and email stay empty.
    return ChosenEntry{dotted, {}, dotted, {}};
}

// Goes through add(), so the first entry of an address wins and later repeats and entries without
// an address are dropped.
ChosenList::ChosenList(const std::vector<ChosenEntry>& entries) {
    for (const ChosenEntry& e : entries) add(e);
}

bool ChosenList::contains(std::string_view address) const {
    // Linear scan with exact text comparison.
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const ChosenEntry& e) { return e.address == address; });
}

bool ChosenList::add(const ChosenEntry& entry) {
    if (entry.address.empty() || contains(entry.address)) return false;
    m_entries.push_back(entry);
    return true;
}

// Returns the number actually added, since add() returns false for repeats and missing addresses.
size_t ChosenList::addRows(const std::vector<SourceRow>& rows, const std::vector<size_t>& selected) {
    size_t added = 0;
    const auto addPerson = [&](const SourceRow& r) { added += add({r.name, r.id, r.address, r.email}); };
    for (size_t index : selected) {
        // Indexes past the end are skipped.
        if (index >= rows.size()) continue;
        const SourceRow& row = rows[index];
        if (opensListing(row)) continue;
        if (row.kind != SourceRow::Kind::Group) {
            addPerson(row);
            continue;
        }
        // Members are taken from the whole of `rows` in its order; only Person rows count, so
        // directory rows never join a group.
        for (const SourceRow& member : rows)
            if (member.kind == SourceRow::Kind::Person &&
                std::find(member.groups.begin(), member.groups.end(), row.name) != member.groups.end())
                addPerson(member);
    }
    return added;
}

void ChosenList::remove(std::vector<size_t> indexes) {
    // Sorted and made unique, then erased from the highest index down, so no erasure shifts an
    // index still waiting; indexes past the end are ignored.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        if (*it < m_entries.size()) m_entries.erase(m_entries.begin() + std::ptrdiff_t(*it));
}

std::optional<size_t> ChosenList::moveUp(size_t index) {
    // The first entry and indexes past the end cannot move up.
    if (index == 0 || index >= m_entries.size()) return std::nullopt;
    std::swap(m_entries[index], m_entries[index - 1]);
    return index - 1;
}

std::optional<size_t> ChosenList::moveDown(size_t index) {
    // The last entry and indexes past the end cannot move down.
    if (index + 1 >= m_entries.size()) return std::nullopt;
    std::swap(m_entries[index], m_entries[index + 1]);
    return index + 1;
}

} // namespace dm::picker
