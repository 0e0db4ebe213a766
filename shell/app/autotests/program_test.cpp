// SPDX-License-Identifier: MIT
// The program started in this process on the offscreen platform, with a scripted prompter.
#include "chat/qt/chatdesk.h"
#include "directory/abookui/bookeditordialog.h"
#include "directory/abookui/persondialog.h"
#include "directory/addressbook/bookfolder.h"
#include "directory/picker/recipientdialog.h"
#include "platform/atomicfile.h"
#include "peer/initiator.h"
#include "peer/qt/peerclient.h"
#include "platform/atomicfile.h"
#include "platform/cp949.h"
#include "platform/oledate.h"
#include "platform/prompter.h"
#include "platform/qt/modalcounter.h"
#include "platform/qt/qtprompter.h"
#include "shell/app/autotests/apptestsupport.h"
#include "shell/app/instancelock.h"
#include "shell/app/mainframe.h"
#include "shell/formatbar/formatbarfeature.h"
#include "shell/manager/managerwindow.h"
#include "shell/manager/memomanagerfeature.h"
#include "shell/features/memodesk.h"
#include "shell/features/usersettings.h"
#include "shell/app/addressbookfeature.h"
#include "shell/app/identitycheck.h"
#include "shell/app/peerservice.h"
#include "shell/app/program.h"
#include "shell/app/messagingfeature.h"
#include "shell/messaging/sendcommands.h"
#include "shell/app/trayicon.h"
#include "shell/chat/chatfeature.h"
#include "shell/inkview/inkview.h"
#include "shell/memowindow/memoalarm.h"
#include "shell/memowindow/memowindow.h"
#include "shell/settings/backgroundlist.h"
#include "shell/settings/settings.h"
#include "shell/settingsui/settingsdialog.h"
#include "support/cfxinput.h"
#include "memo/memofile.h"
#include "platform/fileutil.h"
#include "platform/richtext/textdocument.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/loopback.h"
#include "testsupport/mousestroke.h"
#include "testsupport/tempdir.h"

#include <QAbstractButton>
#include <QImage>
#include <QTreeWidget>
#include <QLineEdit>
#include <QMenu>
#include <QSysInfo>
#include <QTcpServer>
#include <QPushButton>
#include <QTreeWidget>
#include <QTextDocument>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <optional>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using namespace dm::app;
using dm::reg::Hive;
using dm::memowindow::MemoWindow;

// Stands in for the sound output so tests play nothing.
struct SilentBackend : SoundBackend {
    void play(const std::string&, bool) override {}
    void stop() override {}
};

// Each test runs the real program in this process, with its registry and configuration redirected
// into a temporary folder.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        dm::test::qtApp();
        // The registry folder and the configuration home point into the temporary folder,
        // overwriting any values already set.
        setenv("VANTREL_REGISTRY", (m_dir / "registry").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        // Unset so the home given with --home decides where the data lives.
        unsetenv("DESKMEMO_HOME");
    }
    // Removes the variables so a later test never reaches a folder already deleted.
    void TearDown() override {
        unsetenv("VANTREL_REGISTRY");
        unsetenv("XDG_CONFIG_HOME");
    }
    std::filesystem::path home() const { return m_dir / "home"; }
    // A fresh store over the same folder each call, so it reads what the program has written
    // meanwhile.
    dm::reg::Store registry() const { return dm::reg::Store(m_dir / "registry"); }
    // With an owner and ID stored, the identity check finds a known user; without them it makes a
    // memo instead, as the identity tests show.
    void setIdentity() {
        auto r = registry();
        r.setString(Hive::CurrentUser, dm::settings::kKeyPath, "Owner", "홍길동");
        r.setString(Hive::CurrentUser, dm::settings::kKeyPath, "ID", "gildong");
    }
    // Prepends --home to any extra arguments, keeps the fixture's scripted prompter, installs no
    // signal handlers, does not end the event loop, and plays nothing unless a test passes its own
    // sound backend.
    Program::Outcome start(Program& p, std::vector<std::string> extra = {},
                           std::unique_ptr<SoundBackend> sound = std::make_unique<SilentBackend>()) {
        std::vector<std::string> args{"--home", home().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        Program::Options o;
        o.installPrompter = false;
        o.handleSignals = false;
        o.endEventLoop = false;
        o.sound = std::move(sound);
        return p.start(args, "/usr/bin/deskmemo", std::move(o));
    }

    dm::test::TempDir m_dir;
    dm::ScriptedPrompter m_prompter;
    // Installs the scripted prompter; declared after it, so it is uninstalled before the prompter
    // goes away.
    dm::ScopedPrompter m_scope{m_prompter};
};

TEST_F(ProgramTest, StartUpMakesFoldersTakesTheLockAndShowsTheIcon) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    // The data root, its recycle bin and the picture folder are all created at start.
    for (const char* d : {"DeskTop", "DeskTop/RECYCLED", "AdvImg"})
        EXPECT_TRUE(std::filesystem::is_directory(home() / d)) << d;
    // The instance lock lives inside the data root.
    EXPECT_TRUE(InstanceLock::isHeld(home() / "DeskTop/lockfile"));
    EXPECT_TRUE(p.trayIcon()->shown());
    EXPECT_EQ(p.trayIcon()->additions(), 1);
    // The main frame exists but stays hidden; only the tray icon is shown.
    EXPECT_TRUE(p.frame()->isHidden());
    // First start: the sound events are registered and the user is told where to choose sounds.
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{kSoundNotice});
    // The support library's messages reach the program's prompter too.
    std::string nothing;
    // With nothing to convert the support library fails, and its message goes through the same
    // prompter.
    EXPECT_FALSE(CfxDoHanEngConv(nothing, nullptr));
    EXPECT_EQ(m_prompter.texts().back(), "한영 오타 변환할 내용이 없습니다.");

    // The same home while the first program runs: the start ends with AnotherRuns and builds no
    // frame.
    Program second;
    EXPECT_EQ(start(second), Program::Outcome::AnotherRuns);
    EXPECT_EQ(second.frame(), nullptr);

    // A different --home takes a different lock, so both run at once.
    Program elsewhere; // another data folder runs side by side
    std::vector<std::string> args{"--home", (m_dir / "other").string()};
    Program::Options o;
    o.installPrompter = false;
    o.handleSignals = false;
    o.endEventLoop = false;
    o.sound = std::make_unique<SilentBackend>();
    EXPECT_EQ(elsewhere.start(args, "/usr/bin/deskmemo", std::move(o)), Program::Outcome::Running);
}

// Ending the program frees the lock, so a second start in the same home runs.
TEST_F(ProgramTest, LockIsLetGoWhenTheProgramEnds) {
    setIdentity();
    {
        Program p;
        ASSERT_EQ(start(p), Program::Outcome::Running);
    }
    EXPECT_FALSE(InstanceLock::isHeld(home() / "DeskTop/lockfile"));
    Program again;
    EXPECT_EQ(start(again), Program::Outcome::Running);
    // One prompt over both starts: the sound notice is shown only when the sound events are first
    // registered.
    EXPECT_EQ(m_prompter.prompts().size(), 1u); // the sound notice only at the very first start
}

TEST_F(ProgramTest, UnusableDataFolderIsReported) {
    std::filesystem::create_directories(m_dir.path());
    // A file where the app home folder should be, so no folder can be made there.
    FILE* f = std::fopen(home().c_str(), "w"); // the app home is a file
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    Program p;
    // Start fails with one Stop-icon message.
    EXPECT_EQ(start(p), Program::Outcome::Failed);
    ASSERT_EQ(m_prompter.prompts().size(), 1u);
    EXPECT_EQ(m_prompter.prompts()[0].icon, dm::PromptIcon::Stop);
}

// Folders are created 0700 and files 0600 regardless of the umask, and rewriting a memo restores
// 0600 even in a folder left open on purpose.
TEST_F(ProgramTest, FoldersAndFilesArePrivateWhateverTheUmask) {
    setIdentity();
    // Uses stat and keeps the permission bits only; 0 when the path cannot be read.
    auto modeOf = [](const std::filesystem::path& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    // With the umask at zero, every restrictive mode below comes from the program.
    const mode_t old = ::umask(0);
    {
        Program p;
        ASSERT_EQ(start(p), Program::Outcome::Running);
        // A memo with text, saved by the exit that follows.
        p.desk()->newTextMemo(false)->setText(QStringLiteral("개인 메모"));
        p.frame()->execute(Command::Exit);
    }
    ::umask(old);
    // The empty name checks the app home itself.
    for (const char* d : {"", "DeskTop", "DeskTop/RECYCLED", "AdvImg"}) EXPECT_EQ(modeOf(home() / d), 0700u) << d;
    EXPECT_EQ(modeOf(home() / "DeskTop/lockfile"), 0600u);
    const auto memos = dm::listMatchingFiles(home() / "DeskTop", "DRP*.DRD");
    ASSERT_EQ(memos.size(), 1u);
    EXPECT_EQ(modeOf(home() / "DeskTop" / memos[0]), 0600u);
    // The redirected registry folder and its current-user hive are private too.
    EXPECT_EQ(modeOf(m_dir / "registry"), 0700u);
    EXPECT_EQ(modeOf(m_dir / "registry/HKEY_CURRENT_USER.reg"), 0600u);

    // A data folder shared on purpose keeps its permissions; the memos written into it do not.
    ::chmod((home() / "DeskTop").c_str(), 0775);
    ::chmod((home() / "DeskTop" / memos[0]).c_str(), 0644);
    {
        Program p;
        ASSERT_EQ(start(p), Program::Outcome::Running);
        ASSERT_EQ(p.desk()->memoWindows().size(), 1u);
        // A change, so the exit writes the memo again.
        p.desk()->memoWindows()[0]->setText(QStringLiteral("고친 메모"));
        p.frame()->execute(Command::Exit);
    }
    // The folder keeps the mode it was given, while the rewritten memo is back at 0600.
    EXPECT_EQ(modeOf(home() / "DeskTop"), 0775u);
    EXPECT_EQ(modeOf(home() / "DeskTop" / memos[0]), 0600u);
}

TEST_F(ProgramTest, ALockFileThatIsALinkOrHeldByAnotherUserIsReported) {
    std::filesystem::create_directories(home() / "DeskTop");
    std::ofstream(m_dir / "victim") << "keep";
    // The lock file is a link to a file outside the data folder.
    std::filesystem::create_symlink(m_dir / "victim", home() / "DeskTop/lockfile");
    {
        Program p;
        EXPECT_EQ(start(p), Program::Outcome::Failed);
    }
    // The message names the reason and, on a second line, the lock file's path.
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{"잠금 파일이 일반 파일이 아니어서 시작할 수 없습니다.\n" +
                                                            (home() / "DeskTop/lockfile").string()});
    // 4 is the length of "keep": the link target was not touched.
    EXPECT_EQ(std::filesystem::file_size(m_dir / "victim"), 4u);
    // Removed so the second half starts without a lock file.
    std::filesystem::remove(home() / "DeskTop/lockfile");

    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as another user here";
    dm::test::OtherUsersLock other(home() / "DeskTop/lockfile");
    ASSERT_TRUE(other.held());
    // Only the message about the other user is checked below.
    m_prompter.clear();
    {
        Program p;
        EXPECT_EQ(start(p), Program::Outcome::Failed);
    }
    // The message names the other user and, on its second line, the data folder.
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{"다른 사용자(" + dm::app::userName(dm::test::OtherUsersLock::kUser) +
                                                            ")가 이 데이터 폴더를 사용하고 있습니다.\n" +
                                                            (home() / "DeskTop").string()});
}

