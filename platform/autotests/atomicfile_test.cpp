// SPDX-License-Identifier: MIT
#include "platform/atomicfile.h"

#include "testsupport/tempdir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dm;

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
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    ASSERT_TRUE(writeFileAtomically(target, "new"));
    ASSERT_TRUE(readWholeFile(target, content));
    EXPECT_EQ(content, "new");
    std::string error;
    EXPECT_FALSE(writeFileAtomically(dir / "missing/x", "y", &error));
    EXPECT_FALSE(error.empty());
}

TEST(AtomicFile, AKilledWriterLeavesTheOldFile) {
    test::TempDir dir;
    auto target = dir / "book";
    std::string old(100000, 'o');
    ASSERT_TRUE(writeFileAtomically(target, old));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        AtomicFile f(target);
        if (f.open())
            for (;;) f.write(std::string(4096, 'n')); // killed in the middle of this
        _exit(1);
    }
    usleep(20000);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::string content;
    ASSERT_TRUE(readWholeFile(target, content));
    EXPECT_EQ(content, old);
}

TEST(AtomicFile, ANamedTemporaryFileStartsEmptyAndGoesAway) {
    test::TempDir dir;
    auto target = dir / "DRP1.DRD";
    auto temp = dir / "DRP1.DRD.~dr";
    ASSERT_TRUE(writeFileAtomically(temp, "left by an interrupted write, longer than the new content"));
    AtomicFile f(target, temp);
    ASSERT_TRUE(f.open());
    ASSERT_TRUE(f.write("new"));
    ASSERT_TRUE(f.commit());
    std::string content;
    ASSERT_TRUE(readWholeFile(target, content));
    EXPECT_EQ(content, "new");
    EXPECT_FALSE(std::filesystem::exists(temp));
}
