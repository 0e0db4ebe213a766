// SPDX-License-Identifier: MIT
// The program started in this process on the offscreen platform, with a scripted prompter.
#include "directory/abookui/bookeditordialog.h"
#include "directory/abookui/persondialog.h"
#include "directory/addressbook/bookfolder.h"
#include "platform/cp949.h"
#include "platform/prompter.h"
#include "platform/qt/modalcounter.h"
#include "shell/app/autotests/apptestsupport.h"
#include "shell/app/instancelock.h"
#include "shell/app/mainframe.h"
#include "shell/app/memolistwindow.h"
#include "shell/app/program.h"
#include "shell/app/trayicon.h"
#include "shell/memowindow/memowindow.h"
#include "shell/settings/settings.h"
#include "shell/settingsui/settingsdialog.h"
#include "platform/fileutil.h"
#include "testsupport/tempdir.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
using namespace dm::app;
using dm::reg::Hive;

struct SilentBackend : SoundBackend {
    void play(const std::string&, bool) override {}
    void stop() override {}
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        dm::test::qtApp();
        setenv("VANTREL_REGISTRY", (m_dir / "registry").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        unsetenv("DESKMEMO_HOME");
    }
    void TearDown() override {
        unsetenv("VANTREL_REGISTRY");
        unsetenv("XDG_CONFIG_HOME");
    }
    std::filesystem::path home() const { return m_dir / "home"; }
    dm::reg::Store registry() const { return dm::reg::Store(m_dir / "registry"); }
    void setIdentity() {
        auto r = registry();
        r.setString(Hive::CurrentUser, dm::settings::kKeyPath, "Owner", "홍길동");
        r.setString(Hive::CurrentUser, dm::settings::kKeyPath, "ID", "gildong");
    }
    Program::Outcome start(Program& p, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--home", home().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        Program::Options o;
        o.installPrompter = false;
        o.handleSignals = false;
        o.endEventLoop = false;
        o.sound = std::make_unique<SilentBackend>();
        return p.start(args, "/usr/bin/deskmemo", std::move(o));
    }

    dm::test::TempDir m_dir;
    dm::ScriptedPrompter m_prompter;
    dm::ScopedPrompter m_scope{m_prompter};
};

TEST_F(ProgramTest, StartUpMakesFoldersTakesTheLockAndShowsTheIcon) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    for (const char* d : {"DeskTop", "DeskTop/RECYCLED", "AdvImg"})
        EXPECT_TRUE(std::filesystem::is_directory(home() / d)) << d;
    EXPECT_TRUE(InstanceLock::isHeld(home() / "DeskTop/lockfile"));
    EXPECT_TRUE(p.frame()->trayIcon().shown());
    EXPECT_EQ(p.frame()->trayIcon().additions(), 1);
    EXPECT_TRUE(p.frame()->isHidden());
    // First start: the sound events are registered and the user is told where to choose sounds.
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{"소리는 '제어판-소리'의 'rur'에서 지정하여 주시기 바랍니다."});

    Program second;
    EXPECT_EQ(start(second), Program::Outcome::AnotherRuns);
    EXPECT_EQ(second.frame(), nullptr);

    Program elsewhere; // another data folder runs side by side
    std::vector<std::string> args{"--home", (m_dir / "other").string()};
    Program::Options o;
    o.installPrompter = false;
    o.handleSignals = false;
    o.endEventLoop = false;
    o.sound = std::make_unique<SilentBackend>();
    EXPECT_EQ(elsewhere.start(args, "/usr/bin/deskmemo", std::move(o)), Program::Outcome::Running);
}

TEST_F(ProgramTest, LockIsLetGoWhenTheProgramEnds) {
    setIdentity();
    {
        Program p;
        ASSERT_EQ(start(p), Program::Outcome::Running);
    }
    EXPECT_FALSE(InstanceLock::isHeld(home() / "DeskTop/lockfile"));
    Program again;
    EXPECT_EQ(start(again), Program::Outcome::Running);
    EXPECT_EQ(m_prompter.prompts().size(), 1u); // the sound notice only at the very first start
}

TEST_F(ProgramTest, UnusableDataFolderIsReported) {
    std::filesystem::create_directories(m_dir.path());
    FILE* f = std::fopen(home().c_str(), "w"); // the app home is a file
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    Program p;
    EXPECT_EQ(start(p), Program::Outcome::Failed);
    ASSERT_EQ(m_prompter.prompts().size(), 1u);
    EXPECT_EQ(m_prompter.prompts()[0].icon, dm::PromptIcon::Stop);
}

