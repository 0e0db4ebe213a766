// SPDX-License-Identifier: MIT
// The program's server items against the directory server of the tests: the start-up logon
// with the stored ID and password, the communities in the data folder, the tray item's state,
// and the disconnect.
#include "directory/client/autotests/testserver.h"
#include "directory/client/communityfiles.h"
#include "directory/client/messages.h"
#include "directory/client/ui/directorycontroller.h"
#include "platform/prompter.h"
#include "shell/app/autotests/apptestsupport.h"
#include "shell/app/mainframe.h"
#include "shell/app/program.h"
#include "shell/app/trayicon.h"
#include "shell/directoryitems/directoryitems.h"
#include "shell/features/usersettings.h"
#include "shell/settings/settings.h"
#include "testsupport/eventloop.h"
#include "testsupport/loopback.h"
#include "testsupport/tempdir.h"

#include <QAction>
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

TEST(DirectoryItems, StartUpLogonAndDisconnect) {
    dm::test::qtApp();
    dm::test::TempDir dir;
    setenv("VANTREL_REGISTRY", (dir / "registry").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    unsetenv("DESKMEMO_HOME");
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scoped(prompter);
    dm::test::DirectoryTestServer server;
    {
        dm::reg::Store r(dir / "registry");
        const auto key = dm::settings::kKeyPath;
        r.setString(Hive::CurrentUser, key, "Owner", "홍길동");
        r.setString(Hive::CurrentUser, key, "ID", "gildong");
        r.setDword(Hive::CurrentUser, key, "ServerUse", 1);
        r.setDword(Hive::CurrentUser, key, "ServerAutoLogon", 1);
        r.setString(Hive::CurrentUser, key, "ServerAddr", server.host().toStdString());
        r.setString(Hive::CurrentUser, key, "SrvMyID", "kim");
        r.setString(Hive::CurrentUser, key, "SrvMyPwd", dm::settings::scrambleServerPassword("pw1"));
    }
    Program p;
    Program::Options o;
    o.installPrompter = false;
    o.handleSignals = false;
    o.endEventLoop = false;
    o.sound = std::make_unique<SilentSound>();
    // The memo listener on an address and port of this test's own: the server items need the
    // network, and the standard port may be taken by another desktop on this machine.
    const QString own = dm::test::loopbackAddress(40);
    const quint16 port = dm::test::freePort({own});
    ASSERT_EQ(p.start({"--home", (dir / "home").string(), "--address", own.toStdString(), "/P", std::to_string(port)},
                      "/usr/bin/deskmemo", std::move(o)),
              Program::Outcome::Running);
    // The start-up logon runs from the event loop; loopback needs no echo check here.
    dm::dirclient::DirectoryController& directory = p.directory()->controller();
    directory.client().setHostCheck([](const std::string&) { return true; });
    ASSERT_TRUE(dm::test::spinUntil([&] { return directory.isLoggedOn() && !directory.progressDialog(); }, 15000));
    EXPECT_EQ(p.settings()->values().srvMyName, "김철수");
    EXPECT_NE(server.bodies().front().find("&ADDR=" + own.toStdString()), std::string::npos);
    EXPECT_EQ(dm::dirclient::listCommunityFiles(p.dataRoot()), (std::vector<std::string>{"_._x", "영업 모임"}));
    TrayIcon& tray = *p.trayIcon();
    tray.refreshMenu();
    ASSERT_TRUE(serverItem(tray.menu()));
    EXPECT_EQ(serverItem(tray.menu())->text(), QStringLiteral("서버 접속(&V) - 해지"));

    prompter.clear();
    p.frame()->execute(Command::ServerLogon); // the scripted prompter answers "yes"
    ASSERT_TRUE(dm::test::spinUntil([&] { return !directory.isLoggedOn() && !directory.client().isBusy(); }, 15000));
    EXPECT_EQ(prompter.texts().front(), dm::dirclient::text::kAskDisconnect);
    tray.refreshMenu();
    EXPECT_EQ(serverItem(tray.menu())->text(), QStringLiteral("서버 접속(&V)..."));
    unsetenv("VANTREL_REGISTRY");
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace
