// SPDX-License-Identifier: MIT
#include "shell/settingsui/settingsdialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>

#include <cstdlib>
#include <fstream>

#include "platform/prompter.h"
#include "platform/qt/colourswatch.h"
#include "shell/settings/autostart.h"
#include "shell/settings/backgroundlist.h"
#include "shell/settingsui/extnetworkdialog.h"
#include "shell/settingsui/settingspages.h"
#include "testsupport/qtapp.h"
#include "support/cfxencrypt.h"
#include "testsupport/tempdir.h"

using namespace dm::settingsui;
using dm::reg::Hive;
namespace settings = dm::settings;

namespace {

// Each test gets a temporary registry store, a scripted prompter and a SettingsContext for a 1280
// by 1024 desktop; the dialogs read and write settings only through ctx.store.
class SettingsDialogTest : public ::testing::Test {
protected:
    dm::test::TempDir dir;
    dm::reg::Store store{dir / "registry"};
    dm::ScriptedPrompter scripted;
    dm::ScopedPrompter scope{scripted};
    SettingsContext ctx;

    void SetUp() override {
        dm::test::qtApp();
        // XDG_CONFIG_HOME points into the temporary folder, so the autostart entry is made under
        // dir/config; TearDown unsets it again.
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ctx.store = &store;
        ctx.environment.logonName = "kimcs";
        // dataRoot is the folder that an empty address book field falls back to, as the folder
        // test checks.
        ctx.environment.dataRoot = (dir / "home/DeskTop").string();
        ctx.environment.screenWidth = 1280;
        ctx.environment.screenHeight = 1024;
        ctx.computerName = "desk-01";
        ctx.ipAddress = "10.0.0.7";
        ctx.appHome = dir / "home";
        ctx.executable = "/usr/bin/deskmemo";
        ctx.defaultDirectoryHost = "dir.example.com";
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    // Each call reloads from the store, so it shows what Ok actually wrote.
    settings::Settings loaded() { return settings::load(store, ctx.environment); }
    // EXPECT_NE reports a missing name but still returns null, so a later dereference crashes the
    // test.
    template <typename W> static W* control(QDialog& d, const char* name) {
        W* w = d.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void clickOk(QDialog& d) { d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); }
};

} // namespace

TEST_F(SettingsDialogTest, ElevenPagesInOrderAllTitlesInSightAtOnce) {
    SettingsDialog d(loaded(), ctx);
    d.show();
    const char* titles[] = {"나의 네트워크 정보", "주소록 파일 폴더", "부재중", "환경", "메모 기본값", "보안",
                            "휴지통", "메모 기본값 확장", "배경 그림", "ActiveSync", "자동 업데이트"};
    QListWidget* list = d.pageList();
    // An ASSERT keeps the loop below from indexing past the list.
    ASSERT_EQ(list->count(), 11);
    ASSERT_EQ(d.pageStack()->count(), 11);
    // The viewport is measured after show(), once layout has given the list its final size.
    const QRect visible = list->viewport()->rect();
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(list->item(i)->text(), QString::fromUtf8(titles[i])) << i;
        // Every title fits whole in the list, without scrolling.
        EXPECT_TRUE(visible.contains(list->visualItemRect(list->item(i)))) << titles[i];
    }
    // Choosing a title shows its page.
    list->setCurrentRow(7);
    // Row 7 is the eighth title, and the transparency spin box lives on that page; it is visible
    // only once the stack has switched to it.
    EXPECT_EQ(d.currentPageTitle(), QString::fromUtf8("메모 기본값 확장"));
    EXPECT_TRUE(d.currentPage()->isAncestorOf(control<QSpinBox>(d, "Transparency")));
    EXPECT_TRUE(control<QSpinBox>(d, "Transparency")->isVisible());
}

