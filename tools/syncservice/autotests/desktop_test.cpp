// SPDX-License-Identifier: MIT
// The desktop program and the sync service together, on a private session bus: the tray's
// "ActiveSync 시작" starts the installed service on the program's own memo folder, memos move
// both ways, the end notice makes the program show the memo that came from the handheld, and
// "ActiveSync 종료" ends the resident service.
#include "platform/prompter.h"
#include "platform/registry.h"
#include "shell/app/program.h"
#include "shell/app/trayicon.h"
#include "shell/features/memodesk.h"
#include "shell/features/soundevents.h"
#include "shell/settings/settings.h"
#include "testsupport/eventloop.h"
#include "testsupport/privatebus.h"
#include "testsupport/qtapp.h"
#include "tools/syncservice/autotests/syncfixture.h"

#include <QAction>
#include <QDBusConnectionInterface>
#include <QMenu>

#include <algorithm>

using namespace dm;
namespace fs = std::filesystem;

namespace {

std::string rtf(const std::string& text) { return "{\\rtf1\\ansi\\ansicpg949 " + text + "\\par}"; }

QAction* findAction(const QMenu* menu, const QString& prefix) {
    for (QAction* a : menu->actions())
        if (a->text().startsWith(prefix)) return a;
    return nullptr;
}

struct SilentBackend : app::SoundBackend {
    void play(const std::string&, bool) override {}
    void stop() override {}
};

class DesktopSyncTest : public test::SyncFixture {
protected:
    void SetUp() override {
        test::SyncFixture::SetUp();
        ASSERT_FALSE(m_bus.address().isEmpty()) << "dbus-daemon did not start";
        // Nothing in this process has used the session bus yet: the program takes the private one.
        setenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8().constData(), 1);
        // The service must be told the program's folder: the default one is another.
        unsetenv("DESKMEMO_HOME");
        setenv("XDG_DATA_HOME", (desktopRoot.path() / "elsewhere").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (desktopRoot.path() / "config").c_str(), 1);
        reg::Store store(registry);
        store.setString(reg::Hive::CurrentUser, settings::kKeyPath, "Owner", "tester");
        store.setString(reg::Hive::CurrentUser, settings::kKeyPath, "ID", "tester");
        app::registerSoundEvents(store);
        test::qtApp();
    }
    void TearDown() override {
        // A resident service this test left behind is ended by its process id.
        for (const QString& name : serviceNames()) {
            const uint pid = m_bus.connection().interface()->servicePid(name).value();
            if (pid > 0) ::kill(pid_t(pid), SIGKILL);
        }
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        test::SyncFixture::TearDown();
    }

    QStringList serviceNames() {
        QStringList out;
        for (const QString& name : m_bus.connection().interface()->registeredServiceNames().value())
            if (name.startsWith(QStringLiteral("org.vantrel.deskmemo.SyncService_"))) out << name;
        return out;
    }

    // The bodies of the memos the program shows.
    std::vector<std::string> shownBodies(const app::MemoDesk& desk) {
        std::vector<std::string> out;
        for (const memowindow::MemoWindow* w : desk.memoWindows())
            if (std::optional<memo::Memo> m = sync::readDesktopMemo(w->path(), memo::BodyKind::Text)) out.push_back(m->body);
        return out;
    }

    test::PrivateBus m_bus;
    ScriptedPrompter m_prompter;
    ScopedPrompter m_scope{m_prompter};
};

} // namespace

TEST_F(DesktopSyncTest, TheTrayStartsAndEndsTheServiceAndTheProgramShowsWhatArrived) {
    writeDesktop("DRP1.DRD", rtf("written on the desktop"));
    writeDevice(u"VMT5.VMC", rtf("written on the handheld"), 45201.5);

    app::Program program;
    app::Program::Options o;
    o.installPrompter = false;
    o.handleSignals = false;
    o.endEventLoop = false;
    o.sound = std::make_unique<SilentBackend>();
    ASSERT_EQ(program.start({"--home", home.string()}, "/usr/bin/deskmemo", std::move(o)), app::Program::Outcome::Running);
    app::MemoDesk& frame = *program.desk();
    app::TrayIcon& tray = *program.trayIcon();
    ASSERT_EQ(shownBodies(frame), std::vector<std::string>{rtf("written on the desktop")});

    tray.refreshMenu();
    QAction* start = findAction(tray.menu(), QStringLiteral("ActiveSync 시작"));
    QAction* stop = findAction(tray.menu(), QStringLiteral("ActiveSync 종료"));
    ASSERT_TRUE(start && stop);
    ASSERT_TRUE(start->isEnabled()); // the service put itself under App Paths
    start->trigger();

    // The end notice makes the program reload: the handheld's memo is shown, nothing twice.
    EXPECT_TRUE(test::spinUntil([&] { return shownBodies(frame).size() == 2; }, 60000));
    std::vector<std::string> shown = shownBodies(frame);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{rtf("written on the desktop"), rtf("written on the handheld")}));
    // On the handheld the desktop memo is the rich-text engine's RTF of the same text.
    const std::map<std::string, std::string> onDevice = deviceBodies();
    ASSERT_EQ(onDevice.size(), 2u);
    for (const char* text : {"written on the desktop", "written on the handheld"})
        EXPECT_EQ(std::count_if(onDevice.begin(), onDevice.end(),
                                [&](const auto& memo) { return memo.second.find(text) != std::string::npos; }),
                  1)
            << text;
    EXPECT_FALSE(fs::exists(desktopRoot.path() / "elsewhere" / "deskmemo" / "DeskTop"));

    // The service stays resident until "ActiveSync 종료".
    ASSERT_TRUE(test::spinUntil([&] { return serviceNames().size() == 1; }, 30000));
    stop->trigger();
    EXPECT_TRUE(test::spinUntil([&] { return serviceNames().isEmpty(); }, 30000));
}
