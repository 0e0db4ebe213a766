// SPDX-License-Identifier: MIT
// The pocketmemo window on the offscreen platform: toolbars, the empty screen, the text view
// with RTF and zoom, drawing with touch and mouse, read-only mode, the sync notices.
#include "pocket/autotests/pocketfixture.h"
#include "pocket/core/drawingbody.h"
#include "pocket/dialogs.h"
#include "pocket/inkview.h"
#include "pocket/notices.h"
#include "pocket/pocketframe.h"
#include "pocket/textview.h"
#include "testsupport/qtapp.h"

#include "platform/prompter.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointingDevice>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {
using namespace dm::pocket;
using dm::pocket::test::PocketFixture;

// Returns the first push button in the dialog whose text matches exactly, or nullptr when none
// does.
QPushButton* button(QWidget* dialog, const QString& text) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Collects the tooltips of a toolbar's actions in their order, so a test can check order and text
// together.
QStringList tooltips(QToolBar* bar) {
    QStringList out;
    for (QAction* a : bar->actions()) out << a->toolTip();
    return out;
}

// Gives every window test the memo fixture plus the shared QApplication. SetUp must run first, so
// the device state exists before any window is built.
class FrameTest : public PocketFixture {
protected:
    void SetUp() override {
        PocketFixture::SetUp();
        dm::test::qtApp();
    }
    // The window is built lazily on first use. A test can therefore write its memos before the
    // frame starts and reads the memo folder. start() runs before show(), and the wait for
    // exposure makes later grabs and clicks act on a mapped window.
    PocketFrame& frame() {
        if (!m_frame) {
            m_frame = std::make_unique<PocketFrame>(loadSettings());
            m_frame->start();
            m_frame->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        }
        return *m_frame;
    }

    // The scripted prompter answers the window's questions and records their texts. Members are
    // destroyed in reverse order, so m_frame goes first while the prompter is still installed.
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scoped{prompter};
    std::unique_ptr<PocketFrame> m_frame;
};

// The three toolbars must list their actions in this exact order, one tooltip per action.
TEST_F(FrameTest, ToolbarsCarryTheirTooltipsInOrder) {
    writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "x");
    PocketFrame& f = frame();
    EXPECT_EQ(tooltips(f.mainToolBar()), (QStringList{"메뉴", "새 그림", "새 메모", "바탕색 변경", "이전 메모", "다음 메모",
                                                      "편집 툴바", "일기전용/편집"}));
    EXPECT_EQ(tooltips(f.drawingToolBar()), (QStringList{"선 두께", "선 색", "모두 지우기", "그리기 취소", "다시 그리기 "}));
    EXPECT_EQ(tooltips(f.textToolBar()), (QStringList{"굵게", "기울임꼴", "밑줄", "잘라내기", "복사", "붙이기", "보기 배율"}));
    // The window takes the fixed handheld screen size. On opening a text memo the text toolbar is
    // visible and the drawing toolbar hidden.
    EXPECT_EQ(f.size(), PocketFrame::kScreenSize);
    EXPECT_TRUE(f.textToolBar()->isVisible());
    EXPECT_FALSE(f.drawingToolBar()->isVisible());
    f.command("editToolBar")->trigger();
    EXPECT_FALSE(f.textToolBar()->isVisible()) << "\"편집 툴바\" hides the editing toolbar";
}

// With no memos the empty view is shown, and delete is disabled because there is no current memo.
TEST_F(FrameTest, EmptyScreenIconsMakeNewMemos) {
    PocketFrame& f = frame();
    EXPECT_EQ(f.shownView(), f.emptyView());
    EXPECT_EQ(f.windowTitle(), "deskmemo");
    EXPECT_FALSE(f.command("delete")->isEnabled());

    // Clicking 24 pixels into the drawing icon's area creates a drawing memo. The title then
    // counts it as 1 of 1.
    QTest::mouseClick(f.emptyView(), Qt::LeftButton, {}, EmptyView::kDrawingAt + QPoint(24, 24));
    EXPECT_EQ(f.shownView(), f.inkView());
    EXPECT_EQ(f.windowTitle(), "deskmemo (1/1)");
    EXPECT_TRUE(f.drawingToolBar()->isVisible());

    // The Yes answer is queued before delete is triggered, since the delete question is asked
    // synchronously inside trigger().
    prompter.queueAnswer(dm::PromptAnswer::Yes);
    f.command("delete")->trigger();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{kAskDelete});
    EXPECT_EQ(f.shownView(), f.emptyView());
    // The click at (24, 60) from the memo icon lands on its caption. It must also create a text
    // memo, not only a click on the icon itself.
    QTest::mouseClick(f.emptyView(), Qt::LeftButton, {}, EmptyView::kMemoAt + QPoint(24, 60)); // on the caption
    EXPECT_EQ(f.shownView(), f.textView());
}

