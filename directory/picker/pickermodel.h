// SPDX-License-Identifier: MIT
// The recipient pickers without a display: the rows of a source (address-book folder or
// directory community) in their order, the chosen list (never two entries with one address),
// adding persons and whole groups, the name box's exact match, and moving chosen entries.
// The recipient, circular-route, chat-invitation and organisation-chart dialogs share it.
#pragma once

#include "directory/addressbook/recordformat.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm::picker {

// One row of a source list. Texts are CP949 bytes as the book stores them.
struct SourceRow {
    // Group, Person and Directory come from records (kinds 1, 2 and 3); ParentGroup and
    // Subgroup are the organisation chart's "[name]" and "<name>" rows, which open that group
    // and are never chosen.
    enum class Kind { Group, Person, Directory, ParentGroup, Subgroup };
    Kind kind = Kind::Person;
    std::string name;
    std::string id;      // "[그룹]" is shown for groups, not stored here
    std::string address; // empty for groups
    std::string email;   // e-mail or description (a group's description)
    std::string lastAccess;          // directory rows
    std::vector<std::string> groups; // person rows: the groups the person belongs to
    std::string shown;      // the text of the name column when it is not `name` (chart people)
    std::string department; // chart people
    friend bool operator==(const SourceRow&, const SourceRow&) = default;
};

// An entry of the chosen list: what a run or a route needs of a person.
struct ChosenEntry {
    std::string name, id, address, email; // CP949
    friend bool operator==(const ChosenEntry&, const ChosenEntry&) = default;
};

// The rows of a book's records in file order.
std::vector<SourceRow> rowsFromRecords(const std::vector<abook::Record>& records);
// Groups first; then rows with an address before rows without; within each, by name ignoring
// case (names compare in character order, so Hangul names sort as in the dictionary).
void sortRows(std::vector<SourceRow>& rows);
// Whether a row opens another listing of its source instead of being chosen.
inline bool opensListing(const SourceRow& row) {
    return row.kind == SourceRow::Kind::ParentGroup || row.kind == SourceRow::Kind::Subgroup;
}
// The rows whose name is exactly `name`.
std::vector<size_t> rowsNamed(const std::vector<SourceRow>& rows, std::string_view name);
// A recipient typed into the name box as an address: four dotted decimal numbers of 0 to 255
// without leading zeros (spaces around them ignored), the address doubling as the name. Nullopt for anything else:
// shorthand forms such as "10.1" name addresses the user did not mean, and a host name would
// have to be looked up.
std::optional<ChosenEntry> typedAddress(std::string_view text);

class ChosenList {
public:
    ChosenList() = default;
    // Entries handed in by the caller (a memo's saved recipients): repeats of an address and
    // entries without one are left out.
    explicit ChosenList(const std::vector<ChosenEntry>& entries);

    const std::vector<ChosenEntry>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    bool contains(std::string_view address) const;

    // Adds an entry unless its address is empty or already chosen (exact text).
    bool add(const ChosenEntry& entry);
    // Adds the chosen rows of `rows`: a person or directory row as itself, a group row as every
    // person row of `rows` that belongs to it (exact group name); chart group rows add nobody.
    // Returns how many were added.
    size_t addRows(const std::vector<SourceRow>& rows, const std::vector<size_t>& selected);
    void remove(std::vector<size_t> indexes);
    // Moves an entry one place; returns its new index (nullopt when it cannot move).
    std::optional<size_t> moveUp(size_t index);
    std::optional<size_t> moveDown(size_t index);

private:
    std::vector<ChosenEntry> m_entries;
};

} // namespace dm::picker
