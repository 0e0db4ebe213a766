// SPDX-License-Identifier: MIT
#include "platform/atomicfile.h"

#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dm;

// Checks both halves of the promise: a write dropped before commit changes nothing and leaves no
// temporary file, a committed write replaces the content, and a target inside a folder that does
// not exist fails with a message.
TEST(AtomicFile, ReplacesWholeOrNotAtAll) {
    test::TempDir dir;
    auto target = dir / "memo.DRD";
    ASSERT_TRUE(writeFileAtomically(target, "old"));
    {
        AtomicFile f(target);
        ASSERT_TRUE(f.open());
        ASSERT_TRUE(f.write("new, half"));
        // dropped without commit: the old content stays and no temporary file is left
    }
    std::string content;
    ASSERT_TRUE(readWholeFile(target, content));
    EXPECT_EQ(content, "old");
    // A count of 1 means only memo.DRD is left. directory_iterator lists dot files too, so a
    // hidden temporary file left by the destructor would be counted here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    ASSERT_TRUE(writeFileAtomically(target, "new"));
    ASSERT_TRUE(readWholeFile(target, content));
    EXPECT_EQ(content, "new");
    std::string error;
    // The folder "missing" never exists, so no temporary file can be placed beside the target.
    // writeFileAtomically returns false and fills the optional error string.
    EXPECT_FALSE(writeFileAtomically(dir / "missing/x", "y", &error));
    EXPECT_FALSE(error.empty());
}

TEST(AtomicFile, AKilledWriterLeavesTheOldFile) {
    test::TempDir dir;
    auto target = dir / "book";
    std::string old(100000, 'o');
    ASSERT_TRUE(writeFileAtomically(target, old));
    // The child writes 4096-byte blocks without end until SIGKILL stops it. No destructor or
    // abandon() runs, so only the rename-at-commit design keeps the target at its 100000 'o'
    // bytes.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        AtomicFile f(target);
        if (f.open())
            for (;;) f.write(std::string(4096, 'n')); // killed in the middle of this
        _exit(1);
    }
    // The 20 ms give the child time to open and start writing. If it has not started yet, the
    // content check still holds, because nothing touches the target before commit.
    usleep(20000);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::string content;
    ASSERT_TRUE(readWholeFile(target, content));
    EXPECT_EQ(content, old);
}

namespace {
// This uses lstat, not stat, so a symbolic link reports its own mode, as the S_ISLNK checks below
// need. A missing path gives 0, which fails every S_IS test.
mode_t modeOf(const std::filesystem::path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}
// A failed read shows as "<unreadable>" in the EXPECT message, so it cannot be mistaken for an
// empty file.
std::string contentOf(const std::filesystem::path& p) {
    std::string s;
    return readWholeFile(p, s) ? s : "<unreadable>";
}
} // namespace

TEST(AtomicFile, WritesThroughSymbolicLinksBesideTheirTarget) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "elsewhere");
    const auto real = dir / "elsewhere" / "real.reg";
    ASSERT_TRUE(writeFileAtomically(real, "old"));
    // This link holds a path relative to the folder it sits in. Resolving "chained" must interpret
    // that text from dir, not from the working directory.
    std::filesystem::create_symlink("elsewhere/real.reg", dir / "relative");
    std::filesystem::create_symlink(dir / "relative", dir / "chained");
    // This link dangles: new.reg does not exist yet. The write must create new.reg in elsewhere
    // and leave the link itself in place.
    std::filesystem::create_symlink(dir / "elsewhere" / "new.reg", dir / "dangling");

    ASSERT_TRUE(writeFileAtomically(dir / "chained", "through two links"));
    EXPECT_TRUE(S_ISLNK(modeOf(dir / "chained")));
    EXPECT_TRUE(S_ISLNK(modeOf(dir / "relative")));
    EXPECT_EQ(contentOf(real), "through two links");
    ASSERT_TRUE(writeFileAtomically(dir / "dangling", "made where the link points"));
    EXPECT_TRUE(S_ISLNK(modeOf(dir / "dangling")));
    EXPECT_EQ(contentOf(dir / "elsewhere" / "new.reg"), "made where the link points");
    // No temporary file was left in either folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "elsewhere"), {}), 2);

    // A link whose text is its own name never resolves. The exact error text is compared.
    std::filesystem::create_symlink("loop", dir / "loop");
    std::string error;
    EXPECT_FALSE(writeFileAtomically(dir / "loop", "x", &error));
    EXPECT_EQ(error, "too many levels of symbolic links");
}

