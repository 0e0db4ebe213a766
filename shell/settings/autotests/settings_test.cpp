// SPDX-License-Identifier: MIT
#include "shell/settings/settings.h"
#include "shell/settings/views.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/prompter.h"
#include "testsupport/tempdir.h"

using namespace dm::settings;
using dm::reg::Hive;

namespace {

// The logon name kimcs feeds the ID defaults, the 1280x1024 screen feeds the size and position
// bounds, and 32-bit colour allows the custom memo colour.
Environment testEnvironment(const std::string& dataRoot) {
    Environment env;
    env.logonName = "kimcs";
    env.dataRoot = dataRoot;
    env.screenWidth = 1280;
    env.screenHeight = 1024;
    env.colourDepth = 32;
    return env;
}

class SettingsTest : public ::testing::Test {
protected:
    dm::test::TempDir dir;
    // Each test gets its own registry folder inside its temporary folder, so stored values do not
    // leak between tests.
    dm::reg::Store store{dir / "registry"};
    Environment env = testEnvironment((dir / "DeskTop").string());

    // An ASSERT inside a void helper stops only the helper, not the test, though the failure is
    // still reported.
    void setDword(const char* name, uint32_t v) { ASSERT_TRUE(store.setDword(Hive::CurrentUser, kKeyPath, name, v)); }
    void setText(const char* name, const std::string& v) { ASSERT_TRUE(store.setString(Hive::CurrentUser, kKeyPath, name, v)); }
};

} // namespace

TEST_F(SettingsTest, EmptyStoreGivesTheDefaults) {
    // With nothing stored, every field takes its default, and the ID, chat ID and server ID fall
    // back to the logon name.
    Settings s = load(store, env);
    EXPECT_EQ(s.id, "kimcs");
    EXPECT_EQ(s.chatId, "kimcs"); // Owner and ChatID both empty: the logon name
    EXPECT_EQ(s.srvMyId, "kimcs");
    EXPECT_TRUE(s.useNetwork);
    EXPECT_EQ(s.userPortNum, 9710u);
    EXPECT_EQ(s.listeningPort(), 9710u);
    EXPECT_EQ(s.sleepText, "저는 현재 부재중입니다.");
    EXPECT_EQ(s.chatFunc[1], "안녕하세요?");
    EXPECT_EQ(s.chatFunc[2], "안녕히 계세요...");
    EXPECT_EQ(s.userChatFace, -1);
    EXPECT_EQ(s.initMemoWidth, 300);
    EXPECT_EQ(s.initMemoHeight, 200);
    EXPECT_EQ(s.transparency, 128);
    EXPECT_EQ(s.addressBook1, env.dataRoot);
    EXPECT_EQ(s.customColour, kDefaultCustomColour);
    EXPECT_EQ(s.font.height, -13); // no Font sub-key: 10 points of the system face
    EXPECT_EQ(s.font.charSet, 129);
}

