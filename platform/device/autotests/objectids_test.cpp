// SPDX-License-Identifier: MIT
#include "platform/device/deviceroot.h"
#include "platform/device/objectids.h"

#include "testsupport/devicetestroot.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace dm::device;
using namespace dm;

namespace {

void create(const std::u16string& devicePath, const std::string& content) {
    fs::path host = hostPath(devicePath);
    fs::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << content;
}

} // namespace

TEST(ObjectIds, StayWithTheFileWhileItLives) {
    dm::test::DeviceTestRoot root;
    const std::u16string marker = u"\\Program Files\\pocketmemo\\SyncInfo\\VMT1.SYN";
    EXPECT_EQ(objectIdOf(marker), std::nullopt); // no file, no identifier
    create(marker, "\x81");
    create(u"\\Program Files\\pocketmemo\\SyncInfo\\VMT2.SYN", "\x81");

    std::optional<uint32_t> first = objectIdOf(marker);
    ASSERT_TRUE(first);
    EXPECT_NE(*first, 0u);
    EXPECT_LE(*first, 0x7FFFFFFFu);
    EXPECT_EQ(objectIdOf(u"\\program files\\POCKETMEMO\\syncinfo\\vmt1.syn"), first);

    // Rewritten in place: the same object.
    int fd = ::open(hostPath(marker).c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "\x81\0\0\0", 4, 0), 4);
    ::close(fd);
    EXPECT_EQ(objectIdOf(marker), first);

    std::optional<uint32_t> second = objectIdOf(u"\\Program Files\\pocketmemo\\SyncInfo\\VMT2.SYN");
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(pathOfObject(*first), marker);
    EXPECT_EQ(pathOfObject(*second), u"\\Program Files\\pocketmemo\\SyncInfo\\VMT2.SYN");
    EXPECT_EQ(pathOfObject(12345), std::nullopt);
}

TEST(ObjectIds, ADeletedFileNamesNothingAndItsSuccessorIsAnotherObject) {
    dm::test::DeviceTestRoot root;
    const std::u16string marker = u"\\SyncInfo\\VMD9.SYN";
    create(marker, "old");
    std::optional<uint32_t> old = objectIdOf(marker);
    ASSERT_TRUE(old);

    fs::remove(hostPath(marker));
    EXPECT_EQ(pathOfObject(*old), std::nullopt);
    create(marker, "new"); // the file system may well hand out the same inode again
    std::optional<uint32_t> successor = objectIdOf(marker);
    ASSERT_TRUE(successor);
    EXPECT_NE(successor, old);
    EXPECT_EQ(pathOfObject(*old), std::nullopt);
    EXPECT_EQ(pathOfObject(*successor), marker);
}

TEST(ObjectIds, DamagedTableEntriesAreIgnored) {
    dm::test::DeviceTestRoot root;
    fs::create_directories(root.path() / ".objects");
    std::ofstream(root.path() / ".objects/HKEY_LOCAL_MACHINE.reg")
        << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Objects]\n\"Next\"=dword:00000000\n\n"
           "[HKEY_LOCAL_MACHINE\\Objects\\x12]\n\"Path\"=\"\\\\a\"\n\n"
           "[HKEY_LOCAL_MACHINE\\Objects\\70000]\n\"Path\"=dword:00000001\n\"Identity\"=hex:01\n";
    create(u"\\a", "a");
    std::optional<uint32_t> id = objectIdOf(u"\\a");
    ASSERT_TRUE(id);
    EXPECT_NE(*id, 0u);
    EXPECT_EQ(pathOfObject(*id), u"\\a");
    EXPECT_EQ(pathOfObject(70000), std::nullopt);
}

TEST(ObjectIds, ManyAtOnceAgreeWithOneByOne) {
    dm::test::DeviceTestRoot root;
    const std::u16string known = u"\\SyncInfo\\A.SYN";
    create(known, "a");
    const std::optional<uint32_t> knownId = objectIdOf(known);
    std::vector<std::u16string> paths = {u"\\SyncInfo\\B.SYN", known, u"\\SyncInfo\\missing.SYN", u"\\SyncInfo\\C.SYN"};
    create(paths[0], "b");
    create(paths[3], "c");
    std::vector<std::optional<uint32_t>> ids = objectIdsOf(paths);
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[1], knownId);
    EXPECT_EQ(ids[2], std::nullopt);
    ASSERT_TRUE(ids[0] && ids[3]);
    EXPECT_NE(ids[0], ids[3]);
    EXPECT_NE(ids[0], knownId);
    EXPECT_EQ(objectIdOf(paths[0]), ids[0]);
    EXPECT_EQ(objectIdOf(paths[3]), ids[3]);
    EXPECT_EQ(pathOfObject(*ids[3]), paths[3]);
    EXPECT_EQ(objectIdsOf(paths), ids);
}