// The command-line port wins over the stored one; a stored port counts only when UserPort is 1,
// and port 0 shows no port, as the six cases trace.
TEST_F(ProgramTest, PortTooltips) {
    struct Case {
        std::vector<std::string> args;
        uint32_t userPort, userPortNum;
        const char* tooltip;
    } cases[] = {
        {{"/P", "9800"}, 0, 0, "deskmemo(포트 9800) 입니다. 여기를 클릭하세요."},
        {{"/P", "0"}, 0, 0, "deskmemo 입니다. 여기를 클릭하세요."},
        {{}, 1, 9900, "deskmemo(포트 9900) 입니다. 여기를 클릭하세요."},
        {{}, 1, 0, "deskmemo 입니다. 여기를 클릭하세요."},
        {{}, 0, 9900, "deskmemo 입니다. 여기를 클릭하세요."},
        {{"/p9800"}, 1, 9900, "deskmemo(포트 9800) 입니다. 여기를 클릭하세요."},
    };
    setIdentity();
    // Each case starts its own program; it ends at the iteration's close and frees the lock for
    // the next one.
    for (const Case& c : cases) {
        auto r = registry();
        r.setDword(Hive::CurrentUser, dm::settings::kKeyPath, "UserPort", c.userPort);
        r.setDword(Hive::CurrentUser, dm::settings::kKeyPath, "UserPortNum", c.userPortNum);
        Program p;
        ASSERT_EQ(start(p, c.args), Program::Outcome::Running);
        EXPECT_EQ(p.trayIcon()->toolTip().toStdString(), c.tooltip);
    }
}

TEST_F(ProgramTest, IdentityCheckWithoutOwnerUsesTheHostNameAndMakesAMemo) {
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    // The identity-check memo appears a little after start, so the test waits up to five seconds
    // for it.
    ASSERT_TRUE(dm::test::spinUntil([&] { return !p.desk()->memoWindows().empty(); }, 5000));
    const std::string host = QSysInfo::machineHostName().toStdString();
    // Without a stored owner the host name becomes the owner, or "(미지정)" when the host name is
    // empty.
    EXPECT_EQ(p.settings()->values().owner, host.empty() ? "(미지정)" : host);
    // The ID is set to the same value as the owner.
    EXPECT_EQ(p.settings()->values().id, p.settings()->values().owner);
    // This start leaves networking off.
    EXPECT_FALSE(p.identity()->networking());
    EXPECT_EQ(p.desk()->memoWindows().size(), 1u);
    // The exit writes the owner that was chosen into the registry.
    p.frame()->exitProgram();
    std::string saved;
    EXPECT_EQ(registry().getString(Hive::CurrentUser, dm::settings::kKeyPath, "Owner", saved), dm::reg::Result::Ok);
    EXPECT_EQ(saved, p.settings()->values().owner);
}

TEST_F(ProgramTest, IdentityCheckWithOwnerStartsNetworkingAndMakesNoMemo) {
    setIdentity();
    const QString own = dm::test::loopbackAddress(2);
    // A port free on the second loopback address, so the listener can bind there.
    const quint16 port = dm::test::freePort({own});
    Program p;
    ASSERT_EQ(start(p, {"--address", own.toStdString(), "/P", std::to_string(port)}), Program::Outcome::Running);
    // Networking starts a moment after start returns; the short spin lets it happen.
    dm::test::spin(50);
    EXPECT_TRUE(p.identity()->networking());
    // A known owner gets no identity-check memo.
    EXPECT_TRUE(p.desk()->memoWindows().empty());
    EXPECT_EQ(p.settings()->values().owner, "홍길동");
}

// A tick under an open dialog is not counted; once it is closed the next tick is.
TEST_F(ProgramTest, TickIsSkippedWhileADialogIsOpen) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    {
        dm::qt::ModalScope dialog;
        p.frame()->tick();
        EXPECT_EQ(p.frame()->ticksRun(), 0);
    }
    p.frame()->tick();
    EXPECT_EQ(p.frame()->ticksRun(), 1);
}

// Lists the menu's entries, with "-" for each separator.
QStringList actionTexts(const QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Searches depth first through submenus and returns the first action whose text starts with the
// prefix, or null when none does.
QAction* findAction(const QMenu* menu, const QString& prefix) {
    for (QAction* a : menu->actions()) {
        if (a->text().startsWith(prefix)) return a;
        if (a->menu())
            if (QAction* inner = findAction(a->menu(), prefix)) return inner;
    }
    return nullptr;
}

// The tray menu's layout, its default item, and which items are checked or enabled as the state
// changes.
TEST_F(ProgramTest, TrayMenuItemsChecksAndDisabledStates) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    TrayIcon& tray = *p.trayIcon();
    const QMenu* menu = tray.menu();
    EXPECT_EQ(actionTexts(menu), (QStringList{"새 메모(&N)", "새 그림(&U)", "모두 버리기(&C)", "창(&W)", "기타(&E)",
                                              "서식 도구(&F)", "설정(&O)...", "ActiveSync 시작(&A)",
                                              "ActiveSync 종료(&Z)", "종료(&X)"}));
    // The first item, a new memo, is the menu's default action.
    EXPECT_EQ(menu->defaultAction(), menu->actions().first());
    EXPECT_EQ(actionTexts(findAction(menu, "창")->menu()),
              (QStringList{"대화창 열기(&T)...", "메모 선택창(M)...\tAlt+클릭", "모두 보이기(&S)\tCtrl+클릭", "모두 숨기기(&H)"}));
    EXPECT_EQ(actionTexts(findAction(menu, "기타")->menu()),
              (QStringList{"부재중 상태(&B)", "주소록 수정(&R)...", "사용자 상태 확인(&I)...", "서버 접속(&V)...",
                           "서버 주소록 갱신(&E)", "프린터 설정(&P)...", "정보(&A)...", "도움말(&L)..."}));

    // refreshMenu reads the current state into the checks and enabled flags.
    tray.refreshMenu();
    EXPECT_FALSE(findAction(menu, "부재중")->isChecked());
    // The server items stay disabled while ServerUse is not set.
    EXPECT_FALSE(findAction(menu, "서버 접속")->isEnabled());
    EXPECT_FALSE(findAction(menu, "서버 주소록")->isEnabled());
    // The sync items stay disabled until the sync manager's App Paths entry exists.
    EXPECT_FALSE(findAction(menu, "ActiveSync 시작")->isEnabled());
    EXPECT_FALSE(findAction(menu, "ActiveSync 종료")->isEnabled());

    // Turns absent mode on.
    findAction(menu, "부재중")->trigger();
    auto r = registry();
    // Registers a path for the sync manager under the local machine hive; the next refresh enables
    // both sync items.
    r.setString(Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WCESMGR.EXE", "",
                "/opt/sync/manager");
    tray.refreshMenu();
    EXPECT_TRUE(findAction(menu, "부재중")->isChecked());
    // Absent mode also switches the tray to icon 1.
    EXPECT_EQ(tray.currentIconIndex(), 1); // the absent icon
    EXPECT_TRUE(findAction(menu, "ActiveSync 시작")->isEnabled());
    EXPECT_TRUE(findAction(menu, "ActiveSync 종료")->isEnabled());

    // Turning absent mode off again brings back icon 0.
    findAction(menu, "부재중")->trigger();
    EXPECT_EQ(tray.currentIconIndex(), 0);
}

// New memos get the by-settings sync flag only when the sync manager is present and SyncNewMemo is
// not a dword 0; the always flag is never set.
TEST_F(ProgramTest, NewMemosAreMarkedForTheDeviceByTheSettingForNewMemos) {
    setIdentity();
    const char* managerKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WCESMGR.EXE";
    struct Case {
        bool manager;
        std::optional<std::string> setting; // SyncNewMemo: a dword, text, or absent
        bool marked;
    } cases[] = {
        {false, std::nullopt, false}, {true, std::nullopt, true}, {true, "1", true},
        {true, "0", false},           {false, "1", false},        {true, "text", true}, // another type: the default
    };
    for (const Case& c : cases) {
        auto r = registry();
        // Each case sets or removes the manager's entry itself so the previous case leaves nothing
        // behind.
        if (c.manager) r.setString(Hive::LocalMachine, managerKey, "", "/opt/sync/manager");
        else r.deleteKey(Hive::LocalMachine, managerKey);
        // Starts every case without a stored setting.
        r.deleteValue(Hive::CurrentUser, dm::settings::kActiveSyncKeyPath, "SyncNewMemo");
        // The "text" case stores the string "0", which is not a dword and so falls back to the
        // default of marking.
        if (c.setting == "text") r.setString(Hive::CurrentUser, dm::settings::kActiveSyncKeyPath, "SyncNewMemo", "0");
        else if (c.setting) r.setDword(Hive::CurrentUser, dm::settings::kActiveSyncKeyPath, "SyncNewMemo", uint32_t(std::stoul(*c.setting)));
        Program p;
        ASSERT_EQ(start(p), Program::Outcome::Running);
        MemoWindow* w = p.desk()->newTextMemo(false);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ((w->memo().header.flags & dm::memo::kFlagSyncBySettings) != 0, c.marked)
            << c.manager << " " << c.setting.value_or("absent");
        // Only the by-settings flag is ever set here; the always flag stays clear.
        EXPECT_EQ(w->memo().header.flags & dm::memo::kFlagSyncAlways, 0u);
    }
}

// With ServerUse set to 1 both server items are enabled after a refresh.
TEST_F(ProgramTest, ServerItemsFollowServerUse) {
    setIdentity();
    registry().setDword(Hive::CurrentUser, dm::settings::kKeyPath, "ServerUse", 1);
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    p.trayIcon()->refreshMenu();
    EXPECT_TRUE(findAction(p.trayIcon()->menu(), "서버 접속")->isEnabled());
    EXPECT_TRUE(findAction(p.trayIcon()->menu(), "서버 주소록")->isEnabled());
}

// Plain, Alt and Ctrl clicks give three different commands, holding the button opens the memo
// manager, and no click works while a dialog is open.
TEST_F(ProgramTest, ClicksHoldAndModalRules) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    TrayIcon& tray = *p.trayIcon();
    std::vector<Command> seen;
    // Records every command the tray asks for.
    QObject::connect(&tray, &TrayIcon::commandRequested, [&](Command c) { seen.push_back(c); });

    // Plain gives a new memo, Alt the memo manager, Ctrl showing all memos.
    tray.leftButtonDown();
    tray.leftButtonUp(Qt::NoModifier);
    tray.leftButtonDown();
    tray.leftButtonUp(Qt::AltModifier);
    tray.leftButtonDown();
    tray.leftButtonUp(Qt::ControlModifier);
    EXPECT_EQ(seen, (std::vector<Command>{Command::NewTextMemo, Command::MemoManager, Command::ShowAllMemos}));
    // The command is carried out as well: the plain click made a real memo window.
    EXPECT_EQ(p.desk()->memoWindows().size(), 1u); // the plain click made a memo

    // Holding the button opens the memo manager; the release after that only clears the state.
    seen.clear();
    tray.leftButtonDown();
    // No release is sent; the command arrives from the button being held.
    ASSERT_TRUE(dm::test::spinUntil([&] { return !seen.empty(); }, 5000));
    // This release adds no command of its own.
    tray.leftButtonUp(Qt::NoModifier);
    EXPECT_EQ(seen, std::vector<Command>{Command::MemoManager});

    // While a dialog is open a click makes nothing.
    seen.clear();
    {
        // Under an open dialog, down and up together request nothing.
        dm::qt::ModalScope dialog;
        tray.leftButtonDown();
        tray.leftButtonUp(Qt::NoModifier);
    }
    EXPECT_TRUE(seen.empty());
}

