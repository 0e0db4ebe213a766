// SPDX-License-Identifier: MIT
#include "directory/addressbook/bookfolder.h"
#include "directory/addressbook/editsession.h"

#include "platform/atomicfile.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dm::abook;
namespace fs = std::filesystem;

namespace {

// Encodes records into the exact bytes a saved book holds, so tests can compare files byte for
// byte with what a save wrote.
std::string bookOf(std::vector<Record> records) { return encodeRecords(records); }

// A failed read is reported as a test failure that names the path, and the test keeps running
// instead of being aborted.
std::string fileContent(const fs::path& path) {
    std::string out;
    EXPECT_TRUE(dm::readWholeFile(path, out)) << path;
    return out;
}

// One group plus one person who is in that group, so tests that read this book back expect exactly
// two records.
const std::string kSavedBook = bookOf({GroupRecord{"team", ""}, PersonRecord{"kim", "kim", "", "10.0.0.1", {"team"}}});

// A child process that holds an edit of `folder` until the parent closes `release`.
class EditingChild {
public:
    // Forks a child that opens an edit, reports through the ready pipe whether it worked, and then
    // blocks on the release pipe. The constructor waits for that report, so the child holds the
    // edit before any later test step runs.
    explicit EditingChild(const fs::path& folder) {
        int ready[2], release[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(release), 0);
        m_pid = fork();
        // In the child, each side first closes the pipe ends it does not use. Its read on the
        // release pipe returns only when the parent closes the write end, and that is how finish
        // ends the edit.
        if (m_pid == 0) {
            close(ready[0]);
            close(release[1]);
            auto session = EditSession::open(folder);
            char ok = session ? 'y' : 'n';
            (void)!write(ready[1], &ok, 1);
            (void)!read(release[0], &ok, 1);
            // _exit skips destructors and atexit handlers copied from the test process, the
            // session's own destructor included. The edit therefore ends only because the process
            // ends, and the exit status just records whether the open worked.
            _exit(session ? 0 : 1);
        }
        // Once the parent closes the ends it does not use, its read of the ready pipe sees
        // end-of-file if the child dies before it writes.
        close(ready[1]);
        close(release[0]);
        m_release = release[1];
        char ok = 0;
        // A child that died without reporting makes this read return 0, which fails the
        // expectation and leaves m_editing false.
        EXPECT_EQ(read(ready[0], &ok, 1), 1);
        close(ready[0]);
        m_editing = ok == 'y';
    }
    ~EditingChild() { finish(); }
    bool editing() const { return m_editing; }
    // Closing the release end wakes the child, and waitpid reaps it, so the child's edit is over
    // once finish returns. Setting m_pid to -1 turns a second call into a no-op, such as the
    // destructor after an explicit finish or after a failed fork.
    void finish() {
        if (m_pid <= 0) return;
        close(m_release);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_editing = false;
};

} // namespace

// Opening creates the working copy at once, even though no book exists yet. Saving then closes the
// session and removes the working copy.
TEST(EditSession, AnEmptyFolderEditsAnEmptyBookAndSavingCreatesIt) {
    dm::test::TempDir dir;
    auto session = EditSession::open(dir.path());
    ASSERT_TRUE(session);
    EXPECT_TRUE(fs::exists(dir / kWorkingCopyName));
    EXPECT_TRUE(session->readRecords().records.empty());
    EXPECT_FALSE(readBook(dir.path(), RecordSet::Book)) << "nothing saved yet";
    std::string error;
    ASSERT_TRUE(session->save(kSavedBook, &error)) << error;
    EXPECT_FALSE(session->isOpen());
    EXPECT_EQ(fileContent(dir / kBookFileName), kSavedBook);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1) << "only the book is left";
}

