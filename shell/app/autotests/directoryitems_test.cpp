// SPDX-License-Identifier: MIT
// The program's server items against the directory server of the tests: the start-up logon
// with the stored ID and password, the communities in the data folder, the tray item's state,
// and the disconnect.
#include "directory/client/autotests/testserver.h"
#include "directory/client/communityfiles.h"
#include "directory/client/messages.h"
#include "chat/qt/chatdesk.h"
#include "chat/qt/chatwindow.h"
#include "directory/client/ui/directorycontroller.h"
#include "directory/picker/recipientdialog.h"
#include "platform/prompter.h"
#include "shell/app/autotests/apptestsupport.h"
#include "shell/app/mainframe.h"
#include "shell/app/messagingfeature.h"
#include "shell/app/program.h"
#include "shell/chat/chatfeature.h"
#include "shell/app/trayicon.h"
#include "shell/directoryitems/directoryitems.h"
#include "shell/features/usersettings.h"
#include "shell/settings/settings.h"
#include "testsupport/eventloop.h"
#include "testsupport/loopback.h"
#include "testsupport/tempdir.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

using namespace dm::app;
using dm::reg::Hive;

struct SilentSound : SoundBackend {
    void play(const std::string&, bool) override {}
    void stop() override {}
};

QAction* serverItem(QMenu* menu) {
    for (QAction* a : menu->findChildren<QAction*>())
        if (a->text().startsWith(QStringLiteral("서버 접속"))) return a;
    return nullptr;
}