TEST_F(ProgramTest, BlinkingAlternatesAndEndsOnTheNormalIcon) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    TrayIcon& tray = *p.trayIcon();
    std::vector<int> shown;
    // Starts blinking, then samples the icon index each time it changes until blinking stops.
    tray.blink(1000);
    EXPECT_TRUE(tray.blinking());
    ASSERT_TRUE(dm::test::spinUntil([&] {
        if (shown.empty() || shown.back() != tray.currentIconIndex()) shown.push_back(tray.currentIconIndex());
        return !tray.blinking();
    }, 10000));
    // At least three changes, index 2 among them, and the blinking ends on index 0.
    EXPECT_GE(shown.size(), 3u);
    EXPECT_NE(std::find(shown.begin(), shown.end(), 2), shown.end());
    EXPECT_EQ(tray.currentIconIndex(), 0);
}

TEST_F(ProgramTest, RunAgainReaddsTheIcon) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    // RunAgain adds the icon once more, counted as a second addition.
    p.frame()->execute(Command::RunAgain);
    EXPECT_EQ(p.trayIcon()->additions(), 2);
    EXPECT_TRUE(p.trayIcon()->shown());
}

TEST_F(ProgramTest, IconComesBackHalfASecondAfterTheTrayHostReturns) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    TrayIcon& tray = *p.trayIcon();
    bool hostRuns = true;
    // Replaces the tray host check with a flag the test controls.
    tray.setTrayHostProbe([&] { return hostRuns; });
    hostRuns = false; // the host ends ...
    // Seeing the host gone and then back schedules a new addition instead of making it at once.
    tray.checkTrayHost();
    hostRuns = true; // ... and starts again
    tray.checkTrayHost();
    EXPECT_EQ(tray.additions(), 1); // not at once
    // The addition comes later from a timer; the test waits up to five seconds for it.
    ASSERT_TRUE(dm::test::spinUntil([&] { return tray.additions() == 2; }, 5000));
    EXPECT_TRUE(tray.shown());
    // The host was seen running last time too, so nothing is scheduled: after 700 ms the count is
    // still two.
    tray.checkTrayHost(); // a host that simply keeps running changes nothing
    dm::test::spin(700);
    EXPECT_EQ(tray.additions(), 2);
}

// The memo manager lists every memo, hidden ones marked, and activating a row shows that memo
// again.
TEST_F(ProgramTest, MemoManagerListsTheMemosAndBringsOneBack) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    MainFrame& frame = *p.frame();
    p.desk()->newTextMemo(false)->setText(QStringLiteral("첫 메모\n둘째 줄"));
    p.desk()->newTextMemo(false);
    // Hides both memos before the manager opens.
    frame.execute(Command::HideAllMemos);
    EXPECT_FALSE(p.desk()->memoWindows()[0]->isVisible());
    frame.execute(Command::MemoManager);
    ASSERT_NE(p.memoManager()->window(), nullptr);
    EXPECT_TRUE(p.memoManager()->window()->isVisible());
    QTreeWidget* list = p.memoManager()->window()->memoList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // The hidden mark is built from bytes converted from the legacy code page, in parentheses.
    const QString hidden = QStringLiteral("(") + QString::fromStdString(dm::cp949::toUtf8("\xA1\xA9\xA1\xA9")) + ")";
    // The list joins lines with a space, and a memo without text is listed as "(내용없음)".
    EXPECT_EQ(list->topLevelItem(0)->text(0), hidden + QStringLiteral("⇔: 첫 메모 둘째 줄"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), hidden + QStringLiteral("⇔: (내용없음)"));
    // Activating the first row shows that memo and clears its hidden state; the second stays
    // hidden.
    emit list->itemActivated(list->topLevelItem(0), 0);
    EXPECT_TRUE(p.desk()->memoWindows()[0]->isVisible());
    EXPECT_FALSE(p.desk()->memoWindows()[0]->memo().state.hidden);
    EXPECT_FALSE(p.desk()->memoWindows()[1]->isVisible());
    frame.execute(Command::ShowAllMemos);
    EXPECT_TRUE(p.desk()->memoWindows()[1]->isVisible());
    // The exit closes the manager window as well.
    frame.execute(Command::Exit);
    EXPECT_EQ(p.memoManager()->window(), nullptr); // closed at the end
}

// With AutoManager set, a plain click opens the memo manager instead of making a memo; Ctrl still
// shows all memos.
TEST_F(ProgramTest, AutoManagerMakesAPlainClickOpenTheMemoManager) {
    setIdentity();
    registry().setDword(Hive::CurrentUser, dm::settings::kKeyPath, "AutoManager", 1);
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    TrayIcon& tray = *p.trayIcon();
    tray.leftButtonDown();
    tray.leftButtonUp(Qt::NoModifier);
    ASSERT_NE(p.memoManager()->window(), nullptr);
    EXPECT_TRUE(p.memoManager()->window()->isVisible());
    EXPECT_TRUE(p.desk()->memoWindows().empty()); // instead of a new memo
    tray.leftButtonDown();
    tray.leftButtonUp(Qt::ControlModifier);
    // The Ctrl click makes no memo either.
    EXPECT_TRUE(p.desk()->memoWindows().empty()); // Ctrl+click still shows all memos

    // Turned off in the settings: the click makes a memo again.
    dm::settings::Settings before = p.settings()->values();
    dm::settings::Settings after = before;
    after.autoManager = false;
    // The new values go in first; the frame is then told, given the values from before the change.
    p.settings()->replace(after);
    p.frame()->settingsChanged(before);
    // Confirmed settings also ask for the own address-book entry: that question is answered first.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<dm::abookui::PersonDialog*>(w); d && d->isVisible()) d->reject();
    // With no dialog left, the click below is not refused by the modal rule.
    ASSERT_EQ(dm::qt::ModalCounter::count(), 0);
    tray.leftButtonDown();
    tray.leftButtonUp(Qt::NoModifier);
    EXPECT_EQ(p.desk()->memoWindows().size(), 1u);
}

// The format bar follows the active memo, docks against it, carries bold both ways, and its shown,
// floating and position state is stored at exit and restored at the next start.
TEST_F(ProgramTest, FormatBarFollowsTheActiveMemoAndItsStateSurvivesARestart) {
    setIdentity();
    // Animation off, so the memos appear at once.
    registry().setDword(Hive::CurrentUser, dm::settings::kKeyPath, "Animation", 0); // memos shown at once
    using dm::formatbar::FormatBar;
    {
        Program p;
        ASSERT_EQ(start(p), Program::Outcome::Running);
        FormatBar& bar = p.formatBar()->bar();
        TrayIcon& tray = *p.trayIcon();
        EXPECT_FALSE(bar.isVisible());
        MemoWindow* first = p.desk()->newTextMemo(false);
        MemoWindow* second = p.desk()->newTextMemo(false);
        first->setText(QStringLiteral("서식 있는 글"));
        second->activateWindow();
        // Activation arrives through events, so each change of the active memo is waited for.
        ASSERT_TRUE(dm::test::spinUntil([&] { return bar.memo() == second; }, 5000));
        first->activateWindow();
        ASSERT_TRUE(dm::test::spinUntil([&] { return bar.memo() == first; }, 5000));

        // The tray item turns the bar on for the active memo.
        findAction(tray.menu(), "서식 도구")->trigger();
        tray.refreshMenu();
        EXPECT_TRUE(findAction(tray.menu(), "서식 도구")->isChecked());
        ASSERT_TRUE(bar.isVisible());
        // QRect::bottom() is top plus height minus one, so bottom plus one equal to the memo
        // frame's top means the bar touches it from above.
        EXPECT_EQ(bar.geometry().bottom() + 1, first->frameGeometry().top()); // docked against it

        // The bar's bold reaches the memo's selection, and the caret's format reaches the bar.
        first->editor()->selectAll();
        bar.action(FormatBar::Control::Bold)->trigger();
        QTextCursor c = first->editor()->textCursor();
        c.setPosition(1);
        first->editor()->setTextCursor(c);
        EXPECT_TRUE(bar.action(FormatBar::Control::Bold)->isChecked());
        // Formatting through the bar marks the memo modified.
        EXPECT_TRUE(first->isModified());

        bar.setFloatingPosition(QPoint(123, 45));
        // Floating at (123, 45); the exit that follows stores it.
        bar.setFloating(true);
        p.frame()->execute(Command::Exit);
    }
    auto r = registry();
    uint32_t shown = 0, floating = 0, x = 0, y = 0;
    // The bar's key is a subkey of the program's key path.
    const std::string barKey = std::string(dm::settings::kKeyPath) + "\\" + dm::settings::kFormatBarKey;
    EXPECT_EQ(r.getDword(Hive::CurrentUser, barKey, "Visible", shown), dm::reg::Result::Ok);
    EXPECT_EQ(r.getDword(Hive::CurrentUser, dm::settings::kKeyPath, "FontFormatBarFloat", floating), dm::reg::Result::Ok);
    // The position reads are not checked; a missing value would leave 0 and fail the compare
    // below.
    r.getDword(Hive::CurrentUser, dm::settings::kKeyPath, "FontFormatBarPosX", x);
    r.getDword(Hive::CurrentUser, dm::settings::kKeyPath, "FontFormatBarPosY", y);
    // Shown 1, floating 1, x 123, y 45.
    EXPECT_EQ(std::vector<uint32_t>({shown, floating, x, y}), std::vector<uint32_t>({1, 1, 123, 45}));

    {
        Program p;
        ASSERT_EQ(start(p), Program::Outcome::Running);
        FormatBar& bar = p.formatBar()->bar();
        EXPECT_TRUE(bar.isWanted());
        EXPECT_TRUE(bar.isFloating());
        // The existing comment holds; the bar is also still wanted and floating at the stored
        // spot.
        EXPECT_TRUE(bar.isVisible()); // floating: shown at once, before any memo is active
        EXPECT_EQ(bar.pos(), QPoint(123, 45));
        // The memo saved at the end kept its bold text.
        ASSERT_EQ(p.desk()->memoWindows().size(), 2u);
        bool boldFound = false;
        for (MemoWindow* w : p.desk()->memoWindows()) {
            QTextCursor c(w->editor()->document());
            // Position 1 is inside the first character, where the bold format applies.
            c.setPosition(1);
            boldFound = boldFound || (w->text() == QStringLiteral("서식 있는 글") && c.charFormat().fontWeight() == QFont::Bold);
        }
        EXPECT_TRUE(boldFound);
        // Turning the bar off means the next exit stores Visible as 0.
        p.frame()->execute(Command::FormatBar); // off
        EXPECT_FALSE(bar.isVisible());
        p.frame()->execute(Command::Exit);
    }
    EXPECT_EQ(r.getDword(Hive::CurrentUser, barKey, "Visible", shown), dm::reg::Result::Ok);
    EXPECT_EQ(shown, 0u);
}

