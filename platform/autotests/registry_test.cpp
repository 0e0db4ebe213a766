// SPDX-License-Identifier: MIT
#include "platform/registry.h"

#include "platform/atomicfile.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dm;
using namespace dm::reg;

namespace {
constexpr auto HKCU = Hive::CurrentUser;
const char* kKey = "Software\\Vantrel\\VelPad";
} // namespace

// Values make a round trip through the hive file: a string with Hangul, quotes, a backslash and a
// newline; a DWORD; and binary data with a zero byte, stored in a subkey. Key and value names are
// matched without regard to case.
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
    // A DWORD is written as eight lowercase hex digits: 9710 is 0x25ee, giving dword:000025ee.
    EXPECT_NE(file.find("\"Port\"=dword:000025ee\n"), std::string::npos);
    EXPECT_NE(file.find("\"LogFont\"=hex:01,00,ff\n"), std::string::npos);
}

TEST(Registry, ReadsAHandEditedFileAsItStands) {
    test::TempDir dir;
    Store store(dir.path());
    // The hand-edited text uses CRLF line ends, the @ default value, a hex value continued with a
    // backslash onto an indented line, a junk line, a bad dword, and a key of another hive.
    // Parsing keeps whatever it can read.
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
    // A dword that cannot be parsed is treated as absent, not as a wrong type.
    EXPECT_EQ(store.getDword(HKCU, kKey, "Bad", n), Result::Absent);
    // Keys under HKEY_LOCAL_MACHINE in this file do not enter the current-user tree.
    EXPECT_FALSE(store.keyExists(HKCU, "Foreign"));
    EXPECT_EQ(store.subKeys(HKCU, "Software\\Vantrel"), std::vector<std::string>{"VelPad"});
}

TEST(Registry, DeletesKeysWithEverythingBelow) {
    test::TempDir dir;
    Store store(dir.path());
    store.setDword(HKCU, "A\\B\\C", "x", 1);
    store.setDword(HKCU, "A\\Bee", "y", 2);
    // Deleting A\B also removes A\B\C. The sibling A\Bee only shares a prefix and stays.
    EXPECT_TRUE(store.deleteKey(HKCU, "a\\b"));
    EXPECT_FALSE(store.keyExists(HKCU, "A\\B\\C"));
    EXPECT_TRUE(store.keyExists(HKCU, "A\\Bee"));
    EXPECT_TRUE(store.deleteValue(HKCU, "A\\Bee", "Y"));
    // A value that is already gone cannot be deleted again, so the second call returns false.
    EXPECT_FALSE(store.deleteValue(HKCU, "A\\Bee", "Y"));
}

// Four processes each write 25 differently named values to the same hive. Finding 4 × 25 = 100
// values afterwards shows no write overwrote another's.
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

namespace {
// "[HKEY_CURRENT_USER\k\k\...]" with `depth` levels of `name`.
std::string keyLine(size_t depth, const std::string& name = "k") {
    std::string line = "[HKEY_CURRENT_USER";
    for (size_t i = 0; i < depth; ++i) line += "\\" + name;
    return line + "]\n";
}
// Each "가" is one character but three UTF-8 bytes. The name limit checked below is counted in
// characters: 255 of them (765 bytes) load, while 256 are refused.
std::string hangul(size_t characters) {
    std::string s;
    for (size_t i = 0; i < characters; ++i) s += "가";
    return s;
}
} // namespace

TEST(Registry, KeysBeyondWhatWindowsAllowsAreSkippedAndTheRestLoads) {
    std::string text = "REGEDIT4\n\n" + keyLine(30000) + "\"Deep\"=dword:00000001\n" + // 60 KB, 30,000 levels
                       keyLine(HiveData::kMaxKeyDepth) + "\"Deepest\"=dword:00000002\n" +
                       keyLine(HiveData::kMaxKeyDepth + 1, "x") + "\"TooDeep\"=dword:00000003\n" +
                       keyLine(2, hangul(255)) + "\"LongName\"=\"ok\"\n" + keyLine(1, hangul(256)) +
                       "\"TooLong\"=\"no\"\n" + "[HKEY_CURRENT_USER\\Software\\\\Vantrel]\n\"Owner\"=\"me\"\n";
    size_t skipped = 0;
    std::vector<std::string> problems;
    // parse drops a key that is too deep or has too long a name, together with the values under
    // it, and records one problem per dropped key. Everything else still loads.
    HiveData data = HiveData::parse(text, HKCU, &skipped, &problems);
    EXPECT_EQ(problems, (std::vector<std::string>{"line 3: key nested deeper than 512 levels skipped",
                                                  "line 7: key nested deeper than 512 levels skipped",
                                                  "line 11: key name longer than 255 characters skipped"}));
    // Three keys are refused, each taking its one value line with it: 3 × 2 = 6.
    EXPECT_EQ(skipped, 6u); // each refused key line and the value line under it

    std::string deepest;
    // The path has kMaxKeyDepth components and ends in a backslash. That trailing empty component
    // adds no level, and the lowercase "deepest" still matches "Deepest".
    for (size_t i = 0; i < HiveData::kMaxKeyDepth; ++i) deepest += "K\\";
    ASSERT_NE(data.findValue(deepest, "deepest"), nullptr);
    EXPECT_EQ(data.findValue(deepest, "deepest")->dword, 2u);
    EXPECT_EQ(data.findValue(hangul(255) + "\\" + hangul(255), "LongName")->data, "ok");
    EXPECT_EQ(data.findValue("Software\\Vantrel", "Owner")->data, "me"); // an empty component is no level
    EXPECT_EQ(data.findKey("x"), nullptr);
    EXPECT_EQ(data.findKey(hangul(256)), nullptr);

    // Written parents first, read back the same; deep keys do not recurse either way.
    std::string once = data.serialize(HKCU);
    // Serialize, parse and serialize again gives the same text, so the output is stable.
    EXPECT_EQ(HiveData::parse(once, HKCU).serialize(HKCU), once);
    // The first key after the header is the top-level k, so parents are written before their
    // children.
    EXPECT_EQ(once.find("[HKEY_CURRENT_USER\\k]\n"), once.find("\n[HKEY_CURRENT_USER\\") + 1);
}