TEST(EditSession, TheWorkingCopyStartsAsTheSavedBookAndCancelLeavesItUnchanged) {
    dm::test::TempDir dir;
    ASSERT_TRUE(dm::writeFileAtomically(dir / kBookFileName, kSavedBook));
    {
        auto session = EditSession::open(dir.path());
        ASSERT_TRUE(session);
        EXPECT_EQ(fileContent(dir / kWorkingCopyName), kSavedBook);
        EXPECT_EQ(session->readRecords().records.size(), 2u);
        // Cancel removes the working copy; the next block checks that destroying a session without
        // saving does the same.
        session->cancel();
        EXPECT_FALSE(fs::exists(dir / kWorkingCopyName));
    }
    {
        auto session = EditSession::open(dir.path());
        ASSERT_TRUE(session);
        // dropped without save: also a cancel
    }
    EXPECT_FALSE(fs::exists(dir / kWorkingCopyName));
    EXPECT_EQ(fileContent(dir / kBookFileName), kSavedBook);
}

// The lock belongs to the folder, not to the process: a second open in the same process reports
// Busy until the first edit is cancelled.
TEST(EditSession, OnlyOneEditAtATimeEvenWithinOneProcess) {
    dm::test::TempDir dir;
    auto first = EditSession::open(dir.path());
    ASSERT_TRUE(first);
    EditOpenError why = EditOpenError::None;
    EXPECT_FALSE(EditSession::open(dir.path(), &why));
    EXPECT_EQ(why, EditOpenError::Busy);
    first->cancel();
    EXPECT_TRUE(EditSession::open(dir.path()));
}

// Readers take the book file and not the working copy, so readBook still returns the saved two
// records while another process's edit is refused.
TEST(EditSession, WhileAnotherProcessEditsEditingIsRefusedAndReadersSeeTheSavedBook) {
    dm::test::TempDir dir;
    ASSERT_TRUE(dm::writeFileAtomically(dir / kBookFileName, kSavedBook));
    {
        // The scope destroys the child holder, which ends its edit, before the final open below.
        EditingChild other(dir.path());
        ASSERT_TRUE(other.editing());
        EditOpenError why = EditOpenError::None;
        EXPECT_FALSE(EditSession::open(dir.path(), &why));
        EXPECT_EQ(why, EditOpenError::Busy);
        auto read = readBook(dir.path(), RecordSet::Book);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->records.size(), 2u);
    }
    // The other process ended its edit (without a save): editing works again.
    EXPECT_TRUE(EditSession::open(dir.path()));
}

// No book file exists here to seed the replacement, so the session starts with no records rather
// than with the junk bytes.
TEST(EditSession, AWorkingCopyLeftByAKilledEditorDoesNotBlock) {
    dm::test::TempDir dir;
    ASSERT_TRUE(dm::writeFileAtomically(dir / kWorkingCopyName, "junk"));
    auto session = EditSession::open(dir.path());
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->readRecords().records.empty()) << "the stale copy is replaced";
}

// A missing folder is reported as CannotOpen, not as Busy.
TEST(EditSession, AFolderThatCannotHoldTheWorkingCopyRefusesEditing) {
    dm::test::TempDir dir;
    EditOpenError why = EditOpenError::None;
    EXPECT_FALSE(EditSession::open(dir / "missing", &why));
    EXPECT_EQ(why, EditOpenError::CannotOpen);
}

// The planted link must not be followed: the open fails, the target keeps its content, and the
// link itself is left in place.
TEST(EditSession, ALinkOrFifoPlantedAsTheWorkingCopyIsNeverWrittenThrough) {
    dm::test::TempDir dir;
    ASSERT_TRUE(dm::writeFileAtomically(dir / kBookFileName, kSavedBook));
    ASSERT_TRUE(dm::writeFileAtomically(dir / "victim", "precious"));
    fs::create_symlink(dir / "victim", dir / kWorkingCopyName);
    EditOpenError why = EditOpenError::None;
    EXPECT_FALSE(EditSession::open(dir.path(), &why));
    EXPECT_EQ(why, EditOpenError::CannotOpen);
    EXPECT_EQ(fileContent(dir / "victim"), "precious");
    EXPECT_TRUE(fs::is_symlink(dir / kWorkingCopyName));

    fs::remove(dir / kWorkingCopyName);
    ASSERT_EQ(::mkfifo((dir / kWorkingCopyName).c_str(), 0600), 0);
    // The FIFO has no writer, so following it would wait; the open must return with CannotOpen
    // instead.
    EXPECT_FALSE(EditSession::open(dir.path(), &why)); // refused, not blocked
    EXPECT_EQ(why, EditOpenError::CannotOpen);
}

