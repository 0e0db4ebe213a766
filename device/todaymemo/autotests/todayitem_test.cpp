// SPDX-License-Identifier: MIT
// The todaymemo plug-in as a Today screen loads it: its two exports, the line it shows as the
// refresh queries come, its painting on the screen's watermark, and the tap that starts
// pocketmemo.
#include "platform/atomicfile.h"
#include "platform/cp949.h"
#include "platform/device/deviceroot.h"
#include "platform/qt/todayitem.h"
#include "platform/qt/dbusnames.h"
#include "testsupport/devicetestroot.h"
#include "testsupport/privatebus.h"
#include "testsupport/qtapp.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDialog>
#include <QLibrary>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

namespace {
namespace fs = std::filesystem;
using namespace dm::today;

// A Today screen that answers what items ask: a green watermark and blue text.
class Screen : public QWidget {
public:
    // How many watermark requests this screen has answered.
    int watermarks = 0;

protected:
    // Answers the two custom events an item sends to its parent; every other event goes to
    // QWidget.
    bool event(QEvent* e) override {
        if (int(e->type()) == kDrawWatermark) {
            auto* w = static_cast<DrawWatermarkEvent*>(e);
            w->painter->fillRect(w->rect, Qt::green);
            ++watermarks;
            return true;
        }
        if (int(e->type()) == kGetColour) {
            static_cast<GetColourEvent*>(e)->colour = QColor(0, 0, 255);
            return true;
        }
        return QWidget::event(e);
    }
};

class TodayItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The plug-in is loaded from the path in TODAYMEMO_PLUGIN, and both C exports are resolved
        // by name as the Today screen resolves them.
        ASSERT_TRUE(m_plugin.load()) << m_plugin.errorString().toStdString();
        m_create = reinterpret_cast<InitializeCustomItemFn>(m_plugin.resolve("InitializeCustomItem"));
        m_options = reinterpret_cast<CustomItemOptionsFn>(m_plugin.resolve("CustomItemOptionsDlgProc"));
        ASSERT_TRUE(m_create && m_options);
        m_screen.resize(240, 100);
    }

    QWidget* create() { return m_create(&m_record, &m_screen); }
    // Sends one refresh query for m_record and returns whether the item asked for a new layout;
    // the item writes a reported height into m_record.
    bool query(QWidget* item) {
        QueryRefreshCacheEvent event(&m_record);
        QCoreApplication::sendEvent(item, &event);
        return event.refresh;
    }
    static void memo(const std::string& name) {
        // Always the default installation folder, so these files count only where the test leaves
        // the registry path unset.
        const fs::path file = dm::device::hostPath(u"\\Program Files\\pocketmemo\\DeskTop\\" + dm::cp949::utf8ToUtf16(name));
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(dm::writeFileAtomically(file, "x"));
    }

    // Members are built in declaration order, so the QApplication exists before m_screen is
    // constructed.
    QApplication& m_app = dm::test::qtApp(); // before any widget
    dm::test::DeviceTestRoot m_root;
    QLibrary m_plugin{QStringLiteral(TODAYMEMO_PLUGIN)};
    InitializeCustomItemFn m_create = nullptr;
    CustomItemOptionsFn m_options = nullptr;
    TodayListItem m_record;
    Screen m_screen;
};

TEST_F(TodayItemTest, SwitchedOffItemHasNoWindow) {
    m_record.enabled = 0;
    // A record marked disabled gets no window.
    EXPECT_EQ(create(), nullptr);
}

