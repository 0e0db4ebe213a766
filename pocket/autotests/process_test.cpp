// SPDX-License-Identifier: MIT
// The pocketmemo program on a private session bus: one instance per handheld, the handheld sync
// provider's end notice answered with "deskmemoCountChanged", a termination signal ending it as
// "종료" does, its program link on the handheld.
#include "platform/device/deviceroot.h"
#include "platform/device/programs.h"
#include "platform/qt/dbusnames.h"
#include "pocket/core/settings.h"
#include "testsupport/devicetestroot.h"
#include "testsupport/privatebus.h"
#include "testsupport/qtapp.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {
namespace fs = std::filesystem;

// Counts the count-changed signals that reach it over the private bus.
class Notices : public QObject {
    Q_OBJECT
public:
    int countChanged = 0;
public slots:
    void onCountChanged() { ++countChanged; }
};

// Runs the real program binary against a private session bus and a private device root, so it
// cannot meet a user's running instance.
class ProcessTest : public ::testing::Test {
protected:
    // The child gets the private bus address, the offscreen Qt platform so it needs no display,
    // and the test device root through the environment.
    void SetUp() override {
        ASSERT_FALSE(m_bus.address().isEmpty()) << "dbus-daemon did not start";
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.insert(QStringLiteral("DESKMEMO_DEVICE_ROOT"), QString::fromStdString(m_root.path().string()));
    }
    void launch(QProcess& p) {
        p.setProcessEnvironment(m_env);
        // POCKETMEMO_EXE is a path given to the test at build time.
        p.start(QStringLiteral(POCKETMEMO_EXE), {});
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    bool running() {
        // The service name is derived from the device root, so one name, and thus one running
        // program, exists per handheld.
        return m_bus.connection().interface()->isServiceRegistered(dm::qt::pocketServiceName(m_root.path())).value();
    }

    QApplication& m_app = dm::test::qtApp();
    dm::test::DeviceTestRoot m_root;
    dm::test::PrivateBus m_bus;
    QProcessEnvironment m_env;
};

TEST_F(ProcessTest, OneProgramPerHandheldAnsweringTheSyncNotices) {
    QProcess first;
    launch(first);
    // Waiting for the registered name shows the program has fully started. On failure the child's
    // standard error is printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return running(); }, 60000)) << first.readAllStandardError().toStdString();
    // Starting also places the program link on the handheld, a symlink to the executable.
    EXPECT_EQ(fs::read_symlink(dm::device::hostPath(dm::device::pocketmemoProgram())), fs::path(POCKETMEMO_EXE));

    // A second launch for the same handheld finds the name taken and exits with code 0. The first
    // instance keeps running.
    QProcess second;
    launch(second);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    const QString service = dm::qt::pocketServiceName(m_root.path());
    QDBusMessage save = QDBusMessage::createMethodCall(service, QString::fromLatin1(dm::qt::kPocketPath),
                                                       QString::fromLatin1(dm::qt::kPocketInterface), QStringLiteral("Save"));
    // This is a blocking call with a 30-second timeout. An error reply fails the test with its
    // message.
    const QDBusMessage saved = m_bus.connection().call(save, QDBus::Block, 30000);
    ASSERT_EQ(saved.type(), QDBusMessage::ReplyMessage) << saved.errorMessage().toStdString();
    EXPECT_EQ(saved.arguments().value(0).toBool(), true) << "answered once the memo shown is saved";

    Notices notices;
    QDBusConnection bus = m_bus.connection();
    // Empty service, path and sender accept the signal from any sender and path. Only the
    // interface and signal name must match.
    ASSERT_TRUE(bus.connect(QString(), QString(), QString::fromLatin1(dm::qt::kDeviceInterface),
                            QString::fromLatin1(dm::qt::kCountChangedSignal), &notices, SLOT(onCountChanged())));
    QDBusMessage end = QDBusMessage::createSignal(QStringLiteral("/devsync"), QString::fromLatin1(dm::qt::kSyncInterface),
                                                  QString::fromLatin1(dm::qt::kSyncUpdateSignal));
    // The argument 2 is the end-of-synchronisation notice. The program answers it by re-reading
    // the folder and emitting the count-changed signal.
    end << uint(2);
    ASSERT_TRUE(bus.send(end));
    EXPECT_TRUE(QTest::qWaitFor([&] { return notices.countChanged > 0; }, 30000)) << "the folder was read again";

    ::kill(pid_t(first.processId()), SIGTERM);
    // After SIGTERM the program must end normally and write its settings key, as the quit command
    // does.
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(dm::device::registry().keyExists(dm::reg::Hive::CurrentUser, dm::pocket::kStatusKey))
        << "ended as 종료 ends it: the settings were written";
}

} // namespace

#include "process_test.moc"