// With the recycle bin on, a memo discarded from its window or all memos discarded from the tray
// end up as files in RECYCLED.
TEST_F(ProgramTest, MemosAreDiscardedFromTheirWindowAndFromTheTray) {
    setIdentity();
    // UseRecycled 1 keeps discarded memos in the recycle bin folder.
    registry().setDword(Hive::CurrentUser, dm::settings::kKeyPath, "UseRecycled", 1);
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    MainFrame& frame = *p.frame();
    const std::filesystem::path bin = home() / "DeskTop" / "RECYCLED";
    auto* kept = p.desk()->newTextMemo(false);
    kept->setText(QStringLiteral("휴지통으로"));
    // Saved first, so there is a memo file to move.
    ASSERT_TRUE(p.desk()->saveMemo(*kept));
    m_prompter.clear();
    // The Yes answers the confirmation that discarding asks.
    m_prompter.queueAnswer(dm::PromptAnswer::Yes);
    p.desk()->memoCommand(*kept, dm::memowindow::MemoCommand::Discard);
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{"메모를 버리시겠습니까?"});
    EXPECT_TRUE(p.desk()->memoWindows().empty());
    // The discarded memo's file is now in the bin.
    EXPECT_EQ(dm::listMatchingFiles(bin, "DR*.DRD").size(), 1u);

    p.desk()->newTextMemo(false)->setText(QStringLiteral("하나"));
    p.desk()->newTextMemo(false);
    m_prompter.queueAnswer(dm::PromptAnswer::Yes);
    // Discarding all asks once; the queued Yes empties the desk.
    frame.execute(Command::DiscardAllMemos);
    EXPECT_EQ(m_prompter.texts().back(), "모두 버리기시겠습니까?");
    EXPECT_TRUE(p.desk()->memoWindows().empty());
    // Three files: the earlier one, the memo with text, and the one without.
    EXPECT_EQ(dm::listMatchingFiles(bin, "DR*.DRD").size(), 3u);
    frame.execute(Command::Exit);
}

TEST_F(ProgramTest, ExternalApiAndTheMemoLimit) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    MainFrame& frame = *p.frame();
    // 1001 and 1002 each make one memo; 1003 and 0 make none, so two windows are open.
    frame.externalApi(1001);
    frame.externalApi(1002);
    frame.externalApi(1003);
    frame.externalApi(0);
    EXPECT_EQ(p.desk()->memoWindows().size(), 2u);
    m_prompter.clear();
    while (p.desk()->memoWindows().size() < dm::memo::kMaxOpenMemos) ASSERT_NE(p.desk()->newTextMemo(false), nullptr);
    EXPECT_TRUE(m_prompter.prompts().empty());
    // One more gives no window and one message naming the 512-memo maximum.
    EXPECT_EQ(p.desk()->newTextMemo(false), nullptr);
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{"더이상 메모를 만들 수 없습니다. \n\n최대 512 까지입니다."});
}

// The exit emits finished at once, removes the icon, closes the memos, stores absent mode, and
// ignores commands afterwards.
TEST_F(ProgramTest, ExitOrderSavesSettingsRemovesIconAndEnds) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    MainFrame& frame = *p.frame();
    // Absent mode on, and a memo open, so the exit has something to store and to close.
    frame.execute(Command::ToggleAbsent);
    frame.execute(Command::NewTextMemo);
    bool finished = false;
    QObject::connect(&frame, &MainFrame::finished, [&] { finished = true; });
    frame.execute(Command::Exit);
    // finished was emitted before execute returned.
    EXPECT_TRUE(finished);
    EXPECT_TRUE(frame.shutDown());
    EXPECT_FALSE(p.trayIcon()->shown());
    EXPECT_TRUE(p.desk()->memoWindows().empty());
    uint32_t sleep = 0;
    EXPECT_EQ(registry().getDword(Hive::CurrentUser, dm::settings::kKeyPath, "Sleep", sleep), dm::reg::Result::Ok);
    // Absent mode was stored as Sleep = 1.
    EXPECT_EQ(sleep, 1u);
    frame.execute(Command::NewTextMemo); // nothing happens after the end
    // A command after the end makes no memo.
    EXPECT_TRUE(p.desk()->memoWindows().empty());
}

namespace {
using dm::test::FileSizeLimit;

// Reads a memo file and gives its body as plain text through a QTextDocument, or "<unreadable>" so
// a failed read shows up as a visible mismatch.
std::string bodyTextOf(const std::filesystem::path& file) {
    dm::memo::Memo m;
    if (!dm::memo::readMemoFile(file, dm::memo::BodyKind::Text, {}, false, m).ok()) return "<unreadable>";
    QTextDocument doc;
    dm::richtext::loadMemoBody(doc, m.body);
    return doc.toPlainText().toStdString();
}
} // namespace

// With writes failing, every failed save at exit is listed, one message shows them all, a memo
// keeps its previous file, and no temporary file remains.
TEST_F(ProgramTest, ExitSaveFailuresMakeOneMessageAndMemosKeepTheirLastGoodFile) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    MainFrame& frame = *p.frame();
    MemoWindow* saved = p.desk()->newTextMemo(false);
    saved->setText(QStringLiteral("저장된 내용"));
    // The last good save, holding the first text.
    ASSERT_TRUE(p.desk()->memoStore().saveMemo(*saved));
    const std::filesystem::path file = saved->path();
    // Changed after the save, so the exit has to write it again and fails.
    saved->setText(QStringLiteral("저장하지 못할 내용"));
    // A second memo never saved, which also fails at exit.
    p.desk()->newTextMemo(false)->setText(QStringLiteral("새로 쓴 메모"));
    m_prompter.clear();
    bool finished = false;
    QObject::connect(&frame, &MainFrame::finished, [&] { finished = true; });
    {
        // The size limit lasts only for this block, so the checks below read files normally.
        FileSizeLimit full(64); // the disk is full
        frame.execute(Command::Exit);
    }
    EXPECT_TRUE(finished);
    // Three failures, in this order: the changed memo, the new memo, and the settings.
    ASSERT_EQ(frame.exitFailures().size(), 3u);
    // Each memo line is its quoted text, its file name in parentheses, then the error.
    EXPECT_EQ(frame.exitFailures()[0], "\"저장하지 못할 내용\" (" + file.filename().string() +
                                           "): 파일을 저장할 수 없습니다. 쓰기중에 오류가 났거나 디스크 용량이 부족합니다.");
    // The new memo's file name is not known, so only the start of the line is checked.
    EXPECT_EQ(frame.exitFailures()[1].rfind("\"새로 쓴 메모\" (DRP", 0), 0u) << frame.exitFailures()[1];
    EXPECT_EQ(frame.exitFailures()[2], "설정: RegDB에 정보를 추가할 수 없습니다.");
    // One message for all of them, after the saves.
    ASSERT_EQ(m_prompter.prompts().size(), 1u);
    EXPECT_EQ(m_prompter.prompts()[0].icon, dm::PromptIcon::Stop);
    // The single message holds the memo line and the settings line.
    EXPECT_NE(m_prompter.texts()[0].find(frame.exitFailures()[0]), std::string::npos);
    EXPECT_NE(m_prompter.texts()[0].find(frame.exitFailures()[2]), std::string::npos);
    // The memo keeps its last good file, and nothing half-written lies about.
    EXPECT_EQ(bodyTextOf(file), "저장된 내용");
    EXPECT_EQ(dm::listMatchingFiles(home() / "DeskTop", "*").size(), 2u); // the memo and the lock file
    size_t hidden = 0;
    // Counts entries whose names start with a dot, so a leftover temporary file would show.
    for (const auto& e : std::filesystem::directory_iterator(home() / "DeskTop"))
        hidden += e.path().filename().string().front() == '.';
    EXPECT_EQ(hidden, 0u);
}

// A signal or session end records the same failures but shows no message.
TEST_F(ProgramTest, EndingFromASignalOrTheSessionShowsNothing) {
    setIdentity();
    for (MainFrame::ExitCause cause : {MainFrame::ExitCause::Signal, MainFrame::ExitCause::Session}) {
        Program p;
        ASSERT_EQ(start(p), Program::Outcome::Running);
        p.desk()->newTextMemo(false)->setText(QStringLiteral("못 남길 메모"));
        m_prompter.clear();
        {
            FileSizeLimit full(64);
            // The write limit is in force only during the exit.
            p.frame()->exitProgram(cause);
        }
        EXPECT_TRUE(p.frame()->shutDown());
        // Two failures: the memo and the settings.
        EXPECT_EQ(p.frame()->exitFailures().size(), 2u); // the memo and the settings
        EXPECT_TRUE(m_prompter.prompts().empty());
    }
    // Neither run left a memo file in the data root.
    EXPECT_TRUE(dm::listMatchingFiles(home() / "DeskTop", "DRP*").empty());
}

// The stored shown folder decides where new memos go; a changed memo is saved at exit and
// reopened, unchanged, at the next start.
TEST_F(ProgramTest, MemosOfTheShownFolderOpenAndAChangedOneIsSavedAtTheEnd) {
    setIdentity();
    // The shown folder is the subfolder 업무 of the data root, created so it exists at start.
    registry().setString(Hive::CurrentUser, dm::settings::kKeyPath, "DataFolderCur", "업무");
    std::filesystem::create_directories(home() / "DeskTop/업무");
    std::filesystem::path saved;
    {
        Program p;
        ASSERT_EQ(start(p), Program::Outcome::Running);
        MemoWindow* w = p.desk()->newTextMemo(false);
        ASSERT_NE(w, nullptr);
        w->setText(QStringLiteral("회의 자료 준비\n두 번째 줄"));
        EXPECT_TRUE(w->isModified());
        // A tick right after the change does not yet save it.
        p.frame()->tick(); // a fresh change is not saved yet
        EXPECT_TRUE(dm::listMatchingFiles(home() / "DeskTop/업무", "DRP*.DRD").empty());
        // The exit writes the memo into the shown folder.
        p.frame()->execute(Command::Exit);
        const auto files = dm::listMatchingFiles(home() / "DeskTop/업무", "DRP*.DRD");
        ASSERT_EQ(files.size(), 1u);
        saved = home() / "DeskTop/업무" / files[0];
    }
    // The next start opens it again, in the memo's colour, with its text.
    Program again;
    ASSERT_EQ(start(again), Program::Outcome::Running);
    ASSERT_EQ(again.desk()->memoWindows().size(), 1u);
    MemoWindow* w = again.desk()->memoWindows()[0];
    EXPECT_EQ(w->text(), QStringLiteral("회의 자료 준비\n두 번째 줄"));
    EXPECT_EQ(w->path(), saved);
    // Opened from its file, the memo counts as unchanged.
    EXPECT_FALSE(w->isModified());
    EXPECT_TRUE(w->isVisible());
    // The editor's background is the memo's fill colour.
    EXPECT_EQ(w->palette().color(QPalette::Base), w->fillColour());
    // Closing the window hides the memo and keeps the file.
    w->close();
    EXPECT_FALSE(w->isVisible());
    again.frame()->execute(Command::Exit);
    EXPECT_TRUE(std::filesystem::exists(saved));
}