// Each non-regular node must be refused with its own wording, also when reached through a link.
// Afterwards the node must keep its kind, and no temporary file may remain beside it.
TEST(AtomicFile, RefusesTargetsThatAreNotRegularFiles) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink(dir / "fifo", dir / "link-to-fifo");
    // As root a faulty writer would replace the machine's /dev/null, so root tests a node of its own.
    std::filesystem::path device = "/dev/null";
    if (::geteuid() == 0 && ::mknod((dir / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0)
        device = dir / "null";
    struct Case {
        std::filesystem::path target;
        const char* error;
    } cases[] = {
        {dir / "fifo", "is a FIFO, not a regular file"},
        {dir / "link-to-fifo", "is a FIFO, not a regular file"},
        {dir / "folder", "is a folder, not a regular file"},
        {device, "is a device, not a regular file"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(writeFileAtomically(c.target, "x", &error)) << c.target;
        EXPECT_EQ(error, c.error) << c.target;
    }
    EXPECT_TRUE(S_ISFIFO(modeOf(dir / "fifo")));
    EXPECT_TRUE(S_ISCHR(modeOf(device)));
    // The entries are fifo, folder and link-to-fifo, plus null when root could make its own
    // device. Any further entry would be a leftover temporary file.
    const long ownNodes = device == "/dev/null" ? 3 : 4;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), ownNodes); // no temporary files
}

// umask(0) removes the mask. A mode of 0600 can then only come from OwnerOnly forcing it, and
// LikeTarget's new-file default shows as the full 0666.
TEST(AtomicFile, OwnFilesArePrivateWhateverTheUmaskExportsKeepTheirs) {
    test::TempDir dir;
    const mode_t oldMask = ::umask(0);
    const auto own = dir / "HKEY_CURRENT_USER.reg";
    ASSERT_TRUE(writeFileAtomically(own, "new"));
    EXPECT_EQ(modeOf(own) & 07777, 0600u);
    ::chmod(own.c_str(), 0644); // written by an older version
    ASSERT_TRUE(writeFileAtomically(own, "again"));
    EXPECT_EQ(modeOf(own) & 07777, 0600u);

    const auto exported = dir / "out.txt";
    ASSERT_TRUE(writeFileAtomically(exported, "x", nullptr, FilePermissions::LikeTarget));
    EXPECT_EQ(modeOf(exported) & 07777, 0666u);
    ::chmod(exported.c_str(), 0640);
    ASSERT_TRUE(writeFileAtomically(exported, "y", nullptr, FilePermissions::LikeTarget));
    EXPECT_EQ(modeOf(exported) & 07777, 0640u);
    ::umask(oldMask);
}

