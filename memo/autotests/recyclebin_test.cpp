// SPDX-License-Identifier: MIT
// Discarding memos into the recycle bin, restoring and emptying it, and its size check.
#include "memo/recyclebin.h"

#include "platform/fileutil.h"
#include "storefixture.h"

#include <csignal>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace dm;
using namespace dm::memo;
namespace fs = std::filesystem;

namespace {

// The fixture adds a RecycleBin over the fixture's store, plus helpers that count and locate memo
// files by the DR*.DRD pattern.
class RecycleBinTest : public memo::test::StoreFixture {
protected:
    // Only names matching DR*.DRD are counted, so other files in the folder do not affect the
    // totals.
    size_t filesIn(std::string_view folder) { return listMatchingFiles(store.folderPath(folder), "DR*.DRD").size(); }
    fs::path onlyFileIn(std::string_view folder) {
        const auto names = listMatchingFiles(store.folderPath(folder), "DR*.DRD");
        EXPECT_EQ(names.size(), 1u);
        // When the folder holds no memo file, an empty path comes back after the failed
        // expectation is recorded, so names.front() is never read from an empty list.
        return names.empty() ? fs::path() : store.folderPath(folder) / names.front();
    }
    OpenMemo& openIn(std::string_view folder, std::string body, bool locked = false) {
        fs::path path = saveNew(folder, BodyKind::Text, std::move(body), true);
        OpenMemo& memo = list.memoAt(list.count() - 1);
        // The lock is set only on the open memo after it was saved, so the file on disk stays
        // unlocked; the discard result depends on the in-memory state.
        memo.memo().state.locked = locked ? 1 : 0;
        EXPECT_EQ(memo.path(), path);
        return memo;
    }
    RecycleBin bin{store};
};

// Each case shows either the data root or the recycle bin, opens one memo there, discards it, and
// compares the bin's file count before and after.
TEST_F(RecycleBinTest, DiscardCopiesOnlyWhatIsWorthKeeping) {
    struct Case {
        const char* what;
        std::string body;
        bool useRecycled, locked, shownIsBin;
        DiscardResult result;
        size_t copies; // files in the recycle bin afterwards, not counting the memo itself
    };
    const Case cases[] = {
        {"content, kept", "회의 자료", true, false, false, DiscardResult::Discarded, 1},
        {"content, not kept", "회의 자료", false, false, false, DiscardResult::Discarded, 0},
        {"empty text is never kept", "", true, false, false, DiscardResult::Discarded, 0},
        {"empty rich text is never kept", "{\\rtf1\\ansi }", true, false, false, DiscardResult::Discarded, 0},
        {"locked stays", "잠긴 메모", true, true, false, DiscardResult::Locked, 0},
        {"in the shown recycle bin: gone for good", "휴지통 메모", true, false, true, DiscardResult::Discarded, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty folder name stands for the data root.
        const std::string folder = c.shownIsBin ? kRecycleBinName : "";
        store.showFolder(list, folder, false);
        OpenMemo& memo = openIn(folder, c.body, c.locked);
        const fs::path path = memo.path();
        const Guid id = memo.memo().header.id;
        const size_t before = filesIn(kRecycleBinName);

        EXPECT_EQ(bin.discard(list, memo, c.useRecycled), c.result);
        const bool gone = c.result == DiscardResult::Discarded;
        EXPECT_EQ(fs::exists(path), !gone);
        EXPECT_EQ(list.count(), gone ? 0u : 1u);
        // When the shown folder is the bin itself, the discarded memo's own file leaves the bin.
        // One is added back so that "after" compares against a "before" that still counted that
        // file.
        const size_t after = filesIn(kRecycleBinName) + (c.shownIsBin && gone ? 1 : 0);
        ASSERT_EQ(after, before + c.copies);
        if (c.copies) {
            // Each case ends with an emptied bin, so when one copy is expected, the last listed
            // name is that copy.
            const Memo copy = readBack(store.folderPath(kRecycleBinName) / listMatchingFiles(store.folderPath(kRecycleBinName), "DR*.DRD").back());
            EXPECT_EQ(copy.header.id, id);
            EXPECT_EQ(copy.body, c.body);
        }
        // texts().front() is only evaluated when the expectation fails, that is, when at least one
        // prompt exists.
        EXPECT_TRUE(prompter.prompts().empty()) << prompter.texts().front();
        while (list.count()) list.closeMemo(list.memoAt(0));
        for (const char* f : {"", kRecycleBinName})
            for (const std::string& name : listMatchingFiles(store.folderPath(f), "DR*.DRD")) fs::remove(store.folderPath(f) / name);
    }
}

TEST_F(RecycleBinTest, InkMemoCountsAsContentOnlyWithAStroke) {
    // The stroke is 20 bytes, 12 before the single 8-byte point. The 4 zero bytes that follow it
    // in the body act as the terminator.
    std::string stroke(12 + 8, '\0');
    stroke[0] = 2; // pen width 2, colour 0, one point at 0,0
    stroke[8] = 1;
    Memo ink = newMemo(BodyKind::Ink, {});
    // A new ink memo, a body holding only the terminator, and a stroke followed by the terminator
    // are checked in that order; only the last counts as content.
    EXPECT_FALSE(memoHasContent(ink));
    ink.body = std::string(4, '\0'); // the terminator alone
    EXPECT_FALSE(memoHasContent(ink));
    ink.body = stroke + std::string(4, '\0');
    EXPECT_TRUE(memoHasContent(ink));
}

TEST_F(RecycleBinTest, AFailedCopyKeepsTheMemoAndItsFile) {
    OpenMemo& memo = openIn("", "버리면 안 되는 메모");
    const fs::path path = memo.path();
    // The recycle bin cannot take a file: something else stands under its name.
    fs::remove_all(store.folderPath(kRecycleBinName));
    ASSERT_TRUE(writeFileAtomically(store.dataRoot() / kRecycleBinName, "not a folder"));

    // On CopyFailed the memo stays in the list and its file stays on disk with the same body, and
    // the cause is kept in problem().
    EXPECT_EQ(bin.discard(list, memo, true), DiscardResult::CopyFailed);
    EXPECT_TRUE(fs::exists(path));
    ASSERT_EQ(list.count(), 1u);
    EXPECT_EQ(list.memoAt(0).path(), path);
    EXPECT_EQ(readBack(path).body, "버리면 안 되는 메모");
    EXPECT_EQ(bin.problem().failure, Failure::CannotCreate); // for the desktop to say why
}

TEST_F(RecycleBinTest, DiscardingAnIconifiedMemoKeepsTheBodyLeftInItsFile) {
    OpenMemo* made = store.createMemo(list, BodyKind::Text);
    made->memo().header.iconified = 1;
    made->memo().body = "아이콘 메모의 본문";
    ASSERT_TRUE(store.saveMemo(*made));
    list.closeMemo(*made);
    // The memo was saved iconified, so reloading the shown folder brings it in with bodyDeferred
    // set. The discard must still take the body from the file for the copy.
    store.loadShownFolder(list);
    ASSERT_EQ(list.count(), 1u);
    ASSERT_TRUE(list.memoAt(0).memo().bodyDeferred);

    EXPECT_EQ(bin.discard(list, list.memoAt(0), true), DiscardResult::Discarded);
    EXPECT_EQ(readBack(onlyFileIn(kRecycleBinName)).body, "아이콘 메모의 본문");
    EXPECT_EQ(filesIn(""), 0u);
}

TEST_F(RecycleBinTest, DiscardAllCopiesEveryUnlockedMemoEvenEmptyOnes) {
    openIn("", "하나");
    openIn("", "");
    OpenMemo& locked = openIn("", "잠김", true);
    const fs::path lockedPath = locked.path();

    // discardAll returns the number of memos discarded. Here that is 2, and the empty memo is
    // copied too, unlike a single discard. The locked memo stays listed and on disk.
    EXPECT_EQ(bin.discardAll(list, true), 2u);
    ASSERT_EQ(list.count(), 1u);
    EXPECT_EQ(list.memoAt(0).path(), lockedPath);
    EXPECT_EQ(filesIn(""), 1u);
    EXPECT_EQ(filesIn(kRecycleBinName), 2u);
}

TEST_F(RecycleBinTest, RestoreAndEmptyFromTheManagerList) {
    for (const char* body : {"첫째", "둘째"}) bin.discard(list, openIn("", body), true);
    // The third memo is saved straight into the bin and then re-saved locked. setModified makes
    // saveMemo write the lock to the file.
    fs::path lockedInBin = saveNew(kRecycleBinName, BodyKind::Text, "잠긴 휴지통 메모");
    {
        OpenMemo memo(BodyKind::Text);
        ASSERT_TRUE(store.readMemo(memo, lockedInBin, false));
        memo.memo().state.locked = 1;
        memo.setModified(true);
        ASSERT_TRUE(store.saveMemo(memo));
    }
    ASSERT_EQ(filesIn(kRecycleBinName), 3u);

    // Restore one memo: it leaves the bin for the data root, whole.
    const auto names = listMatchingFiles(store.folderPath(kRecycleBinName), "DR*.DRD");
    fs::path restoring;
    // File names do not tell the memos apart, so the one to restore is found by reading each body.
    for (const std::string& n : names)
        if (readBack(store.folderPath(kRecycleBinName) / n).body == "첫째") restoring = store.folderPath(kRecycleBinName) / n;
    ASSERT_FALSE(restoring.empty());
    // Restoring moves the file: it leaves the bin, and the data root then holds exactly one memo
    // with that body.
    EXPECT_TRUE(bin.restoreFile(restoring));
    EXPECT_FALSE(fs::exists(restoring));
    EXPECT_EQ(readBack(onlyFileIn("")).body, "첫째");

    // Emptying deletes for good: no copy of a copy, and the locked memo stays.
    for (const std::string& n : listMatchingFiles(store.folderPath(kRecycleBinName), "DR*.DRD"))
        bin.discardFile(store.folderPath(kRecycleBinName) / n, true);
    EXPECT_EQ(onlyFileIn(kRecycleBinName), lockedInBin);
    EXPECT_EQ(filesIn(""), 1u);
}

TEST_F(RecycleBinTest, ADamagedFileIsNotDeleted) {
    const fs::path damaged = store.dataRoot() / "DRP1234.DRD";
    ASSERT_TRUE(writeFileAtomically(damaged, "no memo at all"));
    // The file has a memo file name but cannot be parsed. It is left in place, nothing reaches the
    // bin, and problem() reports BadFile.
    EXPECT_EQ(bin.discardFile(damaged, true), DiscardResult::ReadFailed);
    EXPECT_EQ(bin.problem().failure, Failure::BadFile);
    EXPECT_TRUE(fs::exists(damaged));
    EXPECT_EQ(filesIn(kRecycleBinName), 0u);
}

TEST_F(RecycleBinTest, TheNoticeComesOnceAbove200Files) {
    // 199 files are saved straight into the bin, so the two discards that follow bring it to 200
    // and then 201.
    for (int i = 0; i < 199; ++i) saveNew(kRecycleBinName, BodyKind::Text, "x");
    // takeRecycleBinChanged consumes the mark left by the direct saves; noticeDue stays false
    // because no discard has happened yet.
    EXPECT_TRUE(store.takeRecycleBinChanged());
    EXPECT_FALSE(bin.noticeDue()); // nothing named since
    bin.discard(list, openIn("", "200번째"), true);
    EXPECT_EQ(bin.fileCount(), 200u);
    // At exactly 200 files no notice is due; only 201 is above the limit.
    EXPECT_FALSE(bin.noticeDue());
    bin.discard(list, openIn("", "201번째"), true);
    EXPECT_EQ(bin.fileCount(), 201u);
    EXPECT_TRUE(bin.noticeDue());
    EXPECT_FALSE(bin.noticeDue()); // once, until the next discard
    // Hidden files and folders do not count.
    ASSERT_TRUE(writeFileAtomically(store.folderPath(kRecycleBinName) / ".DRP1.DRD", "x"));
    fs::create_directory(store.folderPath(kRecycleBinName) / "DRPDIR.DRD");
    EXPECT_EQ(bin.fileCount(), 201u);
}

// A discard killed at any moment leaves every memo in its folder, in the recycle bin, or both.
TEST_F(RecycleBinTest, KilledDiscardsNeverLoseAMemo) {
    // Each body is 256 KiB plus one letter, so the child is likely to be writing when the kill
    // arrives.
    const std::string big(256 * 1024, 'M'); // big enough to be caught mid-write
    for (int round = 0; round < 10; ++round) {
        std::set<std::string> ids;
        for (int i = 0; i < 6; ++i) ids.insert(openIn("", big + char('a' + i)).memo().header.id.toString());
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child discards every memo, then waits in pause() so that it only ever ends by the
        // signal.
        if (child == 0) {
            while (list.count()) bin.discard(list, list.memoAt(0), true);
            pause(); // wait to be killed
            _exit(0);
        }
        // The delay grows by 2.5 ms per round: round 0 waits 0.5 ms and round 9 waits 500 + 9 *
        // 2500 = 23000 µs, so the kill lands at different points of the discards.
        usleep(useconds_t(500 + round * 2500));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // WIFSIGNALED confirms the child died from the kill and did not exit on its own.
        ASSERT_TRUE(WIFSIGNALED(status));

        std::set<std::string> found;
        for (const char* folder : {"", kRecycleBinName})
            for (const std::string& n : listMatchingFiles(store.folderPath(folder), "DR*.DRD")) {
                const Memo m = readBack(store.folderPath(folder) / n);
                // Every memo file found must hold the full body of big.size() + 1 bytes; anything
                // shorter is a partial write.
                EXPECT_EQ(m.body.size(), big.size() + 1) << "round " << round << ": a partial file";
                found.insert(m.header.id.toString());
            }
        // found is a set, so a memo present in both folders counts once. The check only requires
        // that every id made this round appears somewhere.
        for (const std::string& id : ids) EXPECT_EQ(found.count(id), 1u) << "round " << round << ": memo " << id << " lost";
        // Next round starts clean.
        while (list.count()) list.closeMemo(list.memoAt(0));
        for (const char* folder : {"", kRecycleBinName}) {
            for (const auto& e : fs::directory_iterator(store.folderPath(folder)))
                if (e.is_regular_file()) fs::remove(e.path());
        }
    }
}

} // namespace
