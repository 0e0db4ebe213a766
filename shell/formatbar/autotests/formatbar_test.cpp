// SPDX-License-Identifier: MIT
#include "shell/formatbar/formatbar.h"
#include "shell/memowindow/autotests/testhost.h"

#include "platform/prompter.h"
#include "platform/richtext/textdocument.h"
#include "testsupport/eventloop.h"
#include "testsupport/qtapp.h"
#include "testsupport/tempdir.h"

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

#include <gtest/gtest.h>

using dm::formatbar::FormatBar;
using dm::memowindow::MemoWindow;
using Control = FormatBar::Control;

namespace {

class FormatBarTest : public ::testing::Test {
protected:
    // The memo is made through the test host, so it can be saved and read back like a real one.
    MemoWindow& memoWithText(const QString& text) {
        MemoWindow& w = host.newMemo();
        w.setText(text);
        return w;
    }
    // The anchor goes to `from` and the position to `to`, so from == to places a bare caret.
    static void select(MemoWindow& w, int from, int to) {
        QTextCursor c = w.editor()->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        w.editor()->setTextCursor(c);
    }
    static void caretAt(MemoWindow& w, int at) { select(w, at, at); }
    // The character format at `at` of the body as saved in the memo's file.
    QTextCharFormat savedFormatAt(const MemoWindow& w, QTextDocument& doc, int at) {
        // The body read back from the file is loaded into `doc`, so the check sees what was saved
        // rather than the editor's state.
        dm::richtext::loadMemoBody(doc, host.readBack(w).body);
        QTextCursor c(&doc);
        c.setPosition(at);
        return c.charFormat();
    }
    // A swatch is matched by the QColor in its action data; null when the menu has no such colour.
    static QAction* colourSwatch(FormatBar& bar, const QColor& colour) {
        for (QAction* a : bar.action(Control::Colour)->menu()->actions())
            if (a->data().value<QColor>() == colour) return a;
        return nullptr;
    }