// One registry value in, the value in force after loading.
TEST_F(SettingsTest, BoundsAndValidationTable) {
    // Each row holds the DWORD written under one value name, an accessor for the field it affects,
    // the expected result, and the screen colour depth, which is 32 unless given.
    struct Case {
        const char* name;
        uint32_t stored;
        int64_t (*field)(const Settings&);
        int64_t expected;
        int colourDepth = 32;
    };
    auto dateFormat = [](const Settings& s) -> int64_t { return s.dateFormat; };
    auto timeFormat = [](const Settings& s) -> int64_t { return s.timeFormat; };
    auto width = [](const Settings& s) -> int64_t { return s.initMemoWidth; };
    auto height = [](const Settings& s) -> int64_t { return s.initMemoHeight; };
    auto transparency = [](const Settings& s) -> int64_t { return s.transparency; };
    auto colour = [](const Settings& s) -> int64_t { return s.defMemoColorIndex; };
    auto custom = [](const Settings& s) -> int64_t { return s.customColour; };
    auto barX = [](const Settings& s) -> int64_t { return s.fontFormatBarPosX; };
    auto port = [](const Settings& s) -> int64_t { return s.listeningPort(); };
    // Date formats above 15 and time formats above 7 reset to 0. Width is held between 150 and the
    // screen width of 1280, and height between 100 and 1024; 0xFFFFFFFF acts as -1 and is raised
    // to 150. Transparency stays within 10 to 245. A colour index is kept from 0 to 12, and a
    // value with top byte 0x01 is kept as the custom colour too. At 8-bit depth only 0 to 6 pass,
    // and the custom colour falls back to its default. Bar X 1248 is kept but 1249 is reset.
    const Case cases[] = {
        {"DateFormat", 15, dateFormat, 15},
        {"DateFormat", 16, dateFormat, 0},
        {"DateFormat", 0xFFFFFFFF, dateFormat, 0},
        {"TimeFormat", 7, timeFormat, 7},
        {"TimeFormat", 8, timeFormat, 0},
        {"InitMemoWidth", 100, width, 150},
        {"InitMemoWidth", 640, width, 640},
        {"InitMemoWidth", 5000, width, 1280},
        {"InitMemoWidth", 0xFFFFFFFF, width, 150},
        {"InitMemoHeight", 50, height, 100},
        {"InitMemoHeight", 4000, height, 1024},
        {"Transparency", 3, transparency, 10},
        {"Transparency", 250, transparency, 245},
        {"Transparency", 200, transparency, 200},
        {"DefMemoColorIndex", 12, colour, 12},
        {"DefMemoColorIndex", 13, colour, 0},
        {"DefMemoColorIndex", 0x010000FF, colour, 0x010000FF},
        {"DefMemoColorIndex", 0x010000FF, custom, 0x010000FF},
        {"DefMemoColorIndex", 6, colour, 6, 8},
        {"DefMemoColorIndex", 7, colour, 0, 8},
        {"DefMemoColorIndex", 0x010000FF, colour, 0, 8},
        {"DefMemoColorIndex", 0x010000FF, custom, kDefaultCustomColour, 8},
        {"FontFormatBarPosX", 1248, barX, 1248},
        {"FontFormatBarPosX", 1249, barX, 0},
        {"FontFormatBarPosX", 0xFFFFFFF0, barX, 0},
        {"UserPortNum", 9800, port, 9710}, // UserPort off
    };
    for (const Case& c : cases) {
        // Each case loads from its own empty store, so earlier rows leave no values behind.
        dm::test::TempDir fresh;
        dm::reg::Store s(fresh.path());
        ASSERT_TRUE(s.setDword(Hive::CurrentUser, kKeyPath, c.name, c.stored));
        Environment e = env;
        // The depth changes which memo colours are allowed, as the 8-bit rows show.
        e.colourDepth = c.colourDepth;
        EXPECT_EQ(c.field(load(s, e)), c.expected) << c.name << "=" << c.stored << " depth " << c.colourDepth;
    }
}

TEST_F(SettingsTest, FormatBarBelowTheScreenResetsBothCoordinates) {
    setDword("FontFormatBarPosX", 300);
    // Y 1009 on a 1024-high screen counts as off the screen and resets X as well as Y, while Y
    // 1008 below is kept.
    setDword("FontFormatBarPosY", 1009);
    Settings s = load(store, env);
    EXPECT_EQ(s.fontFormatBarPosX, 0);
    EXPECT_EQ(s.fontFormatBarPosY, 0);
    env.screenLeft = -1280; // a monitor left of the primary one
    // With screenLeft at -1280, X -600 lies on the left monitor and is kept.
    setDword("FontFormatBarPosX", uint32_t(-600));
    setDword("FontFormatBarPosY", 1008);
    s = load(store, env);
    EXPECT_EQ(s.fontFormatBarPosX, -600);
    EXPECT_EQ(s.fontFormatBarPosY, 1008);
}

TEST_F(SettingsTest, ChatIdIsCutAtTheFirstStopCharacter) {
    // The chat ID keeps only the text before the first of ; . space | ` = and :. An empty result
    // becomes "(지정안됨)", and Hangul passes whole.
    const std::pair<std::string, std::string> cases[] = {
        {"kim;lee", "kim"}, {";lee", "(지정안됨)"}, {"김철수", "김철수"}, {"a.b", "a"}, {"x y", "x"},
        {"p|q", "p"}, {"r`s", "r"}, {"=", "(지정안됨)"}, {"홍길동:1", "홍길동"},
    };
    for (const auto& [stored, used] : cases) {
        setText("ChatID", stored);
        EXPECT_EQ(load(store, env).chatId, used) << stored;
    }
    // Once ChatID is deleted, the chat ID comes from Owner rather than from the logon name.
    ASSERT_TRUE(store.deleteValue(Hive::CurrentUser, kKeyPath, "ChatID"));
    setText("Owner", "박영희");
    EXPECT_EQ(load(store, env).chatId, "박영희"); // defaults to Owner
}