TEST_F(ProgramTest, PortTooltips) {
    struct Case {
        std::vector<std::string> args;
        uint32_t userPort, userPortNum;
        const char* tooltip;
    } cases[] = {
        {{"/P", "9800"}, 0, 0, "rur(포트 9800) 입니다. 여기를 클릭하세요."},
        {{"/P", "0"}, 0, 0, "rur 입니다. 여기를 클릭하세요."},
        {{}, 1, 9900, "rur(포트 9900) 입니다. 여기를 클릭하세요."},
        {{}, 1, 0, "rur 입니다. 여기를 클릭하세요."},
        {{}, 0, 9900, "rur 입니다. 여기를 클릭하세요."},
        {{"/p9800"}, 1, 9900, "rur(포트 9800) 입니다. 여기를 클릭하세요."},
    };
    setIdentity();
    for (const Case& c : cases) {
        auto r = registry();
        r.setDword(Hive::CurrentUser, dm::settings::kKeyPath, "UserPort", c.userPort);
        r.setDword(Hive::CurrentUser, dm::settings::kKeyPath, "UserPortNum", c.userPortNum);
        Program p;
        ASSERT_EQ(start(p, c.args), Program::Outcome::Running);
        EXPECT_EQ(p.frame()->trayIcon().toolTip().toStdString(), c.tooltip);
    }
}

TEST_F(ProgramTest, IdentityCheckWithoutOwnerUsesTheHostNameAndMakesAMemo) {
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    ASSERT_TRUE(dm::test::spinUntil([&] { return !p.frame()->memoWindows().empty(); }, 5000));
    const std::string host = QSysInfo::machineHostName().toStdString();
    EXPECT_EQ(p.frame()->settings().owner, host.empty() ? "(미지정)" : host);
    EXPECT_EQ(p.frame()->settings().id, p.frame()->settings().owner);
    EXPECT_FALSE(p.frame()->networking());
    EXPECT_EQ(p.frame()->memoWindows().size(), 1u);
    p.frame()->exitProgram();
    std::string saved;
    EXPECT_EQ(registry().getString(Hive::CurrentUser, dm::settings::kKeyPath, "Owner", saved), dm::reg::Result::Ok);
    EXPECT_EQ(saved, p.frame()->settings().owner);
}

TEST_F(ProgramTest, IdentityCheckWithOwnerStartsNetworkingAndMakesNoMemo) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    dm::test::spin(50);
    EXPECT_TRUE(p.frame()->networking());
    EXPECT_TRUE(p.frame()->memoWindows().empty());
    EXPECT_EQ(p.frame()->settings().owner, "홍길동");
}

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

QStringList actionTexts(const QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

QAction* findAction(const QMenu* menu, const QString& prefix) {
    for (QAction* a : menu->actions()) {
        if (a->text().startsWith(prefix)) return a;
        if (a->menu())
            if (QAction* inner = findAction(a->menu(), prefix)) return inner;
    }
    return nullptr;
}

TEST_F(ProgramTest, TrayMenuItemsChecksAndDisabledStates) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    TrayIcon& tray = p.frame()->trayIcon();
    const QMenu* menu = tray.menu();
    EXPECT_EQ(actionTexts(menu), (QStringList{"새 메모(&N)", "새 그림(&U)", "모두 버리기(&C)", "창(&W)", "기타(&E)",
                                              "서식 도구(&F)", "설정(&O)...", "ActiveSync 시작(&A)",
                                              "ActiveSync 종료(&Z)", "종료(&X)"}));
    EXPECT_EQ(menu->defaultAction(), menu->actions().first());
    EXPECT_EQ(actionTexts(findAction(menu, "창")->menu()),
              (QStringList{"대화창 열기(&T)...", "메모 선택창(M)...\tAlt+클릭", "모두 보이기(&S)\tCtrl+클릭", "모두 숨기기(&H)"}));
    EXPECT_EQ(actionTexts(findAction(menu, "기타")->menu()),
              (QStringList{"부재중 상태(&B)", "주소록 수정(&R)...", "사용자 상태 확인(&I)...", "서버 접속(&V)...",
                           "서버 주소록 갱신(&E)", "프린터 설정(&P)...", "정보(&A)...", "도움말(&L)..."}));

    tray.refreshMenu();
    EXPECT_FALSE(findAction(menu, "부재중")->isChecked());
    EXPECT_FALSE(findAction(menu, "서버 접속")->isEnabled());
    EXPECT_FALSE(findAction(menu, "서버 주소록")->isEnabled());
    EXPECT_FALSE(findAction(menu, "ActiveSync 시작")->isEnabled());
    EXPECT_FALSE(findAction(menu, "ActiveSync 종료")->isEnabled());

    findAction(menu, "부재중")->trigger();
    auto r = registry();
    r.setString(Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WCESMGR.EXE", "",
                "/opt/sync/manager");
    tray.refreshMenu();
    EXPECT_TRUE(findAction(menu, "부재중")->isChecked());
    EXPECT_EQ(tray.currentIconIndex(), 1); // the absent icon
    EXPECT_TRUE(findAction(menu, "ActiveSync 시작")->isEnabled());
    EXPECT_TRUE(findAction(menu, "ActiveSync 종료")->isEnabled());

    findAction(menu, "부재중")->trigger();
    EXPECT_EQ(tray.currentIconIndex(), 0);
}