TEST_F(TodayItemTest, LineFollowsTheMemoCount) {
    QWidget* item = create();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->windowTitle(), "deskmemo Today");
    // The window is 23 high, while the height reported at the first query is 22.
    EXPECT_EQ(item->size(), QSize(240, 23));
    EXPECT_EQ(item->accessibleName(), "메모 확인 중...");

    EXPECT_TRUE(query(item));
    EXPECT_EQ(m_record.height, 22);
    EXPECT_EQ(item->accessibleName(), "메모 확인 중...") << "the height comes first";
    EXPECT_FALSE(query(item));
    EXPECT_EQ(item->accessibleName(), "메모 없음");

    memo("VMT0001.VMC");
    memo("VMD0002.VMC");
    memo("VMX0001.VMC");
    // Calls the slot by name, as the bus signal would; the next query counts because a notice is
    // pending.
    ASSERT_TRUE(QMetaObject::invokeMethod(item, "countChanged")); // pocketmemo's notice
    query(item);
    EXPECT_EQ(item->accessibleName(), "2개의 메모 있음");

    // Painted on the watermark: white on a PocketPC, the icon, the line in the screen's colour.
    const QImage shot = item->grab().toImage();
    EXPECT_GT(m_screen.watermarks, 0);
    // (235, 2) lies past the text, so it shows the background: white, since the item fills white
    // over the watermark on a PocketPC.
    EXPECT_EQ(shot.pixelColor(235, 2), QColor(Qt::white));
    bool blueText = false;
    // Looks for a strongly blue pixel right of x = 30, where the text starts, to see that the
    // screen's colour was used.
    for (int x = 30; x < 200 && !blueText; ++x)
        for (int y = 0; y < 23 && !blueText; ++y) blueText = shot.pixelColor(x, y).blue() > 200 && shot.pixelColor(x, y).red() < 60;
    EXPECT_TRUE(blueText);
    // (9, 9) lies inside the 16×16 icon drawn from (2, 2).
    EXPECT_NE(shot.pixelColor(9, 9), QColor(Qt::white)) << "the icon at (2, 2)";
}

TEST_F(TodayItemTest, CountChangedNoticeOnTheBusRecountsAtTheNextQuery) {
    dm::test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    // The variable is set only while the item is made, so its constructor connects to the private
    // bus; it is removed again at once.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    QWidget* item = create();
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    query(item);
    query(item);
    ASSERT_EQ(item->accessibleName(), "메모 없음");
    memo("VMT0001.VMC");
    // The count just taken set the countdown to 5, so this query does not count and the new file
    // is not seen.
    query(item);
    EXPECT_EQ(item->accessibleName(), "메모 없음") << "no count between notices before the fifth query";

    // Sent on the interface and with the signal name the item listens for; the item's connection
    // accepts any sender and path.
    ASSERT_TRUE(bus.connection().send(QDBusMessage::createSignal(QString::fromLatin1(dm::qt::kPocketPath),
                                                                 QString::fromLatin1(dm::qt::kDeviceInterface),
                                                                 QString::fromLatin1(dm::qt::kCountChangedSignal))));
    QTest::qWait(1500); // the notice arrives through the event loop
    query(item);        // the second query since the count: only a notice makes it count
    EXPECT_EQ(item->accessibleName(), "1개의 메모 있음");
    delete item;
    // Drops the session-bus connection Qt keeps under that name, so it does not outlive the
    // private bus.
    QDBusConnection::disconnectFromBus(QDBusConnection::sessionBus().name());
}

TEST_F(TodayItemTest, WatermarkShowsWhereTheHandheldIsNoPocketPc) {
    // On this platform the item does not paint white, so the screen's green watermark shows at
    // (235, 2).
    ASSERT_TRUE(dm::device::registry().setString(dm::reg::Hive::LocalMachine, "System\\Platform", "Type", "Palm PC2"));
    QWidget* item = create();
    EXPECT_EQ(item->grab().toImage().pixelColor(235, 2), QColor(Qt::green));
}

TEST_F(TodayItemTest, TapStartsTheInstalledProgram) {
    QWidget* item = create();
    QTest::mouseClick(item, Qt::LeftButton); // nothing installed: nothing happens

    ASSERT_TRUE(dm::device::registry().setString(dm::reg::Hive::LocalMachine, "Software\\Vantrel\\pocketmemo", "Path", "\\Apps\\pm"));
    const fs::path program = dm::device::hostPath(u"\\Apps\\pm\\pocketmemo.exe");
    const fs::path started = m_root.path() / "started";
    fs::create_directories(program.parent_path());
    // The program is a shell script that writes a marker file when run; owner_all makes it
    // executable.
    std::ofstream(program) << "#!/bin/sh\necho started > '" << started.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);

    QTest::mouseClick(item, Qt::LeftButton);
    // The program is started detached, so the test polls for the marker for up to 20 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(started); }, 20000));
}

TEST_F(TodayItemTest, OptionsDialogClosesWithOk) {
    // A zero timer fires inside the dialog's exec loop, where the dialog is the active modal
    // widget, and accepts it.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(m_options(&m_screen), 1);
}

} // namespace