TEST_F(SettingsTest, MistypedAndAbsentValuesKeepDefaults) {
    // A value stored with the wrong type, a string where a DWORD belongs or the reverse, is
    // ignored and the default stays.
    setText("Transparency", "200");
    setDword("SleepText", 5);
    Settings s = load(store, env);
    EXPECT_EQ(s.transparency, 128);
    EXPECT_EQ(s.sleepText, "저는 현재 부재중입니다.");
}

TEST_F(SettingsTest, LongTextsAreCutToTheBuffer) {
    setText("Owner", std::string(400, 'x'));
    std::string hangul;
    // Texts are cut by their CP949 length. 400 ASCII bytes become 254, and 200 two-byte syllables
    // stop at 127 whole syllables, which is 381 UTF-8 bytes.
    for (int i = 0; i < 200; ++i) hangul += "가"; // 400 CP949 bytes
    setText("EMail", hangul);
    Settings s = load(store, env);
    EXPECT_EQ(s.owner.size(), 254u);
    EXPECT_EQ(s.eMail.size(), 127u * 3); // 127 whole syllables, none cut in half
}

TEST_F(SettingsTest, ServerAddressLastUsedMustBeOneOfTheTwo) {
    setText("ServerAddr", "a.example");
    setText("ServerAddr2", "b.example");
    setText("ServerAddrL", "b.example");
    EXPECT_EQ(load(store, env).serverAddrL, "b.example");
    // ServerAddrL is kept only when it equals ServerAddr or ServerAddr2; any other value falls
    // back to ServerAddr.
    setText("ServerAddrL", "c.example");
    EXPECT_EQ(load(store, env).serverAddrL, "a.example");
}

TEST_F(SettingsTest, AddressBookFoldersFallBackUnlessEnterableOrAShare) {
    std::filesystem::create_directories(dir / "books");
    setText("AddressBook1", (dir / "books").string());
    setText("AddressBook2", (dir / "missing").string());
    Settings s = load(store, env);
    EXPECT_EQ(s.addressBook1, (dir / "books").string());
    EXPECT_EQ(s.addressBook2, env.dataRoot);
    // An existing folder is kept and a missing one falls back to the data root, but a share path
    // of the \\server\share form is kept even though it does not exist here.
    setText("AddressBook2", "\\\\server\\share");
    EXPECT_EQ(load(store, env).addressBook2, "\\\\server\\share");
}

TEST_F(SettingsTest, ServerUseIsOffWithoutSockets) {
    setDword("ServerUse", 1);
    EXPECT_TRUE(load(store, env).serverUse);
    // ServerUse is forced off when the environment reports no sockets, whatever is stored.
    env.socketsAvailable = false;
    EXPECT_FALSE(load(store, env).serverUse);
}

TEST_F(SettingsTest, SaveThenLoadGivesTheSameSettings) {
    // The books folder must exist, because a missing address book folder falls back to the data
    // root on load and the comparison would fail.
    std::filesystem::create_directories(dir / "books");
    Settings s = load(store, env);
    s.owner = "김철수";
    s.id = "kimcs";
    s.chatId = "철수";
    s.useNetwork = false;
    s.userPort = true;
    s.userPortNum = 9800;
    s.srvMyPwd = "비밀pass";
    s.addressBook2 = (dir / "books").string();
    s.useAddress1 = 2;
    s.chatFunc[11] = "끝";
    s.dateFormat = 9;
    s.timeFormat = 5;
    s.defMemoColorIndex = 0x01112233;
    s.customColour = 0x01112233;
    s.defTextColor = 0x000000FF;
    s.transparency = 77;
    s.userChatFace = -1;
    s.managerOriLeft = -200;
    s.font.faceName = "나눔고딕";
    s.font.weight = 700;
    s.lastIpAddr = "10.0.0.5";
    // Loading back must keep every changed field, including negative positions, the password, the
    // font and the custom memo colour.
    ASSERT_TRUE(save(store, s));
    Settings back = load(store, env);
    EXPECT_EQ(back.owner, s.owner);
    EXPECT_EQ(back.chatId, s.chatId);
    EXPECT_FALSE(back.useNetwork);
    EXPECT_EQ(back.listeningPort(), 9800u);
    EXPECT_EQ(back.srvMyPwd, "비밀pass");
    EXPECT_EQ(back.addressBook2, s.addressBook2);
    EXPECT_EQ(back.useAddress1, 2u);
    EXPECT_EQ(back.chatFunc[11], "끝");
    EXPECT_EQ(back.dateFormat, 9);
    EXPECT_EQ(back.timeFormat, 5);
    EXPECT_EQ(back.defMemoColorIndex, 0x01112233u);
    EXPECT_EQ(back.customColour, 0x01112233u);
    EXPECT_EQ(back.defTextColor, 0x000000FFu);
    EXPECT_EQ(back.transparency, 77);
    EXPECT_EQ(back.managerOriLeft, -200);
    EXPECT_EQ(back.font, s.font);
    EXPECT_EQ(back.lastIpAddr, "10.0.0.5");
}