TEST(InputFile, ReadsOnlyRegularFilesAndNoMoreThanTheLimit) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::string out = "kept";
    // A FIFO with no writer would block a plain open for ever.
    EXPECT_EQ(readFile(dir / "fifo", out), ReadFileStatus::NotRegular);
    EXPECT_EQ(readFile("/dev/zero", out), ReadFileStatus::NotRegular);
    EXPECT_EQ(readFile(dir.path(), out), ReadFileStatus::NotRegular);
    EXPECT_EQ(readFile(dir / "missing", out), ReadFileStatus::CannotOpen);

    const auto file = dir / "ten";
    ASSERT_TRUE(writeFileAtomically(file, "0123456789"));
    // The limit is inclusive: the 10-byte file fails at 9 and loads at 10. On TooLarge the output
    // ends empty.
    EXPECT_EQ(readFile(file, out, 9), ReadFileStatus::TooLarge);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(readFile(file, out, 10), ReadFileStatus::Ok);
    EXPECT_EQ(out, "0123456789");

    // A sparse file far beyond the limit is refused before anything is read.
    const auto sparse = dir / "sparse";
    ASSERT_TRUE(writeFileAtomically(sparse, "head"));
    // The size 4 << 30 is 4 GiB, shifted as uint64_t so the shift cannot overflow int. resize_file
    // extends the file with a hole, so almost no disk is used.
    std::filesystem::resize_file(sparse, uint64_t(4) << 30);
    EXPECT_EQ(readFile(sparse, out), ReadFileStatus::TooLarge);

    // The head first, then the rest within the limit of the whole.
    InputFile in;
    ASSERT_EQ(in.open(file), ReadFileStatus::Ok);
    EXPECT_EQ(in.size(), 10u);
    std::string head;
    ASSERT_EQ(in.read(4, head), ReadFileStatus::Ok);
    EXPECT_EQ(head, "0123");
    // readRest appends after the 4 bytes read() already put in head. Its limit of 10 covers the
    // whole file, not just the 6 remaining bytes.
    EXPECT_EQ(in.readRest(head, 10), ReadFileStatus::Ok);
    EXPECT_EQ(head, "0123456789");
    std::string more;
    // At end of file, read() returns Ok with no bytes rather than an error.
    EXPECT_EQ(in.read(5, more), ReadFileStatus::Ok);
    EXPECT_TRUE(more.empty());
}

// modified() is the timestamp taken at open(). readRest reads whatever the file holds at the
// moment it is called.
TEST(InputFile, ReadsWhatTheFileHoldsWhenReadAndTellsTheTimeOfTheFileOpened) {
    test::TempDir dir;
    const auto file = dir / "growing";
    ASSERT_TRUE(writeFileAtomically(file, "0123456789"));
    // Subtracting 123456789 ns gives a timestamp with sub-second digits, so the equality checks
    // show modified() keeps full precision.
    const auto stamp = std::filesystem::last_write_time(file) - std::chrono::nanoseconds(123456789);
    std::filesystem::last_write_time(file, stamp);
    InputFile in;
    ASSERT_EQ(in.open(file), ReadFileStatus::Ok);
    EXPECT_EQ(in.modified(), stamp);
    EXPECT_EQ(in.modified(), std::filesystem::last_write_time(file));
    // Bytes written after the opening are read too, within the limit, and past it refused.
    {
        std::ofstream more(file, std::ios::app);
        more << std::string(70000, 'x');
    }
    std::string out = "<";
    // The total is 10 + 70000 = 70010 bytes, within 80000. The appended bytes are read even though
    // the file held 10 bytes at open().
    ASSERT_EQ(in.readRest(out, 80000), ReadFileStatus::Ok);
    EXPECT_EQ(out, "<0123456789" + std::string(70000, 'x'));
    ASSERT_EQ(in.open(file), ReadFileStatus::Ok);
    {
        std::ofstream more(file, std::ios::app);
        more << "y";
    }
    out = "<";
    // Reopening sees 70010 bytes, and one more "y" makes 70011, one over the limit. readRest
    // returns TooLarge and leaves out at its earlier "<".
    EXPECT_EQ(in.readRest(out, 70010), ReadFileStatus::TooLarge);
    EXPECT_EQ(out, "<");
}

// With a suffix, the temporary file is DRP1.DRD.~dr. A stale one longer than the new content must
// be truncated, or its tail would reach the target through the rename.
TEST(AtomicFile, ANamedTemporaryFileStartsEmptyAndGoesAway) {
    test::TempDir dir;
    auto target = dir / "DRP1.DRD";
    auto temp = dir / "DRP1.DRD.~dr";
    ASSERT_TRUE(writeFileAtomically(temp, "left by an interrupted write, longer than the new content"));
    AtomicFile f(target, std::string(".~dr"));
    ASSERT_TRUE(f.open());
    ASSERT_TRUE(f.write("new"));
    ASSERT_TRUE(f.commit());
    std::string content;
    ASSERT_TRUE(readWholeFile(target, content));
    EXPECT_EQ(content, "new");
    // The commit renamed the named temporary file onto the target, so it no longer exists.
    EXPECT_FALSE(std::filesystem::exists(temp));
}
