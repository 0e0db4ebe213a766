// SPDX-License-Identifier: MIT
#include "platform/fileutil.h"
#include "storefixture.h"
#include "testsupport/filesizelimit.h"

#include <regex>
#include <set>

using namespace dm;
using namespace dm::memo;
namespace fs = std::filesystem;

namespace {
// The fixture gives each test a `store` whose data root lies under `home`, and an empty `list`.
class MemoStoreTest : public memo::test::StoreFixture {};

// Moving the time back 10 seconds ensures that the next write changes the file time, so the
// comparison of fileTime with the disk time proves that the save re-read it.
void setOlder(const fs::path& path) {
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(10));
}
} // namespace

TEST_F(MemoStoreTest, PrepareMakesTheDataRootAndRecycleBin) {
    // The data root is the DeskTop folder under home. Preparing it also creates RECYCLED, and
    // isRecycleBin matches that name in any case.
    EXPECT_EQ(store.dataRoot(), home / "DeskTop");
    EXPECT_TRUE(fs::is_directory(home / "DeskTop" / "RECYCLED"));
    EXPECT_EQ(store.folderPath(""), store.dataRoot());
    EXPECT_EQ(store.folderPath("Work"), store.dataRoot() / "Work");
    EXPECT_TRUE(MemoStore::isRecycleBin("recycled"));
}

TEST_F(MemoStoreTest, NewNamesAreUniqueAndLeaveNoTemporaryFiles) {
    std::set<std::string> names;
    // Text names are DRP and ink names are DRD, each followed by one to four upper-case hex
    // digits.
    const std::regex text("DRP[0-9A-F]{1,4}\\.DRD"), ink("DRD[0-9A-F]{1,4}\\.DRD");
    for (int i = 0; i < 40; ++i) {
        fs::path p = saveNew("", i % 2 ? BodyKind::Ink : BodyKind::Text, "b");
        std::string name = p.filename().string();
        EXPECT_TRUE(std::regex_match(name, i % 2 ? ink : text)) << name;
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(p.parent_path(), store.dataRoot());
    }
    // Saves leave no .TMP file behind in the data root.
    EXPECT_TRUE(listMatchingFiles(store.dataRoot(), "*.TMP").empty());

    // The flag is raised by a save into the bin, whatever the case of the folder name, and reading
    // it clears it.
    EXPECT_FALSE(store.takeRecycleBinChanged());
    saveNew("Recycled", BodyKind::Text, "x");
    EXPECT_TRUE(store.takeRecycleBinChanged());
    EXPECT_FALSE(store.takeRecycleBinChanged());
}

TEST_F(MemoStoreTest, SaveWritesOnlyWhenDirtyAndStampsModified) {
    OpenMemo* memo = store.createMemo(list, BodyKind::Text);
    memo->memo().header.modified = 1.0;
    // A memo with no file yet is named and written on save even when clean. `modified` is kept
    // because nothing was changed.
    ASSERT_TRUE(store.saveMemo(*memo)); // no file yet: named and written although clean
    const fs::path path = memo->path();
    EXPECT_EQ(memo->memo().header.modified, 1.0); // stamped only for a change
    EXPECT_EQ(readBack(path).header.id, memo->memo().header.id);

    // Clean: nothing is written, even over a file changed behind our back.
    ASSERT_TRUE(writeFileAtomically(path, "changed elsewhere"));
    memo->memo().header.modified = 2.0;
    ASSERT_TRUE(store.saveMemo(*memo));
    std::string bytes;
    ASSERT_TRUE(readWholeFile(path, bytes));
    EXPECT_EQ(bytes, "changed elsewhere");
    EXPECT_EQ(memo->memo().header.modified, 2.0);

    // `changed` alone stamps `modified` and clears itself, but writes nothing.
    memo->memo().header.changed = 1;
    ASSERT_TRUE(store.saveMemo(*memo));
    EXPECT_EQ(memo->memo().header.changed, 0);
    EXPECT_GT(memo->memo().header.modified, 40000.0);
    ASSERT_TRUE(readWholeFile(path, bytes));
    EXPECT_EQ(bytes, "changed elsewhere");

    // Dirty: written, the mark cleared, the file time taken.
    memo->memo().body = "{\\rtf1 new}";
    memo->setModified(true);
    setOlder(path);
    // setOlder makes the save's new file time visibly differ from the time it replaces.
    ASSERT_TRUE(store.saveMemo(*memo));
    EXPECT_FALSE(memo->isModified());
    EXPECT_EQ(readBack(path).body, "{\\rtf1 new}");
    EXPECT_EQ(memo->fileTime(), fs::last_write_time(path));
}

