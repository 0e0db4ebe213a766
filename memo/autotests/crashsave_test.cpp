// SPDX-License-Identifier: MIT
// A save killed at any moment leaves the old or the new memo file whole.
#include "platform/fileutil.h"
#include "storefixture.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace dm;
using namespace dm::memo;
namespace fs = std::filesystem;

namespace {
class CrashSaveTest : public memo::test::StoreFixture {};

std::string bodyOf(char fill) { return std::string(256 * 1024, fill); } // big enough to be caught mid-write
} // namespace

TEST_F(CrashSaveTest, KilledSavesLeaveTheOldOrTheNewFile) {
    const fs::path path = saveNew("", BodyKind::Text, bodyOf('A'), true);
    const std::set<std::string> versions{bodyOf('A'), bodyOf('B'), bodyOf('C')};
    for (int round = 0; round < 12; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Save again and again until killed, each time a different whole body.
            OpenMemo& memo = list.memoAt(0);
            for (int i = 0;; ++i) {
                memo.memo().body = bodyOf("ABC"[i % 3]);
                memo.setModified(true);
                if (!store.saveMemo(memo)) _exit(2);
            }
        }
        usleep(useconds_t(1000 + round * 1700));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped on its own";

        Memo m = readBack(path);
        EXPECT_EQ(versions.count(m.body), 1u) << "round " << round << ": body of " << m.body.size() << " bytes";
    }
    // Whatever the kills left behind is no memo: loading sees exactly the one memo file.
    list.closeMemo(list.memoAt(0));
    store.loadShownFolder(list);
    EXPECT_EQ(list.count(), 1u);
    EXPECT_EQ(listMatchingFiles(store.dataRoot(), "DR*").size(), 1u);
}