// In a batch, identifiers are handed out at once but written down only at the flush; numbers
// handed out are never given again, even when the batch is never flushed (a killed process).
TEST(ObjectIds, BatchWritesTheTableAtTheFlushOnly) {
    dm::test::DeviceTestRoot root;
    const fs::path tableFile = root.path() / ".objects" / "HKEY_LOCAL_MACHINE.reg";
    auto tableText = [&] {
        std::ifstream in(tableFile);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    create(u"\\SyncInfo\\A.SYN", "a");
    const std::optional<uint32_t> before = objectIdOf(u"\\SyncInfo\\A.SYN");
    ASSERT_TRUE(before);

    beginIdentifierBatch();
    std::vector<std::u16string> paths;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(u"\\SyncInfo\\B" + std::u16string(1, char16_t(u'0' + i)) + u".SYN");
        create(paths.back(), "b");
    }
    const std::vector<std::optional<uint32_t>> ids = objectIdsOf(paths);
    const std::string reserved = tableText();
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_TRUE(ids[i]);
        EXPECT_NE(ids[i], before);
        EXPECT_EQ(objectIdOf(paths[i]), ids[i]); // the same identifier when asked again
        EXPECT_EQ(pathOfObject(*ids[i]), paths[i]);
        EXPECT_EQ(reserved.find("[HKEY_LOCAL_MACHINE\\Objects\\" + std::to_string(*ids[i]) + "]"), std::string::npos)
            << "written before the flush";
    }
    EXPECT_TRUE(flushIdentifierBatch());
    const std::string flushed = tableText();
    for (const std::optional<uint32_t>& id : ids)
        EXPECT_NE(flushed.find("[HKEY_LOCAL_MACHINE\\Objects\\" + std::to_string(*id) + "]"), std::string::npos);

    // Given but never written down: the file gets a new number, not one handed out before.
    create(u"\\SyncInfo\\C.SYN", "c");
    const std::optional<uint32_t> lost = objectIdOf(u"\\SyncInfo\\C.SYN");
    ASSERT_TRUE(endIdentifierBatch());
    // Forget the unwritten entry as a killed process would: drop it from the table file.
    ASSERT_TRUE(lost);
    reg::Store(root.path() / ".objects").deleteKey(reg::Hive::LocalMachine, "Objects\\" + std::to_string(*lost));
    const std::optional<uint32_t> again = objectIdOf(u"\\SyncInfo\\C.SYN");
    ASSERT_TRUE(again);
    EXPECT_NE(again, lost);
    for (const std::optional<uint32_t>& id : ids) EXPECT_NE(again, id);
    EXPECT_EQ(pathOfObject(*ids[0]), paths[0]);
}

// Another process may rewrite the table at any time. A table read long after its last change is
// kept without reading it again while the file stays the same file; one read moments after a
// change is compared byte for byte. Either way another writer's change is seen, here one that
// keeps the file's size: two entries swap their files.
TEST(ObjectIds, AnotherWritersChangeToTheTableIsSeen) {
    dm::test::DeviceTestRoot root;
    create(u"\\a", "a");
    create(u"\\b", "b");
    const std::optional<uint32_t> a = objectIdOf(u"\\a"), b = objectIdOf(u"\\b");
    ASSERT_TRUE(a && b);
    auto swapEntries = [&] {
        reg::Store table(root.path() / ".objects");
        ASSERT_TRUE(table.update(reg::Hive::LocalMachine, [&](reg::HiveData& data) {
            const std::string keyA = "Objects\\" + std::to_string(*a), keyB = "Objects\\" + std::to_string(*b);
            for (const char* name : {"Path", "Identity"}) {
                reg::Value va = *data.findValue(keyA, name), vb = *data.findValue(keyB, name);
                std::swap(va.data, vb.data);
                data.setValue(keyA, va);
                data.setValue(keyB, vb);
            }
        }));
    };
    const auto size = fs::file_size(root.path() / ".objects/HKEY_LOCAL_MACHINE.reg");
    swapEntries(); // moments after the last change
    EXPECT_EQ(fs::file_size(root.path() / ".objects/HKEY_LOCAL_MACHINE.reg"), size);
    EXPECT_EQ(pathOfObject(*a), u"\\b");
    EXPECT_EQ(pathOfObject(*b), u"\\a");

    std::this_thread::sleep_for(std::chrono::milliseconds(2200)); // the table settles
    EXPECT_EQ(pathOfObject(*a), u"\\b"); // read once more, now kept
    swapEntries();
    EXPECT_EQ(pathOfObject(*a), u"\\a");
    EXPECT_EQ(pathOfObject(*b), u"\\b");
}