TEST(Registry, SerializesTheTreeParentsFirstAndSubKeysByName) {
    HiveData data;
    data.setValue("B\\z", {"v", Type::Dword, {}, 1});
    data.setValue("a", {"", Type::String, "root of a", 0});
    data.ensureKey("B\\Y");
    // subKeyNames sort ignoring case: Y before z, and a before B. serialize writes every key, even
    // one with no values, and writes the default value as @.
    EXPECT_EQ(data.subKeyNames("b"), (std::vector<std::string>{"Y", "z"}));
    EXPECT_EQ(data.subKeyNames(""), (std::vector<std::string>{"a", "B"}));
    EXPECT_EQ(data.serialize(HKCU), "REGEDIT4\n\n[HKEY_CURRENT_USER\\a]\n@=\"root of a\"\n\n[HKEY_CURRENT_USER\\B]\n"
                                    "\n[HKEY_CURRENT_USER\\B\\Y]\n\n[HKEY_CURRENT_USER\\B\\z]\n\"v\"=dword:00000001\n");
    // removeKey ignores case, and it returns false once the key is gone.
    EXPECT_TRUE(data.removeKey("b\\Z"));
    EXPECT_FALSE(data.removeKey("b\\Z"));
    EXPECT_EQ(data.findKey("B\\z"), nullptr);
    EXPECT_EQ(data.subKeyNames("B"), std::vector<std::string>{"Y"});
}

TEST(Registry, AHiveFileThatCannotBeTakenIsNeverReplaced) {
    test::TempDir dir;
    Store store(dir / "registry");
    ASSERT_TRUE(store.setDword(HKCU, kKey, "Port", 1));
    const auto hive = store.hiveFile(HKCU);
    std::filesystem::remove(hive);
    ASSERT_EQ(::mkfifo(hive.c_str(), 0600), 0);
    // A FIFO in place of the hive makes setDword fail without blocking on it. Reads then find
    // nothing there either.
    EXPECT_FALSE(store.setDword(HKCU, kKey, "Port", 2)); // neither blocked nor replaced
    EXPECT_TRUE(std::filesystem::is_fifo(hive));
    uint32_t port = 0;
    EXPECT_EQ(store.getDword(HKCU, kKey, "Port", port), Result::Absent);

    // Written through a link, as a dotfiles folder keeps it.
    std::filesystem::remove(hive);
    ASSERT_TRUE(writeFileAtomically(dir / "kept.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Keep]\n\"A\"=dword:00000001\n"));
    std::filesystem::create_symlink(dir / "kept.reg", hive);
    // The write goes through the link into kept.reg. The key Keep already in that file survives,
    // and the link itself remains.
    EXPECT_TRUE(store.setDword(HKCU, kKey, "Port", 3));
    EXPECT_TRUE(std::filesystem::is_symlink(hive));
    EXPECT_EQ(store.getDword(HKCU, "Keep", "A", port), Result::Ok);
    EXPECT_EQ(store.getDword(HKCU, kKey, "Port", port), Result::Ok);
    EXPECT_EQ(port, 3u);
}

// With umask 0, both folders the Store creates come out 0700 and the hive file 0600.
TEST(Registry, TheFolderAndTheHiveArePrivateWhateverTheUmask) {
    test::TempDir dir;
    const mode_t old = ::umask(0);
    Store store(dir / "config" / "registry");
    EXPECT_TRUE(store.setString(HKCU, kKey, "SrvMyPwd", "secret"));
    ::umask(old);
    struct stat st;
    for (const auto& p : {dir / "config", dir / "config" / "registry"}) {
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << p;
    }
    ASSERT_EQ(::stat(store.hiveFile(HKCU).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}