// Readers fall back to the legacy book when the current one is missing, but an edit is never
// seeded from it. After the first save, readers switch to the current book file.
TEST(EditSession, TheEarlierProductsBookIsReadButEditingStartsEmpty) {
    dm::test::TempDir dir;
    ASSERT_TRUE(dm::writeFileAtomically(dir / kLegacyBookName, kSavedBook));
    fs::path used;
    auto read = readBook(dir.path(), RecordSet::Book, &used);
    ASSERT_TRUE(read);
    EXPECT_EQ(used.filename(), kLegacyBookName);
    EXPECT_EQ(read->records.size(), 2u);

    auto session = EditSession::open(dir.path());
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->readRecords().records.empty());
    ASSERT_TRUE(session->save(bookOf({GroupRecord{"new", ""}})));
    ASSERT_TRUE(readBook(dir.path(), RecordSet::Book, &used));
    EXPECT_EQ(used.filename(), kBookFileName);

    // While the earlier product edits its book (its working copy exists), there is no fallback.
    dm::test::TempDir legacyEditing;
    ASSERT_TRUE(dm::writeFileAtomically(legacyEditing / kLegacyBookName, kSavedBook));
    ASSERT_TRUE(dm::writeFileAtomically(legacyEditing / kLegacyWorkingCopyName, ""));
    // The legacy working copy only has to exist, even empty, for readBook to return nullopt.
    EXPECT_FALSE(readBook(legacyEditing.path(), RecordSet::Book));
}

TEST(EditSession, SavingInStepsRetriesARefusedReplacementAsOftenAsAllowed) {
    dm::test::TempDir dir;
    ASSERT_TRUE(dm::writeFileAtomically(dir / kBookFileName, kSavedBook));
    const std::string newBook = bookOf({PersonRecord{"lee", "lee", "", "10.0.0.2", {}}});
    {
        auto session = EditSession::open(dir.path());
        ASSERT_TRUE(session);
        // Replacing before beginSave fails at once and also ends the session.
        EXPECT_EQ(session->replaceBook(), EditSession::ReplaceStep::Failed) << "nothing begun";
        EXPECT_FALSE(session->isOpen());
    }
    // With r retries, a blocked rename gives r TryAgain steps and then Failed. For example, 2
    // retries gives TryAgain, TryAgain, Failed, which is three calls. The loop stops at 10 calls
    // so that a step that never fails cannot hang the test.
    for (int retries : {0, 2}) {
        auto session = EditSession::open(dir.path());
        ASSERT_TRUE(session);
        session->setReplaceRetries(retries);
        ASSERT_TRUE(session->beginSave(newBook));
        // The book is moved aside and a non-empty directory takes its name, so renaming the
        // working copy over it fails every time.
        fs::rename(dir / kBookFileName, dir / "held");
        fs::create_directories(dir / kBookFileName / "x"); // the name is taken: the rename is refused
        std::vector<EditSession::ReplaceStep> steps;
        std::string error;
        do steps.push_back(session->replaceBook(&error));
        while (steps.back() == EditSession::ReplaceStep::TryAgain && steps.size() < 10);
        EXPECT_EQ(steps.size(), size_t(retries + 1));
        EXPECT_EQ(steps.back(), EditSession::ReplaceStep::Failed);
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(session->isOpen());
        EXPECT_FALSE(fs::exists(dir / kWorkingCopyName));
        // The book is put back so that the next round and the final block start from the saved
        // book.
        fs::remove_all(dir / kBookFileName);
        fs::rename(dir / "held", dir / kBookFileName);
    }
    // With the default retry count, the first TryAgain keeps the session open, and the next step
    // succeeds once the blocking directory is gone.
    auto session = EditSession::open(dir.path());
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->beginSave(newBook));
    fs::rename(dir / kBookFileName, dir / "held");
    fs::create_directories(dir / kBookFileName / "x");
    EXPECT_EQ(session->replaceBook(), EditSession::ReplaceStep::TryAgain);
    EXPECT_TRUE(session->isOpen()) << "the edit stays locked between tries";
    fs::remove_all(dir / kBookFileName); // the reader let go
    EXPECT_EQ(session->replaceBook(), EditSession::ReplaceStep::Replaced);
    EXPECT_EQ(fileContent(dir / kBookFileName), newBook);
    EXPECT_FALSE(fs::exists(dir / kWorkingCopyName));
}

