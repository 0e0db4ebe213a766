// SPDX-License-Identifier: MIT
#include "platform/fileutil.h"
#include "storefixture.h"

using namespace dm;
using namespace dm::memo;
namespace fs = std::filesystem;

namespace {
// The fixture gives each test the `store` and `list` used below, with a fresh data root that
// already holds the recycle bin.
class FoldersTest : public memo::test::StoreFixture {};
} // namespace

// createFolder tries the bare base name, then "(1)", "(2)" and so on, and takes the first that is
// not on disk. Here the base and "(1)" exist, so it answers and creates "(2)".
TEST_F(FoldersTest, CreateTakesTheFirstFreeNewFolderName) {
    fs::create_directory(store.folderPath("새 폴더"));
    fs::create_directory(store.folderPath("새 폴더(1)"));
    EXPECT_EQ(store.createFolder(), "새 폴더(2)");
    EXPECT_TRUE(fs::is_directory(store.folderPath("새 폴더(2)")));
    // With every suffix from 2 to 99 now taken as well, no free name is left and createFolder
    // answers nullopt, so the numbering stops at 99.
    for (int i = 3; i <= 99; ++i) fs::create_directory(store.folderPath("새 폴더(" + std::to_string(i) + ")"));
    EXPECT_EQ(store.createFolder(), std::nullopt);
}

// Only directories are listed: the plain file and the dot-named folder are left out, and RECYCLED
// is listed with the user folders. The order ignores case: plain byte order would put "RECYCLED"
// before "beta".
TEST_F(FoldersTest, FolderListHasUserFoldersAndTheRecycleBinSorted) {
    for (const char* name : {"zeta", "Alpha", ".hidden", "beta"}) fs::create_directory(store.folderPath(name));
    ASSERT_TRUE(writeFileAtomically(store.folderPath("file"), "x"));
    EXPECT_EQ(store.memoFolders(), (std::vector<std::string>{"Alpha", "beta", "RECYCLED", "zeta"}));
}

TEST_F(FoldersTest, RenameRefusals) {
    fs::create_directory(store.folderPath("Work"));
    fs::create_directory(store.folderPath("Home"));
    EXPECT_EQ(store.renameFolder(list, "", "x").failure, Failure::Refused); // the root item does not edit
    // The recycle bin has its own failure, distinct from the generic refusal given for the root.
    EXPECT_EQ(store.renameFolder(list, "RECYCLED", "Bin").failure, Failure::RecycleBinRename);

    // Each name fails for its own rule: a case-only clash with the existing "Home", the recycle
    // bin's name in lower case, a separator, a ':' or '?', an empty name, a leading dot, and 33
    // characters. The two checks that follow show that no refused rename touched the disk.
    for (std::string bad : std::vector<std::string>{"home", "recycled", "a/b", "a:b", "what?", "", ".secret", std::string(33, 'x')})
        EXPECT_EQ(store.renameFolder(list, "Work", bad).failure, Failure::CannotRename) << bad;
    EXPECT_TRUE(fs::is_directory(store.folderPath("Work")));
    EXPECT_TRUE(fs::is_directory(store.folderPath("Home")));

    // 32 copies of a three-byte UTF-8 character make 96 bytes and are accepted, while 33 ASCII 'x'
    // were refused. The limit of 32 therefore counts characters, not bytes.
    std::string longKorean;
    for (int i = 0; i < 32; ++i) longKorean += "가";
    EXPECT_TRUE(store.renameFolder(list, "Work", longKorean));
    EXPECT_TRUE(store.renameFolder(list, longKorean, "WORK"));
    EXPECT_TRUE(store.renameFolder(list, "WORK", "work")); // a change of case only
    // The stored name is the lower-case one from the last rename. The earlier case-insensitive
    // clash check did not count "WORK" against itself.
    EXPECT_EQ(store.memoFolders(), (std::vector<std::string>{"Home", "RECYCLED", "work"}));
}