    // Members are built in declaration order, with the application first and the bar last, and
    // destroyed in reverse, so the bar goes before the host and the application.
    QApplication& app = dm::test::qtApp(); // before any widget
    dm::test::TempDir home;
    dm::memowindow::TestHost host{home.path()};
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scope{prompter};
    FormatBar bar;
};

TEST_F(FormatBarTest, BoldSizeAndColourGoOnTheSelectionAndIntoTheSavedMemo) {
    MemoWindow& w = memoWithText(QStringLiteral("hello world"));
    ASSERT_TRUE(host.saveMemo(w));
    bar.follow(&w);
    ASSERT_TRUE(bar.controlsEnabled());
    // The selection covers "hello" (0 to 5); position 3 lies inside it and position 9, in "world",
    // outside.
    select(w, 0, 5);

    bar.action(Control::Bold)->trigger();
    // Emitting the signal stands for the user picking "18" in the size box.
    emit bar.sizeBox()->textActivated(QStringLiteral("18"));
    QAction* red = colourSwatch(bar, Qt::red);
    ASSERT_NE(red, nullptr);
    red->trigger();
    bar.action(Control::AlignCentre)->trigger();
    EXPECT_TRUE(w.isModified()); // a change of format is a change of the memo
    ASSERT_TRUE(host.saveMemo(w));

    QTextDocument doc;
    const QTextCharFormat hello = savedFormatAt(w, doc, 3);
    EXPECT_EQ(hello.fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(hello.fontPointSize(), 18);
    EXPECT_EQ(hello.foreground().color(), QColor(Qt::red));
    EXPECT_TRUE(doc.begin().blockFormat().alignment() & Qt::AlignHCenter);
    const QTextCharFormat world = savedFormatAt(w, doc, 9); // outside the selection: untouched
    EXPECT_NE(world.fontWeight(), QFont::Bold);
    EXPECT_NE(world.fontPointSize(), 18);
    EXPECT_NE(world.foreground().color(), QColor(Qt::red));
}

// Positions 6 to 10 are "bold". The caret at 8 sits inside the bold, italic, 24-point run, and the
// caret at 2 sits in "plain".
TEST_F(FormatBarTest, ControlsShowTheFormatAtTheCaretAsItMoves) {
    MemoWindow& w = memoWithText(QStringLiteral("plain bold"));
    QTextCursor c = w.editor()->textCursor();
    c.setPosition(6);
    c.setPosition(10, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    f.setFontItalic(true);
    f.setFontPointSize(24);
    c.mergeCharFormat(f);
    bar.follow(&w);
    // The memo tells of every caret move; the program passes that on to the bar.
    QObject::connect(&w, &MemoWindow::caretFormatChanged, &bar, &FormatBar::showCaretFormat);

    caretAt(w, 8);
    EXPECT_TRUE(bar.action(Control::Bold)->isChecked());
    EXPECT_TRUE(bar.action(Control::Italic)->isChecked());
    EXPECT_EQ(bar.sizeBox()->currentText(), QStringLiteral("24"));
    caretAt(w, 2);
    EXPECT_FALSE(bar.action(Control::Bold)->isChecked());
    EXPECT_FALSE(bar.action(Control::Italic)->isChecked());
    EXPECT_NE(bar.sizeBox()->currentText(), QStringLiteral("24"));

    // Bullets and indent of the paragraph, shown and undone through the bar.
    bar.action(Control::Bullets)->trigger();
    EXPECT_NE(w.editor()->textCursor().currentList(), nullptr);
    EXPECT_TRUE(bar.action(Control::Bullets)->isChecked());
    bar.action(Control::Bullets)->trigger();
    EXPECT_EQ(w.editor()->textCursor().currentList(), nullptr);
    bar.action(Control::Indent)->trigger();
    bar.action(Control::Indent)->trigger();
    bar.action(Control::Outdent)->trigger();
    EXPECT_EQ(w.editor()->textCursor().blockFormat().indent(), 1);
}

TEST_F(FormatBarTest, SizesThatAreNoSizeChangeNothing) {
    MemoWindow& w = memoWithText(QStringLiteral("text"));
    bar.follow(&w);
    select(w, 0, 4);
    const QString shown = bar.sizeBox()->currentText();
    const qreal before = w.editor()->currentCharFormat().fontPointSize();
    // An empty, non-numeric, zero, negative, oversized or NaN size is rejected: neither the format
    // nor the box text may change. A value padded with spaces and with a fraction is accepted.
    for (const char* text : {"", "abc", "0", "-3", "1639", "1e9", "nan"}) {
        emit bar.sizeBox()->textActivated(QString::fromUtf8(text));
        EXPECT_EQ(w.editor()->currentCharFormat().fontPointSize(), before) << text;
        EXPECT_EQ(bar.sizeBox()->currentText(), shown) << text;
    }
    emit bar.sizeBox()->textActivated(QStringLiteral(" 10.5 "));
    EXPECT_DOUBLE_EQ(w.editor()->currentCharFormat().fontPointSize(), 10.5);
}

TEST_F(FormatBarTest, NothingIsAppliedWhereTheTextCannotBeEdited) {
    EXPECT_FALSE(bar.controlsEnabled()); // no memo yet
    // Triggering with no memo followed must be harmless.
    bar.action(Control::Bold)->trigger();

    MemoWindow& w = memoWithText(QStringLiteral("locked text"));
    bar.follow(&w);
    QObject::connect(&w, &MemoWindow::caretFormatChanged, &bar, &FormatBar::showCaretFormat);
    EXPECT_TRUE(bar.action(Control::Bold)->isEnabled());
    w.setReadOnly(true); // while followed: the bar hears of it
    EXPECT_FALSE(bar.controlsEnabled());
    EXPECT_FALSE(bar.action(Control::Bold)->isEnabled());
    EXPECT_TRUE(bar.action(Control::Dock)->isEnabled()); // the bar itself can still be docked
    select(w, 0, 6);
    // Calling applyColour directly must also leave the text of a read-only memo unchanged.
    bar.applyColour(Qt::red);
    EXPECT_NE(w.editor()->currentCharFormat().foreground().color(), QColor(Qt::red));

    auto& ink = static_cast<MemoWindow&>(host.createMemo(dm::memo::BodyKind::Ink));
    // An ink memo has no text to format, so the controls stay off.
    bar.follow(&ink);
    EXPECT_FALSE(bar.controlsEnabled());
}

TEST_F(FormatBarTest, DockedBarSitsAgainstItsMemoAndFloatingBarStaysPut) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    MemoWindow& w = memoWithText(QStringLiteral("x"));
    w.setGeometry(200, 300, 250, 180);
    bar.follow(&w);
    EXPECT_FALSE(bar.isVisible()); // not wanted yet
    bar.setWanted(true);
    ASSERT_TRUE(bar.isVisible());
    // Docked means the bar's bottom edge touches the top of the memo's frame and both share the
    // left edge.
    EXPECT_EQ(bar.geometry().bottom() + 1, w.frameGeometry().top());
    EXPECT_EQ(bar.x(), w.frameGeometry().left());

    w.move(260, 350);
    // Following a moved memo happens through events, so the test spins the event loop until the
    // bar catches up.
    ASSERT_TRUE(dm::test::spinUntil([&] { return bar.geometry().bottom() + 1 == w.frameGeometry().top(); }, 2000));
    EXPECT_EQ(bar.x(), 260);

    // No room above the memo: below it.
    w.move(300, screen.top());
    ASSERT_TRUE(dm::test::spinUntil([&] { return bar.y() == w.frameGeometry().bottom() + 1; }, 2000));

    // A hidden memo takes the docked bar with it; the memo's end leaves nothing to follow.
    w.hideMemo();
    ASSERT_TRUE(dm::test::spinUntil([&] { return !bar.isVisible(); }, 2000));
    w.showMemo();
    ASSERT_TRUE(dm::test::spinUntil([&] { return bar.isVisible(); }, 2000));

    bar.setFloatingPosition(QPoint(40, 50));
    bar.setFloating(true);
    EXPECT_FALSE(bar.action(Control::Dock)->isChecked());
    EXPECT_EQ(bar.pos(), QPoint(40, 50));
    w.move(500, 500);
    host.closeMemo(w);
    // The condition is never true, so the event loop runs for the whole timeout and the close is
    // processed before the checks.
    dm::test::spinUntil([] { return false; }, 50);
    EXPECT_EQ(bar.memo(), nullptr);
    EXPECT_TRUE(bar.isVisible()); // floating: still there, with its controls off
    EXPECT_FALSE(bar.controlsEnabled());
    EXPECT_EQ(bar.pos(), QPoint(40, 50));

    // Docking with no memo hides the bar instead of placing it.
    bar.action(Control::Dock)->trigger(); // docked with no memo: out of sight until one is active
    EXPECT_FALSE(bar.isFloating());
    EXPECT_FALSE(bar.isVisible());
}

} // namespace