TEST(EditSession, AFailedSaveKeepsTheOldBookAndReleasesTheWorkingCopy) {
    dm::test::TempDir dir;
    ASSERT_TRUE(dm::writeFileAtomically(dir / kBookFileName, kSavedBook));
    // 200000 bytes is well past the 65536-byte limit set below, so the write has to fail partway.
    const std::string bigger(200000, '\x01');
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child reports through its exit code: 0 means the save failed with a reason, 1 that it
    // succeeded, 2 that the open failed, and 3 that it failed without a reason.
    if (pid == 0) {
        // A file-size limit stands for a full disk: every write past 64 KB fails.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
        auto session = EditSession::open(dir.path());
        if (!session) _exit(2);
        session->setReplaceRetries(0);
        std::string error;
        bool saved = session->save(bigger, &error);
        _exit(saved ? 1 : error.empty() ? 3 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "save must report the failure with a reason";
    // The old book is unchanged and is the folder's single entry, so the failed save left no file
    // of its own behind.
    EXPECT_EQ(fileContent(dir / kBookFileName), kSavedBook);
    EXPECT_FALSE(fs::exists(dir / kWorkingCopyName));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

TEST(EditSession, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewBookWhole) {
    dm::test::TempDir dir;
    std::vector<Record> oldRecords, newRecords;
    // Books of 4000 and 9000 persons make a save take long enough to be interrupted partway.
    for (int i = 0; i < 4000; ++i) oldRecords.push_back(PersonRecord{"old", std::to_string(i), "", "10.1." + std::to_string(i), {}});
    for (int i = 0; i < 9000; ++i) newRecords.push_back(PersonRecord{"new", std::to_string(i), "", "10.2." + std::to_string(i), {"g"}});
    const std::string oldBook = bookOf(oldRecords), newBook = bookOf(newRecords);
    int sawOld = 0, sawNew = 0;
    // Kill ever later; go on past 24 rounds only while one outcome has not been seen yet.
    for (int round = 0; round < 24 || ((sawOld == 0 || sawNew == 0) && round < 64); ++round) {
        ASSERT_TRUE(dm::writeFileAtomically(dir / kBookFileName, oldBook));
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            auto session = EditSession::open(dir.path());
            if (session) session->save(newBook);
            _exit(0);
        }
        // The first 24 rounds wait round times 1.5 ms, so round 23 waits 34.5 ms. Later rounds
        // wait in 50 ms steps, so round 24 waits 50 ms.
        usleep(useconds_t(round < 24 ? round * 1500 : (round - 23) * 50000)); // up to 2 s on a slow disk
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::string now = fileContent(dir / kBookFileName);
        ASSERT_TRUE(now == oldBook || now == newBook) << "round " << round << ": " << now.size() << " bytes";
        (now == oldBook ? sawOld : sawNew)++;
        // The killed editor's lock died with it; its leftovers go with the next edit.
        auto next = EditSession::open(dir.path());
        // Every round, even right after a kill, must be able to open the folder again, and
        // cancelling must leave only the book.
        ASSERT_TRUE(next) << round;
        next->cancel();
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1) << round;
    }
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}
