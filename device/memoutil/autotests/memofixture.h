// SPDX-License-Identifier: MIT
// A fresh device with its folders set up, for tests of the file functions.
#pragma once

#include "device/memoutil/memoutil.h"
#include "platform/atomicfile.h"
#include "platform/device/deviceroot.h"
#include "testsupport/devicetestroot.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace dm::memoutil::test {

// Lets unique_ptr release headers through VMF_FreeHeader, which also frees their extra buffer.
struct HeaderDeleter {
    void operator()(tagVMCE_HEADER* h) const { VMF_FreeHeader(h); }
};
using HeaderPtr = std::unique_ptr<tagVMCE_HEADER, HeaderDeleter>;

// m_root is built before SetUp runs, so Sync_InitInfo fills the folder globals and creates the
// folders inside a fresh device root.
class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override { Sync_InitInfo(); }

    static std::u16string memoPath(std::u16string_view name) { return std::u16string(__szMemoDesktopPath) + std::u16string(name); }
    static std::u16string syncInfoPath(std::u16string_view name) { return std::u16string(__szSyncInfoPath) + std::u16string(name); }
    static std::filesystem::path host(const std::u16string& devicePath) { return device::hostPath(devicePath); }
    static std::string contentOf(const std::u16string& devicePath) {
        std::string bytes;
        // An unreadable file gives "<missing>", so comparisons against real content fail visibly.
        return readWholeFile(host(devicePath), bytes) ? bytes : "<missing>";
    }
    static void put(const std::u16string& devicePath, const std::string& bytes) {
        // ASSERT_TRUE in a void helper only returns from put; the calling test goes on.
        ASSERT_TRUE(writeFileAtomically(host(devicePath), bytes));
    }

    dm::test::DeviceTestRoot m_root;
};

} // namespace dm::memoutil::test
