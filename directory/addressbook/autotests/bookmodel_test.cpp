// SPDX-License-Identifier: MIT
#include "directory/addressbook/bookfolder.h"
#include "directory/addressbook/bookmodel.h"

#include "platform/atomicfile.h"
#include "platform/cp949.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

using namespace dm::abook;
namespace fs = std::filesystem;

namespace {

// The email stays empty; the record order is name, id, email, address, groups.
PersonRecord person(std::string name, std::string id, std::string address, std::vector<std::string> groups = {}) {
    return PersonRecord{std::move(name), std::move(id), "", std::move(address), std::move(groups)};
}

// Book order matters here, since replacements are expected to happen in place.
std::vector<std::string> names(const BookModel& b) {
    std::vector<std::string> out;
    for (const auto& p : b.persons()) out.push_back(p.name);
    return out;
}

} // namespace

// The merge reports 3 persons read, though only 2 remain. "team" differs from "Team" in case, so
// it is a second group. The repeated "Team" is dropped, keeping the first description. kim2's
// address equals kim's ignoring case, so kim2 takes kim's first slot.
TEST(BookModel, ReadingMergesGroupsByExactNameAndPersonsByAddressIgnoringCase) {
    BookModel book;
    size_t persons = book.mergeRecords({
        GroupRecord{"Team", "first"},
        person("kim", "k", "Host.example"),
        GroupRecord{"team", "other case"},
        GroupRecord{"Team", "again"},
        person("lee", "l", "10.0.0.2"),
        person("kim2", "k2", "host.EXAMPLE", {"Team"}),
    });
    EXPECT_EQ(persons, 3u);
    ASSERT_EQ(book.groups().size(), 2u);
    EXPECT_EQ(book.groups()[0].description, "first");
    EXPECT_EQ(names(book), (std::vector<std::string>{"kim2", "lee"})) << "the later record wins, in place";
}

// "MYHOST" differs from "myhost" only in case. Because the comparison is exact, the own entry is
// appended with the fields of OwnIdentity. The second call finds it and returns false, and the
// count stays 2.
TEST(BookModel, TheOwnEntryIsAppendedUnlessItsAddressIsThereExactly) {
    BookModel book;
    book.mergePerson(person("me", "me", "MYHOST"));
    OwnIdentity own{"나", "myid", "me@x", "myhost"};
    EXPECT_TRUE(book.ensureOwnEntry(own)) << "exact comparison";
    EXPECT_EQ(book.persons().back(), (PersonRecord{"나", "myid", "me@x", "myhost", {}}));
    EXPECT_FALSE(book.ensureOwnEntry(own));
    EXPECT_EQ(book.persons().size(), 2u);
}

// Records go in interleaved and come back with both groups first, each kind in its original order.
TEST(BookModel, SavingWritesGroupsBeforePersons) {
    BookModel book;
    book.mergeRecords({person("a", "a", "1.1.1.1"), GroupRecord{"g1", ""}, person("b", "b", "1.1.1.2"), GroupRecord{"g2", ""}});
    ReadResult r = readRecords(book.serialize(), RecordSet::Book);
    ASSERT_EQ(r.records.size(), 4u);
    EXPECT_EQ(std::get<GroupRecord>(r.records[0]).name, "g1");
    EXPECT_EQ(std::get<GroupRecord>(r.records[1]).name, "g2");
    EXPECT_EQ(std::get<PersonRecord>(r.records[2]).name, "a");
    EXPECT_EQ(std::get<PersonRecord>(r.records[3]).name, "b");
}

// setGroup renames "old" to "new" in place for a, appends it for b and removes it from c. Member
// addresses match ignoring case. Removing "keep" strips it from every membership, and
// addGroupWithMembers gives the new group to c.
TEST(BookModel, GroupEditsReachTheMemberships) {
    BookModel book;
    book.mergeRecords({GroupRecord{"old", ""}, GroupRecord{"keep", ""}, person("a", "a", "A.host", {"old", "keep"}),
                       person("b", "b", "b.host", {"keep"}), person("c", "c", "c.host", {"old"})});
    // Renamed; members a and b (addresses ignoring case); c leaves.
    book.setGroup(0, GroupRecord{"new", "d"}, {"a.host", "B.HOST"});
    EXPECT_EQ(book.persons()[0].groups, (std::vector<std::string>{"new", "keep"}));
    EXPECT_EQ(book.persons()[1].groups, (std::vector<std::string>{"keep", "new"}));
    EXPECT_TRUE(book.persons()[2].groups.empty());

    book.removeGroups({1});
    ASSERT_EQ(book.groups().size(), 1u);
    EXPECT_EQ(book.persons()[0].groups, (std::vector<std::string>{"new"}));
    EXPECT_EQ(book.persons()[1].groups, (std::vector<std::string>{"new"}));

    book.addGroupWithMembers(GroupRecord{"third", ""}, {"c.host"});
    EXPECT_EQ(book.persons()[2].groups, (std::vector<std::string>{"third"}));
    // Indices may come unordered and out of range (7 has no person): persons 0 and 2 go and b
    // stays.
    book.removePersons({2, 0, 7});
    EXPECT_EQ(names(book), (std::vector<std::string>{"b"}));
}

