// SPDX-License-Identifier: MIT
#include "shell/app/instancelock.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {
using dm::app::InstanceLock;

TEST(InstanceLock, OneHolderAtATimeAndReleasedOnEnd) {
    dm::test::TempDir dir;
    const auto file = dir / "lockfile";
    {
        std::ofstream(file) << "left over";
    }
    InstanceLock first;
    ASSERT_EQ(first.acquire(file), InstanceLock::Result::Acquired);
    EXPECT_EQ(std::filesystem::file_size(file), 0u); // emptied
    EXPECT_TRUE(InstanceLock::isHeld(file));
    {
        InstanceLock second;
        EXPECT_EQ(second.acquire(file), InstanceLock::Result::HeldElsewhere);
        EXPECT_FALSE(second.held());
    }
    first.release();
    EXPECT_FALSE(InstanceLock::isHeld(file));
    {
        InstanceLock third;
        EXPECT_EQ(third.acquire(file), InstanceLock::Result::Acquired);
    } // destructor lets go
    EXPECT_FALSE(InstanceLock::isHeld(file));
    EXPECT_EQ(first.acquire(dir / "no/such/folder/lockfile"), InstanceLock::Result::Failed);
    EXPECT_FALSE(InstanceLock::isHeld(dir / "missing"));
}

} // namespace