// After a restart the third memo takes the next slot after the two reopened ones.
TEST_F(ProgramTest, NewMemosAfterARestartDoNotLandOnMemosAlreadyThere) {
    setIdentity();
    std::vector<QPoint> first;
    {
        Program p;
        ASSERT_EQ(start(p), Program::Outcome::Running);
        // The first run places two memos at different cascade positions.
        for (int i = 0; i < 2; ++i) first.push_back(p.desk()->newTextMemo(false)->pos());
        p.frame()->execute(Command::Exit);
    }
    ASSERT_NE(first[0], first[1]);
    Program again; // its cascade starts from the first slot again
    ASSERT_EQ(start(again), Program::Outcome::Running);
    ASSERT_EQ(again.desk()->memoWindows().size(), 2u);
    const QPoint third = again.desk()->newTextMemo(false)->pos();
    EXPECT_NE(third, first[0]);
    EXPECT_NE(third, first[1]);
    // One more step of the cascade; for instance, memos at (100, 100) and (120, 120) put the third
    // at (140, 140).
    EXPECT_EQ(third, first[1] + (first[1] - first[0])); // the slot after them
}

// Reloading the shown folder shows files written meanwhile and drops windows whose files are gone.
TEST_F(ProgramTest, ReloadAfterSynchronisationPicksUpNewAndVanishedFiles) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    MemoWindow* mine = p.desk()->newTextMemo(false);
    ASSERT_TRUE(p.desk()->memoStore().saveMemo(*mine));
    // Another program writes a memo into the shown folder and deletes ours.
    dm::memo::MemoStore other(home());
    dm::memo::SimpleMemoList otherList;
    dm::memo::OpenMemo* written = other.createMemo(otherList, dm::memo::BodyKind::Text);
    ASSERT_NE(written, nullptr);
    ASSERT_TRUE(other.saveMemo(*written));
    std::filesystem::remove(mine->path());
    // After the reload only the other store's memo is shown.
    p.desk()->reloadShownFolder();
    ASSERT_EQ(p.desk()->memoWindows().size(), 1u);
    EXPECT_EQ(p.desk()->memoWindows()[0]->path(), written->path());
}

// Only code 2 of a sync notice reloads; code 3 leaves the windows as they are.
TEST_F(ProgramTest, OnlyTheEndOfASynchronisationReloads) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    MemoDesk& desk = *p.desk();
    dm::memo::MemoStore other(home());
    dm::memo::SimpleMemoList otherList;
    dm::memo::OpenMemo* written = other.createMemo(otherList, dm::memo::BodyKind::Text);
    ASSERT_NE(written, nullptr);
    ASSERT_TRUE(other.saveMemo(*written));
    desk.syncNotice(3); // the change check begins: files may still change
    EXPECT_TRUE(desk.memoWindows().empty());
    // Code 2 ends the check and reloads: the new file now has a window.
    desk.syncNotice(2);
    ASSERT_EQ(desk.memoWindows().size(), 1u);
    EXPECT_EQ(desk.memoWindows()[0]->path(), written->path());
}

// A stored shown folder that does not exist falls back to the data root.
TEST_F(ProgramTest, ShownFolderThatIsGoneFallsBackToTheDataRoot) {
    setIdentity();
    registry().setString(Hive::CurrentUser, dm::settings::kKeyPath, "DataFolderCur", "사라진 폴더");
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    EXPECT_EQ(p.desk()->shownFolder(), home() / "DeskTop");
}

TEST_F(ProgramTest, NewDrawingFromTheTrayIsAnInkMemoKeptAcrossStarts) {
    setIdentity();
    // One stroke through three points.
    const std::vector<dm::ink::Stroke> strokes = {{3, 0x0000FF, {{10, 10}, {40, 25}, {70, 10}}}};
    {
        Program p;
        ASSERT_EQ(start(p), Program::Outcome::Running);
        // The tray command makes a memo with an ink body and a visible ink view.
        p.frame()->execute(Command::NewInkMemo);
        ASSERT_EQ(p.desk()->memoWindows().size(), 1u);
        MemoWindow* w = p.desk()->memoWindows()[0];
        EXPECT_EQ(w->bodyKind(), dm::memo::BodyKind::Ink);
        ASSERT_NE(w->inkView(), nullptr);
        EXPECT_TRUE(w->inkView()->isVisible());
        w->inkView()->replaceStrokes(strokes);
        p.frame()->execute(Command::Exit);
    }
    // An ink memo's file name starts with DRD, unlike the DRP of text memos.
    const auto files = dm::listMatchingFiles(home() / "DeskTop", "DRD*.DRD");
    ASSERT_EQ(files.size(), 1u);
    Program again;
    ASSERT_EQ(start(again), Program::Outcome::Running);
    ASSERT_EQ(again.desk()->memoWindows().size(), 1u);
    // The strokes come back equal after the restart.
    EXPECT_EQ(again.desk()->memoWindows()[0]->inkView()->picture().strokes(), strokes);
    again.frame()->execute(Command::Exit);
}

// A known owner without an own entry in the address book gets an entry dialog at start that does
// not block; it is asked only until the entry exists.
TEST_F(ProgramTest, StartUpAsksForTheOwnAddressBookEntryOnceWithoutBlocking) {
    setIdentity();
    {
        Program p;
        const quint16 port = dm::test::freePort({QStringLiteral("127.0.0.5")});
        ASSERT_EQ(start(p, {"--address", "127.0.0.5", "/P", std::to_string(port)}), Program::Outcome::Running);
        dm::abookui::PersonDialog* dialog = nullptr;
        // Start has already returned Running while the dialog waits, and the test looks for it
        // among the top-level widgets.
        ASSERT_TRUE(dm::test::spinUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<dm::abookui::PersonDialog*>(w); d && d->isVisible()) dialog = d;
            return dialog != nullptr;
        }, 5000));
        // No message starting with the address-book warning appears during start.
        for (const std::string& t : m_prompter.texts()) EXPECT_NE(t.rfind("설정한 폴더의 주소록에는", 0), 0u) << "silent at start-up";
        // The dialog is filled with the owner's name and the address given on the command line.
        EXPECT_EQ(dialog->nameEdit()->text(), QStringLiteral("홍길동"));
        EXPECT_EQ(dialog->addressEdit()->text(), QStringLiteral("127.0.0.5"));
        // While it is open it counts as a dialog: sending a memo would open another and is refused.
        MemoWindow* memo = p.desk()->newTextMemo(false);
        ASSERT_NE(memo, nullptr);
        memo->setText(QStringLiteral("보낼 내용"));
        ASSERT_TRUE(p.identity()->networking());
        m_prompter.clear();
        // (Forwarding is not a command of an own memo: it does nothing at all.)
        for (auto c : {dm::memowindow::MemoCommand::Send, dm::memowindow::MemoCommand::Forward,
                       dm::memowindow::MemoCommand::StartCircular})
            p.desk()->memoCommand(*memo, c);
        // Send and StartCircular each give the refusal message, two in all; Forward gives none.
        EXPECT_EQ(m_prompter.texts(), std::vector<std::string>(2, "대화상자가 이미 있습니다.\n작업을 취소합니다."));
        EXPECT_EQ(m_prompter.prompts()[0].icon, dm::PromptIcon::Stop);
        // Accepting writes the own entry into the address book.
        dialog->accept();
        m_prompter.clear();
        // Once it is answered, sending opens the recipient dialog.
        ASSERT_NE(p.messaging(), nullptr);
        QStringList opened;
        // Runs dialogs without showing them: records the title and rejects.
        p.messaging()->setDialogRunner([&](QDialog& d) {
            opened << d.windowTitle();
            d.reject();
            return int(QDialog::Rejected);
        });
        p.desk()->memoCommand(*memo, dm::memowindow::MemoCommand::Send);
        EXPECT_TRUE(m_prompter.texts().empty());
        // Sending now opens only the recipient dialog, with no message.
        EXPECT_EQ(opened, QStringList{QStringLiteral("받을 사람 지정")});
        auto book = dm::abook::readBook(home() / "DeskTop", dm::abook::RecordSet::Book);
        ASSERT_TRUE(book);
        ASSERT_EQ(book->records.size(), 1u);
        // The book holds one record, with the ID stored for the user.
        EXPECT_EQ(std::get<dm::abook::PersonRecord>(book->records[0]).id, "gildong");
        p.frame()->exitProgram();
    }
    // The entry is there now: the next start opens nothing, and the tray item opens the editor.
    Program again;
    // The next start finds the entry and opens nothing.
    ASSERT_EQ(start(again, {"--address", "127.0.0.5"}), Program::Outcome::Running);
    dm::test::spin(50);
    // checkOwnEntry returns null here: there is nothing to ask.
    EXPECT_EQ(again.addressBook()->checkOwnEntry(true), nullptr);
    QString title;
    // Catches the editor the tray item opens, records its title and rejects it.
    again.frame()->dialogs().setRunner([&](QDialog& d) {
        title = d.windowTitle();
        d.reject();
        return d.result();
    });
    again.frame()->execute(Command::AddressBook);
    // The editor's title names the data folder.
    EXPECT_EQ(title, QStringLiteral("주소록 수정 (%1)").arg(QString::fromStdString((home() / "DeskTop").string())));
    // Rejecting the editor leaves no working copy behind.
    EXPECT_FALSE(std::filesystem::exists(home() / "DeskTop" / dm::abook::kWorkingCopyName));
}

} // namespace

