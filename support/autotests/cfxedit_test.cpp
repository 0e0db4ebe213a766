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
void pressF4(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}
} // namespace

TEST(CfxEdit, F4InATextFieldRunsTheConversionOnlyWhileInstalled) {
    dm::test::qtApp();
    dm::ScriptedPrompter scripted;
    dm::ScopedPrompter scope(scripted);
    QWidget window;
    auto* line = new QLineEdit("dkssud", &window);
    auto* rich = new QTextEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(line);
    layout->addWidget(rich);

    pressF4(line);
    EXPECT_TRUE(scripted.texts().empty());

    ASSERT_TRUE(CfxSuperClassEdit(nullptr, &window));
    pressF4(line);
    pressF4(rich); // empty editor: nothing to convert
    EXPECT_EQ(scripted.texts(), (std::vector<std::string>{"한/영 오타변환 모듈(ACHan.DLL)이 설치되지 않았습니다.",
                                                          "한영 오타 변환할 내용이 없습니다."}));
    EXPECT_EQ(line->text(), "dkssud");

    CfxSuperClassEditEnd();
    scripted.clear();
    pressF4(line);
    EXPECT_TRUE(scripted.texts().empty());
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