TEST_F(FrameTest, TextKeepsItsRealSizesWhateverTheZoom) {
    // The body is RTF with a 12 pt run (\fs24) and a bold 8 pt run (\fs16), stored with zoom 150.
    const std::u16string memo = writeMemo(
        "VMT0001.VMC", VMCE_KIND_TEXT,
        "{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fnil\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}}\\f0\\fs24 big \\b\\fs16 small\\b0\\par}", 0, 150);
    PocketFrame& f = frame();
    TextView* text = f.textView();
    EXPECT_EQ(text->zoom(), 150);
    EXPECT_TRUE(f.command("zoom150")->isChecked());
    const QTextFragment first = text->document()->begin().begin().fragment();
    // The document holds sizes scaled by the zoom: 12 pt at 150 % gives 18 pt.
    EXPECT_DOUBLE_EQ(first.charFormat().fontPointSize(), 18.0) << "12 pt shown at 150 %";

    // Changing the zoom to 75 and saving must still write the original half-point sizes, \fs24 and
    // \fs16. The typed "!" joins the small bold run, and the preview is rebuilt from the plain
    // text.
    f.command("zoom75")->trigger();
    EXPECT_EQ(f.session().current()->zoom, 75);
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, "!");
    f.command("save")->trigger();
    const std::string body = bodyOf(memo);
    EXPECT_NE(body.find("\\fs24 big"), std::string::npos) << body;
    EXPECT_NE(body.find("\\fs16 small!"), std::string::npos) << body;
    EXPECT_NE(body.find("\\b"), std::string::npos);
    EXPECT_EQ(storedPreview(*f.session().current()), u"big small!");
}

TEST_F(FrameTest, ViewStateComesBackAndALookAroundWritesOnlyIt) {
    // Eighty lines make the text long enough to scroll, so a stored scroll position of 60 can be
    // restored.
    std::string rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 80; ++i) rtf += "line " + std::to_string(i) + "\\par ";
    const std::u16string memo = writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, rtf + "}");
    writeMemo("VMT0002.VMC", VMCE_KIND_TEXT, "{\\rtf1 other\\par}");
    // This twenty-byte status file is expected to restore selection {5, 9} and scroll position 60
    // when the memo is shown.
    ASSERT_TRUE(dm::writeFileAtomically(statusOf(memo), std::string("\0\0\0\0\x05\0\0\0\x09\0\0\0\x3c\0\0\0\x64\0\0\0", 20)));
    // Both files are aged an hour back. Any rewrite of memo or marker would then show as a changed
    // modification time.
    age(host(memo));
    age(markerOf(memo));
    const auto memoTime = std::filesystem::last_write_time(host(memo));
    const auto markerTime = std::filesystem::last_write_time(markerOf(memo));

    PocketFrame& f = frame();
    TextView* text = f.textView();
    EXPECT_EQ(text->selection(), (TextSelection{5, 9}));
    EXPECT_EQ(text->scrollPos(), 60);
    EXPECT_FALSE(text->isModified());

    // Placing the cursor at 20 without a selection makes both selection ends 20. Paging away must
    // write only that into the status file.
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(20);
    text->setTextCursor(cursor);
    f.command("next")->trigger();
    EXPECT_EQ(contentOf(statusOf(memo)).substr(4, 8), std::string("\x14\0\0\0\x14\0\0\0", 8));
    // The memo and marker keep their times, because moving around is not an edit of the memo.
    EXPECT_EQ(std::filesystem::last_write_time(host(memo)), memoTime);
    EXPECT_EQ(std::filesystem::last_write_time(markerOf(memo)), markerTime);
}

TEST_F(FrameTest, FontSizeBoldAndClipboardCommands) {
    const std::u16string memo = writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "{\\rtf1\\ansi abc\\par}");
    PocketFrame& f = frame();
    TextView* text = f.textView();
    // Copy is enabled only while the text view has a selection.
    EXPECT_FALSE(f.command("copy")->isEnabled());
    text->selectAll();
    EXPECT_TRUE(f.command("copy")->isEnabled());
    // The size and bold chosen before the cut are lost once the text is cut and pasted back. They
    // are applied again after the paste, and the saved RTF must carry both, as \b\fs40 for 20 pt.
    f.command("fontSize20")->trigger();
    f.command("bold")->trigger();
    EXPECT_TRUE(f.command("bold")->isChecked());
    f.command("cut")->trigger();
    EXPECT_EQ(text->toPlainText(), "");
    f.command("paste")->trigger();
    EXPECT_EQ(text->toPlainText(), "abc");
    text->selectAll();
    f.command("fontSize20")->trigger();
    f.command("bold")->trigger();
    f.command("save")->trigger();
    const std::string body = bodyOf(memo);
    EXPECT_NE(body.find("\\b\\fs40 abc"), std::string::npos) << body;
}