// Builds an open memo whose body was never read. `path` keeps its file for the test to inspect.
// gtest's ASSERT macros need a void function, so this helper, which returns a reference, checks
// with EXPECT.
class DeferredBodyTest : public MemoStoreTest {
protected:
    // An iconified memo saved and loaded again, its body left in the file at `path`.
    OpenMemo& reloadIconified() {
        OpenMemo* memo = store.createMemo(list, BodyKind::Text);
        memo->memo().header.iconified = 1;
        memo->memo().body = "{\\rtf1 kept}";
        EXPECT_TRUE(store.saveMemo(*memo));
        path = memo->path();
        list.closeMemo(*memo);
        store.loadShownFolder(list);
        EXPECT_EQ(list.count(), 1u);
        EXPECT_TRUE(list.memoAt(0).memo().bodyDeferred);
        return list.memoAt(0);
    }
    fs::path path;
};

TEST_F(DeferredBodyTest, IsWrittenOnlyWithAChangeAndThenWhole) {
    OpenMemo& loaded = reloadIconified();
    std::string before;
    ASSERT_TRUE(readWholeFile(path, before));
    // Untouched: nothing is written.
    ASSERT_TRUE(store.saveMemo(loaded));
    std::string after;
    ASSERT_TRUE(readWholeFile(path, after));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(loaded.memo().bodyDeferred);

    // A change of the records (hidden, say, with the memo still iconified) reaches the file, and
    // the body read on the way is written back as it was.
    loaded.memo().state.hidden = 1;
    loaded.setModified(true);
    // The save reads the deferred body first and then writes the whole file: the records changed
    // and the body stayed as it was.
    ASSERT_TRUE(store.saveMemo(loaded));
    EXPECT_FALSE(loaded.memo().bodyDeferred);
    EXPECT_FALSE(loaded.isModified());
    EXPECT_EQ(readBack(path).state.hidden, 1);
    EXPECT_EQ(readBack(path).body, "{\\rtf1 kept}");
}

TEST_F(DeferredBodyTest, ThatNoLongerReadsFailsTheSaveAndKeepsTheRecords) {
    OpenMemo& loaded = reloadIconified();
    const Memo inMemory = loaded.memo();
    ASSERT_TRUE(writeFileAtomically(path, "not a memo file"));

    loaded.memo().state.hidden = 1;
    loaded.setModified(true);
    // Unlike readMemoFile, which resets the memo on a bad file, this save keeps every record in
    // memory. The memo stays dirty and deferred, and the file on disk is left untouched.
    EXPECT_EQ(store.saveMemo(loaded).failure, Failure::BadFile);
    EXPECT_TRUE(loaded.isModified());
    EXPECT_TRUE(loaded.memo().bodyDeferred);
    EXPECT_EQ(loaded.memo().header.id, inMemory.header.id); // not replaced by an empty memo
    EXPECT_EQ(loaded.memo().state.hidden, 1);
    std::string onDisk;
    ASSERT_TRUE(readWholeFile(path, onDisk));
    EXPECT_EQ(onDisk, "not a memo file");
}

TEST_F(MemoStoreTest, FailedSaveTellsWhyAndLeavesTheMemoDirty) {
    fs::create_directory(store.folderPath("Gone"));
    OpenMemo* memo = store.createMemo(list, BodyKind::Text);
    ASSERT_TRUE(store.saveMemo(*memo, "Gone"));
    const fs::path file = memo->path();
    fs::remove_all(store.folderPath("Gone"));
    memo->setModified(true);
    // The Status names the file that could not be written, and the memo stays dirty so that a
    // later save can retry.
    Status saved = store.saveMemo(*memo);
    EXPECT_EQ(saved.failure, Failure::CannotCreate);
    EXPECT_EQ(saved.file, file);
    EXPECT_TRUE(memo->isModified());
    OpenMemo* unnamed = store.createMemo(list, BodyKind::Ink);
    // A memo that gets no file name in a missing folder stays unnamed.
    EXPECT_EQ(store.saveMemo(*unnamed, "Gone").failure, Failure::CannotCreate);
    EXPECT_TRUE(unnamed->path().empty());
}

// A new memo that has been named but whose first write failed on a full disk (a memo that
// arrived is clean: nothing marked it changed) is written by the next save.
TEST_F(MemoStoreTest, ANewMemoWhoseFirstWriteFailedIsWrittenByTheNextSave) {
    OpenMemo* fresh = store.createMemo(list, BodyKind::Text);
    fresh->memo().body = std::string(4096, 'x');
    {
        // While `full` lives, the 4096-byte write fails with WriteFailed. The memo keeps its new
        // name without a file and stays dirty, so the next save after the scope succeeds.
        dm::test::FileSizeLimit full(64);
        EXPECT_EQ(store.saveMemo(*fresh).failure, Failure::WriteFailed);
    }
    EXPECT_FALSE(fresh->path().empty());
    EXPECT_FALSE(fs::exists(fresh->path()));
    EXPECT_TRUE(fresh->isModified());
    ASSERT_TRUE(store.saveMemo(*fresh));
    EXPECT_FALSE(fresh->isModified());
    EXPECT_EQ(readBack(fresh->path()).body, std::string(4096, 'x'));
}