TEST_F(SettingsDialogTest, ControlsOfAnOptionThatIsOffAreGreyed) {
    SettingsDialog d(loaded(), ctx); // defaults: no password feature, no transparency, no pictures
    auto* useKey = control<QCheckBox>(d, "UseKey");
    for (const char* name : {"OldPassword", "NewPassword", "ConfirmPassword"})
        EXPECT_FALSE(control<QLineEdit>(d, name)->isEnabled()) << name;
    useKey->setChecked(true);
    EXPECT_TRUE(control<QLineEdit>(d, "NewPassword")->isEnabled());
    EXPECT_TRUE(control<QLineEdit>(d, "ConfirmPassword")->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(d, "OldPassword")->isEnabled()); // nothing stored to confirm

    auto* transparency = control<QSpinBox>(d, "Transparency");
    EXPECT_FALSE(transparency->isEnabled());
    control<QCheckBox>(d, "MakeTransparent")->setChecked(true);
    EXPECT_TRUE(transparency->isEnabled());

    EXPECT_FALSE(control<QListWidget>(d, "Pictures")->isEnabled());
    control<QCheckBox>(d, "UseBackground")->setChecked(true);
    EXPECT_TRUE(control<QListWidget>(d, "Pictures")->isEnabled());

    // A dialog opened over a stored passKey enables OldPassword at once, and unchecking UseKey
    // greys it again.
    settings::Settings withPassword = loaded();
    withPassword.useKey = true;
    // CfxEncrypt writes the encoded form of "secret" for the name "kimcs" into passKey.
    CfxEncrypt("kimcs", "secret", withPassword.passKey);
    SettingsDialog again(withPassword, ctx);
    EXPECT_TRUE(control<QLineEdit>(again, "OldPassword")->isEnabled());
    control<QCheckBox>(again, "UseKey")->setChecked(false);
    EXPECT_FALSE(control<QLineEdit>(again, "OldPassword")->isEnabled());
}

TEST_F(SettingsDialogTest, MemoColourIsPickedFromSwatches) {
    SettingsDialog d(loaded(), ctx);
    // Index 4 is the fifth page, the memo defaults, and the cast gives access to setColourAsker.
    auto* page = dynamic_cast<MemoDefaultsPage*>(d.pageStack()->widget(4));
    ASSERT_NE(page, nullptr);
    auto* first = control<dm::qt::ColourSwatch>(d, "DefMemoColorIndex_0");
    EXPECT_TRUE(first->isChecked());
    EXPECT_EQ(first->text(), "1");
    // The first swatch is labelled "1" and starts checked for a defMemoColorIndex of 0.
    EXPECT_EQ(first->colour(), QColor(0xff, 0xff, 0x99));
    // The pattern needs digits after the underscore, so the custom swatch is not among the 13
    // counted.
    EXPECT_EQ(d.findChildren<dm::qt::ColourSwatch*>(QRegularExpression("^DefMemoColorIndex_[0-9]+$")).size(), 13);

    // The custom swatch asks for a colour; cancelling keeps the choice as it was.
    page->setColourAsker([](const QColor&) { return QColor(); });
    // The first asker returns an invalid QColor, which counts as cancelling and leaves the choice
    // unchanged.
    control<dm::qt::ColourSwatch>(d, "DefMemoColorIndex_custom")->click();
    page->setColourAsker([](const QColor&) { return QColor(1, 2, 3); });
    control<dm::qt::ColourSwatch>(d, "DefMemoColorIndex_custom")->click();
    clickOk(d);
    // The custom QColor(1, 2, 3) is stored with red in the low byte, then green, then blue, and
    // 0x01 in the top byte, giving 0x01030201.
    EXPECT_EQ(loaded().defMemoColorIndex, 0x01030201u);

    // A custom colour in force opens checked; a palette display offers the first seven.
    ctx.environment.colourDepth = 8;
    SettingsDialog few(loaded(), ctx);
    // This prefix pattern also matches the custom swatch, so 7 counts every swatch present.
    EXPECT_EQ(few.findChildren<dm::qt::ColourSwatch*>(QRegularExpression("^DefMemoColorIndex_")).size(), 7);
    ctx.environment.colourDepth = 32;
    // Back at 32 bits, the stored 0x01030201 opens with the custom swatch checked and holding that
    // colour.
    SettingsDialog custom(loaded(), ctx);
    EXPECT_TRUE(control<dm::qt::ColourSwatch>(custom, "DefMemoColorIndex_custom")->isChecked());
    EXPECT_EQ(control<dm::qt::ColourSwatch>(custom, "DefMemoColorIndex_custom")->colour(), QColor(1, 2, 3));
}