TEST_F(ProgramTest, ServerItemsFollowServerUse) {
    setIdentity();
    registry().setDword(Hive::CurrentUser, dm::settings::kKeyPath, "ServerUse", 1);
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    p.frame()->trayIcon().refreshMenu();
    EXPECT_TRUE(findAction(p.frame()->trayIcon().menu(), "서버 접속")->isEnabled());
    EXPECT_TRUE(findAction(p.frame()->trayIcon().menu(), "서버 주소록")->isEnabled());
}

TEST_F(ProgramTest, ClicksHoldAndModalRules) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    TrayIcon& tray = p.frame()->trayIcon();
    std::vector<Command> seen;
    QObject::connect(&tray, &TrayIcon::commandRequested, [&](Command c) { seen.push_back(c); });

    tray.leftButtonDown();
    tray.leftButtonUp(Qt::NoModifier);
    tray.leftButtonDown();
    tray.leftButtonUp(Qt::AltModifier);
    tray.leftButtonDown();
    tray.leftButtonUp(Qt::ControlModifier);
    EXPECT_EQ(seen, (std::vector<Command>{Command::NewTextMemo, Command::MemoManager, Command::ShowAllMemos}));
    EXPECT_EQ(p.frame()->memoWindows().size(), 1u); // the plain click made a memo

    // Holding the button opens the memo manager; the release after that only clears the state.
    seen.clear();
    tray.leftButtonDown();
    ASSERT_TRUE(dm::test::spinUntil([&] { return !seen.empty(); }, 5000));
    tray.leftButtonUp(Qt::NoModifier);
    EXPECT_EQ(seen, std::vector<Command>{Command::MemoManager});

    // While a dialog is open a click makes nothing.
    seen.clear();
    {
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
    TrayIcon& tray = p.frame()->trayIcon();
    std::vector<int> shown;
    tray.blink(1000);
    EXPECT_TRUE(tray.blinking());
    ASSERT_TRUE(dm::test::spinUntil([&] {
        if (shown.empty() || shown.back() != tray.currentIconIndex()) shown.push_back(tray.currentIconIndex());
        return !tray.blinking();
    }, 10000));
    EXPECT_GE(shown.size(), 3u);
    EXPECT_NE(std::find(shown.begin(), shown.end(), 2), shown.end());
    EXPECT_EQ(tray.currentIconIndex(), 0);
}

TEST_F(ProgramTest, RunAgainReaddsTheIcon) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    p.frame()->runAgain();
    EXPECT_EQ(p.frame()->trayIcon().additions(), 2);
    EXPECT_TRUE(p.frame()->trayIcon().shown());
}

TEST_F(ProgramTest, IconComesBackHalfASecondAfterTheTrayHostReturns) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    TrayIcon& tray = p.frame()->trayIcon();
    bool hostRuns = true;
    tray.setTrayHostProbe([&] { return hostRuns; });
    hostRuns = false; // the host ends ...
    tray.checkTrayHost();
    hostRuns = true; // ... and starts again
    tray.checkTrayHost();
    EXPECT_EQ(tray.additions(), 1); // not at once
    ASSERT_TRUE(dm::test::spinUntil([&] { return tray.additions() == 2; }, 5000));
    EXPECT_TRUE(tray.shown());
    tray.checkTrayHost(); // a host that simply keeps running changes nothing
    dm::test::spin(700);
    EXPECT_EQ(tray.additions(), 2);
}