TEST_F(FrameTest, EditMenuOnHoldFollowsTheSetting) {
    writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "{\\rtf1 text\\par}");
    PocketFrame& f = frame();
    // Sends a mouse context-menu event to the text view's viewport and returns the title of the
    // popup it opened, closing it again. The result is empty when no menu appears.
    auto hold = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), f.textView()->mapToGlobal(QPoint(10, 10)));
        QCoreApplication::sendEvent(f.textView()->viewport(), &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        const QString title = menu ? menu->title() : QString();
        if (menu) menu->close();
        return title;
    };
    EXPECT_EQ(hold(), "편집");
    // The contextMenu command turns the edit menu off, so the same hold opens nothing.
    f.command("contextMenu")->trigger();
    EXPECT_EQ(hold(), "");
}

TEST_F(FrameTest, TouchAndMouseDrawStrokesInsideTheDrawingArea) {
    // encodeDrawingBody({}) gives a valid empty drawing, so the memo opens straight into the ink
    // view.
    const std::u16string memo = writeMemo("VMD0001.VMC", VMCE_KIND_DRAWING, encodeDrawingBody({}));
    PocketFrame& f = frame();
    ASSERT_EQ(f.shownView(), f.inkView());
    InkView* ink = f.inkView();

    // The touch device is created once and kept static, because a test process keeps registered
    // pointing devices alive.
    static QPointingDevice* screen = QTest::createTouchDevice();
    QTest::touchEvent(ink, screen).press(0, QPoint(12, 22));
    QTest::touchEvent(ink, screen).move(0, QPoint(30, 40));
    QTest::touchEvent(ink, screen).release(0, QPoint(50, 60));
    // Pen colour and width are changed between the two strokes. Only the mouse stroke must pick
    // them up.
    f.command("penColour0")->trigger();
    f.command("penWidth4")->trigger();
    QTest::mousePress(ink, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(ink, QPoint(110, 120));
    QTest::mouseRelease(ink, Qt::LeftButton, {}, QPoint(110, 120));

    // Stored points sit 2 pixels left and up of the widget points: the touch at (12, 22) becomes
    // (10, 20). The mouse release at the last moved point adds no second point. Colour index 0 is
    // expected to store as 0x0000FF.
    const std::vector<Stroke> expected = {
        {kDefaultPenWidth, 0x000000, {{10, 20}, {28, 38}, {48, 58}}},
        {4, 0x0000FF, {{98, 98}, {108, 118}}},
    };
    EXPECT_EQ(f.session().ink().strokes(), expected);
    EXPECT_TRUE(f.command("undoStroke")->isEnabled());
    f.command("save")->trigger();
    std::vector<Stroke> stored;
    // The saved body must decode to exactly the strokes held in memory.
    ASSERT_EQ(decodeDrawingBody(bodyOf(memo), stored), DrawingBodyStatus::Ok);
    EXPECT_EQ(stored, expected);

    // What is drawn shows: the first stroke's black line crosses (30, 40).
    const QImage shot = ink->grab().toImage();
    EXPECT_EQ(shot.pixelColor(30, 40), QColor(Qt::black));
    // The background is checked at a point no stroke reaches, so it shows the memo colour.
    EXPECT_EQ(shot.pixelColor(200, 30), QColor(0xFF, 0xFF, 0x99)) << "the memo colour behind";
}

// Read-only mode hides the drawing toolbar, disables delete and new memo, and makes pen input do
// nothing. On the text memo it makes the view read-only and hides the text toolbar.
TEST_F(FrameTest, ReadOnlyModeLocksEditingAndIsRemembered) {
    writeMemo("VMD0001.VMC", VMCE_KIND_DRAWING, "");
    writeMemo("VMT0002.VMC", VMCE_KIND_TEXT, "{\\rtf1 text\\par}");
    PocketFrame& f = frame();
    f.command("readOnly")->trigger();
    EXPECT_FALSE(f.drawingToolBar()->isVisible());
    EXPECT_FALSE(f.command("delete")->isEnabled());
    EXPECT_FALSE(f.command("newMemo")->isEnabled());
    QTest::mouseClick(f.inkView(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_FALSE(f.session().ink().hasContent()) << "pen input ignored";
    f.command("next")->trigger();
    EXPECT_TRUE(f.textView()->isReadOnly());
    EXPECT_FALSE(f.textToolBar()->isVisible());
    EXPECT_FALSE(f.command("paste")->isEnabled());
    f.command("contextMenu")->trigger();
    // Closing the window writes the settings. Reloading them shows the read-only mode and the
    // context-menu choice made before closing.
    f.close();

    const PocketSettings stored = loadSettings();
    EXPECT_TRUE(stored.readOnly);
    EXPECT_FALSE(stored.contextMenu);
}

TEST_F(FrameTest, CustomColourAndMemoListDialogs) {
    const std::u16string drawing = writeMemo("VMD0001.VMC", VMCE_KIND_DRAWING, "");
    writeMemo("VMT0002.VMC", VMCE_KIND_TEXT, "{\\rtf1 second\\par}");
    PocketFrame& f = frame();
    ASSERT_EQ(f.windowTitle(), "deskmemo (1/2)");

    // The colour menu is popped up so its actions are created and can show their checked state.
    // The check reflects the current memo's colour each time the menu opens.
    QMenu* colours = f.command("colourMenu")->menu();
    colours->popup(QPoint(0, 0));
    ASSERT_TRUE(f.command("colour4"));
    EXPECT_FALSE(f.command("colour4")->isChecked());
    f.command("colour4")->trigger();
    colours->close();
    EXPECT_EQ(f.session().current()->attr.colour, 4u);
    colours->popup(QPoint(0, 0));
    EXPECT_TRUE(f.command("colour4")->isChecked()) << "the memo's colour is framed";
    colours->close();

    // The custom colour dialog runs modally inside trigger(). A zero-delay timer therefore acts on
    // it from the event loop it starts.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CustomColourDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), "사용자 정의색 선택");
        dialog->slider(0)->setValue(0x12);
        dialog->slider(1)->setValue(0x34);
        dialog->slider(2)->setValue(0x56);
        dialog->accept();
    });
    f.command("customColour")->trigger();
    // The 0x01000000 flag marks a direct colour. Slider 0 sets the low byte, so sliders 0x12, 0x34
    // and 0x56 give 0x563412.
    EXPECT_EQ(f.session().current()->attr.colour, 0x01000000u | 0x563412u);


    // Also modal: the memo list dialog is driven from the timer. The second memo has no preview
    // yet because it has never been shown.
    QTimer::singleShot(0, [this] {
        auto* dialog = qobject_cast<MemoListDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        QTreeWidget* list = dialog->list();
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->topLevelItem(0)->text(0), "[1](그림 메모)");
        EXPECT_EQ(list->topLevelItem(1)->text(0), "[2](내용 미확인)") << "not shown yet: no preview";
        list->clearSelection();
        // Pressing the view button with nothing selected must ask the user to choose, and leave
        // the dialog open.
        button(dialog, "보기")->click(); // with nothing chosen
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{kChooseFromList});
        list->setCurrentItem(list->topLevelItem(1));
        list->topLevelItem(1)->setSelected(true);
        button(dialog, "보기")->click();
    });
    f.command("memoList")->trigger();
    EXPECT_EQ(f.shownView(), f.textView());
    EXPECT_EQ(f.windowTitle(), "deskmemo (2/2)");
    HeaderPtr recoloured{VMF_ReadHeader(drawing.c_str())};
    // Showing the chosen memo first saves the recoloured drawing, so its header on disk carries
    // the custom colour.
    EXPECT_EQ(recoloured->attr.colour, 0x01563412u) << "showing another memo saved the recoloured one first";
    // Showing the text memo stored its preview, so its row now reads its text instead of the
    // unconfirmed caption.
    EXPECT_EQ(memoRows(f.session().memos())[1].text, "[2]second");
}