TEST(BookModel, ChangingAPersonsAddressToAnotherPersonsReplacesThatPerson) {
    BookModel book;
    book.mergeRecords({person("a", "a", "1.1.1.1"), person("b", "b", "1.1.1.2"), person("c", "c", "1.1.1.3")});
    book.setPerson(2, person("c", "c", "1.1.1.1"));
    EXPECT_EQ(names(book), (std::vector<std::string>{"b", "c"}));
}

// Each case passes every earlier check and fails exactly at the next one, in the order name, ID,
// address, usability, then the name-and-ID clash. "kim"/"kim" clashes with "Kim"/"KIM" ignoring
// case, and the clash points at the name field. Editing index 0 removes that clash. "똠" passes
// because its trail byte is not taken as a forbidden or ASCII character.
TEST(BookModel, PersonChecksRunInOrderAndPointAtTheField) {
    BookModel book;
    book.mergeRecords({person("Kim", "KIM", "1.1.1.1"), person("lee", "lee", "1.1.1.2")});
    auto usable = [](const std::string& a) { return a != "nowhere.invalid"; };
    using P = PersonProblem;
    using F = PersonField;
    struct Case {
        PersonRecord entered;
        std::optional<size_t> editing;
        P problem;
        F field;
    } cases[] = {
        {person("", "", ""), {}, P::NameMissing, F::Name},
        {person("x/y", "", ""), {}, P::NameForbidden, F::Name},
        {person("x", "", ""), {}, P::IdMissing, F::Id},
        {person("x", "a,b", ""), {}, P::IdForbidden, F::Id},
        {person("x", "x", ""), {}, P::AddressMissing, F::Address},
        {person("x", "x", "a\\b"), {}, P::AddressForbidden, F::Address},
        {person("x", "x", "nowhere.invalid"), {}, P::AddressUnknown, F::Address},
        {person("kim", "kim", "9.9.9.9"), {}, P::SameNameAndId, F::Name},
        {person("kim", "kim", "9.9.9.9"), 0, P::None, F::Name}, // the person being changed
        {person(dm::cp949::fromUtf8("똠"), "x", "9.9.9.9"), {}, P::None, F::Name},
    };
    for (const Case& c : cases) {
        PersonCheck check = checkPerson(book, c.entered, c.editing, usable);
        EXPECT_EQ(check.problem, c.problem) << c.entered.name << "/" << c.entered.id << "/" << c.entered.address;
        if (c.problem != P::None) {
            EXPECT_EQ(check.field, c.field);
        }
    }
    // The clash reports the other person's index, here 0 for "Kim"/"KIM".
    EXPECT_EQ(checkPerson(book, person("KIM", "kim", "9.9.9.9"), {}, usable).other, std::optional<size_t>(0));
}

// Case folding and the forbidden-character test must step over a double-byte character's trail
// byte. Changing the trail byte from 'c' to 'C' gives a different syllable, so the strings are not
// equal, while the ASCII "Host"/"hOST" before it still folds.
TEST(BookModel, TrailBytesAreNeverFoldedAsAsciiLetters) {
    // 똠 is 8C 63 ('c' as trail byte); 8C 43 ('C') is another syllable.
    std::string ddom = dm::cp949::fromUtf8("똠");
    std::string other = ddom;
    other[1] = 'C';
    EXPECT_FALSE(equalsIgnoreCaseCp949(ddom, other));
    EXPECT_TRUE(equalsIgnoreCaseCp949("Host" + ddom, "hOST" + ddom));
    EXPECT_FALSE(hasForbiddenCharacter(ddom));
}

// Comma and slash are refused; a name is taken unless it belongs to the group being edited (index
// 0 here). The match is case-sensitive.
TEST(BookModel, GroupChecks) {
    BookModel book;
    book.mergeRecords({GroupRecord{"team", ""}, GroupRecord{"Sales", ""}});
    EXPECT_EQ(checkGroup(book, "", {}), GroupProblem::NameMissing);
    EXPECT_EQ(checkGroup(book, "a,b", {}), GroupProblem::NameForbidden);
    EXPECT_EQ(checkGroup(book, "a/b", {}), GroupProblem::NameForbidden);
    EXPECT_EQ(checkGroup(book, "team", {}), GroupProblem::NameTaken);
    EXPECT_EQ(checkGroup(book, "team", 1), GroupProblem::NameTaken);
    EXPECT_EQ(checkGroup(book, "team", 0), GroupProblem::None) << "keeping its own name";
    EXPECT_EQ(checkGroup(book, "sales", {}), GroupProblem::None) << "case-sensitive";
}