TEST_F(ProgramTest, MemoManagerListsTheMemosAndBringsOneBack) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    MainFrame& frame = *p.frame();
    frame.newTextMemo(false)->setText(QStringLiteral("첫 메모\n둘째 줄"));
    frame.newTextMemo(false);
    frame.execute(Command::HideAllMemos);
    EXPECT_FALSE(frame.memoWindows()[0]->isVisible());
    frame.execute(Command::MemoManager);
    ASSERT_NE(frame.memoManager(), nullptr);
    EXPECT_TRUE(frame.memoManager()->isVisible());
    QListWidget* list = frame.memoManager()->list();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("첫 메모"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("(빈 메모)"));
    emit list->itemActivated(list->item(0));
    EXPECT_TRUE(frame.memoWindows()[0]->isVisible());
    EXPECT_FALSE(frame.memoWindows()[0]->memo().state.hidden);
    EXPECT_FALSE(frame.memoWindows()[1]->isVisible());
    frame.execute(Command::ShowAllMemos);
    EXPECT_TRUE(frame.memoWindows()[1]->isVisible());
    frame.execute(Command::Exit);
    EXPECT_EQ(frame.memoManager(), nullptr); // closed at the end
}

TEST_F(ProgramTest, ExternalApiAndTheMemoLimit) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    MainFrame& frame = *p.frame();
    frame.externalApi(1001);
    frame.externalApi(1002);
    frame.externalApi(1003);
    frame.externalApi(0);
    EXPECT_EQ(frame.memoWindows().size(), 2u);
    m_prompter.clear();
    while (frame.memoWindows().size() < dm::memo::kMaxOpenMemos) ASSERT_NE(frame.newTextMemo(false), nullptr);
    EXPECT_TRUE(m_prompter.prompts().empty());
    EXPECT_EQ(frame.newTextMemo(false), nullptr);
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{"더이상 메모를 만들 수 없습니다. \n\n최대 512 까지입니다."});
}

TEST_F(ProgramTest, ExitOrderSavesSettingsRemovesIconAndEnds) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    MainFrame& frame = *p.frame();
    frame.execute(Command::ToggleAbsent);
    frame.execute(Command::NewTextMemo);
    bool finished = false;
    QObject::connect(&frame, &MainFrame::finished, [&] { finished = true; });
    frame.execute(Command::Exit);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(frame.shutDown());
    EXPECT_FALSE(frame.trayIcon().shown());
    EXPECT_TRUE(frame.memoWindows().empty());
    uint32_t sleep = 0;
    EXPECT_EQ(registry().getDword(Hive::CurrentUser, dm::settings::kKeyPath, "Sleep", sleep), dm::reg::Result::Ok);
    EXPECT_EQ(sleep, 1u);
    frame.execute(Command::NewTextMemo); // nothing happens after the end
    EXPECT_TRUE(frame.memoWindows().empty());
}

TEST_F(ProgramTest, MemosOfTheShownFolderOpenAndAChangedOneIsSavedAtTheEnd) {
    setIdentity();
    registry().setString(Hive::CurrentUser, dm::settings::kKeyPath, "DataFolderCur", "업무");
    std::filesystem::create_directories(home() / "DeskTop/업무");
    std::filesystem::path saved;
    {
        Program p;
        ASSERT_EQ(start(p), Program::Outcome::Running);
        dm::memowindow::MemoWindow* w = p.frame()->newTextMemo(false);
        ASSERT_NE(w, nullptr);
        w->setText(QStringLiteral("회의 자료 준비\n두 번째 줄"));
        EXPECT_TRUE(w->isModified());
        p.frame()->tick(); // a fresh change is not saved yet
        EXPECT_TRUE(dm::listMatchingFiles(home() / "DeskTop/업무", "DRP*.DRD").empty());
        p.frame()->execute(Command::Exit);
        const auto files = dm::listMatchingFiles(home() / "DeskTop/업무", "DRP*.DRD");
        ASSERT_EQ(files.size(), 1u);
        saved = home() / "DeskTop/업무" / files[0];
    }
    // The next start opens it again, in the memo's colour, with its text.
    Program again;
    ASSERT_EQ(start(again), Program::Outcome::Running);
    ASSERT_EQ(again.frame()->memoWindows().size(), 1u);
    dm::memowindow::MemoWindow* w = again.frame()->memoWindows()[0];
    EXPECT_EQ(w->text(), QStringLiteral("회의 자료 준비\n두 번째 줄"));
    EXPECT_EQ(w->path(), saved);
    EXPECT_FALSE(w->isModified());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->palette().color(QPalette::Base), w->fillColour());
    // Closing the window hides the memo and keeps the file.
    w->close();
    EXPECT_FALSE(w->isVisible());
    again.frame()->execute(Command::Exit);
    EXPECT_TRUE(std::filesystem::exists(saved));
}

