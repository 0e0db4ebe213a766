// SPDX-License-Identifier: MIT
// The "배경 그림" page's picture tools, through the image library loaded by name.
#include "shell/settingsui/settingspages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>

#include <functional>

#include "platform/prompter.h"
#include "shell/settings/backgroundlist.h"
#include "testsupport/answerdialog.h"
#include "testsupport/qtapp.h"
#include "testsupport/tempdir.h"

using namespace dm::settingsui;

namespace {

// Each test gets a temporary store and home folder holding one 24×12 grey bitmap, and a settings
// dialog whose background page has that picture selected.
class BackgroundPageTest : public ::testing::Test {
protected:
    // The QApplication must exist before any widget is built, which is why it is the first member.
    QApplication& app = dm::test::qtApp();
    dm::test::TempDir dir;
    dm::reg::Store store{dir / "registry"};
    dm::ScriptedPrompter scripted;
    // While `scope` lives, messages from the code go to `scripted`, and the tests read them back
    // through texts().
    dm::ScopedPrompter scope{scripted};
    SettingsContext ctx;
    std::unique_ptr<SettingsDialog> dialog;
    BackgroundPage* page = nullptr;

    void SetUp() override {
        ctx.store = &store;
        ctx.appHome = dir / "home";
        // The AdvImg folder must exist before the bitmap is saved into it.
        std::filesystem::create_directories(picture().parent_path());
        QImage grey(24, 12, QImage::Format_RGB32);
        grey.fill(QColor(100, 100, 100));
        ASSERT_TRUE(grey.save(QString::fromStdString(picture().string()), "BMP"));
        dialog = std::make_unique<SettingsDialog>(dm::settings::load(store, ctx.environment), ctx);
        // Searches the page stack because the page's position is not fixed.
        for (int i = 0; i < dialog->pageStack()->count() && !page; ++i)
            page = dynamic_cast<BackgroundPage*>(dialog->pageStack()->widget(i));
        ASSERT_NE(page, nullptr);
        auto* list = dialog->findChild<QListWidget*>("Pictures");
        // The grey bitmap must be the only picture. Row 0 is selected so the tools act on it.
        ASSERT_EQ(list->count(), 1);
        list->setCurrentRow(0);
    }
    std::filesystem::path picture() const { return dir / "home/AdvImg/grey.bmp"; }
    QImage pictureNow() const { return QImage(QString::fromStdString(picture().string())); }
};

TEST_F(BackgroundPageTest, ToolsWithoutTheLibraryOrItsFunctionSaySoAndChangeNothing) {
    // Covers two failures: a path that does not exist, and a real library without the image
    // functions. Clearing `scripted` each round makes each round expect exactly three identical
    // messages.
    for (const std::string& library : {std::string("/nonexistent/libradozade.so"), std::string(BRIGHTFILTER)}) {
        scripted.clear();
        page->setImageLibrary(library); // the second is a library, but not the image library
        EXPECT_FALSE(page->importPicture(QString::fromStdString(picture().string())));
        page->resizeSelected();
        page->brightenSelected();
        EXPECT_EQ(scripted.texts(), std::vector<std::string>(3, "이미지 처리 DLL들을 읽을 수 없습니다.")) << library;
    }
    // Neither failing round may touch the file.
    EXPECT_EQ(pictureNow().size(), QSize(24, 12));
}

TEST_F(BackgroundPageTest, BrightnessAndResizeToolsRewriteTheSelectedPicture) {
    // Run before the Filter folder exists, so this first call must fail with the message.
    page->brightenSelected(); // no "Filter" folder yet
    EXPECT_EQ(scripted.texts(), std::vector<std::string>{"이미지 처리 DLL들을 읽을 수 없습니다."});
    std::filesystem::create_directories(dir / "home" / dm::settings::kFilterFolder);
    std::filesystem::copy_file(BRIGHTFILTER, dir / "home" / dm::settings::kFilterFolder / "brightfilter.flt");

    // Queues the answer for the next dialog: set the sliders, then press "확인".
    dm::test::answerDialog(
        [](QWidget& d) {
            d.findChild<QSlider*>("Brightness")->setValue(20);
            d.findChild<QSlider*>("Contrast")->setValue(50);
        },
        "확인");
    page->brightenSelected();
    // The grey of 100 is expected to come out as 120.
    EXPECT_EQ(pictureNow().pixelColor(3, 3), QColor(120, 120, 120));

    // Only the width is set; the expected 12×6 shows the height keeping the 2:1 proportion.
    dm::test::answerDialog([](QWidget& d) { d.findChild<QSpinBox*>("Width")->setValue(12); }, "확인");
    page->resizeSelected();
    EXPECT_EQ(pictureNow().size(), QSize(12, 6));
    // Only the message from the first, failed call may have been recorded.
    EXPECT_EQ(scripted.texts().size(), 1u) << "no further messages";
}

} // namespace