// Save on the program's instance interface must write the pending edit before returning true.
TEST_F(FrameTest, SaveRequestWritesTheMemoBeforeAnswering) {
    const std::u16string memo = writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "{\\rtf1 one\\par}");
    PocketFrame& f = frame();
    PocketInstance instance(&f);
    QTest::keyClicks(f.textView(), "y");
    EXPECT_TRUE(instance.Save());
    EXPECT_NE(bodyOf(memo).find("yone"), std::string::npos);
}

TEST_F(FrameTest, SyncNoticesSaveAndReRead) {
    const std::u16string memo = writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "{\\rtf1 one\\par}");
    PocketFrame& f = frame();
    const std::u16string arriving = writeMemo("VMT0002.VMC", VMCE_KIND_TEXT, "{\\rtf1 two\\par}");
    QTest::keyClicks(f.textView(), "x");
    // A sync update of 1 marks the start of a synchronisation. The typed edit is saved at once so
    // the sync provider sees it.
    f.syncUpdate(1);
    EXPECT_NE(bodyOf(memo).find("xone"), std::string::npos) << "saved when synchronisation begins";
    // A sync update of 2 marks its end. The folder is re-read, the memo written after start now
    // joins the list, and the shown memo becomes 2 of 2.
    f.syncUpdate(2);
    EXPECT_EQ(f.windowTitle(), "deskmemo (2/2)");
    EXPECT_TRUE(f.command("first")->isEnabled());
}

} // namespace