TEST_F(MemoStoreTest, At512OpenMemosOneMoreIsRefused) {
    // Both createMemo and openSlot refuse once kMaxOpenMemos slots are open, and the count stays
    // at the limit.
    for (size_t i = 0; i < kMaxOpenMemos; ++i) ASSERT_NE(store.openSlot(list, BodyKind::Text), nullptr);
    EXPECT_EQ(store.createMemo(list, BodyKind::Text), nullptr);
    EXPECT_EQ(store.openSlot(list, BodyKind::Text), nullptr);
    EXPECT_EQ(list.count(), kMaxOpenMemos);
}

TEST_F(MemoStoreTest, StartUpRecoversInterruptedSavesAndLoadsTextThenInk) {
    saveNew("", BodyKind::Ink, "ink-1");
    saveNew("", BodyKind::Text, "text-1");
    const fs::path root = store.dataRoot();
    Memo recovered = newMemo(BodyKind::Text, {});
    recovered.body = "recovered";
    // The .TMP that holds a valid memo is renamed to .DRD. The empty .TMP is deleted. The
    // unreadable DRP5 is reported once and kept. The hidden file and the DRP7 directory are
    // neither loaded nor reported.
    ASSERT_TRUE(writeFileAtomically(root / "DRP1A2B.TMP", serializeMemo(recovered)));
    ASSERT_TRUE(writeFileAtomically(root / "DRD77.TMP", ""));
    ASSERT_TRUE(writeFileAtomically(root / "DRP5.DRD", "not a memo"));
    ASSERT_TRUE(writeFileAtomically(root / ".DRP6.DRD", serializeMemo(recovered))); // hidden
    fs::create_directory(root / "DRP7.DRD");

    store.loadShownFolder(list);
    EXPECT_TRUE(fs::exists(root / "DRP1A2B.DRD"));
    EXPECT_FALSE(fs::exists(root / "DRP1A2B.TMP"));
    EXPECT_FALSE(fs::exists(root / "DRD77.TMP"));
    EXPECT_TRUE(fs::exists(root / "DRP5.DRD")); // a bad file stays on disk, without a slot
    ASSERT_EQ(list.problems().size(), 1u);
    EXPECT_EQ(list.problems()[0].failure, Failure::BadFile);
    EXPECT_EQ(list.problems()[0].file, root / "DRP5.DRD");
    // Both text memos come before the ink memo, in either order, and nothing loaded is dirty.
    ASSERT_EQ(list.count(), 3u);
    std::multiset<std::string> texts{list.memoAt(0).memo().body, list.memoAt(1).memo().body};
    EXPECT_EQ(texts, (std::multiset<std::string>{"recovered", "text-1"}));
    EXPECT_EQ(list.memoAt(2).memo().body, "ink-1");
    EXPECT_EQ(list.memoAt(2).bodyKind(), BodyKind::Ink);
    for (size_t i = 0; i < list.count(); ++i) EXPECT_FALSE(list.memoAt(i).isModified());
}

// A stray .TMP whose .DRD name already exists is not renamed over that memo.
TEST_F(MemoStoreTest, RecoveryNeverOverwritesAMemo) {
    fs::path existing = saveNew("", BodyKind::Text, "original");
    fs::path temp = fs::path(existing).replace_extension(".TMP");
    ASSERT_TRUE(writeFileAtomically(temp, "stray"));
    store.recoverInterruptedSaves("");
    EXPECT_EQ(readBack(existing).body, "original");
}

TEST_F(MemoStoreTest, LoadingBeyondTheLimitReportsEachRefusedMemo) {
    for (int i = 0; i < 3; ++i) saveNew("", BodyKind::Text, "m");
    // One slot is left free, so one of the three files loads and each of the other two gets its
    // own TooManyMemos problem.
    for (size_t i = 0; i + 1 < kMaxOpenMemos; ++i) store.openSlot(list, BodyKind::Text);
    store.loadShownFolder(list);
    EXPECT_EQ(list.count(), kMaxOpenMemos);
    ASSERT_EQ(list.problems().size(), 2u);
    for (const Status& s : list.problems()) EXPECT_EQ(s.failure, Failure::TooManyMemos);
    EXPECT_NE(list.problems()[0].file, list.problems()[1].file);
}