namespace {
using namespace dm::app;

// Answers the settings dialog once it is open: accept after `change`, or cancel.
void answerSettingsDialog(std::function<void(dm::settingsui::SettingsDialog&)> change, int* modalSeen) {
    // Runs 50 ms later inside whatever event loop is running, and keeps re-arming itself until a
    // visible settings dialog exists; then records the modal count and accepts after the change,
    // or rejects when no change is given.
    QTimer::singleShot(50, [change, modalSeen] {
        dm::settingsui::SettingsDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<dm::settingsui::SettingsDialog*>(w); d && d->isVisible()) dialog = d;
        if (!dialog) {
            // The dialog is not open yet: look again in another 50 ms.
            answerSettingsDialog(change, modalSeen); // not up yet
            return;
        }
        *modalSeen = dm::qt::ModalCounter::count();
        if (change) {
            change(*dialog);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
}

TEST_F(ProgramTest, SettingsDialogFromTheMenuIsModalAndItsResultApplies) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    MainFrame& frame = *p.frame();
    dm::test::spin(50);
    const int before = dm::qt::ModalCounter::count(); // the own-entry check may have a dialog open
    int modal = 0;
    answerSettingsDialog(nullptr, &modal);
    // Returns only after the timer has answered the dialog inside its nested loop.
    frame.execute(Command::Settings);
    // Open, the settings dialog added one to the modal count; closed, the count is back.
    EXPECT_EQ(modal, before + 1);
    EXPECT_EQ(dm::qt::ModalCounter::count(), before);
    // A cancelled dialog changes nothing.
    EXPECT_FALSE(p.settings()->values().sleep);

    // Checks the control named "Sleep", which is absent mode.
    answerSettingsDialog([](dm::settingsui::SettingsDialog& d) {
        auto* absent = d.findChild<QAbstractButton*>(QStringLiteral("Sleep"));
        ASSERT_NE(absent, nullptr);
        absent->setChecked(true);
    }, &modal);
    frame.execute(Command::Settings);
    // The accepted result is applied, stored as Sleep = 1, and switches the tray to the absent
    // icon.
    EXPECT_TRUE(p.settings()->values().sleep);
    uint32_t stored = 0;
    EXPECT_EQ(registry().getDword(Hive::CurrentUser, dm::settings::kKeyPath, "Sleep", stored), dm::reg::Result::Ok);
    EXPECT_EQ(stored, 1u);
    EXPECT_EQ(p.trayIcon()->currentIconIndex(), 1); // the absent icon
}

TEST_F(ProgramTest, SoundButtonOfTheSettingsOpensTheProgramsSoundChooser) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    MainFrame& frame = *p.frame();
    QString opened;
    // Catches the sound chooser the frame's dialogs open, records its title and rejects it without
    // showing it.
    frame.dialogs().setRunner([&opened](QDialog& d) {
        opened = d.windowTitle();
        return int(QDialog::Rejected);
    });
    int modal = 0;
    // Presses the button labelled "소리 변경..." inside the settings dialog.
    answerSettingsDialog([](dm::settingsui::SettingsDialog& d) {
        for (auto* b : d.findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("소리 변경...")) b->click();
    }, &modal);
    frame.execute(Command::Settings);
    // The settings button opens the program's own sound chooser through the frame.
    EXPECT_EQ(opened, QStringLiteral("소리 변경"));
    opened.clear();
    // The alarm setting's button reaches the same chooser.
    p.desk()->openSoundSettings(); // "소리 변경..." of the alarm setting
    EXPECT_EQ(opened, QStringLiteral("소리 변경"));
}

TEST_F(ProgramTest, AlarmKeptInAMemoFilePlaysTheAlarmSoundUntilItsNoticeCloses) {
    // Records each call, with " loop" added to a looping play.
    struct RecordingBackend : SoundBackend {
        explicit RecordingBackend(std::vector<std::string>& calls) : calls(calls) {}
        void play(const std::string& file, bool loop) override { calls.push_back("play " + file + (loop ? " loop" : "")); }
        void stop() override { calls.push_back("stop"); }
        std::vector<std::string>& calls;
    };
    setIdentity();
    // The alarm event's sound is the default value of its ".current" subkey.
    registry().setString(Hive::CurrentUser, soundEventKey(SoundEvent::Alarm) + "\\.current", "", "/snd/alarm.wav");
    // OLE dates count days, so adding 1.0 is one day later.
    const double alarmAt = dm::ole::now() + 1.0; // tomorrow
    {
        Program p;
        ASSERT_EQ(start(p), Program::Outcome::Running);
        MemoWindow* w = p.desk()->newTextMemo(false);
        ASSERT_NE(w, nullptr);
        w->memo().state.alarmTime = alarmAt;
        w->memo().state.alarmLead = 2; // "10분 전"
        w->setText(QStringLiteral("회의"));
        p.frame()->execute(Command::Exit);
    }
    std::vector<std::string> calls;
    Program again;
    ASSERT_EQ(start(again, {}, std::make_unique<RecordingBackend>(calls)), Program::Outcome::Running);
    ASSERT_EQ(again.desk()->memoWindows().size(), 1u);
    MemoWindow* w = again.desk()->memoWindows()[0];
    // The memo reopened from its file resumes alarm checking.
    EXPECT_TRUE(w->alarm().isChecking());
    // 5 / 1440 of a day is five minutes, so the clock reads five minutes before the alarm.
    w->alarm().setClock([&] { return alarmAt - 5.0 / 1440; });
    calls.clear();
    w->alarm().check();
    ASSERT_NE(w->alarm().notice(), nullptr);
    // The notice says five minutes remain; sound is stopped, then the alarm file plays in a loop.
    EXPECT_EQ(w->alarm().notice()->text(), QStringLiteral("약속 시간 5분 전입니다..."));
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "play /snd/alarm.wav loop"}));
    w->alarm().notice()->accept();
    // Closing the notice stops the sound.
    EXPECT_EQ(calls.back(), "stop");
    again.frame()->execute(Command::Exit);
}

// Start puts the program's own filter plug-in in place of a different copy, leaves other plug-ins
// alone, and gives each new text memo a background from the picture list.
TEST_F(ProgramTest, StartUpBringsTheCarriedFilterAndEveryTextMemoItsPicture) {
    setIdentity();
    const std::filesystem::path filters = home() / dm::settings::kFilterFolder;
    std::filesystem::create_directories(filters);
    // A stale copy of the program's plug-in and a plug-in of the user's.
    std::ofstream(filters / "brightfilter.flt") << "left by another build";
    std::ofstream(filters / "other.flt") << "a plug-in of the user's";
    std::filesystem::create_directories(home() / "AdvImg");
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    ASSERT_TRUE(logo.save(QString::fromStdString((home() / "AdvImg/logo.bmp").string()), "BMP"));
    // A picture list with one tiled picture, in CRLF lines.
    std::ofstream(home() / "AdvImg/usermark.inf") << "[background]\r\nwatercount=1\r\nfile001=logo.bmp\r\neffect001=tile\r\n";

    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    std::string carried, built, other;
    ASSERT_TRUE(dm::readWholeFile(filters / "brightfilter.flt", carried));
    ASSERT_TRUE(dm::readWholeFile(BRIGHTFILTER, built));
    // The copy now matches the built plug-in file byte for byte.
    EXPECT_TRUE(carried == built) << "the program's own plug-in replaces a different copy";
    ASSERT_TRUE(dm::readWholeFile(filters / "other.flt", other));
    // The user's plug-in is left as it was.
    EXPECT_EQ(other, "a plug-in of the user's");

    EXPECT_EQ(p.desk()->backgrounds().count(), 1);
    MemoWindow* memo = p.desk()->newTextMemo(false);
    ASSERT_NE(memo, nullptr);
    // With one picture in the list, the new memo gets index 0.
    EXPECT_EQ(memo->backgroundIndex(), 0) << "the only picture";
    std::ofstream(home() / "AdvImg/usermark.inf") << "[background]\r\nwatercount=0\r\n";
    // The list is rewritten empty and reloaded; the memo's choice is made again and becomes -1.
    p.desk()->loadBackgrounds();
    EXPECT_EQ(memo->backgroundIndex(), -1) << "chosen anew from an empty list";
    p.frame()->execute(Command::Exit);
}

} // namespace

namespace {
// One status query from `from` to the desktop at `to`:`port`, waited for on the event loop.
dm::peer::StatusAnswer askStatus(const QString& from, const QString& to, quint16 port) {
    // Sends one status query and waits up to five seconds for it to finish or for the peer to be
    // unreachable; unreachable gives NoAnswer.
    dm::peer::qt::PeerClient client(std::make_unique<dm::peer::StatusQuery>());
    bool unreachable = false;
    QObject::connect(&client, &dm::peer::qt::PeerClient::unreachable, [&] { unreachable = true; });
    client.start(from, to.toStdString(), port);
    dm::test::spinUntil([&] { return unreachable || client.endpointAs<dm::peer::StatusQuery>().finished(); }, 5000);
    return unreachable ? dm::peer::StatusAnswer::NoAnswer : client.endpointAs<dm::peer::StatusQuery>().answer();
}
} // namespace

// The listener answers Present or Absent by absent mode, takes an offered memo as a received memo,
// closes at exit and stores the address used.
TEST_F(ProgramTest, MemoListenerAnswersStatusQueriesAndTakesMemos) {
    setIdentity();
    const QString own = dm::test::loopbackAddress(2), colleague = dm::test::loopbackAddress(3);
    const quint16 port = dm::test::freePort({own});
    Program p;
    ASSERT_EQ(start(p, {"--address", own.toStdString(), "/P", std::to_string(port)}), Program::Outcome::Running);
    dm::test::spin(50);
    ASSERT_TRUE(p.identity()->networking());
    EXPECT_EQ(p.peer()->ownAddress(), own.toStdString());
    EXPECT_EQ(p.peer()->port(), port);
    // Toggling absent mode changes the answer to Absent; the second toggle restores it.
    EXPECT_EQ(askStatus(colleague, own, port), dm::peer::StatusAnswer::Present);
    p.frame()->execute(Command::ToggleAbsent);
    EXPECT_EQ(askStatus(colleague, own, port), dm::peer::StatusAnswer::Absent);
    p.frame()->execute(Command::ToggleAbsent);

    // A memo offered comes with its own window and is saved as a received memo.
    const std::string body = "{\\rtf1 hi}";
    dm::peer::MemoHead head;
    // The colleague's address and names as the sender.
    head.sender = {colleague.toStdString(), "kim", "kim", ""};
    dm::peer::qt::PeerClient send(std::make_unique<dm::peer::MemoSender>(head, body));
    send.start(colleague, own.toStdString(), port);
    ASSERT_TRUE(dm::test::spinUntil([&] { return send.endpointAs<dm::peer::MemoSender>().finished(); }, 5000));
    // The sender sees Delivered.
    EXPECT_EQ(send.endpointAs<dm::peer::MemoSender>().result(), dm::peer::SendResult::Delivered);
    // The received memo is written to the data root and gets a window marked as received.
    ASSERT_TRUE(dm::test::spinUntil([&] { return dm::listMatchingFiles(home() / "DeskTop", "DRP*.DRD").size() == 1; }, 5000));
    EXPECT_EQ(p.desk()->memoWindows().back()->memo().header.kindByte(), dm::memo::ReceivedMemo);

    p.frame()->exitProgram();
    // Exiting closes the listener and stores the address in LastIPAddr.
    EXPECT_FALSE(p.peer()->listening()) << "the listener closes at exit";
    std::string last;
    registry().getString(Hive::CurrentUser, dm::settings::kKeyPath, "LastIPAddr", last);
    EXPECT_EQ(last, own.toStdString()) << "the address used is kept for the next start";
}

// Networking stays off without showing anything when the port is taken, when UseNetwork is 0, or
// when the owner is empty.
TEST_F(ProgramTest, NetworkIsUnavailableWithoutAListener) {
    const QString own = dm::test::loopbackAddress(2);
    // Holds a port on the own address so the program cannot bind it.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress(own), 0));
    {
        setIdentity();
        Program p;
        ASSERT_EQ(start(p, {"--address", own.toStdString(), "/P", std::to_string(taken.serverPort())}),
                  Program::Outcome::Running);
        dm::test::spin(50);
        EXPECT_FALSE(p.identity()->networking()) << "the port is taken on the own address";
        for (const std::string& text : m_prompter.texts()) // the first start's sound notice only
            EXPECT_TRUE(text.starts_with("소리는")) << "nothing is shown about the network: " << text;
    }
    const quint16 port = dm::test::freePort({own});
    {
        // UseNetwork 0: no listener even on a free port.
        registry().setDword(Hive::CurrentUser, dm::settings::kKeyPath, "UseNetwork", 0);
        Program p;
        ASSERT_EQ(start(p, {"--address", own.toStdString(), "/P", std::to_string(port)}), Program::Outcome::Running);
        dm::test::spin(50);
        EXPECT_FALSE(p.identity()->networking());
        EXPECT_FALSE(p.peer()->listening());
        p.frame()->exitProgram();
    }
    {
        registry().setDword(Hive::CurrentUser, dm::settings::kKeyPath, "UseNetwork", 1);
        // An empty owner keeps networking off for this run.
        registry().setString(Hive::CurrentUser, dm::settings::kKeyPath, "Owner", "");
        Program p;
        ASSERT_EQ(start(p, {"--address", own.toStdString(), "/P", std::to_string(port)}), Program::Outcome::Running);
        dm::test::spin(50);
        EXPECT_FALSE(p.identity()->networking());
        EXPECT_FALSE(p.peer()->listening()) << "no user name: networking stays off for this run";
        p.frame()->exitProgram();
    }
}