TEST_F(ProgramTest, ReloadAfterSynchronisationPicksUpNewAndVanishedFiles) {
    setIdentity();
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    MainFrame& frame = *p.frame();
    dm::memowindow::MemoWindow* mine = frame.newTextMemo(false);
    ASSERT_TRUE(frame.memoStore().saveMemo(*mine));
    // Another program writes a memo into the shown folder and deletes ours.
    dm::memo::MemoStore other(home());
    dm::memo::SimpleMemoList otherList;
    dm::memo::OpenMemo* written = other.createMemo(otherList, dm::memo::BodyKind::Text);
    ASSERT_NE(written, nullptr);
    ASSERT_TRUE(other.saveMemo(*written));
    std::filesystem::remove(mine->path());
    frame.reloadShownFolder();
    ASSERT_EQ(frame.memoWindows().size(), 1u);
    EXPECT_EQ(frame.memoWindows()[0]->path(), written->path());
}

TEST_F(ProgramTest, ShownFolderThatIsGoneFallsBackToTheDataRoot) {
    setIdentity();
    registry().setString(Hive::CurrentUser, dm::settings::kKeyPath, "DataFolderCur", "사라진 폴더");
    Program p;
    ASSERT_EQ(start(p), Program::Outcome::Running);
    EXPECT_EQ(p.frame()->shownFolder(), home() / "DeskTop");
}

TEST_F(ProgramTest, StartUpAsksForTheOwnAddressBookEntryOnceWithoutBlocking) {
    setIdentity();
    {
        Program p;
        ASSERT_EQ(start(p, {"--address", "127.0.0.5"}), Program::Outcome::Running);
        dm::abookui::PersonDialog* dialog = nullptr;
        ASSERT_TRUE(dm::test::spinUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<dm::abookui::PersonDialog*>(w); d && d->isVisible()) dialog = d;
            return dialog != nullptr;
        }, 5000));
        for (const std::string& t : m_prompter.texts()) EXPECT_NE(t.rfind("설정한 폴더의 주소록에는", 0), 0u) << "silent at start-up";
        EXPECT_EQ(dialog->nameEdit()->text(), QStringLiteral("홍길동"));
        EXPECT_EQ(dialog->addressEdit()->text(), QStringLiteral("127.0.0.5"));
        dialog->accept();
        auto book = dm::abook::readBook(home() / "DeskTop", dm::abook::RecordSet::Book);
        ASSERT_TRUE(book);
        ASSERT_EQ(book->records.size(), 1u);
        EXPECT_EQ(std::get<dm::abook::PersonRecord>(book->records[0]).id, "gildong");
        p.frame()->exitProgram();
    }
    // The entry is there now: the next start opens nothing, and the tray item opens the editor.
    Program again;
    ASSERT_EQ(start(again, {"--address", "127.0.0.5"}), Program::Outcome::Running);
    dm::test::spin(50);
    EXPECT_EQ(again.frame()->checkOwnEntry(true), nullptr);
    QString title;
    again.frame()->setDialogRunner([&](QDialog& d) {
        title = d.windowTitle();
        d.reject();
        return d.result();
    });
    again.frame()->execute(Command::AddressBook);
    EXPECT_EQ(title, QStringLiteral("주소록 수정 (%1)").arg(QString::fromStdString((home() / "DeskTop").string())));
    EXPECT_FALSE(std::filesystem::exists(home() / "DeskTop" / dm::abook::kWorkingCopyName));
}

} // namespace

namespace {
using namespace dm::app;

// Answers the settings dialog once it is open: accept after `change`, or cancel.
void answerSettingsDialog(std::function<void(dm::settingsui::SettingsDialog&)> change, int* modalSeen) {
    QTimer::singleShot(50, [change, modalSeen] {
        dm::settingsui::SettingsDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<dm::settingsui::SettingsDialog*>(w); d && d->isVisible()) dialog = d;
        if (!dialog) {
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
    frame.execute(Command::Settings);
    EXPECT_EQ(modal, before + 1);
    EXPECT_EQ(dm::qt::ModalCounter::count(), before);
    EXPECT_FALSE(frame.settings().sleep);

    answerSettingsDialog([](dm::settingsui::SettingsDialog& d) {
        auto* absent = d.findChild<QAbstractButton*>(QStringLiteral("Sleep"));
        ASSERT_NE(absent, nullptr);
        absent->setChecked(true);
    }, &modal);
    frame.execute(Command::Settings);
    EXPECT_TRUE(frame.settings().sleep);
    uint32_t stored = 0;
    EXPECT_EQ(registry().getDword(Hive::CurrentUser, dm::settings::kKeyPath, "Sleep", stored), dm::reg::Result::Ok);
    EXPECT_EQ(stored, 1u);
    EXPECT_EQ(frame.trayIcon().currentIconIndex(), 1); // the absent icon
}

} // namespace