TEST_F(MemoStoreTest, ReloadFollowsTheFilesOnDisk) {
    fs::path gone = saveNew("", BodyKind::Text, "gone");
    fs::path newer = saveNew("", BodyKind::Text, "old text");
    fs::path same = saveNew("", BodyKind::Text, "same");
    store.loadShownFolder(list);
    ASSERT_EQ(list.count(), 3u);
    for (size_t i = 0; i < list.count(); ++i)
        if (list.memoAt(i).path() == same) list.memoAt(i).memo().body = "unsaved edit";

    fs::remove(gone);
    Memo changed = readBack(newer);
    changed.body = "new text";
    ASSERT_TRUE(writeFileAtomically(newer, serializeMemo(changed)));
    // The file time is pushed 5 seconds ahead so that the reload sees it as newer than the one
    // recorded and reads "new text".
    fs::last_write_time(newer, fs::last_write_time(newer) + std::chrono::seconds(5));
    saveNew("", BodyKind::Text, "arrived text");
    saveNew("", BodyKind::Ink, "arrived ink");

    // The memo whose file is gone is dropped, and the two changed or kept ones come first. New
    // files are appended with ink before text.
    store.reloadShownFolder(list);
    std::vector<std::string> bodies = bodiesInList();
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(std::multiset<std::string>(bodies.begin(), bodies.begin() + 2),
              (std::multiset<std::string>{"new text", "unsaved edit"}));
    EXPECT_EQ(bodies[2], "arrived ink"); // a reload takes ink memos first
    EXPECT_EQ(bodies[3], "arrived text");
}

TEST_F(MemoStoreTest, ProblemsMetWhileWorkingThroughTheListGoToTheListInOrder) {
    fs::path spoiled = saveNew("", BodyKind::Text, "spoiled", true);
    ASSERT_TRUE(writeFileAtomically(spoiled, "not a memo any more"));
    fs::last_write_time(spoiled, fs::last_write_time(spoiled) + std::chrono::seconds(5));
    // The spoiled file's time is newer, so the reload re-reads it, fails and closes that memo.
    store.reloadShownFolder(list);
    EXPECT_EQ(list.count(), 0u) << "a memo whose file no longer reads is closed";
    // The file is left on disk, so the reload's look for new files meets it once more.
    ASSERT_FALSE(list.problems().empty());
    for (const Status& s : list.problems()) {
        EXPECT_EQ(s.failure, Failure::BadFile);
        EXPECT_EQ(s.file, spoiled);
    }

    // Leaving a folder whose memo cannot be saved reports the save.
    list.clearProblems();
    fs::create_directory(store.folderPath("Gone"));
    fs::create_directory(store.folderPath("Next"));
    store.showFolder(list, "Gone", false);
    OpenMemo* unsaved = store.createMemo(list, BodyKind::Text);
    fs::remove_all(store.folderPath("Gone"));
    unsaved->setModified(true);
    // With `true`, leaving a folder saves its open memos. The memo whose folder was removed fails
    // with CannotCreate, and that lands in the list's problems.
    store.showFolder(list, "Next", true);
    ASSERT_EQ(list.problems().size(), 1u);
    EXPECT_EQ(list.problems()[0].failure, Failure::CannotCreate);
}

TEST_F(MemoStoreTest, ShownFolderFallsBackToTheRootWhenItCannotBeEntered) {
    fs::create_directory(store.folderPath("Work"));
    struct Case {
        const char* setting;
        const char* shown;
    } cases[] = {{"Work", "Work"}, {"Gone", ""}, {"", ""}, {"../DeskTop", ""}, {"..", ""}};
    // A setting that names no existing folder, or that leaves the data root through "..", falls
    // back to the root.
    for (const Case& c : cases) {
        store.chooseShownFolder(c.setting);
        EXPECT_EQ(store.shownFolder(), c.shown) << c.setting;
    }
}

TEST_F(MemoStoreTest, ShowingAnotherFolderSwapsTheOpenMemos) {
    fs::create_directory(store.folderPath("Work"));
    saveNew("Work", BodyKind::Text, "work memo");
    saveNew("", BodyKind::Text, "root memo", true);
    list.memoAt(0).memo().body = "root memo, edited";
    list.memoAt(0).setModified(true);
    fs::path rootMemo = list.memoAt(0).path();

    // The edited root memo is written while the root is left, and the list then holds only the
    // memos of "Work".
    store.showFolder(list, "Work", true);
    EXPECT_EQ(store.shownFolder(), "Work");
    EXPECT_EQ(bodiesInList(), std::vector<std::string>{"work memo"});
    EXPECT_EQ(readBack(rootMemo).body, "root memo, edited");
}
