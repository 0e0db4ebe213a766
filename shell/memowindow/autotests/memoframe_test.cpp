// SPDX-License-Identifier: MIT
// The memo frame as the user meets it: the border of inactive memos, the title strip's buttons
// across a change of stacking, and the small dialogs' buttons in Korean.
#include "shell/memowindow/autotests/testhost.h"

#include "platform/qt/colorref.h"
#include "platform/qt/translations.h"
#include "shell/memowindow/passworddialog.h"
#include "testsupport/qtapp.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTest>

using namespace dm::memowindow;

namespace {

// Checks the memo frame on screen through a test host: which memos draw their border, where a
// click hits the title strip's stacking button, and the Korean texts of the password and opacity
// dialogs. Windows are made active with activateWindow followed by a wait. Clicks are mouse events
// sent straight to the memo.
class MemoFrameTest : public ::testing::Test {
protected:
    QApplication& app = dm::test::qtApp();
    dm::test::TempDir home;
    TestHost host{home.path()};
    QWidget elsewhere; // takes the activation away from the memo

    static void activate(QWidget& w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Sends a left press and release at a local point straight to the widget, without the event
    // queue; only the press carries the left button in its button state.
    static void click(QWidget& w, QPoint local) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, QPointF(local), QPointF(w.mapToGlobal(local)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&w, &e);
        }
    }
};

} // namespace

TEST_F(MemoFrameTest, HideBorderDropsTheFrameOfInactiveMemosOnly) {
    MemoWindow& w = host.newMemo();
    const QColor light = dm::qt::fromColorRef(w.colour(kColourHighlight));
    ASSERT_NE(light, w.fillColour());
    // x 0 is the border's outermost column, so its pixel is the highlight colour when the frame is
    // drawn and the fill colour when it is not.
    const QPoint leftEdge(0, w.height() / 2); // below the title strip, above the status line
    struct Case { bool hideBorder; bool active; bool framed; };
    // The frame is dropped only when hideBorder is set and the memo is inactive; an active memo is
    // framed in both settings.
    const Case cases[] = {{false, false, true}, {false, true, true}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases) {
        host.values.hideBorder = c.hideBorder;
        activate(c.active ? static_cast<QWidget&>(w) : elsewhere);
        ASSERT_EQ(w.borderShown(), c.framed) << c.hideBorder << c.active;
        const QImage shot = w.grab().toImage();
        EXPECT_EQ(shot.pixelColor(leftEdge), c.framed ? light : w.fillColour()) << c.hideBorder << c.active;
    }
}

TEST_F(MemoFrameTest, StripButtonsStayButtonsAfterTheStackingChanges) {
    host.values.showTitle = false; // the strip's buttons show only while the memo is active
    MemoWindow& w = host.newMemo();
    activate(w);
    // kIconStacking is measured from the right edge, and adding 8 aims inside the stacking button
    // at y 10 in the strip.
    const QPoint stackingButton(w.width() - kIconStacking + 8, 10);
    // Each click steps the stacking from normal to top, then to bottom, then back to normal.
    const Stacking expected[] = {Stacking::Top, Stacking::Bottom, Stacking::Normal};
    for (const Stacking next : expected) {
        ASSERT_TRUE(w.titleShown());
        click(w, stackingButton);
        EXPECT_EQ(w.stacking(), next);
        // Changing the stacking re-creates the window, so the loop waits for it to be active
        // again, since the strip's buttons show only on an active memo.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w)) << "the re-created window is active again";
    }
}

TEST_F(MemoFrameTest, PasswordAndOpacityDialogsAnswerInKorean) {
    ASSERT_TRUE(dm::qt::installKoreanTranslations());
    for (const bool password : {true, false}) {
        QStringList seen;
        // The zero-delay shot runs once the modal dialog's own event loop is going. It reads the
        // title and both buttons' texts, then rejects the dialog so the call returns.
        QTimer::singleShot(0, [&seen] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            QDialogButtonBox* box = d->findChild<QDialogButtonBox*>();
            // Without the mnemonic, "&" or the Korean "(&O)" form.
            static const QRegularExpression mnemonic(QStringLiteral("\\(&?.\\)$|&"));
            seen << d->windowTitle() << box->button(QDialogButtonBox::Ok)->text().remove(mnemonic)
                 << box->button(QDialogButtonBox::Cancel)->text().remove(mnemonic);
            d->reject();
        });
        // A rejected dialog gives no value for either dialog.
        if (password) EXPECT_EQ(askPassword(nullptr), std::nullopt);
        else EXPECT_EQ(askAlpha(nullptr, 128), std::nullopt);
        const QString title = password ? QStringLiteral("암호 확인") : QStringLiteral("투명도 변경");
        EXPECT_EQ(seen, (QStringList{title, QStringLiteral("확인"), QStringLiteral("취소")})) << password;
    }
}
