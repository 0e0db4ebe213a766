// SPDX-License-Identifier: MIT
#include "shell/app/autotests/apptestsupport.h"
#include "shell/app/instancelock.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using dm::app::InstanceLock;

// One object holds the lock at a time, the file's content is left alone, and release or
// destruction frees it.
TEST(InstanceLock, OneHolderAtATimeAndReleasedOnEnd) {
    dm::test::TempDir dir;
    const auto file = dir / "lockfile";
    {
        // Nine bytes of prior content, so the size check after acquiring shows the file was opened
        // without being truncated.
        std::ofstream(file) << "left over";
    }
    InstanceLock first;
    ASSERT_EQ(first.acquire(file), InstanceLock::Result::Acquired);
    // 9 is the length of "left over".
    EXPECT_EQ(std::filesystem::file_size(file), 9u); // never emptied
    EXPECT_TRUE(InstanceLock::isHeld(file));
    {
        InstanceLock second;
        // Even in the same process, a second lock object on the same file is refused while the
        // first holds it.
        EXPECT_EQ(second.acquire(file), InstanceLock::Result::HeldElsewhere);
        EXPECT_FALSE(second.held());
    }
    // After release, isHeld sees the file free and a new object can take it.
    first.release();
    EXPECT_FALSE(InstanceLock::isHeld(file));
    {
        InstanceLock third;
        EXPECT_EQ(third.acquire(file), InstanceLock::Result::Acquired);
    } // destructor lets go
    EXPECT_FALSE(InstanceLock::isHeld(file));
    // A path inside a folder that does not exist gives Failed, not HeldElsewhere.
    EXPECT_EQ(first.acquire(dir / "no/such/folder/lockfile"), InstanceLock::Result::Failed);
    // A file that does not exist counts as not held.
    EXPECT_FALSE(InstanceLock::isHeld(dir / "missing"));
}

// Uses lstat so a symbolic link reports its own mode; 0 when the path cannot be examined.
mode_t modeOf(const std::filesystem::path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(InstanceLock, NeverFollowsALinkNorEmptiesAnythingAndRefusesSpecialFiles) {
    dm::test::TempDir dir;
    const auto victim = dir / "precious";
    std::ofstream(victim) << "keep me";
    // The lock path is a link pointing at a file with content.
    std::filesystem::create_symlink(victim, dir / "lockfile");
    InstanceLock lock;
    EXPECT_EQ(lock.acquire(dir / "lockfile"), InstanceLock::Result::NotRegular);
    // 7 is the length of "keep me": the link's target was not emptied.
    EXPECT_EQ(std::filesystem::file_size(victim), 7u);
    EXPECT_FALSE(InstanceLock::isHeld(victim));

    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(lock.acquire(dir / "fifo"), InstanceLock::Result::NotRegular); // and did not block
    EXPECT_FALSE(InstanceLock::isHeld(dir / "fifo"));
    // A directory at the lock path is refused like the link and the FIFO.
    std::filesystem::create_directory(dir / "folder");
    EXPECT_EQ(lock.acquire(dir / "folder"), InstanceLock::Result::NotRegular);
    EXPECT_FALSE(lock.held());
}

TEST(InstanceLock, TheLockFileIsPrivate) {
    dm::test::TempDir dir;
    // With the umask at zero, a 0600 result can only come from the lock code itself.
    const mode_t old = ::umask(0);
    InstanceLock lock;
    EXPECT_EQ(lock.acquire(dir / "lockfile"), InstanceLock::Result::Acquired);
    ::umask(old);
    EXPECT_EQ(modeOf(dir / "lockfile") & 07777, 0600u);
    lock.release();
    // One left readable to all by an older version (anyone could hold it) is made private.
    ::chmod((dir / "lockfile").c_str(), 0644);
    // Acquiring a lock file whose mode was loosened sets it back to owner read and write only.
    EXPECT_EQ(lock.acquire(dir / "lockfile"), InstanceLock::Result::Acquired);
    EXPECT_EQ(modeOf(dir / "lockfile") & 07777, 0600u);
}

TEST(InstanceLock, ALockHeldByAnotherUserIsToldApart) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as another user here";
    dm::test::TempDir dir;
    const auto file = dir / "lockfile";
    dm::test::OtherUsersLock other(file);
    ASSERT_TRUE(other.held());

    InstanceLock lock;
    // The lock is told apart from one held in the same user's session, and otherUser() names the
    // holder's user.
    EXPECT_EQ(lock.acquire(file), InstanceLock::Result::OtherUser);
    EXPECT_EQ(lock.otherUser(), dm::test::OtherUsersLock::kUser);
    EXPECT_FALSE(lock.held());
    other.letGo();
    // Once the other user lets go, the same object acquires normally.
    EXPECT_EQ(lock.acquire(file), InstanceLock::Result::Acquired);
}

} // namespace
