// SPDX-License-Identifier: MIT
// The real program as separate processes on a private session bus: single instance per data
// folder, requests forwarded from the command line, termination signals, the restart helper.
#include "memo/memofile.h"
#include "platform/fileutil.h"
#include "platform/registry.h"
#include "platform/qt/dbusnames.h"
#include "shell/app/autotests/apptestsupport.h"
#include "shell/app/instancelock.h"
#include "shell/app/restart.h"
#include "shell/settings/settings.h"
#include "shell/features/soundevents.h"
#include "testsupport/privatebus.h"
#include "testsupport/tempdir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <unistd.h>

namespace {
using dm::test::PrivateBus;
using dm::test::spinUntil;

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        dm::test::qtApp();
        ASSERT_FALSE(m_bus.address().isEmpty()) << "dbus-daemon did not start";
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.insert(QStringLiteral("VANTREL_REGISTRY"), QString::fromStdString((m_dir / "registry").string()));
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((m_dir / "config").string()));
        m_env.remove(QStringLiteral("DESKMEMO_HOME"));
        // A known user and registered sound events: the program starts without asking anything.
        dm::reg::Store registry(m_dir / "registry");
        registry.setString(dm::reg::Hive::CurrentUser, dm::settings::kKeyPath, "Owner", "tester");
        registry.setString(dm::reg::Hive::CurrentUser, dm::settings::kKeyPath, "ID", "tester");
        dm::app::registerSoundEvents(registry);
    }

    std::filesystem::path home() const { return m_dir / "home"; }
    std::filesystem::path dataRoot() const { return home() / "DeskTop"; }

    void launch(QProcess& p, QStringList args) {
        p.setProcessEnvironment(m_env);
        p.start(QStringLiteral(DESKMEMO_EXE), QStringList{QStringLiteral("--home"), QString::fromStdString(home().string())} + args);
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // An instance that cannot write a single byte to any file, as on a full disk.
    void startOnAFullDisk(QProcess& p) {
        p.setProcessEnvironment(m_env);
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\""),
                                            QStringLiteral(DESKMEMO_EXE), QStringLiteral("--home"),
                                            QString::fromStdString(home().string())});
        ASSERT_TRUE(p.waitForStarted(10000));
        ASSERT_TRUE(spinUntil([&] { return instanceOnBus(); }, 60000)) << p.readAllStandardError().toStdString();
    }
    // Runs a short-lived deskmemo to its end; returns its exit code.
    int runToEnd(QStringList args, QString* err = nullptr) {
        QProcess p;
        launch(p, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        if (err) *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // The environment of a machine without any display.
    void forgetTheDisplay() {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) m_env.remove(QString::fromLatin1(name));
    }
    // Runs deskmemo to its end; its exit code, standard output and standard error.
    int runCapturing(QStringList args, QString* out, QString* err) {
        QProcess p;
        launch(p, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        *out = QString::fromUtf8(p.readAllStandardOutput());
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    bool instanceOnBus() {
        return m_bus.connection().interface()->isServiceRegistered(dm::qt::instanceServiceName(dataRoot())).value();
    }
    uint trayAdditions() {
        QDBusInterface iface(dm::qt::instanceServiceName(dataRoot()), QString::fromLatin1(dm::qt::kInstancePath),
                             QString::fromLatin1(dm::qt::kInstanceInterface), m_bus.connection());
        return iface.property("TrayIconAdditions").toUInt();
    }
    void startInstance(QProcess& first) {
        launch(first, {});
        ASSERT_TRUE(spinUntil([&] { return instanceOnBus(); }, 60000)) << first.readAllStandardError().toStdString();
    }

    dm::test::TempDir m_dir;
    PrivateBus m_bus;
    QProcessEnvironment m_env;
};

TEST_F(ProcessTest, SecondStartEndsAtOnceAndTheFirstReaddsItsIcon) {
    QProcess first;
    startInstance(first);
    EXPECT_TRUE(dm::app::InstanceLock::isHeld(dataRoot() / "lockfile"));
    EXPECT_EQ(trayAdditions(), 1u);

    EXPECT_EQ(runToEnd({}), 0);
    EXPECT_TRUE(spinUntil([&] { return trayAdditions() == 2u; }, 10000));
    EXPECT_EQ(first.state(), QProcess::Running);

    QString err;
    EXPECT_EQ(runToEnd({QStringLiteral("--new")}, &err), 0) << err.toStdString();
    EXPECT_EQ(runToEnd({QStringLiteral("--quit")}, &err), 0) << err.toStdString();
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(dm::app::InstanceLock::isHeld(dataRoot() / "lockfile"));
    // The memo --new asked for was saved at the end.
    EXPECT_EQ(dm::listMatchingFiles(dataRoot(), "DRP*.DRD").size(), 1u);
}

TEST_F(ProcessTest, RequestWithoutARunningInstanceFails) {
    for (const char* request : {"--quit", "--new", "--new-at-mouse", "--broadcast"}) {
        QString err;
        EXPECT_EQ(runToEnd({QString::fromLatin1(request)}, &err), 1) << request;
        EXPECT_TRUE(err.startsWith(QStringLiteral("deskmemo: no deskmemo is running for "))) << err.toStdString();
        EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
    }
}

TEST_F(ProcessTest, WithoutADisplayOnlyTheStartNeedsOneAndSaysSoInOneLine) {
    forgetTheDisplay();
    QString out, err;
    EXPECT_EQ(runCapturing({QStringLiteral("--version")}, &out, &err), 0) << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("deskmemo " DM_PROJECT_VERSION "\n"));
    EXPECT_EQ(runCapturing({QStringLiteral("--help")}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("usage: deskmemo"))) << out.toStdString();
    for (const char* option : {"/P", "--home", "--new", "--quit", "--version", "offscreen"})
        EXPECT_TRUE(out.contains(QString::fromLatin1(option))) << option;
    // A request reaches the bus without a display: here nobody runs, and it says that.
    EXPECT_EQ(runCapturing({QStringLiteral("--quit")}, &out, &err), 1);
    EXPECT_TRUE(err.startsWith(QStringLiteral("deskmemo: no deskmemo is running for "))) << err.toStdString();

    // Starting the program: one line with the way to run headless, exit code 1, nothing held.
    EXPECT_EQ(runCapturing({}, &out, &err), 1);
    EXPECT_TRUE(err.startsWith(QStringLiteral("deskmemo: no display"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen")));
    EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
    EXPECT_FALSE(dm::app::InstanceLock::isHeld(dataRoot() / "lockfile"));

    // A display that does not answer ends the same way instead of Qt's abort.
    m_env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(40000 + ::getpid() % 20000));
    EXPECT_EQ(runCapturing({}, &out, &err), 1);
    EXPECT_TRUE(err.startsWith(QStringLiteral("deskmemo: no display"))) << err.toStdString();
    EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
}

TEST_F(ProcessTest, TerminationSignalEndsLikeTheExitCommand) {
    dm::reg::Store(m_dir / "registry").setDword(dm::reg::Hive::CurrentUser, dm::settings::kKeyPath, "Sleep", 1);
    QProcess first;
    startInstance(first);
    // The absent mode toggled through the menu would be written at the end; here the shut-down
    // writes the settings it holds, so change the file underneath and see it rewritten.
    dm::reg::Store(m_dir / "registry").setDword(dm::reg::Hive::CurrentUser, dm::settings::kKeyPath, "Sleep", 0);
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    uint32_t sleep = 0;
    dm::reg::Store(m_dir / "registry").getDword(dm::reg::Hive::CurrentUser, dm::settings::kKeyPath, "Sleep", sleep);
    EXPECT_EQ(sleep, 1u);
}

// A private X server for one test: Xvfb picks a free display number and tells it.
class PrivateDisplay {
public:
    PrivateDisplay() {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForStarted(10000)) return;
        while (!m_server.canReadLine() && m_server.waitForReadyRead(10000)) {
        }
        const QString number = QString::fromUtf8(m_server.readLine()).trimmed();
        if (!number.isEmpty()) m_display = QLatin1Char(':') + number;
    }
    ~PrivateDisplay() {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    const QString& display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

// Runs xdotool to its end (at most 20 s) and returns what it printed.
QString xdotool(const QProcessEnvironment& env, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST_F(ProcessTest, TypedMemoIsOnDiskWhenTheProgramIsKilledSoonAfter) {
    PrivateDisplay x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    m_env.insert(QStringLiteral("DISPLAY"), x.display());
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The directory server as the address book: no own-entry dialog holds the input.
    dm::reg::Store(m_dir / "registry").setDword(dm::reg::Hive::CurrentUser, dm::settings::kKeyPath, "UseAddress1", 2);
    QProcess program;
    startInstance(program);
    ASSERT_EQ(runToEnd({QStringLiteral("--new")}), 0);
    const QString pid = QString::number(program.processId());
    const QString memo = xdotool(m_env, {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--pid"), pid, QStringLiteral("--name"), QStringLiteral("^deskmemo$")})
                             .section(QLatin1Char('\n'), 0, 0);
    ASSERT_FALSE(memo.isEmpty()) << "no memo window";
    xdotool(m_env, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), memo});
    // Keys that come before the program has taken the focus in would go nowhere.
    EXPECT_EQ(trayAdditions(), 1u);
    dm::test::spin(300);
    EXPECT_EQ(trayAdditions(), 1u);
    xdotool(m_env, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("typed before the kill")});
    // The program saves a typed memo on its own a few seconds after the typing; how soon depends
    // on the machine's load, so the kill waits for the text on disk (with a generous deadline)
    // instead of a fixed time. Killed without a chance to save, the memo must be whole.
    EXPECT_EQ(trayAdditions(), 1u);
    const auto savedBody = [this]() -> std::optional<std::string> {
        const std::vector<std::string> files = dm::listMatchingFiles(dataRoot(), "DRP*.DRD");
        if (files.size() != 1) return std::nullopt;
        dm::memo::Memo saved;
        if (!dm::memo::readMemoFile(dataRoot() / files[0], dm::memo::BodyKind::Text, {}, false, saved).ok())
            return std::nullopt;
        return saved.body;
    };
    const bool typedOnDisk = dm::test::spinUntil([&] {
        const std::optional<std::string> body = savedBody();
        return body && body->find("typed before the kill") != std::string::npos;
    }, 60000);
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_TRUE(typedOnDisk) << "not saved within a minute of typing";

    const std::vector<std::string> files = dm::listMatchingFiles(dataRoot(), "DRP*.DRD");
    ASSERT_EQ(files.size(), 1u);
    dm::memo::Memo saved;
    ASSERT_TRUE(dm::memo::readMemoFile(dataRoot() / files[0], dm::memo::BodyKind::Text, {}, false, saved).ok());
    EXPECT_NE(saved.body.find("typed before the kill"), std::string::npos) << saved.body;
}

TEST_F(ProcessTest, QuitAndSignalsEndWithoutDialogsAndReportWhatWasNotSaved) {
    // --quit: the answer waits for the exit save and names what could not be written.
    QProcess first;
    startOnAFullDisk(first);
    QString err;
    EXPECT_EQ(runToEnd({QStringLiteral("--new")}, &err), 0) << err.toStdString();
    EXPECT_EQ(runToEnd({QStringLiteral("--quit")}, &err), 1);
    EXPECT_TRUE(err.startsWith(QStringLiteral("deskmemo: not saved at exit: (빈 메모) (DRP"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("; 설정: RegDB에 정보를 추가할 수 없습니다."))) << err.toStdString();
    EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
    ASSERT_TRUE(first.waitForFinished(30000)) << "the instance waits on a dialog";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 1);
    EXPECT_TRUE(first.readAllStandardError().contains("deskmemo: not saved at exit: (빈 메모) (DRP"));

    // A termination signal ends it the same way, without a dialog nobody could answer.
    QProcess second;
    startOnAFullDisk(second);
    EXPECT_EQ(runToEnd({QStringLiteral("--new")}, &err), 0) << err.toStdString();
    ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
    ASSERT_TRUE(second.waitForFinished(30000)) << "the instance waits on a dialog";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardError().contains("deskmemo: not saved at exit: 설정:"));
    EXPECT_TRUE(dm::listMatchingFiles(dataRoot(), "DR*").empty());
}

TEST(RestartHelper, CarriedInTheProgramAndWaitsForTheLock) {
    dm::test::qtApp();
    QFile built(QStringLiteral(RESTART_HELPER_EXE));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    EXPECT_EQ(dm::app::restartHelperImage(), built.readAll().toStdString());

    dm::test::TempDir dir;
    dm::app::InstanceLock lock;
    ASSERT_EQ(lock.acquire(dir / "lockfile"), dm::app::InstanceLock::Result::Acquired);
    const std::filesystem::path marker = dir / "restarted";
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ASSERT_TRUE(dm::app::startRestartHelper(dir.path(), dir / "lockfile", "/bin/sh",
                                            {"-c", "echo \"$0\" > \"$1\"", "again", marker.string()}));
    EXPECT_TRUE(std::filesystem::exists(dir / dm::app::kRestartHelperName));
    dm::test::spin(1200); // several polls while the lock is held
    EXPECT_FALSE(std::filesystem::exists(marker));
    lock.release();
    ASSERT_TRUE(spinUntil([&] { return std::filesystem::exists(marker) && std::filesystem::file_size(marker) > 0; }, 30000));
    std::string text;
    QFile m(QString::fromStdString(marker.string()));
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    EXPECT_EQ(m.readAll().trimmed(), QByteArray("again"));
}

} // namespace