// After the rename, the list holds the very same OpenMemo object, so its unsaved edit survives.
// Its path now points into the renamed folder, so the next save writes there.
TEST_F(FoldersTest, RenamingTheShownFolderKeepsItsMemosAndTheirEdits) {
    fs::create_directory(store.folderPath("Work"));
    saveNew("Work", BodyKind::Text, "saved");
    store.showFolder(list, "Work", false);
    ASSERT_EQ(list.count(), 1u);
    OpenMemo* memo = &list.memoAt(0);
    memo->memo().body = "edited";
    memo->setModified(true);

    ASSERT_TRUE(store.renameFolder(list, "Work", "일터"));
    EXPECT_EQ(store.shownFolder(), "일터");
    ASSERT_EQ(list.count(), 1u);
    // This compares addresses, not values: the rename must not close the memo and open a copy.
    EXPECT_EQ(&list.memoAt(0), memo);
    EXPECT_EQ(memo->path().parent_path(), store.folderPath("일터"));
    ASSERT_TRUE(store.saveMemo(*memo));
    EXPECT_EQ(readBack(memo->path()).body, "edited");
}

TEST_F(FoldersTest, DeleteAsksThenRemovesTheFolderWithItsContent) {
    int asked = 0;
    // Builds a confirmation callback that answers `yes` and counts each call in `asked`, so the
    // test can tell whether and how often deleteFolder asked.
    auto answer = [&](bool yes) {
        return [&asked, yes] {
            ++asked;
            return yes;
        };
    };
    // The root and the recycle bin are refused before any question. Lower-case "recycled" still
    // matches the bin.
    EXPECT_EQ(store.deleteFolder("", answer(true)).failure, Failure::Refused);
    EXPECT_EQ(store.deleteFolder("recycled", answer(true)).failure, Failure::RecycleBinDelete);
    EXPECT_EQ(asked, 0) << "nothing is asked about folders that cannot go";
    EXPECT_TRUE(fs::is_directory(store.folderPath("RECYCLED")));

    // The folder gets a memo, a file two levels down and a hidden file. All of them go with the
    // folder once the deletion is confirmed.
    fs::create_directories(store.folderPath("Old") / "deeper" / "deepest");
    saveNew("Old", BodyKind::Text, "m");
    ASSERT_TRUE(writeFileAtomically(store.folderPath("Old") / "deeper" / "deepest" / "f", "x"));
    ASSERT_TRUE(writeFileAtomically(store.folderPath("Old") / ".hiddenfile", "x"));

    // A "no" answer gives Refused and leaves the folder in place.
    EXPECT_EQ(store.deleteFolder("Old", answer(false)).failure, Failure::Refused);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(fs::is_directory(store.folderPath("Old")));

    EXPECT_TRUE(store.deleteFolder("Old", answer(true)));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(fs::exists(store.folderPath("Old")));
}

// A hidden subfolder blocks the deletion with CannotDeleteFolder and is kept, unlike the hidden
// file above, which was deleted with its folder.
TEST_F(FoldersTest, AHiddenSubfolderStopsTheDeletionWithItsMessage) {
    fs::create_directories(store.folderPath("Keep") / ".git");
    saveNew("Keep", BodyKind::Text, "m");
    EXPECT_EQ(store.deleteFolder("Keep").failure, Failure::CannotDeleteFolder);
    EXPECT_TRUE(fs::is_directory(store.folderPath("Keep") / ".git"));
}

