// SPDX-License-Identifier: MIT
#include "directory/addressbook/bookmodel.h"

#include "directory/addressbook/bookfolder.h"
#include "platform/asciicase.h"
#include "platform/cp949.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace dm::abook {

namespace {

// Exact byte comparison, used for group names, which are matched by exact text throughout.
bool contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Tests membership by the same case-insensitive rule that keys persons, so a member list may spell
// an address in any ASCII case.
bool hasAddress(const std::vector<std::string>& addresses, std::string_view address) {
    return std::any_of(addresses.begin(), addresses.end(),
                       [&](const std::string& a) { return equalsIgnoreCaseCp949(a, address); });
}

// Erases the given indexes (any order, duplicates and out-of-range ones ignored).
template <typename T>
void eraseIndexes(std::vector<T>& list, std::vector<size_t> indexes) {
    // Sorting, dropping duplicates and then erasing from the highest index down keeps each erase
    // from shifting an index still to be erased: for {3, 1, 3} on five elements, element 3 goes
    // first, then element 1.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        if (*it < list.size()) list.erase(list.begin() + std::ptrdiff_t(*it));
}

// The address with its ASCII letters lowered, trail bytes untouched: equal keys are exactly
// the addresses equalsIgnoreCaseCp949 takes for equal.
std::string addressKey(std::string_view text) {
    std::string key(text);
    for (size_t i = 0; i < key.size(); ++i) {
        // A lead byte with a byte after it starts a two-byte character whose trail byte is kept as
        // is; a lead byte in last place is handled like a single byte, the same split
        // equalsIgnoreCaseCp949 uses.
        if (cp949::isLeadByte(uint8_t(key[i])) && i + 1 < key.size())
            ++i;
        else
            key[i] = asciiLower(key[i]);
    }
    return key;
}

} // namespace