TEST_F(SettingsDialogTest, OkWritesChangedValuesAndCancelWritesNothing) {
    {
        SettingsDialog d(loaded(), ctx);
        control<QLineEdit>(d, "Owner")->setText("김철수");
        control<QCheckBox>(d, "Sound")->setChecked(false);
        control<QComboBox>(d, "DateFormat")->setCurrentIndex(9);
        control<QSpinBox>(d, "Transparency")->setValue(200);
        control<QSpinBox>(d, "InitMemoWidth")->setValue(640);
        // reject() drops every edit, so no settings key is created in the store at all.
        d.reject();
    }
    EXPECT_FALSE(store.keyExists(Hive::CurrentUser, settings::kKeyPath));

    SettingsDialog d(loaded(), ctx);
    // There are 16 date and 8 time formats, so indexes 9 and 7 below are in range.
    EXPECT_EQ(control<QComboBox>(d, "DateFormat")->count(), 16);
    EXPECT_EQ(control<QComboBox>(d, "TimeFormat")->count(), 8);
    control<QLineEdit>(d, "Owner")->setText("김철수");
    // Only the text before the first semicolon is kept, so "철수;kim" is stored as "철수".
    control<QLineEdit>(d, "ChatID")->setText("철수;kim");
    control<QCheckBox>(d, "Sound")->setChecked(false);
    control<QCheckBox>(d, "Sleep")->setChecked(true);
    control<QPlainTextEdit>(d, "SleepText")->setPlainText("회의 중입니다.");
    control<QComboBox>(d, "DateFormat")->setCurrentIndex(9);
    control<QComboBox>(d, "TimeFormat")->setCurrentIndex(7);
    // Transparency is set while its spin box is still disabled, before MakeTransparent is checked,
    // and Ok still saves the value.
    control<QSpinBox>(d, "Transparency")->setValue(200);
    control<QCheckBox>(d, "MakeTransparent")->setChecked(true);
    control<QSpinBox>(d, "InitMemoWidth")->setValue(640);
    // Swatch 4 stores the plain index 4, with no top byte as for a custom colour.
    control<dm::qt::ColourSwatch>(d, "DefMemoColorIndex_4")->click();
    control<QCheckBox>(d, "UseRecycled")->setChecked(true);
    control<QCheckBox>(d, "AddrIsNumber")->setChecked(true); // "use the name address"
    clickOk(d);
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(scripted.texts().empty());

    settings::Settings s = loaded();
    EXPECT_EQ(s.owner, "김철수");
    EXPECT_EQ(s.chatId, "철수");
    EXPECT_FALSE(s.sound);
    EXPECT_TRUE(s.sleep);
    EXPECT_EQ(s.sleepText, "회의 중입니다.");
    EXPECT_EQ(s.dateFormat, 9);
    EXPECT_EQ(s.timeFormat, 7);
    EXPECT_EQ(s.transparency, 200);
    EXPECT_TRUE(s.makeTransparent);
    EXPECT_EQ(s.initMemoWidth, 640);
    EXPECT_EQ(s.defMemoColorIndex, 4u);
    EXPECT_TRUE(s.useRecycled);
    // Checking AddrIsNumber saves addrIsNumber as false; the box has the opposite sense of the
    // field.
    EXPECT_FALSE(s.addrIsNumber);
    // After Ok, settings() gives the same values that were written to the store.
    EXPECT_EQ(d.settings().owner, "김철수");
}

TEST_F(SettingsDialogTest, MemoFontSizeShowsInPoints) {
    settings::Settings s = loaded();
    s.font.faceName = "NanumGothic";
    s.font.height = -16; // pixels at 96 dpi
    SettingsDialog d(s, ctx);
    // The size is shown in points: 16 pixels times 72 divided by 96 gives 12pt.
    EXPECT_EQ(control<QLabel>(d, "FontSample")->text(), QStringLiteral("NanumGothic, 12pt"));
}

TEST_F(SettingsDialogTest, ANewAddressBookFolderMustBeAbleToHoldTheBook) {
    // Only the books folder is made; the missing folder is never created.
    std::filesystem::create_directories(dir / "books");
    SettingsDialog d(loaded(), ctx);
    d.show();
    // The dialog is made active so that focus can return to the field that failed.
    QApplication::setActiveWindow(&d);
    QLineEdit* book1 = control<QLineEdit>(d, "AddressBook1");
    book1->setText(QString::fromStdString((dir / "missing").string()));
    // Ok probes the folder first; a missing one raises one message, keeps the dialog open with
    // focus on the field, and writes nothing.
    clickOk(d);
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(scripted.texts(), std::vector<std::string>{"주소록 폴더가 존재하지 않거나 쓰기가 되지 않는 폴더입니다.\n다시 지정하여 주시기 바랍니다."});
    EXPECT_EQ(d.currentPage()->focusWidget(), book1);
    EXPECT_FALSE(store.keyExists(Hive::CurrentUser, settings::kKeyPath));

    book1->setText(QString::fromStdString((dir / "books").string()));
    // An empty second book field passes the check.
    control<QLineEdit>(d, "AddressBook2")->clear();
    clickOk(d);
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(std::filesystem::exists(dir / "books" / "VelPad.hdr")) << "the probe leaves nothing";
    settings::Settings s = loaded();
    EXPECT_EQ(s.addressBook1, (dir / "books").string());
    EXPECT_EQ(s.addressBook2, ctx.environment.dataRoot) << "an empty field takes the data folder";
    EXPECT_EQ(s.useAddress1, 0u);
}

