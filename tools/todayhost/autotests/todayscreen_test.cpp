// SPDX-License-Identifier: MIT
// The Today screen with the todaymemo item: loading, the first queries laying the item out, the
// count shown, clearing the cache.
#include "platform/atomicfile.h"
#include "platform/device/deviceroot.h"
#include "testsupport/devicetestroot.h"
#include "testsupport/qtapp.h"
#include "tools/todayhost/todayscreen.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {
using dm::todayhost::TodayScreen;
namespace fs = std::filesystem;

TEST(TodayScreen, ShowsTheMemoCountOnceTheItemIsLaidOut) {
    dm::test::qtApp();
    dm::test::DeviceTestRoot root;
    const fs::path folder = dm::device::hostPath(u"\\Program Files\\pocketmemo\\DeskTop");
    fs::create_directories(folder);
    ASSERT_TRUE(dm::writeFileAtomically(folder / "VMT0001.VMC", "x"));

    TodayScreen screen;
    QString error;
    EXPECT_FALSE(screen.addItem(QStringLiteral("/nonexistent/libitem.so"), &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(screen.addItem(QStringLiteral(TODAYMEMO_PLUGIN), &error)) << error.toStdString();
    ASSERT_EQ(screen.itemCount(), 1);
    QWidget* item = screen.itemWidget(0);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->accessibleName(), "메모 확인 중...");

    screen.refresh();
    EXPECT_EQ(screen.itemRecord(0).height, 22);
    EXPECT_EQ(item->geometry(), QRect(0, TodayScreen::kHeaderHeight, 240, 22));
    screen.refresh();
    EXPECT_EQ(item->accessibleName(), "1개의 메모 있음");

    screen.clearCache();
    screen.refresh();
    screen.refresh();
    EXPECT_EQ(item->accessibleName(), "1개의 메모 있음");
}

} // namespace

// The program takes its item plug-ins from --plugin in either spelling; the application object
// never sees them (it would read "--plugin FILE" as an input plug-in of its own).
TEST(TodayHost, LoadsThePluginsNamedOnItsCommandLine) {
    dm::test::qtApp();
    dm::test::DeviceTestRoot root;
    for (const QStringList& args :
         {QStringList{"--plugin", "/nonexistent/a.so"}, QStringList{"--plugin=/nonexistent/a.so"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(TODAYHOST_PROGRAM), args);
        ASSERT_TRUE(host.waitForStarted());
        QByteArray said;
        for (int i = 0; i < 200 && !said.contains("todayhost: ") && host.state() == QProcess::Running; ++i) {
            host.waitForReadyRead(100);
            said += host.readAllStandardError();
        }
        host.kill();
        host.waitForFinished();
        said += host.readAllStandardError();
        EXPECT_TRUE(said.contains("todayhost: ") && said.contains("/nonexistent/a.so")) << said.toStdString();
        EXPECT_FALSE(said.contains("No such plugin for")) << said.toStdString();
    }
}