// The chat listener runs two ports above the memo port; opening chat from the tray or from a memo
// shows the same window in the user's own room.
TEST_F(ProgramTest, ChatOpensFromTheTrayAndMemoWindowsInTheOwnRoomOnTheChatPort) {
    setIdentity();
    const QString own = dm::test::loopbackAddress(2);
    quint16 port = 0;
    // Looks for a memo port whose chat port is also free; for instance memo 50000 needs 50002.
    // Below 65533 keeps the chat port inside the 16-bit range, and each probe closes at the end of
    // its iteration.
    for (int attempt = 0; attempt < 20 && !port; ++attempt) {
        const quint16 memo = dm::test::freePort({own});
        QTcpServer probe; // the chat port, two above, must be free as well
        if (memo && memo < 65533 && probe.listen(QHostAddress(own), quint16(memo + 2))) port = memo;
    }
    ASSERT_NE(port, 0);
    Program p;
    ASSERT_EQ(start(p, {"--address", own.toStdString(), "/P", std::to_string(port)}), Program::Outcome::Running);
    ASSERT_TRUE(dm::test::spinUntil([&] { return p.identity()->networking(); }, 5000));
    dm::chat::qt::ChatDesk& chat = p.chat()->desk();
    EXPECT_TRUE(chat.hostRunning());
    // The chat listener is on the memo port plus two.
    EXPECT_EQ(chat.listener().port(), port + 2);

    p.frame()->commands().execute(Command::OpenChat);
    ASSERT_NE(chat.window(), nullptr);
    // The room lists the user once the window has joined.
    ASSERT_TRUE(dm::test::spinUntil([&] { return chat.window()->roster().size() == 1; }, 5000));
    // The title holds the owner's name and the own address.
    EXPECT_EQ(chat.window()->windowTitle(), "VelSimpleChat (홍길동-" + own + ")");
    EXPECT_TRUE(chat.window()->inOwnRoom());
    EXPECT_TRUE(chat.window()->shownLines().contains(">>> 홍길동과 연결이 되었습니다."));

    // The memo window's item brings the same window back after it was put away.
    chat.window()->goAway();
    dm::memowindow::MemoWindow* memo = p.desk()->newTextMemo(false);
    ASSERT_NE(memo, nullptr);
    p.frame()->commands().execute(*memo, dm::memowindow::MemoCommand::OpenChat);
    EXPECT_TRUE(chat.window()->isVisible());
    // Still one in the roster: the window returned without joining again.
    EXPECT_EQ(chat.window()->roster().size(), 1u) << "the same room, not joined twice";

    p.frame()->exitProgram();
    // Exiting stops the chat host.
    EXPECT_FALSE(chat.hostRunning()) << "the room closes at exit";
}

namespace {
// Records only the file of each play.
struct RecordingSound : SoundBackend {
    explicit RecordingSound(std::vector<std::string>& calls) : calls(calls) {}
    void play(const std::string& file, bool) override { calls.push_back(file); }
    void stop() override {}
    std::vector<std::string>& calls;
};

// Two programs in this process on loopback addresses of their own, A and B, each with its own
// data folder; A's address book holds B. B's sounds are recorded.
class TwoDesktopsTest : public ProgramTest {
protected:
    // Both programs share one registry, port and data-folder layout, each on its own loopback
    // address; start waits until both have messaging.
    void SetUp() override {
        ProgramTest::SetUp();
        setIdentity();
        // The received-memo sound is stored once for both programs; only B's backend records it.
        registry().setString(Hive::CurrentUser, soundEventKey(SoundEvent::MemoReceived) + "\\.current", "",
                             "/snd/got.wav");
        // A memo port free on both addresses, whose chat port two above is free on both as well.
        for (int attempt = 0; attempt < 20 && !port; ++attempt) {
            const quint16 memo = dm::test::freePort({addressA, addressB});
            QTcpServer probeA, probeB; // the chat ports, two above, must be free as well
            if (memo && memo < 65533 && probeA.listen(QHostAddress(addressA), quint16(memo + 2)) &&
                probeB.listen(QHostAddress(addressB), quint16(memo + 2)))
                port = memo;
        }
        ASSERT_NE(port, 0);
        // Each book holds its desktop's own entry (no own-entry dialog), A's also B.
        const auto person = [](const QString& address, const char* id) {
            // The name is stored in the legacy code page, the address as text.
            return dm::abook::PersonRecord{dm::cp949::fromUtf8("홍길동"), id, "", address.toStdString(), {}};
        };
        // A's book holds A and B; B's holds B only, so neither start opens the own-entry dialog.
        for (const auto& [home, records] :
             {std::pair{homeA, std::vector<dm::abook::Record>{person(addressA, "a"), person(addressB, "b")}},
              std::pair{homeB, std::vector<dm::abook::Record>{person(addressB, "b")}}}) {
            std::filesystem::create_directories(home / "DeskTop");
            ASSERT_TRUE(
                dm::writeFileAtomically(home / "DeskTop" / dm::abook::kBookFileName, dm::abook::encodeRecords(records)));
        }
        ASSERT_EQ(startAt(a, homeA, addressA, std::make_unique<SilentBackend>()), Program::Outcome::Running);
        ASSERT_EQ(startAt(b, homeB, addressB, std::make_unique<RecordingSound>(soundsB)), Program::Outcome::Running);
        // Messaging comes up after start; both must be ready before a test sends.
        ASSERT_TRUE(dm::test::spinUntil([&] { return a.messaging()->messaging() && b.messaging()->messaging(); }, 5000));
        m_prompter.clear();
        // A's recipient dialog is answered with B.
        a.messaging()->setDialogRunner([](QDialog& d) {
            auto* picker = dynamic_cast<dm::picker::RecipientDialog*>(&d);
            if (!picker) return int(QDialog::Rejected);
            for (int i = 0; i < picker->sourceList()->topLevelItemCount(); ++i)
                picker->sourceList()->topLevelItem(i)->setSelected(picker->sourceList()->topLevelItem(i)->text(1) == "b");
            picker->addSelected();
            picker->button(QStringLiteral("보내기(&S)"))->click();
            return d.result();
        });
    }
    // Exits both programs if they still run, then destroys them while the registry variable still
    // points at the temporary folder.
    void TearDown() override {
        for (Program* p : {&a, &b})
            if (p->frame()) p->frame()->exitProgram();
        m_programs.reset(); // before the registry's place is forgotten
        ProgramTest::TearDown();
    }
    Program::Outcome startAt(Program& p, const std::filesystem::path& home, const QString& address,
                             std::unique_ptr<SoundBackend> sound) {
        Program::Options o;
        o.installPrompter = false;
        o.handleSignals = false;
        o.endEventLoop = false;
        o.sound = std::move(sound);
        // Both programs use the same port, each on its own address.
        return p.start({"--home", home.string(), "--address", address.toStdString(), "/P", std::to_string(port)},
                       "/usr/bin/deskmemo", std::move(o));
    }
    std::vector<std::string> memosOfB() const { return dm::listMatchingFiles(homeB / "DeskTop", "DR*.DRD"); }
    // B's memo file `name`, read.
    dm::memo::Memo memoOfB(const std::string& name) const {
        // Read failures are recorded as test failures, and a default memo is returned then.
        dm::memo::Memo saved;
        std::string bytes;
        EXPECT_TRUE(dm::memo::readMemoFileBytes(homeB / "DeskTop" / name, bytes).ok());
        EXPECT_TRUE(dm::memo::parseMemo(bytes, {}, saved).ok());
        return saved;
    }

    const QString addressA = dm::test::loopbackAddress(2), addressB = dm::test::loopbackAddress(3);
    quint16 port = 0;
    const std::filesystem::path homeA = m_dir / "a", homeB = m_dir / "b";
    std::vector<std::string> soundsB;
    // Owned through a pointer so TearDown can destroy both programs early; a and b refer into it
    // and are invalid after that.
    std::unique_ptr<std::array<Program, 2>> m_programs = std::make_unique<std::array<Program, 2>>();
    Program& a = (*m_programs)[0];
    Program& b = (*m_programs)[1];
};
} // namespace

// The received memo's "보낸 사람과 채팅" then takes the receiver into the sender's room, and the
// same memo goes out once more from the memo manager.
TEST_F(TwoDesktopsTest, AMemoChosenInTheRecipientDialogArrivesSavedQuotedAndHeardAndItsSenderChatsBack) {
    MemoWindow* memo = a.desk()->newTextMemo(false);
    ASSERT_NE(memo, nullptr);
    memo->setText(QStringLiteral("오늘 회의\n세 시"));
    a.desk()->memoCommand(*memo, dm::memowindow::MemoCommand::Send);
    // The memo is saved on B's side, with no message on A, one sound on B and B's icon blinking.
    ASSERT_TRUE(dm::test::spinUntil([&] { return memosOfB().size() == 1; }, 10000));
    EXPECT_TRUE(m_prompter.texts().empty());
    EXPECT_EQ(soundsB, std::vector<std::string>{"/snd/got.wav"});
    EXPECT_TRUE(b.trayIcon()->blinking());

    const dm::memo::Memo saved = memoOfB(memosOfB()[0]);
    EXPECT_EQ(saved.header.kindByte(), dm::memo::ReceivedMemo);
    EXPECT_EQ(saved.sender.address, addressA.toStdString());
    QTextDocument doc;
    dm::richtext::loadMemoBody(doc, saved.body);
    // The body starts with a blank line and a line with the sender's name, then a blank line, then
    // each original line prefixed with "> ".
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("\n홍길동의 글...\n\n> 오늘 회의\n> 세 시"));

    // "보낸 사람과 채팅" on the memo that arrived: B's chat window joins A's room.
    ASSERT_TRUE(a.chat()->desk().hostRunning() && b.chat()->desk().hostRunning());
    MemoWindow* received = b.desk()->memoWindows().back();
    ASSERT_EQ(received->memo().header.kindByte(), dm::memo::ReceivedMemo);
    // The chat item of a received memo takes B into the sender's room.
    b.frame()->commands().execute(*received, dm::memowindow::MemoCommand::ChatWithSender);
    dm::chat::qt::ChatWindow* chat = b.chat()->desk().window();
    ASSERT_NE(chat, nullptr);
    // Joining pings A first; with many tests running at once that can take several seconds. B's
    // arrival opens A's own chat window, which joins A's room in turn: the room ends up holding the
    // two of them, each once, and both windows list both.
    auto addresses = [](const dm::chat::qt::ChatWindow* w) {
        std::vector<std::string> out;
        if (w)
            for (const dm::chat::Participant& p : w->roster().list()) out.push_back(p.who.address);
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> both = {addressA.toStdString(), addressB.toStdString()};
    // Waits up to 30 s for both windows to be connected and to list both addresses.
    ASSERT_TRUE(dm::test::spinUntil(
        [&] {
            const dm::chat::qt::ChatWindow* host = a.chat()->desk().window();
            return chat->connected() && host && host->connected() && addresses(chat) == both &&
                   addresses(host) == both;
        },
        30000))
        << "connected " << chat->connected() << ", B lists " << ::testing::PrintToString(addresses(chat))
        << ", A lists " << ::testing::PrintToString(addresses(a.chat()->desk().window()))
        << ", messages: " << ::testing::PrintToString(m_prompter.texts());
    EXPECT_EQ(chat->windowTitle(), "VelSimpleChat (홍길동-" + addressA + ")");
    // B is in A's room, not its own.
    EXPECT_FALSE(chat->inOwnRoom());

    // The same memo once more, from the memo manager's "보내기".
    a.frame()->execute(Command::MemoManager);
    dm::manager::ManagerWindow* manager = a.memoManager()->window();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->rows().size(), 1u);
    // Selects the one memo row and presses send once the button becomes enabled.
    manager->selectRows({0});
    QPushButton* send = manager->button("보내기");
    // The first run ends a moment after the memo is saved over there (the last answer is on its
    // way back); until then the memo cannot be sent again and the button says so.
    ASSERT_TRUE(dm::test::spinUntil([&] { return send->isEnabled(); }, 10000));
    send->click();
    // A second file on B, and a second play of the sound.
    ASSERT_TRUE(dm::test::spinUntil([&] { return memosOfB().size() == 2; }, 10000))
        << "the second send arrives as a memo of its own";
    EXPECT_TRUE(m_prompter.texts().empty());
    EXPECT_EQ(soundsB.size(), 2u);
}