TEST_F(SettingsDialogTest, PasswordChangeChecksOldAndConfirmation) {
    settings::Settings start = loaded();
    CfxEncrypt("kimcs", "old1", start.passKey);
    struct Case { const char* old; const char* fresh; const char* confirm; const char* message; };
    // Each case opens a fresh dialog over a stored "old1". A wrong old password, the placeholder
    // left as it is, or two different new passwords each raise one message, keep the dialog on the
    // security page and write nothing.
    const Case cases[] = {
        {"wrong", "new1", "new1", "이전의 암호가 확인되지 않습니다. 다시 입력 바랍니다."},
        {"tulipsarefresh", "new1", "new1", "이전의 암호가 확인되지 않습니다. 다시 입력 바랍니다."}, // placeholder left
        {"old1", "new1", "new2", "입력한 두개의 새 암호가 서로 다릅니다. 다시 입력 바랍니다."},
        {"old1", "new1", "new1", nullptr},
    };
    for (const Case& c : cases) {
        scripted.clear();
        SettingsDialog d(start, ctx);
        control<QLineEdit>(d, "OldPassword")->setText(c.old);
        control<QLineEdit>(d, "NewPassword")->setText(c.fresh);
        control<QLineEdit>(d, "ConfirmPassword")->setText(c.confirm);
        // UseKey is checked after the boxes are filled; with a key stored, the old-password box is
        // already enabled.
        control<QCheckBox>(d, "UseKey")->setChecked(true);
        clickOk(d);
        if (c.message) {
            EXPECT_EQ(scripted.texts(), std::vector<std::string>{c.message});
            EXPECT_NE(d.result(), QDialog::Accepted);
            EXPECT_EQ(d.currentPageTitle(), "보안");
            EXPECT_FALSE(store.keyExists(Hive::CurrentUser, settings::kKeyPath));
        } else {
            EXPECT_EQ(d.result(), QDialog::Accepted);
            std::string expected;
            // Encoding the same name and password again must give the same bytes, since the stored
            // key is compared with this one.
            CfxEncrypt("kimcs", "new1", expected);
            settings::Settings s = loaded();
            EXPECT_EQ(s.passKey, expected);
            EXPECT_TRUE(s.useKey);
        }
    }
}

TEST_F(SettingsDialogTest, StoredPasswordIsRemovedWithTheOldOneAndEmptyNewBoxes) {
    settings::Settings start = loaded();
    CfxEncrypt("kimcs", "old1", start.passKey);
    // The key is saved to the store first, so its removal can be seen in the store.
    ASSERT_TRUE(settings::savePassKey(store, start.passKey));
    // No is tried first, which refuses Ok and keeps the stored key; Yes then accepts and empties
    // it.
    for (const dm::PromptAnswer answer : {dm::PromptAnswer::No, dm::PromptAnswer::Yes}) {
        scripted.clear();
        scripted.queueAnswer(answer);
        SettingsDialog d(start, ctx);
        control<QCheckBox>(d, "UseKey")->setChecked(true);
        // A correct old password with both new boxes empty means removing the password, which asks
        // kRemovePasswordQuestion.
        control<QLineEdit>(d, "OldPassword")->setText("old1");
        clickOk(d);
        EXPECT_EQ(scripted.texts(), std::vector<std::string>{kRemovePasswordQuestion});
        if (answer == dm::PromptAnswer::No) {
            EXPECT_NE(d.result(), QDialog::Accepted);
            EXPECT_EQ(loaded().passKey, start.passKey);
            continue;
        }
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(loaded().passKey.empty()) << "the removal reaches the store";
    }
    // With nothing stored, turning the feature off is not asked about again.
    settings::Settings cleared = loaded();
    scripted.clear();
    // After removal no key is stored, so OldPassword starts disabled and turning UseKey off asks
    // nothing.
    SettingsDialog off(cleared, ctx);
    EXPECT_FALSE(control<QLineEdit>(off, "OldPassword")->isEnabled());
    control<QCheckBox>(off, "UseKey")->setChecked(false);
    clickOk(off);
    EXPECT_EQ(off.result(), QDialog::Accepted);
    EXPECT_TRUE(scripted.texts().empty());
    EXPECT_FALSE(loaded().useKey);
}