bool equalsIgnoreCaseCp949(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only a's bytes decide where characters begin; both bytes of a pair are compared exactly,
        // and the equal sizes keep b[i + 1] in range. Example: "Ab" equals "aB", but a lead byte
        // followed by 'A' differs from the same lead byte followed by 'a'.
        if (cp949::isLeadByte(uint8_t(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

bool hasForbiddenCharacter(std::string_view text) {
    // Walk by character so that no trail byte of a two-byte character is taken for ASCII.
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips the trail byte too; a lead byte in last place simply ends the walk.
        if (cp949::isLeadByte(uint8_t(text[i]))) {
            ++i;
            continue;
        }
        if (text[i] == ',' || text[i] == '\\' || text[i] == '/') return true;
    }
    return false;
}

bool BookModel::addGroup(const GroupRecord& group) {
    // Names must be unique by exact text, so a name that differs only in case counts as new.
    if (findGroup(group.name)) return false;
    m_groups.push_back(group);
    return true;
}

void BookModel::mergePerson(const PersonRecord& person) {
    // The first person whose address matches ignoring case is overwritten and keeps its place in
    // the list.
    if (auto at = findPersonByAddress(person.address))
        m_persons[*at] = person;
    else
        m_persons.push_back(person);
}

size_t BookModel::mergeRecords(const std::vector<Record>& records) {
    // Indexed, so that a large book merges in linear time; same results as addGroup/mergePerson.
    std::unordered_set<std::string> groupNames;
    for (const GroupRecord& g : m_groups) groupNames.insert(g.name);
    std::unordered_map<std::string, size_t> byAddress;
    // emplace keeps the first index for a key that is already present, which matches
    // findPersonByAddress returning the first match.
    for (size_t i = 0; i < m_persons.size(); ++i) byAddress.emplace(addressKey(m_persons[i].address), i);
    size_t persons = 0;
    for (const Record& r : records) {
        if (const auto* g = std::get_if<GroupRecord>(&r)) {
            if (groupNames.insert(g->name).second) m_groups.push_back(*g);
        } else if (const auto* p = std::get_if<PersonRecord>(&r)) {
            // A new key maps to the index the person is about to take; an existing key points at
            // the person to overwrite, so a later record with the same address wins, as with
            // mergePerson.
            auto [at, added] = byAddress.emplace(addressKey(p->address), m_persons.size());
            if (added)
                m_persons.push_back(*p);
            else
                m_persons[at->second] = *p;
            // Counts every person record, replaced ones included: records for "a@x" and "A@X"
            // count 2 but leave one person.
            ++persons;
        }
    }
    return persons;
}

bool BookModel::ensureOwnEntry(const OwnIdentity& own) {
    // The comparison here is exact byte equality.
    for (const PersonRecord& p : m_persons)
        if (p.address == own.address) return false;
    m_persons.push_back({own.name, own.id, own.email, own.address, {}});
    return true;
}

std::optional<size_t> BookModel::findGroup(std::string_view name) const {
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].name == name) return i;
    return std::nullopt;
}

std::optional<size_t> BookModel::findPersonByAddress(std::string_view address) const {
    for (size_t i = 0; i < m_persons.size(); ++i)
        if (equalsIgnoreCaseCp949(m_persons[i].address, address)) return i;
    return std::nullopt;
}

std::optional<size_t> BookModel::findSameNameAndId(std::string_view name, std::string_view id,
                                                   std::optional<size_t> except) const {
    for (size_t i = 0; i < m_persons.size(); ++i) {
        // `except` keeps the person being edited from matching itself.
        if (except && *except == i) continue;
        if (equalsIgnoreCaseCp949(m_persons[i].name, name) && equalsIgnoreCaseCp949(m_persons[i].id, id)) return i;
    }
    return std::nullopt;
}

void BookModel::setPerson(size_t index, const PersonRecord& person) {
    if (index >= m_persons.size()) return;
    // Overwrite first, then drop every other person with the new address. Example: giving person 2
    // the address of person 0 removes person 0, so the edited person ends at index 1.
    m_persons[index] = person;
    std::vector<size_t> sameAddress;
    for (size_t i = 0; i < m_persons.size(); ++i)
        if (i != index && equalsIgnoreCaseCp949(m_persons[i].address, person.address)) sameAddress.push_back(i);
    eraseIndexes(m_persons, sameAddress);
}

void BookModel::removePersons(std::vector<size_t> indexes) { eraseIndexes(m_persons, std::move(indexes)); }

void BookModel::applyMembership(const std::string& name, const std::vector<std::string>& members) {
    for (PersonRecord& p : m_persons) {
        bool member = hasAddress(members, p.address);
        // The contains check keeps a name from being listed twice; std::erase removes every copy
        // of it from persons not in members.
        if (member && !contains(p.groups, name)) p.groups.push_back(name);
        if (!member) std::erase(p.groups, name);
    }
}

void BookModel::setGroup(size_t index, const GroupRecord& group, const std::vector<std::string>& members) {
    if (index >= m_groups.size()) return;
    // Copied before the assignment below overwrites it; it is needed to find the memberships to
    // rename.
    const std::string oldName = m_groups[index].name;
    m_groups[index] = group;
    if (oldName != group.name) {
        for (PersonRecord& p : m_persons)
            for (std::string& g : p.groups)
                if (g == oldName) g = group.name;
    }
    // Runs after the rename, so members get the new name and everyone else loses it.
    applyMembership(group.name, members);
}

void BookModel::addGroupWithMembers(const GroupRecord& group, const std::vector<std::string>& members) {
    if (!addGroup(group)) return;
    applyMembership(group.name, members);
}

void BookModel::removeGroups(std::vector<size_t> indexes) {
    // Names are stripped while the indexes still refer to the current positions; erasing the
    // groups first would shift them. Out-of-range indexes are skipped here as eraseIndexes skips
    // them.
    for (size_t i : indexes)
        if (i < m_groups.size())
            for (PersonRecord& p : m_persons) std::erase(p.groups, m_groups[i].name);
    eraseIndexes(m_groups, std::move(indexes));
}

std::string BookModel::serialize() const {
    std::string out;
    for (const GroupRecord& g : m_groups) appendRecord(out, g);
    for (const PersonRecord& p : m_persons) appendRecord(out, p);
    return out;
}

PersonCheck checkPerson(const BookModel& book, const PersonRecord& entered, std::optional<size_t> editing,
                        const std::function<bool(const std::string&)>& addressUsable) {
    using P = PersonProblem;
    // Each failure names the problem and the field it concerns; the checks run in order and the
    // first failure is returned.
    auto failed = [](P problem, PersonField field) { return PersonCheck{problem, field, std::nullopt}; };
    if (entered.name.empty()) return failed(P::NameMissing, PersonField::Name);
    if (hasForbiddenCharacter(entered.name)) return failed(P::NameForbidden, PersonField::Name);
    if (entered.id.empty()) return failed(P::IdMissing, PersonField::Id);
    if (hasForbiddenCharacter(entered.id)) return failed(P::IdForbidden, PersonField::Id);
    if (entered.address.empty()) return failed(P::AddressMissing, PersonField::Address);
    if (hasForbiddenCharacter(entered.address)) return failed(P::AddressForbidden, PersonField::Address);
    // An empty addressUsable skips the address lookup.
    if (addressUsable && !addressUsable(entered.address)) return failed(P::AddressUnknown, PersonField::Address);
    // Comes last, so a duplicate name and ID is reported only once every field is valid; `editing`
    // keeps the edited person from matching itself.
    if (auto other = book.findSameNameAndId(entered.name, entered.id, editing))
        return PersonCheck{P::SameNameAndId, PersonField::Name, other};
    return {};
}

GroupProblem checkGroup(const BookModel& book, std::string_view name, std::optional<size_t> editing) {
    if (name.empty()) return GroupProblem::NameMissing;
    if (hasForbiddenCharacter(name)) return GroupProblem::NameForbidden;
    auto existing = book.findGroup(name);
    // Finding the name at the edited group's own index means the name is unchanged, which is
    // allowed.
    if (existing && (!editing || *existing != *editing)) return GroupProblem::NameTaken;
    return GroupProblem::None;
}

std::optional<size_t> importBook(BookModel& book, const std::filesystem::path& folder) {
    auto read = readBook(folder, RecordSet::Book);
    if (!read) return std::nullopt;
    // The count covers every person record merged, replaced persons included, not just persons
    // added.
    return book.mergeRecords(read->records);
}

bool bookHasOwnEntry(const std::filesystem::path& folder, const std::string& ownAddress,
                     const std::function<bool(const std::string&, const std::string&)>& sameAddress) {
    auto book = readBook(folder, RecordSet::Book);
    if (!book) return false;
    for (const Record& r : book->records) {
        const auto* p = std::get_if<PersonRecord>(&r);
        // Only person records count; exact text equality is tried before the optional callback.
        if (p && (p->address == ownAddress || (sameAddress && sameAddress(p->address, ownAddress)))) return true;
    }
    return false;
}

} // namespace dm::abook