// A drawing sent before its pending save arrives with the same ink block, and a cleared picture
// starts no send.
TEST_F(TwoDesktopsTest, ADrawingSentAtOnceArrivesWithTheSameStrokes) {
    a.frame()->execute(Command::NewInkMemo);
    ASSERT_EQ(a.desk()->memoWindows().size(), 1u);
    MemoWindow& drawing = *a.desk()->memoWindows()[0];
    dm::inkview::InkView* pad = drawing.inkView();
    ASSERT_NE(pad, nullptr);
    dm::test::drawWithMouse(pad->viewport(), {{10, 12}, {40, 30}, {70, 18}, {90, 60}});
    // Thicker pen and another colour index before the second stroke.
    pad->setPenWidth(5);
    pad->setPenColourIndex(0);
    dm::test::drawWithMouse(pad->viewport(), {{20, 70}, {25, 71}});
    ASSERT_EQ(pad->picture().strokes().size(), 2u);
    // Sent straight after drawing, before the pause after the last change has saved it.
    ASSERT_TRUE(drawing.savePending());
    a.desk()->memoCommand(drawing, dm::memowindow::MemoCommand::Send);
    ASSERT_TRUE(dm::test::spinUntil([&] { return memosOfB().size() == 1; }, 10000)) << "the drawing went out";
    EXPECT_TRUE(m_prompter.texts().empty());

    const dm::memo::Memo saved = memoOfB(memosOfB()[0]);
    EXPECT_EQ(saved.header.kindByte(), dm::memo::ReceivedMemo);
    EXPECT_EQ(saved.bodyKind, dm::memo::BodyKind::Ink);
    // The received body equals the pad's ink block exactly.
    EXPECT_EQ(saved.body, pad->block()) << "the ink block arrives byte for byte";
    ASSERT_EQ(b.desk()->memoWindows().size(), 1u);
    const MemoWindow& arrived = *b.desk()->memoWindows()[0];
    ASSERT_NE(arrived.inkView(), nullptr);
    EXPECT_EQ(arrived.inkView()->picture().strokes(), pad->picture().strokes());
    EXPECT_TRUE(arrived.isVisible());

    // A picture cleared before sending has nothing to send, whatever its last save held.
    ASSERT_TRUE(dm::test::spinUntil([&] { return a.messaging()->messaging()->sending().runningCount() == 0; }, 10000));
    // The file now holds the strokes, so clearing the pad is the only change.
    ASSERT_TRUE(a.desk()->saveMemo(drawing));
    m_prompter.queueAnswer(dm::PromptAnswer::Yes); // "그림의 내용을 지우시겠습니까?"
    ASSERT_TRUE(pad->clearPicture());
    a.desk()->memoCommand(drawing, dm::memowindow::MemoCommand::Send);
    // Clearing leaves nothing to send, whatever the saved file holds.
    EXPECT_EQ(a.messaging()->messaging()->sending().runningCount(), 0u) << "no run starts";
}

// With close-after-send and the recycle bin on, a delivered memo is discarded into the bin without
// asking, even with 200 files there already.
TEST_F(TwoDesktopsTest, AMemoDiscardedAfterSendingIsKeptInTheRecycleBin) {
    for (Program* p : {&a, &b}) {
        dm::settings::Settings values = p->settings()->values();
        values.closeAfterSend = true;
        values.useRecycled = true;
        p->settings()->replace(values);
    }
    // 200 memos in the recycle bin already: the discarded one is the 201st.
    const std::filesystem::path bin = homeA / "DeskTop" / "RECYCLED";
    std::filesystem::create_directories(bin);
    // The bin is pre-filled with 200 files whose names do not match DR*.DRD, so only the new one
    // is counted below.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(dm::writeFileAtomically(bin / ("old" + std::to_string(i) + ".DRD"), "x"));
    MemoWindow* memo = a.desk()->newTextMemo(false);
    ASSERT_NE(memo, nullptr);
    memo->setText(QStringLiteral("보내고 버릴 메모"));
    ASSERT_TRUE(a.desk()->saveMemo(*memo));
    a.desk()->memoCommand(*memo, dm::memowindow::MemoCommand::Send);
    // The memo window goes once delivery is done.
    ASSERT_TRUE(dm::test::spinUntil([&] { return a.desk()->memoWindows().empty(); }, 10000)) << "discarded once delivered";
    EXPECT_EQ(memosOfB().size(), 1u);
    // The memo's file left the data root.
    EXPECT_TRUE(dm::listMatchingFiles(homeA / "DeskTop", "DR*.DRD").empty());
    const std::vector<std::string> kept = dm::listMatchingFiles(bin, "DR*.DRD"); // the old ones are "old*.DRD"
    ASSERT_EQ(kept.size(), 1u);
    dm::memo::Memo copy;
    std::string bytes;
    ASSERT_TRUE(dm::memo::readMemoFileBytes(homeA / "DeskTop" / "RECYCLED" / kept[0], bytes).ok());
    ASSERT_TRUE(dm::memo::parseMemo(bytes, {}, copy).ok());
    QTextDocument doc;
    dm::richtext::loadMemoBody(doc, copy.body);
    // The copy in the bin holds the memo's text.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("보내고 버릴 메모"));
    EXPECT_TRUE(m_prompter.texts().empty()) << "nothing asked: the user chose to discard what was sent";

    // The next tick brings up the recycle-bin notice, as after discarding by hand.
    a.frame()->tick();
    QPointer<QDialog> notice = a.memoManager()->manager().notice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    notice->close();
}

// The program ends (signal, session end, the tray's exit) while a memo window waits in a nested
// event loop for a real message box or the recipient dialog: the loop is left first with its
// cancelling answer, then every memo is saved once and the program ends once. Deleting the memo
// windows under the loop would crash when it returns (AddressSanitizer) or lose the save.
TEST_F(ProgramTest, EndingWhileADialogWaitsOverAMemoLeavesTheDialogFirst) {
    // Ending the program while a memo waits in a nested event loop for a message box or the
    // recipient dialog leaves the loop first, then saves every memo once and finishes once.
    setIdentity();
    registry().setDword(Hive::CurrentUser, dm::settings::kKeyPath, "UseRecycled", 1);
    // A prompter that shows real message boxes, so Discard opens a nested loop.
    dm::qt::QtPrompter boxes(QStringLiteral("deskmemo"));
    struct Case {
        dm::memowindow::MemoCommand opens;
        std::optional<MainFrame::ExitCause> cause; // none: the tray's exit command
    };
    const Case cases[] = {
        {dm::memowindow::MemoCommand::Discard, MainFrame::ExitCause::Signal},
        {dm::memowindow::MemoCommand::Discard, std::nullopt},
        {dm::memowindow::MemoCommand::Send, MainFrame::ExitCause::Session},
    };
    // Sending needs the network: a listener on a free loopback port.
    const QString address = dm::test::loopbackAddress(5);
    // A loopback port free for the listener, so Send can open its dialog.
    const quint16 port = dm::test::freePort({address});
    ASSERT_NE(port, 0);
    // The memo count carries over between cases, since all share one home.
    size_t memosBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.opens));
        Program p;
        ASSERT_EQ(start(p, {"--address", address.toStdString(), "/P", std::to_string(port)}), Program::Outcome::Running);
        // Sending needs messaging to be ready before the dialog opens.
        ASSERT_TRUE(dm::test::spinUntil([&] { return p.messaging()->messaging() != nullptr; }, 5000));
        dm::ScopedPrompter realBoxes{boxes}; // after the start-up notices
        MainFrame& frame = *p.frame();
        int finished = 0;
        QObject::connect(&frame, &MainFrame::finished, [&finished] { ++finished; });
        MemoWindow* w = p.desk()->newTextMemo(false);
        ASSERT_NE(w, nullptr);
        w->setText(QStringLiteral("끝날 때 남을 메모"));
        w->show();
        int nestedDialogs = 0;
        // Runs inside the nested loop the dialog opens: records that a dialog is open, then ends
        // the program by this case's route.
        QTimer::singleShot(0, &frame, [&] {
            nestedDialogs = dm::qt::ModalCounter::count();
            if (c.cause) frame.exitProgram(*c.cause);
            else frame.execute(Command::Exit);
        });
        p.desk()->memoCommand(*w, c.opens); // returns once the dialog has been left
        // The dialog was open when the end was asked for.
        EXPECT_GT(nestedDialogs, 0);
        EXPECT_TRUE(dm::test::spinUntil([&] { return frame.shutDown() && finished > 0; }, 5000));
        // A short extra spin shows no second finished signal comes later.
        dm::test::spin(50);
        EXPECT_EQ(finished, 1);
        // No failure, no dialog open and no modal loop being left.
        EXPECT_TRUE(frame.exitFailures().empty());
        EXPECT_EQ(dm::qt::ModalCounter::count(), 0);
        EXPECT_FALSE(dm::qt::leavingModalLoops());
        const size_t memos = dm::listMatchingFiles(home() / "DeskTop", "DRP*.DRD").size();
        // One more memo file each case: the memo was saved rather than discarded.
        EXPECT_EQ(memos, memosBefore + 1); // saved, not discarded
        memosBefore = memos;
        // The bin stays empty: the Discard dialog was left with its cancelling answer.
        EXPECT_TRUE(dm::listMatchingFiles(home() / "DeskTop" / "RECYCLED", "DR*.DRD").empty());
    }
}