TEST_F(SettingsDialogTest, StoredPasswordShowsThePlaceholderAndUntouchedBoxesChangeNothing) {
    settings::Settings start = loaded();
    CfxEncrypt("kimcs", "old1", start.passKey);
    for (bool useKey : {true, false}) {
        scripted.clear();
        SettingsDialog d(start, ctx);
        // A stored key fills the old box with a fixed placeholder text instead of the password.
        EXPECT_EQ(control<QLineEdit>(d, "OldPassword")->text(), "tulipsarefresh");
        control<QCheckBox>(d, "UseKey")->setChecked(useKey);
        if (!useKey) { // with the feature off the boxes are not looked at
            control<QLineEdit>(d, "NewPassword")->setText("new1");
            control<QLineEdit>(d, "ConfirmPassword")->setText("other");
        }
        clickOk(d);
        EXPECT_EQ(d.result(), QDialog::Accepted) << useKey;
        EXPECT_TRUE(scripted.texts().empty()) << useKey;
        // With UseKey on and the placeholder untouched, or with UseKey off whatever the boxes
        // hold, the passKey stays as it was and no message appears.
        EXPECT_EQ(d.settings().passKey, start.passKey) << useKey;
    }
    // Without a stored password the box starts empty.
    SettingsDialog fresh(loaded(), ctx);
    EXPECT_TRUE(control<QLineEdit>(fresh, "OldPassword")->text().isEmpty());
}

TEST_F(SettingsDialogTest, StartupSwitchCreatesAndRemovesTheEntry) {
    {
        // The inner scope ends this first dialog before autostartEnabled is read; the entry itself
        // is written by Ok.
        SettingsDialog d(loaded(), ctx);
        EXPECT_FALSE(control<QCheckBox>(d, "Autostart")->isChecked());
        control<QCheckBox>(d, "Autostart")->setChecked(true);
        clickOk(d);
    }
    EXPECT_TRUE(settings::autostartEnabled());
    SettingsDialog d(loaded(), ctx);
    EXPECT_TRUE(control<QCheckBox>(d, "Autostart")->isChecked());
    control<QCheckBox>(d, "Autostart")->setChecked(false);
    clickOk(d);
    EXPECT_FALSE(settings::autostartEnabled());
}

TEST_F(SettingsDialogTest, WhatOkCouldNotWriteIsToldOnceEach) {
    // A file at config/autostart blocks the autostart entry, and the file named blocker means no
    // registry can be made below it.
    std::filesystem::create_directories(dir / "config");
    { std::ofstream(dir / "config/autostart") << "not a folder"; }
    { std::ofstream(dir / "blocker") << "x"; }
    dm::reg::Store broken(dir / "blocker/registry"); // cannot be created below a file
    ctx.store = &broken;
    SettingsDialog d(loaded(), ctx);
    control<QCheckBox>(d, "Autostart")->setChecked(true);
    clickOk(d);
    // Each failure is reported once, the registry first and then autostart.
    EXPECT_EQ(scripted.texts(), (std::vector<std::string>{settings::kRegistryWriteFailed, settings::kAutostartFailed}));
    for (const dm::Prompt& p : scripted.prompts()) EXPECT_EQ(p.icon, dm::PromptIcon::Stop);
}

TEST_F(SettingsDialogTest, ExtendedDialogRestartRequestReachesTheSheet) {
    SettingsDialog d(loaded(), ctx);
    scripted.queueAnswer(dm::PromptAnswer::Yes);
    // The extended dialog runs modally inside click(), so its actions are queued on a zero timer
    // that fires from within its event loop.
    QTimer::singleShot(0, [] {
        auto* ext = qobject_cast<ExtNetworkDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(ext, nullptr);
        ext->findChild<QCheckBox*>("UseNetwork")->setChecked(false);
        ext->accept();
    });
    control<QPushButton>(d, "Extended")->click();
    // Switching the network from on to off asks the restart question, and the queued Yes makes the
    // sheet record a restart request.
    EXPECT_EQ(scripted.texts(), std::vector<std::string>{kNetworkChangedMessage});
    EXPECT_TRUE(d.restartRequested());
    clickOk(d);
    // The extended dialog's change reaches the store only when the main dialog's Ok writes it.
    EXPECT_FALSE(loaded().useNetwork);
}