// A program with the server in use, its stored ID and password, started and logged on.
class DirectoryProgram : public ::testing::Test {
protected:
    void SetUp() override {
        dm::test::qtApp();
        setenv("VANTREL_REGISTRY", (dir / "registry").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        unsetenv("DESKMEMO_HOME");
        {
            dm::reg::Store r(dir / "registry");
            const auto key = dm::settings::kKeyPath;
            r.setString(Hive::CurrentUser, key, "Owner", "홍길동");
            r.setString(Hive::CurrentUser, key, "ID", "gildong");
            r.setDword(Hive::CurrentUser, key, "ServerUse", 1);
            r.setDword(Hive::CurrentUser, key, "ServerAutoLogon", 1);
            r.setDword(Hive::CurrentUser, key, "CheckPing", 0);
            r.setString(Hive::CurrentUser, key, "ServerAddr", server.host().toStdString());
            r.setString(Hive::CurrentUser, key, "SrvMyID", "kim");
            r.setString(Hive::CurrentUser, key, "SrvMyPwd", dm::settings::scrambleServerPassword("pw1"));
        }
        Program::Options o;
        o.installPrompter = false;
        o.handleSignals = false;
        o.endEventLoop = false;
        o.sound = std::make_unique<SilentSound>();
        // The memo listener on an address and port of this test's own: the server items need the
        // network, and the standard port may be taken by another desktop on this machine.
        own = dm::test::loopbackAddress(40);
        const quint16 port = dm::test::freePort({own});
        ASSERT_EQ(p.start({"--home", (dir / "home").string(), "--address", own.toStdString(), "/P",
                           std::to_string(port)},
                          "/usr/bin/deskmemo", std::move(o)),
                  Program::Outcome::Running);
        // The start-up logon runs from the event loop; loopback needs no echo check here.
        dm::dirclient::DirectoryController& directory = p.directory()->controller();
        directory.client().setHostCheck([](const std::string&) { return true; });
        ASSERT_TRUE(dm::test::spinUntil([&] { return directory.isLoggedOn() && !directory.progressDialog(); }, 15000));
    }
    void TearDown() override {
        unsetenv("VANTREL_REGISTRY");
        unsetenv("XDG_CONFIG_HOME");
    }

    dm::test::TempDir dir;
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scoped{prompter};
    dm::test::DirectoryTestServer server;
    QString own;
    Program p;
};

TEST_F(DirectoryProgram, StartUpLogonAndDisconnect) {
    dm::dirclient::DirectoryController& directory = p.directory()->controller();
    EXPECT_EQ(p.settings()->values().srvMyName, "김철수");
    EXPECT_NE(server.bodies().front().find("&ADDR=" + own.toStdString()), std::string::npos);
    EXPECT_EQ(dm::dirclient::listCommunityFiles(p.dataRoot()), (std::vector<std::string>{"_._x", "영업 모임"}));
    TrayIcon& tray = *p.trayIcon();
    tray.refreshMenu();
    ASSERT_TRUE(serverItem(tray.menu()));
    EXPECT_EQ(serverItem(tray.menu())->text(), QStringLiteral("서버 접속(&V) - 해지"));

    prompter.clear();
    EXPECT_FALSE(p.messaging()->directoryBusy());
    p.frame()->execute(Command::ServerLogon); // the scripted prompter answers "yes"
    EXPECT_TRUE(p.messaging()->directoryBusy()) << "sending waits while the request runs";
    ASSERT_TRUE(dm::test::spinUntil([&] { return !directory.isLoggedOn() && !directory.client().isBusy(); }, 15000));
    EXPECT_FALSE(p.messaging()->directoryBusy());
    EXPECT_EQ(prompter.texts().front(), dm::dirclient::text::kAskDisconnect);
    tray.refreshMenu();
    EXPECT_EQ(serverItem(tray.menu())->text(), QStringLiteral("서버 접속(&V)..."));
}

// The pickers of the program offer the downloaded communities and the organisation chart; a
// chat invitation chosen from a community reaches the person's desktop (kim logged on here).
TEST_F(DirectoryProgram, PickersListTheServerAndInviteFromACommunity) {
    dm::picker::PickerContext context = p.messaging()->pickerContext();
    ASSERT_TRUE(context.serverUse && context.communityFiles && context.orgChartSource);
    {
        dm::picker::RecipientDialog d(dm::picker::PickerKind::Recipients, context);
        QStringList labels;
        for (int i = 0; i < d.sourceBox()->count(); ++i) labels << d.sourceBox()->itemText(i);
        ASSERT_EQ(labels.size(), 4);
        EXPECT_EQ(labels.mid(2), (QStringList{QStringLiteral("서버 커뮤니티: _._x"), QStringLiteral("서버 커뮤니티: 영업 모임")}));
        EXPECT_TRUE(d.button(QStringLiteral("조직도 보기"))->isEnabled());
        d.chooseSource(3);
        EXPECT_EQ(d.sourceList()->headerItem()->text(4), QStringLiteral("마지막 접속"));
        QStringList names;
        for (int i = 0; i < d.sourceList()->topLevelItemCount(); ++i) names << d.sourceList()->topLevelItem(i)->text(0);
        EXPECT_EQ(names, (QStringList{QStringLiteral("김철수[과장](A-영업팀)"), QStringLiteral("박민수(영업팀)")}));
    }
    {
        dm::picker::RecipientDialog chart(dm::picker::PickerKind::OrgChartRecipients, context);
        ASSERT_TRUE(dm::test::spinUntil([&] { return !chart.currentSource()->busy(); }, 15000));
        ASSERT_EQ(chart.sourceList()->topLevelItemCount(), 1);
        EXPECT_EQ(chart.sourceList()->topLevelItem(0)->text(0), QStringLiteral("<본사>"));
    }

    // "초대 선택" in the chat window: the community, kim chosen, "확인".
    bool invitationDialogShown = false;
    p.messaging()->setDialogRunner([&](QDialog& dialog) {
        auto* picker = qobject_cast<dm::picker::RecipientDialog*>(&dialog);
        if (!picker) return int(QDialog::Rejected);
        invitationDialogShown = picker->windowTitle() == QStringLiteral("초대 선택");
        picker->chooseSource(3);
        picker->sourceList()->topLevelItem(0)->setSelected(true);
        picker->addSelected();
        picker->button(QStringLiteral("확인"))->click();
        return picker->result();
    });
    dm::chat::qt::ChatDesk& chat = p.chat()->desk();
    chat.openChat();
    ASSERT_TRUE(chat.window());
    ASSERT_TRUE(dm::test::spinUntil([&] { return chat.window()->connected(); }, 15000));
    chat.window()->invite();
    EXPECT_TRUE(invitationDialogShown);
    // kim is this desktop: the invitation arrives in our own shown window.
    ASSERT_TRUE(dm::test::spinUntil(
        [&] {
            return chat.window()->shownLines().join('\n').contains(QStringLiteral("대화를 초대 했습니다"));
        },
        15000));
    EXPECT_TRUE(chat.window()->shownLines().join('\n').contains(QStringLiteral("'김철수[과장](A-영업팀)'님을 초대 했습니다")));
}

} // namespace