TEST_F(SettingsTest, SaveRulesForPasswordFolderAndAddress) {
    Settings s = load(store, env);
    s.srvMyPwd = "ab";
    s.dataFolderCur = "recycled";
    s.addrIsNumber = false;
    s.lastIpAddr = "10.1.1.1";
    s.passKey = "must not be written by save";
    ASSERT_TRUE(save(store, s));
    std::string text;
    ASSERT_EQ(store.getString(Hive::CurrentUser, kKeyPath, "SrvMyPwd", text), dm::reg::Result::Ok);
    // The password is stored with each byte XORed with 0x1E.
    EXPECT_EQ(text, std::string({char('a' ^ 0x1E), char('b' ^ 0x1E)}));
    ASSERT_EQ(store.getString(Hive::CurrentUser, kKeyPath, "DataFolderCur", text), dm::reg::Result::Ok);
    // A DataFolderCur of "recycled" is saved as an empty string.
    EXPECT_EQ(text, "");
    // With addrIsNumber off, the last IP address is not written, and PassKey is written only by
    // savePassKey.
    EXPECT_EQ(store.getString(Hive::CurrentUser, kKeyPath, "LastIPAddr", text), dm::reg::Result::Absent);
    EXPECT_EQ(store.getString(Hive::CurrentUser, kKeyPath, "PassKey", text), dm::reg::Result::Absent);
    ASSERT_TRUE(savePassKey(store, "0123pqrs"));
    EXPECT_EQ(load(store, env).passKey, "0123pqrs");
}

TEST_F(SettingsTest, UnwritableStoreFailsWithoutAWord) {
    std::filesystem::path blocker = dir / "file";
    { std::ofstream(blocker) << "x"; }
    dm::reg::Store broken(blocker / "registry"); // its folder cannot be created below a file
    dm::ScriptedPrompter scripted;
    dm::ScopedPrompter scope(scripted);
    // Both calls fail quietly, and telling the user is left to the caller.
    EXPECT_FALSE(save(broken, Settings{}));
    EXPECT_FALSE(savePassKey(broken, "x"));
    EXPECT_TRUE(scripted.prompts().empty()) << "the caller tells the user";
}

TEST_F(SettingsTest, NetworkStartReadsOnlyItsFourValues) {
    setDword("UseNetwork", 0);
    setDword("UserPort", 1);
    setDword("UserPortNum", 9900);
    // Only the three values stored here are read back, and the ping check, which is not stored,
    // keeps its default of true.
    NetworkStart n = readNetworkStart(store);
    EXPECT_FALSE(n.useNetwork);
    EXPECT_TRUE(n.userPort);
    EXPECT_EQ(n.userPortNum, 9900u);
    EXPECT_TRUE(n.checkPing);
}

TEST(SettingsViews, ShowTheCurrentValuesAndWriteOnlyTheirOwnChange) {
    Settings s;
    // The views read the settings through s, not a copy, so replacing s changes what they show,
    // and their setters write into s.
    MemoWindowView window(s);
    const AbsenceView absence(s);
    EXPECT_FALSE(window.useKey());
    EXPECT_FALSE(absence.absent());

    // Replaced wholesale, as the settings dialog does: the views show the new values.
    Settings changed;
    changed.showTitle = true;
    changed.initMemoWidth = 420;
    changed.sleep = true;
    changed.sleepText = "회의 중";
    s = changed;
    EXPECT_TRUE(window.showTitle());
    EXPECT_EQ(window.newMemoWidth(), 420);
    EXPECT_TRUE(absence.absent());
    EXPECT_EQ(absence.text(), "회의 중");

    window.turnOnUseKey();
    // turnOnUseKey writes straight through to s.useKey.
    EXPECT_TRUE(s.useKey);
}