TEST_F(SettingsDialogTest, LaterFeaturePagesReadAndWriteTheirStores) {
    // Stored values are DayLimit 7 and Interval 10 days, and 10 days falls in position 3, which
    // covers 8 to 15.
    ASSERT_TRUE(store.setDword(Hive::CurrentUser, kActiveSyncKey, "DayLimit", 7));
    ASSERT_TRUE(store.setDword(Hive::CurrentUser, kUpdateKey, "Interval", 10));
    std::filesystem::create_directories(dir / "home/AdvImg");
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString((dir / "photo.png").string())));
    ASSERT_TRUE(red.save(QString::fromStdString((dir / "home/AdvImg/sea.bmp").string())));

    SettingsDialog d(loaded(), ctx);
    EXPECT_EQ(control<QSpinBox>(d, "DayLimit")->value(), 7);
    EXPECT_TRUE(control<QCheckBox>(d, "OnlyMine")->isChecked()); // absent: 1
    EXPECT_EQ(control<QComboBox>(d, "Interval")->currentIndex(), 3);
    control<QCheckBox>(d, "DelDesktop")->setChecked(false);
    control<QSpinBox>(d, "OneSizeLimit")->setValue(64);
    // Position 4 is saved as 30 days.
    control<QComboBox>(d, "Interval")->setCurrentIndex(4);

    auto* page = dynamic_cast<BackgroundPage*>(d.pageStack()->widget(8));
    ASSERT_NE(page, nullptr);
    // A missing file cannot be loaded, so the unusable-picture message appears and nothing is
    // added.
    EXPECT_FALSE(page->importPicture(QString::fromStdString((dir / "missing.jpg").string())));
    EXPECT_EQ(scripted.texts(), std::vector<std::string>{"배경 그림으로 사용할 수 없는 그림 파일입니다."});
    // photo.png is converted and saved as photo.bmp beside sea.bmp, giving two list entries.
    ASSERT_TRUE(page->importPicture(QString::fromStdString((dir / "photo.png").string())));
    EXPECT_TRUE(std::filesystem::exists(dir / "home/AdvImg/photo.bmp"));
    auto* list = control<QListWidget>(d, "Pictures");
    ASSERT_EQ(list->count(), 2);
    ASSERT_EQ(list->currentItem()->text(), "photo.bmp"); // the import selects it, unchecked
    EXPECT_EQ(list->currentItem()->checkState(), Qt::Unchecked);
    list->currentItem()->setCheckState(Qt::Checked);
    control<QComboBox>(d, "Position")->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which is the signal the page listens to, so it is
    // emitted here by hand; index 2 is the full mode.
    emit control<QComboBox>(d, "Position")->activated(2);
    control<QCheckBox>(d, "Transparent")->setChecked(true);
    control<QCheckBox>(d, "UseBackground")->setChecked(true);
    clickOk(d);
    ASSERT_EQ(d.result(), QDialog::Accepted);

    // v starts at 99, so a read that left it untouched would show.
    uint32_t v = 99;
    store.getDword(Hive::CurrentUser, kActiveSyncKey, "DelDesktop", v);
    EXPECT_EQ(v, 0u);
    store.getDword(Hive::CurrentUser, kActiveSyncKey, "OneSizeLimit", v);
    EXPECT_EQ(v, 64u);
    store.getDword(Hive::CurrentUser, kUpdateKey, "Interval", v);
    EXPECT_EQ(v, 30u);
    // Only checked pictures are written, so the unchecked sea.bmp is left out.
    auto entries = settings::readBackgroundList(dir / "home/AdvImg/usermark.inf");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].file, "photo.bmp");
    EXPECT_EQ(entries[0].mode, settings::BackgroundEntry::Full);
    EXPECT_TRUE(entries[0].transparent);
}

TEST(UpdateInterval, StoredDaysToListPositionAndBack) {
    // Positions group the days: 0 or less gives 0, 1 gives 1, 2 to 7 give 2, 8 to 15 give 3, and
    // 16 or more give 4.
    const std::pair<int, int> cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {7, 2}, {8, 3}, {15, 3}, {16, 4}, {365, 4}};
    for (auto [days, position] : cases) EXPECT_EQ(updateIntervalPosition(days), position) << days;
    // Each position maps back to a fixed day count, so the round trip is not exact: 10 days reads
    // as position 3 and saves as 15.
    const int stored[] = {0, 1, 7, 15, 30};
    for (int p = 0; p < 5; ++p) EXPECT_EQ(updateIntervalDays(p), stored[p]);
}