// After the move, the old file is gone and the memo has left the list, because "Work" is not the
// shown folder. "Work" holds exactly one text memo file.
TEST_F(FoldersTest, MoveWritesTheNewFileBeforeDroppingTheOld) {
    fs::create_directory(store.folderPath("Work"));
    fs::path old = saveNew("", BodyKind::Text, "moving", true);
    OpenMemo& memo = list.memoAt(0);
    ASSERT_TRUE(store.moveMemoToFolder(list, memo, "Work"));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(list.count(), 0u);
    auto moved = listMatchingFiles(store.folderPath("Work"), "DRP*.DRD");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(readBack(store.folderPath("Work") / moved[0]).body, "moving");

    // A target that cannot take the memo keeps the memo and its file.
    fs::path stays = saveNew("", BodyKind::Text, "staying", true);
    // A target folder that does not exist fails with CannotCreate before anything is removed. The
    // memo stays open, with the same path and the same content.
    EXPECT_EQ(store.moveMemoToFolder(list, list.memoAt(0), "Missing").failure, Failure::CannotCreate);
    EXPECT_EQ(list.count(), 1u);
    EXPECT_EQ(list.memoAt(0).path(), stays);
    EXPECT_EQ(readBack(stays).body, "staying");
}

// An iconified ink memo is reloaded so that its body is still deferred. Copy and move must read
// that body from the file, not from the empty in-memory body.
TEST_F(FoldersTest, MoveAndCopyCarryABodyThatWasNeverRead) {
    fs::create_directory(store.folderPath("Work"));
    fs::create_directory(store.folderPath("Copies"));
    OpenMemo* memo = store.createMemo(list, BodyKind::Ink);
    memo->memo().header.iconified = 1;
    memo->memo().body = "ink block";
    ASSERT_TRUE(store.saveMemo(*memo));
    list.closeMemo(*memo);
    store.loadShownFolder(list);
    ASSERT_EQ(list.count(), 1u);
    OpenMemo& loaded = list.memoAt(0);
    ASSERT_TRUE(loaded.memo().bodyDeferred);
    const fs::path original = loaded.path();

    // A copy leaves the memo where it was: the same path, still in the list, and the original file
    // still whole.
    ASSERT_TRUE(store.copyMemoToFolder(loaded, "Copies"));
    EXPECT_EQ(loaded.path(), original);
    EXPECT_EQ(list.count(), 1u);
    // Ink memo files take the DRD prefix, text memo files the DRP prefix.
    auto copies = listMatchingFiles(store.folderPath("Copies"), "DRD*.DRD");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readBack(store.folderPath("Copies") / copies[0]).body, "ink block");
    EXPECT_EQ(readBack(original).body, "ink block");

    ASSERT_TRUE(store.moveMemoToFolder(list, loaded, "Work"));
    auto moved = listMatchingFiles(store.folderPath("Work"), "DRD*.DRD");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(readBack(store.folderPath("Work") / moved[0]).body, "ink block");
}

// These variants work on paths of memos that are not open. The optional out-parameter receives the
// new file's path: the ink file moved to the root gets a DRD name there.
TEST_F(FoldersTest, MemoFilesThatAreNotOpenMoveAndCopyToo) {
    fs::path ink = saveNew("RECYCLED", BodyKind::Ink, "picture");
    fs::path text = saveNew("RECYCLED", BodyKind::Text, "words");
    fs::path restored;
    ASSERT_TRUE(store.moveMemoFileToFolder(ink, "", &restored));
    EXPECT_FALSE(fs::exists(ink));
    EXPECT_EQ(restored.parent_path(), store.dataRoot());
    EXPECT_TRUE(restored.filename().string().starts_with("DRD"));
    EXPECT_EQ(readBack(restored).body, "picture");

    fs::path copy;
    ASSERT_TRUE(store.copyMemoFileToFolder(text, "", &copy));
    EXPECT_EQ(readBack(copy).body, "words");
    EXPECT_EQ(readBack(text).body, "words");

    // A file that does not read as a memo stays where it is.
    ASSERT_TRUE(writeFileAtomically(store.folderPath("RECYCLED") / "DRP99.DRD", "junk"));
    // The name looks like a text memo, but the content does not parse, so the move fails with
    // BadFile and the file stays where it was.
    EXPECT_EQ(store.moveMemoFileToFolder(store.folderPath("RECYCLED") / "DRP99.DRD", "").failure, Failure::BadFile);
    EXPECT_TRUE(fs::exists(store.folderPath("RECYCLED") / "DRP99.DRD"));
}
