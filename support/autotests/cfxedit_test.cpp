// SPDX-License-Identifier: MIT
#include "support/cfxedit.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/prompter.h"
#include "testsupport/qtapp.h"

namespace {
// Sends the key straight to the widget, so it passes through the application-wide event filter
// without the window being shown or focused.
void pressF4(QWidget* w, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F4, modifiers);
    QApplication::sendEvent(w, &press);
}
} // namespace

TEST(CfxEdit, F4ConvertsTheFieldOrItsSelectionOnlyWhileInstalled) {
    dm::test::qtApp();
    // The scoped scripted prompter collects the conversion's messages in scripted.texts() for the
    // check at the end.
    dm::ScriptedPrompter scripted;
    dm::ScopedPrompter scope(scripted);
    QWidget window;
    auto* line = new QLineEdit("dkssud", &window);
    auto* rich = new QTextEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(line);
    layout->addWidget(rich);

    // Before CfxSuperClassEdit no filter is installed, so F4 is an ordinary key and the text
    // stays.
    pressF4(line);
    EXPECT_EQ(line->text(), "dkssud");

    ASSERT_TRUE(CfxSuperClassEdit(nullptr, &window));
    pressF4(line);
    EXPECT_EQ(line->text(), QString::fromUtf8("안녕"));
    line->undo(); // the conversion is one step
    EXPECT_EQ(line->text(), "dkssud");

    rich->setPlainText(QString::fromUtf8("회의 rkwk"));
    QTextCursor cursor = rich->textCursor();
    // Positions 3 to 7 select "rkwk" after "회의 ", so only that part becomes "가자".
    cursor.setPosition(3);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    rich->setTextCursor(cursor);
    pressF4(rich); // only the selection
    EXPECT_EQ(rich->toPlainText(), QString::fromUtf8("회의 가자"));
    rich->undo();
    EXPECT_EQ(rich->toPlainText(), QString::fromUtf8("회의 rkwk"));

    // Only F4 with no modifier converts; the read-only case that follows checks that F4 also
    // leaves the text unchanged there.
    pressF4(rich, Qt::AltModifier); // Alt+F4 is not the conversion key
    rich->setReadOnly(true);
    pressF4(rich);
    EXPECT_EQ(rich->toPlainText(), QString::fromUtf8("회의 rkwk"));

    rich->setReadOnly(false);
    rich->clear();
    pressF4(rich); // empty editor: nothing to convert
    // The empty editor makes the filter select the whole empty document, and the converter reports
    // that there is nothing to convert; this is the only message of the whole test.
    EXPECT_EQ(scripted.texts(), std::vector<std::string>{"한영 오타 변환할 내용이 없습니다."});

    // After removal F4 is again an ordinary key, even on a text that converted before.
    CfxSuperClassEditEnd();
    line->setText("dkssud");
    pressF4(line);
    EXPECT_EQ(line->text(), "dkssud");
}

TEST(CfxEdit, SiblingWindowsShareATopLevelWindow) {
    dm::test::qtApp();
    QWidget a, b;
    auto* childA1 = new QWidget(&a);
    auto* childA2 = new QWidget(childA1);
    auto* childB = new QWidget(&b);
    EXPECT_TRUE(CfxIsSiblingWindow(childA1, childA2));
    EXPECT_TRUE(CfxIsSiblingWindow(&a, childA2));
    EXPECT_FALSE(CfxIsSiblingWindow(childA1, childB));
    EXPECT_FALSE(CfxIsSiblingWindow(nullptr, childB));
}
