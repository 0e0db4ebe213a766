// SPDX-License-Identifier: MIT
#include "platform/qt/dbusnames.h"
#include "platform/qt/dialogsontop.h"
#include "platform/qt/modalcounter.h"
#include "platform/qt/qtprompter.h"
#include "testsupport/qtapp.h"
#include "testsupport/tempdir.h"

#include <QDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>


namespace {

// The D-Bus rules for a well-known name: at least two dot-separated elements, none starting with a
// digit, and at most 255 characters.
bool validBusName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+$"));
    return name.size() <= 255 && re.match(name).hasMatch();
}

// A trailing slash, "..", "." and a symbolic link must all give the same name as the plain path,
// while a different folder must not.
TEST(DbusNames, OneNamePerFolderWhateverItsSpelling) {
    dm::test::TempDir dir;
    std::filesystem::create_directories(dir / "a/DeskTop");
    std::filesystem::create_directories(dir / "b/DeskTop");
    // link points at a, so link/DeskTop resolves to the same existing folder as a/DeskTop.
    std::filesystem::create_directory_symlink(dir / "a", dir / "link");
    const QString a = dm::qt::instanceServiceName(dir / "a/DeskTop");
    EXPECT_TRUE(validBusName(a)) << a.toStdString();
    EXPECT_EQ(a, dm::qt::instanceServiceName(dir.path() / "a/DeskTop/"));
    EXPECT_EQ(a, dm::qt::instanceServiceName(dir.path() / "b/../a/./DeskTop"));
    EXPECT_EQ(a, dm::qt::instanceServiceName(dir.path() / "link/DeskTop"));
    EXPECT_NE(a, dm::qt::instanceServiceName(dir / "b/DeskTop"));
    // A folder that does not exist yet still gets a stable, valid name.
    EXPECT_EQ(dm::qt::instanceServiceName(dir / "c/DeskTop"), dm::qt::instanceServiceName(dir / "c/DeskTop"));
    // A relative path with a space and Hangul still yields a valid name, since only hex digits of
    // the digest enter the name.
    EXPECT_TRUE(validBusName(dm::qt::instanceServiceName("relative/한글 폴더")));
}

// The first assertion expects that no earlier test left a ModalScope open.
TEST(ModalCounter, CountsNestedScopesAndNeverGoesNegative) {
    ASSERT_EQ(dm::qt::ModalCounter::count(), 0);
    {
        dm::qt::ModalScope outer;
        {
            dm::qt::ModalScope inner;
            EXPECT_EQ(dm::qt::ModalCounter::count(), 2);
        }
        EXPECT_EQ(dm::qt::ModalCounter::count(), 1);
    }
    // Lowering at zero must leave the count at 0 rather than going below it.
    dm::qt::ModalCounter::lower();
    EXPECT_EQ(dm::qt::ModalCounter::count(), 0);
}

// Checks both the widget's flag and the native window's flag. The window handle exists only once
// the widget has been shown.
bool staysOnTop(const QWidget& w) {
    return (w.windowFlags() & Qt::WindowStaysOnTopHint) && w.windowHandle() &&
           (w.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
}

TEST(DialogsOnTop, DialogsAndMessageBoxesStandAboveOtherWindows) {
    dm::test::qtApp();
    dm::qt::keepDialogsOnTop();
    dm::qt::keepDialogsOnTop(); // once is enough

    QWidget memo(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    memo.show();
    QWidget plain;
    plain.show();
    // A plain top-level widget must not be given the hint; only dialogs are raised.
    EXPECT_FALSE(plain.windowFlags() & Qt::WindowStaysOnTopHint); // only dialogs are raised

    QDialog dialog(&memo); // owned by a memo, as the memo's own dialogs are
    dialog.show();
    EXPECT_TRUE(staysOnTop(dialog));
    // Hiding and showing again must keep the hint on the recreated or reshown window.
    dialog.hide();
    dialog.show();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(staysOnTop(dialog));

    // The prompter's message boxes too, while they wait for an answer.
    bool checked = false;
    // ask blocks in the message box's own event loop, so this zero-delay timer fires while the box
    // is shown. Accepting the box lets ask return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(staysOnTop(*box));
        checked = true;
        box->accept();
    });
    dm::qt::QtPrompter prompter(QStringLiteral("deskmemo"));
    prompter.ask({"확인", "", dm::PromptIcon::Information, dm::PromptButtons::Ok});
    // checked proves the timer really ran while the box was up, so the assertions inside it took
    // effect.
    EXPECT_TRUE(checked);
}

} // namespace