// The other folder holds only the legacy file name, so both the import and the own-entry lookup
// read that name too. Reading stops at the directory-person record, so only a is imported and
// replaces "old a" by address; the count is 1. An empty folder gives nullopt rather than 0.
TEST(BookModel, ImportAndTheOwnEntryCheckReadOtherFolders) {
    dm::test::TempDir other, empty;
    ASSERT_TRUE(dm::writeFileAtomically(other / kLegacyBookName,
                                        encodeRecords({GroupRecord{"g", ""}, person("a", "a", "1.1.1.1"),
                                                       DirectoryPersonRecord{}, person("b", "b", "1.1.1.2")})));
    BookModel book;
    book.mergePerson(person("old a", "a", "1.1.1.1"));
    EXPECT_EQ(importBook(book, other.path()), std::optional<size_t>(1)) << "reading stops at kind 3";
    EXPECT_EQ(names(book), (std::vector<std::string>{"a"}));
    EXPECT_EQ(book.groups().size(), 1u);
    EXPECT_EQ(importBook(book, empty.path()), std::nullopt);

    auto same = [](const std::string& a, const std::string& b) { return a == "localhost" && b == "127.0.0.1"; };
    EXPECT_TRUE(bookHasOwnEntry(other.path(), "1.1.1.1", nullptr));
    EXPECT_FALSE(bookHasOwnEntry(other.path(), "1.1.1.2", nullptr)) << "behind the stop";
    EXPECT_FALSE(bookHasOwnEntry(empty.path(), "1.1.1.1", same));
    ASSERT_TRUE(dm::writeFileAtomically(empty / kBookFileName, encodeRecords({person("me", "me", "localhost")})));
    EXPECT_TRUE(bookHasOwnEntry(empty.path(), "127.0.0.1", same));
}

// The fields are useAddress1, book1, book2 and dataFolder. Value 1 with an empty book2 gives the
// data folder. Value 3 counts as the server and still yields book1 as the folder.
TEST(BookFolder, TheCurrentFolderAndWhetherItCanHoldABook) {
    BookFolders f{0, "/one", "", "/data"};
    EXPECT_EQ(currentBookFolder(f), "/one");
    f.useAddress1 = 1;
    EXPECT_EQ(currentBookFolder(f), "/data") << "an empty folder setting is the data folder";
    f.useAddress1 = 3;
    EXPECT_EQ(currentBookFolder(f), "/one");
    EXPECT_TRUE(serverIsCurrent(f));

    // The probe writes nothing that stays, refuses a missing folder, and leaves an existing book
    // file in place.
    dm::test::TempDir dir;
    EXPECT_TRUE(folderCanHoldBook(dir.path()));
    EXPECT_FALSE(fs::exists(dir / kBookFileName)) << "the probe leaves nothing behind";
    EXPECT_FALSE(folderCanHoldBook(dir / "missing"));
    ASSERT_TRUE(dm::writeFileAtomically(dir / kBookFileName, "x"));
    EXPECT_TRUE(folderCanHoldBook(dir.path()));
    EXPECT_TRUE(fs::exists(dir / kBookFileName));
}

// refusedBook names the field that failed the probe (1 or 2), and 0 means none was refused. Only a
// changed current folder is probed, so a missing folder 2 that is not chosen passes. With the
// server chosen, a missing field 1 is not probed.
TEST(BookFolder, TheFolderChoiceChecksANewCurrentFolder) {
    dm::test::TempDir data, one, other;
    const BookFolders before{0, one.path(), "", data.path()};
    struct Case {
        const char* what;
        int use;
        fs::path field1, field2;
        int useAddress1;
        bool changed;
        int refused;
    } cases[] = {
        {"nothing changed", 0, one.path(), "", 0, false, 0},
        {"folder 2 (empty: the data folder)", 1, one.path(), "", 1, true, 0},
        {"folder 1 moved to a missing folder", 0, other / "missing", "", 0, true, 1},
        {"folder 2 missing but not current", 0, one.path(), other / "missing", 0, false, 0},
        {"folder 2 chosen and missing", 1, one.path(), other / "missing", 1, true, 2},
        {"the server", 2, other / "missing", "", 2, true, 0},
    };
    for (const Case& c : cases) {
        FolderChoice choice = chooseBookFolders(before, c.use, c.field1, c.field2);
        EXPECT_EQ(choice.folders.useAddress1, c.useAddress1) << c.what;
        EXPECT_EQ(choice.currentChanged, c.changed) << c.what;
        EXPECT_EQ(choice.refusedBook, c.refused) << c.what;
    }
    // Even when folder 2 is current, an empty field 1 is stored as the data folder.
    EXPECT_EQ(chooseBookFolders(before, 1, "", "").folders.book1, data.path()) << "an empty field takes the data folder";
    // A stored server value of 5 survives choosing the server again, and this is not a change.
    const BookFolders server{5, one.path(), "", data.path()};
    FolderChoice kept = chooseBookFolders(server, 2, one.path(), "");
    EXPECT_EQ(kept.folders.useAddress1, 5) << "a stored server value above 2 is kept";
    EXPECT_FALSE(kept.currentChanged);
}
