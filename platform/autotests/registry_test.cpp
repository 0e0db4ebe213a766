// SPDX-License-Identifier: MIT
#include "platform/registry.h"

#include "platform/atomicfile.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dm;
using namespace dm::reg;

namespace {
constexpr auto HKCU = Hive::CurrentUser;
const char* kKey = "Software\\Vantrel\\VelPad";
} // namespace

TEST(Registry, TypedValuesRoundTripThroughTheFile) {
    test::TempDir dir;
    Store store(dir.path());
    ASSERT_TRUE(store.setString(HKCU, kKey, "Owner", "홍길동 \"q\" \\ x\ny"));
    ASSERT_TRUE(store.setDword(HKCU, kKey, "Port", 9710));
    ASSERT_TRUE(store.setBinary(HKCU, kKey + std::string("\\Font"), "LogFont", std::string("\x01\x00\xff", 3)));

    std::string text;
    uint32_t n = 0;
    EXPECT_EQ(store.getString(HKCU, "software\\vantrel\\velpad", "OWNER", text), Result::Ok);
    EXPECT_EQ(text, "홍길동 \"q\" \\ x\ny");
    EXPECT_EQ(store.getDword(HKCU, kKey, "port", n), Result::Ok);
    EXPECT_EQ(n, 9710u);
    EXPECT_EQ(store.getBinary(HKCU, kKey + std::string("\\Font"), "LogFont", text), Result::Ok);
    EXPECT_EQ(text, std::string("\x01\x00\xff", 3));

    // Absent and wrong-typed values are told apart.
    EXPECT_EQ(store.getDword(HKCU, kKey, "Owner", n), Result::WrongType);
    EXPECT_EQ(store.getDword(HKCU, kKey, "Missing", n), Result::Absent);
    EXPECT_EQ(store.getDword(HKCU, "Software\\Nothing", "Port", n), Result::Absent);

    std::string file;
    ASSERT_TRUE(readWholeFile(store.hiveFile(HKCU), file));
    EXPECT_EQ(file.rfind("REGEDIT4\n", 0), 0u);
    EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Vantrel\\VelPad]\n"), std::string::npos);
    EXPECT_NE(file.find("\"Port\"=dword:000025ee\n"), std::string::npos);
    EXPECT_NE(file.find("\"LogFont\"=hex:01,00,ff\n"), std::string::npos);
}

TEST(Registry, ReadsAHandEditedFileAsItStands) {
    test::TempDir dir;
    Store store(dir.path());
    ASSERT_TRUE(writeFileAtomically(store.hiveFile(HKCU),
                                    "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vantrel\\VelPad]\r\n"
                                    "@=\"default\"\r\n\"Bytes\"=hex:0a,0b,\\\r\n  0c\r\n"
                                    "garbage line\r\n\"Bad\"=dword:xyz\r\n\"Ok\"=dword:0000000a\r\n"
                                    "[HKEY_LOCAL_MACHINE\\Foreign]\r\n\"X\"=\"y\"\r\n"));
    std::string s;
    uint32_t n = 0;
    EXPECT_EQ(store.getString(HKCU, kKey, "", s), Result::Ok);
    EXPECT_EQ(s, "default");
    EXPECT_EQ(store.getBinary(HKCU, kKey, "Bytes", s), Result::Ok);
    EXPECT_EQ(s, "\x0a\x0b\x0c");
    EXPECT_EQ(store.getDword(HKCU, kKey, "Ok", n), Result::Ok);
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(store.getDword(HKCU, kKey, "Bad", n), Result::Absent);
    EXPECT_FALSE(store.keyExists(HKCU, "Foreign"));
    EXPECT_EQ(store.subKeys(HKCU, "Software\\Vantrel"), std::vector<std::string>{"VelPad"});
}

TEST(Registry, DeletesKeysWithEverythingBelow) {
    test::TempDir dir;
    Store store(dir.path());
    store.setDword(HKCU, "A\\B\\C", "x", 1);
    store.setDword(HKCU, "A\\Bee", "y", 2);
    EXPECT_TRUE(store.deleteKey(HKCU, "a\\b"));
    EXPECT_FALSE(store.keyExists(HKCU, "A\\B\\C"));
    EXPECT_TRUE(store.keyExists(HKCU, "A\\Bee"));
    EXPECT_TRUE(store.deleteValue(HKCU, "A\\Bee", "Y"));
    EXPECT_FALSE(store.deleteValue(HKCU, "A\\Bee", "Y"));
}

TEST(Registry, ConcurrentWritersFromSeveralProcessesLoseNothing) {
    test::TempDir dir;
    constexpr int kProcesses = 4, kWrites = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Store store(dir.path());
            for (int i = 0; i < kWrites; ++i)
                store.setDword(HKCU, kKey, "v" + std::to_string(p) + "_" + std::to_string(i), uint32_t(i));
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Store(dir.path()).values(HKCU, kKey).size(), size_t(kProcesses * kWrites));
}
