// SPDX-License-Identifier: MIT
// The address book as the editor holds it: groups unique by exact name, persons keyed by their
// address (ignoring case), memberships stored on the persons. Also the checks of the person and
// group dialogs, which depend on nothing but the book and the entered texts.
#pragma once

#include "directory/addressbook/recordformat.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm::abook {

// The user's own entry: settings `Owner`, `ID`, `EMail` and the own address. CP949 bytes.
struct OwnIdentity {
    std::string name;
    std::string id;
    std::string email;
    std::string address;
};

// Field byte limits of the person dialog (the stored widths minus the NUL).
inline constexpr size_t kNameLimit = 127;
inline constexpr size_t kIdLimit = 63;
inline constexpr size_t kAddressLimit = 127;
inline constexpr size_t kEmailLimit = 127;

// Equality ignoring ASCII case, character by character: the trail byte of a two-byte CP949
// character is compared exactly even where it looks like an ASCII letter.
bool equalsIgnoreCaseCp949(std::string_view a, std::string_view b);
// True when `text` holds ',', '\' or '/', which names, IDs, addresses and group names refuse.
bool hasForbiddenCharacter(std::string_view text);

class BookModel {
public:
    const std::vector<GroupRecord>& groups() const { return m_groups; }
    const std::vector<PersonRecord>& persons() const { return m_persons; }

    // Adds a group unless one of exactly that name is listed; false when it was already there.
    bool addGroup(const GroupRecord& group);
    // Replaces the person with the same address (ignoring case) in place, or appends.
    void mergePerson(const PersonRecord& person);
    // Takes the groups and persons of `records` in order, as the editor and import do. Returns
    // the number of person records read.
    size_t mergeRecords(const std::vector<Record>& records);

    // Appends the own entry (no groups) unless a person's address equals `own.address` exactly.
    // True when it was appended.
    bool ensureOwnEntry(const OwnIdentity& own);

    std::optional<size_t> findGroup(std::string_view name) const;
    std::optional<size_t> findPersonByAddress(std::string_view address) const;
    // Another person (not `except`) with the same name and ID, both ignoring case.
    std::optional<size_t> findSameNameAndId(std::string_view name, std::string_view id,
                                            std::optional<size_t> except) const;

    // Replaces person `index` (the address may change; another person with the new address
    // gives way). Out-of-range indexes are ignored.
    void setPerson(size_t index, const PersonRecord& person);
    void removePersons(std::vector<size_t> indexes);

    // Sets group `index` to `group`; a new name is carried into every membership. `members`
    // are the addresses of the persons that belong to it afterwards; all others leave it.
    void setGroup(size_t index, const GroupRecord& group, const std::vector<std::string>& members);
    // Appends a group with the given members (the name must be new).
    void addGroupWithMembers(const GroupRecord& group, const std::vector<std::string>& members);
    // Removes the groups and their names from every person's memberships.
    void removeGroups(std::vector<size_t> indexes);

    // Groups first, then persons, each in list order.
    std::string serialize() const;

private:
    void applyMembership(const std::string& name, const std::vector<std::string>& members);

    std::vector<GroupRecord> m_groups;
    std::vector<PersonRecord> m_persons;
};

// Checks of the person dialog, in the order the dialog runs them.
enum class PersonField { Name, Id, Address, Email };
enum class PersonProblem {
    None,
    NameMissing,      // 5019
    NameForbidden,    // 5030
    IdMissing,        // 5020
    IdForbidden,      // 5031
    AddressMissing,   // 5032
    AddressForbidden, // 5033
    AddressUnknown,   // 5034
    SameNameAndId,    // 5717, or 5095 for the own entry (accepted)
};
struct PersonCheck {
    PersonProblem problem = PersonProblem::None;
    PersonField field = PersonField::Name;
    std::optional<size_t> other; // the person with the same name and ID
};
// `addressUsable` tells whether an address is a dotted address or a host name that resolves.
// `editing` is the index of the person being changed, if any.
PersonCheck checkPerson(const BookModel& book, const PersonRecord& entered, std::optional<size_t> editing,
                        const std::function<bool(const std::string&)>& addressUsable);

enum class GroupProblem { None, NameMissing /*5024*/, NameForbidden /*5025*/, NameTaken /*5026*/ };
GroupProblem checkGroup(const BookModel& book, std::string_view name, std::optional<size_t> editing);

// Import: merges the groups and persons of the book in `folder` (earlier product's book as
// fallback) into `book`; the number of persons read, or nullopt when no book opens (5015).
std::optional<size_t> importBook(BookModel& book, const std::filesystem::path& folder);

// Own-entry check: true when the book of `folder` has a person whose address is `ownAddress`
// (by `sameAddress`, or equal text). False too when the book cannot be opened.
bool bookHasOwnEntry(const std::filesystem::path& folder, const std::string& ownAddress,
                     const std::function<bool(const std::string&, const std::string&)>& sameAddress);

} // namespace dm::abook
