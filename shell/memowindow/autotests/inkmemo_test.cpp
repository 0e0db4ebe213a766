// SPDX-License-Identifier: MIT
// Ink memos in the memo window: the ink view in place of the editor, saving, reloading and
// exporting drawings, and pictures put into text memos.
#include "shell/memowindow/autotests/testhost.h"
#include "shell/memowindow/memowindow.h"

#include "memo/ink/inkblock.h"
#include "memo/memofile.h"
#include "platform/atomicfile.h"
#include "platform/prompter.h"
#include "testsupport/mousestroke.h"
#include "shell/inkview/inkfiles.h"
#include "shell/inkview/inkview.h"
#include "testsupport/qtapp.h"
#include "testsupport/eventloop.h"
#include "testsupport/tempdir.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace dm;
using namespace dm::memowindow;
using dm::memo::BodyKind;

namespace {

class InkMemoTest : public ::testing::Test {
protected:
    // Each test body runs with the shared QApplication in place.
    void SetUp() override { test::qtApp(); }

    MemoWindow& newInkMemo() {
        // The memo is created through the store and read, then placed and shown, so the ink view
        // is visible for mouse strokes.
        auto* w = static_cast<MemoWindow*>(host.store.createMemo(host, BodyKind::Ink));
        w->memoRead();
        w->placeAt({100, 100, 300, 200});
        w->show();
        return *w;
    }
    // The file is read through the given host, usually a second TestHost, so that nothing cached
    // in the first host is reused. EXPECT rather than ASSERT lets the window be returned even when
    // the read fails.
    MemoWindow& load(TestHost& into, const std::filesystem::path& path) {
        auto& w = static_cast<MemoWindow&>(into.createMemo(BodyKind::Ink));
        EXPECT_TRUE(into.store.readMemo(w, path, false));
        return w;
    }
    void drawWithMouse(MemoWindow& w, const std::vector<QPoint>& path) {
        test::drawWithMouse(w.inkView()->viewport(), path);
    }
    std::string fileBytes(const std::filesystem::path& path) {
        std::string bytes;
        EXPECT_TRUE(readWholeFile(path, bytes));
        return bytes;
    }
    // Submenus are searched depth-first, and the first action whose text matches exactly, mnemonic
    // included, is returned; nullptr means none matched.
    static QAction* findAction(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions()) {
            if (a->text() == text) return a;
            if (a->menu())
                if (QAction* found = findAction(a->menu(), text)) return found;
        }
        return nullptr;
    }

    test::TempDir home;
    TestHost host{home.path()};
    ScriptedPrompter prompter;
    // For the whole test, any question the code asks goes to the scripted prompter instead of a
    // real dialog.
    ScopedPrompter scope{prompter};
};

} // namespace

TEST_F(InkMemoTest, ADrawingSavesReloadsAndExportsByteForByte) {
    MemoWindow& w = newInkMemo();
    ASSERT_NE(w.inkView(), nullptr);
    EXPECT_TRUE(w.inkView()->isVisible());
    EXPECT_FALSE(w.editor()->isVisible());
    EXPECT_FALSE(w.isModified());

    // Two strokes, of 3 and 4 points, are drawn on the viewport.
    drawWithMouse(w, {{10, 20}, {11, 22}, {13, 25}});
    drawWithMouse(w, {{40, 40}, {90, 60}, {120, 30}, {150, 80}});
    EXPECT_TRUE(w.isModified());
    EXPECT_EQ(w.memo().header.changed, 1);
    ASSERT_TRUE(host.saveMemo(w));
    EXPECT_FALSE(w.isModified());
    // A saved drawing's file name begins with "DRD".
    EXPECT_EQ(w.path().filename().string().substr(0, 3), "DRD");

    const std::string file = fileBytes(w.path());
    EXPECT_EQ(file.substr(0, memo::kMagicSize), memo::inkMagic());
    const std::string block = w.inkView()->block();
    EXPECT_EQ(block.size(), 40u + 12 + 4 * 8);
    // The file ends with a four-byte length followed by the ink block, and both are compared
    // together against the file's tail.
    EXPECT_EQ(file.substr(file.size() - block.size() - 4), std::string("\x54\0\0\0", 4) + block); // L = 84, the block

    // A second host over the same home reads the saved file afresh.
    TestHost other(home.path());
    MemoWindow& again = load(other, w.path());
    EXPECT_EQ(again.inkView()->picture().strokes(), w.inkView()->picture().strokes());
    EXPECT_FALSE(again.isModified()); // looked at, not changed: nothing to write on exit

    const auto exported = home / "drawing.ink";
    ASSERT_TRUE(inkview::exportInkFile(*again.inkView(), exported));
    // The exported file is the ink magic followed by exactly the length and block taken from the
    // memo file's tail.
    EXPECT_EQ(fileBytes(exported), std::string(memo::inkMagic()) + file.substr(file.size() - block.size() - 4));

    // An empty picture is L = 0 and reads back empty.
    ASSERT_TRUE(w.inkView()->clearPicture());
    ASSERT_TRUE(host.saveMemo(w));
    // After clearing, the last four bytes of the file are all zero.
    EXPECT_EQ(fileBytes(w.path()).substr(fileBytes(w.path()).size() - 4), std::string(4, '\0'));
    EXPECT_FALSE(load(other, w.path()).inkView()->hasContent());
}

TEST_F(InkMemoTest, ImportingReplacesTheDrawingAndTheMemoKeepsIt) {
    // The file holds one stroke of two points, written atomically into home.
    const std::vector<ink::Stroke> imported = {{5, 0x008000, {{3, 3}, {70, 9}}}};
    ASSERT_TRUE(writeFileAtomically(home / "in.ink", ink::serializeInkFile(imported)));
    MemoWindow& w = newInkMemo();
    drawWithMouse(w, {{10, 10}, {20, 20}});
    ASSERT_TRUE(host.saveMemo(w));
    // Importing replaces the drawing made earlier, and the memo's change count reads 1.
    ASSERT_TRUE(inkview::importInkFile(*w.inkView(), home / "in.ink"));
    EXPECT_EQ(w.inkView()->picture().strokes(), imported);
    EXPECT_EQ(w.memo().header.changed, 1);
    ASSERT_TRUE(host.saveMemo(w));
    TestHost other(home.path());
    EXPECT_EQ(load(other, w.path()).inkView()->picture().strokes(), imported);
}

TEST_F(InkMemoTest, ReadOnlySecureAndColourReachTheInkView) {
    MemoWindow& w = newInkMemo();
    // The colour code sets the memo's fill colour, which the ink view uses as its background.
    w.setColourCode(3);
    EXPECT_EQ(w.inkView()->background(), w.fillColour());
    w.setReadOnly(true);
    // In read-only mode the strokes leave no content.
    drawWithMouse(w, {{10, 10}, {20, 20}});
    EXPECT_FALSE(w.inkView()->hasContent());
    std::unique_ptr<QMenu> menu(w.createContextMenu());
    // A read-only drawing can still be exported but not replaced by an import.
    EXPECT_FALSE(findAction(menu.get(), "다른 파일 불러오기(&O)...")->isEnabled());
    EXPECT_TRUE(findAction(menu.get(), "파일로 저장하기(&A)...")->isEnabled());
    w.setReadOnly(false);
    menu.reset(w.createContextMenu());
    EXPECT_TRUE(findAction(menu.get(), "다른 파일 불러오기(&O)...")->isEnabled());

    // Iconifying hides the ink view; restoring shows it again, starting just below the title bar.
    w.setIconified(true);
    EXPECT_FALSE(w.inkView()->isVisible());
    w.setIconified(false);
    EXPECT_TRUE(w.inkView()->isVisible());
    EXPECT_EQ(w.inkView()->geometry().top(), kTitleHeight);
}

// Black ink in a memo that took a black desktop's colour is drawn light; red stays red, and the
// file keeps every stroke in its own colour.
TEST_F(InkMemoTest, BlackInkOnABlackDesktopsColourIsDrawnLightAndKeptBlack) {
    MemoWindow& w = newInkMemo();
    w.setDesktopColour(0x000000);
    inkview::InkView& view = *w.inkView();
    view.setPenWidth(3);
    (void)view.viewport()->grab(); // strokes from here on are painted into the shown picture as they are drawn
    drawWithMouse(w, {{20, 20}, {70, 20}, {120, 20}});
    // The second stroke uses pen colour index 0; the file records it as 0x0000FF while the view
    // shows Qt::red.
    view.setPenColourIndex(0);
    drawWithMouse(w, {{20, 60}, {70, 60}, {120, 60}});
    ASSERT_EQ(view.picture().strokes().size(), 2u);

    // The colour drawn at the middle of each stroke and at a spot without ink.
    auto shownAt = [&](QPoint viewportPos) { return QColor(view.viewport()->grab().toImage().pixel(viewportPos)); };
    // Mapping each stroke's widget point to content and back to the viewport gives the pixel at
    // the middle of that stroke.
    const QPoint black = view.toViewport(view.toContent({70, 20})).toPoint();
    const QPoint red = view.toViewport(view.toContent({70, 60})).toPoint();
    EXPECT_GT(qGray(shownAt(black).rgb()), 160) << "drawn while the pen moved";
    // Resizing by one pixel forces the picture to be painted again from the stored strokes.
    view.resize(view.size() + QSize(1, 1)); // drawn anew from the strokes
    EXPECT_GT(qGray(shownAt(black).rgb()), 160) << "drawn anew";
    EXPECT_EQ(shownAt(red), QColor(Qt::red));
    // A spot with no ink shows the dark black fill.
    EXPECT_LT(qGray(shownAt({100, 100}).rgb()), 40) << "on the black fill";

    ASSERT_TRUE(host.saveMemo(w));
    const std::vector<ink::Stroke> strokes = view.picture().strokes();
    EXPECT_EQ(strokes[0].colour, 0x000000u);
    EXPECT_EQ(strokes[1].colour, 0x0000FFu);
    const std::string block = ink::serializeInkBlock(strokes);
    const std::string file = fileBytes(w.path());
    // The file's tail is the serialized strokes, so black is stored as black even though it was
    // shown light.
    EXPECT_EQ(file.substr(file.size() - block.size()), block);
    TestHost other(home.path());
    EXPECT_EQ(load(other, w.path()).inkView()->picture().strokes(), strokes);

    // In a light colour of the table, black is drawn black again.
    w.setColourCode(0);
    EXPECT_EQ(shownAt(black), QColor(Qt::black));
}

// The status line of a drawing has no text style buttons: none drawn, no tooltips.
TEST_F(InkMemoTest, TheStatusLineOfADrawingHasNoTextStyleButtons) {
    MemoWindow& text = host.newMemo();
    MemoWindow& drawing = newInkMemo();
    for (MemoWindow* w : {&text, &drawing}) {
        w->resize(200, 120);
        w->setStatusLineShown(true);
        // The point 10 pixels in from the left and bottom is where a text memo has its bold
        // button. A tooltip event there gives that button's tooltip in a text memo and an empty
        // one in a drawing.
        const QPoint boldButton(10, w->height() - 10);
        QHelpEvent e(QEvent::ToolTip, boldButton, w->mapToGlobal(boldButton));
        QApplication::sendEvent(w, &e);
        // The bold button's frame, one pixel inside its left edge at mid-height.
        const QColor shown = w->grab().toImage().pixel(4, w->height() - kStatusHeight + 10);
        if (w == &text) {
            EXPECT_EQ(w->toolTip(), QStringLiteral("굵게 (Ctrl+B)"));
            EXPECT_NE(shown, w->fillColour());
        } else {
            EXPECT_EQ(w->toolTip(), QString());
            EXPECT_EQ(shown, w->fillColour());
        }
    }
}

TEST_F(InkMemoTest, ADrawingIsSavedAfterAPauseLikeText) {
    MemoWindow& w = newInkMemo();
    // Nothing is pending until the first stroke, which starts the delayed save.
    EXPECT_FALSE(w.savePending());
    drawWithMouse(w, {{10, 10}, {20, 20}});
    EXPECT_TRUE(w.savePending());
    // The loop waits up to ten save delays for the host to record exactly one save, after which
    // the memo has a file and is no longer modified.
    ASSERT_TRUE(test::spinUntil([&] { return host.saves == 1; }, 10 * kSaveDelayMs));
    ASSERT_FALSE(w.path().empty());
    EXPECT_FALSE(w.isModified());
}

TEST_F(InkMemoTest, ADamagedBlockShowsNothingAndIsKeptUntilDrawnOn) {
    memo::Memo m = memo::newMemo(BodyKind::Ink, {});
    m.body = std::string("\x02\0\0\0\0\0\0\0\x05\0\0\0", 12); // five points promised, none there
    const auto path = home / "DRD77.DRD";
    ASSERT_EQ(memo::writeMemoFile(path, m), memo::WriteStatus::Ok);
    MemoWindow& w = load(host, path);
    EXPECT_FALSE(w.inkView()->hasContent());
    w.setLocked(true); // a change of state: the memo is written again
    ASSERT_TRUE(host.saveMemo(w));
    memo::Memo back;
    // The body read back is byte for byte the damaged body written, since the view never replaced
    // it.
    ASSERT_TRUE(memo::readMemoFile(path, BodyKind::Ink, {}, false, back).ok());
    EXPECT_EQ(back.body, m.body);
}

TEST_F(InkMemoTest, TextMemosTakePicturesAndDrawingsAndPrintShowsADrawing) {
    MemoWindow& text = host.newMemo();
    std::unique_ptr<QMenu> body(text.createBodyMenu());
    EXPECT_TRUE(findAction(body.get(), "개체 삽입(&O)...")->isEnabled());
    EXPECT_TRUE(findAction(body.get(), "잉크 모드(&K)")->isEnabled());
    // The rendered picture is inserted into the text; after saving, the body holds a PNG picture
    // (\pngblip).
    text.insertPicture(inkview::renderPicture({{3, 0xFF, {{2, 2}, {30, 30}}}}, text.fillColour()));
    EXPECT_TRUE(text.isModified());
    ASSERT_TRUE(host.saveMemo(text));
    EXPECT_NE(host.readBack(text).body.find("\\pngblip"), std::string::npos);

    text.setReadOnly(true);
    // In a read-only text memo the ink mode item is disabled.
    body.reset(text.createBodyMenu());
    EXPECT_FALSE(findAction(body.get(), "잉크 모드(&K)")->isEnabled());

    MemoWindow& ink = newInkMemo();
    drawWithMouse(ink, {{10, 10}, {60, 40}});
    // The print document of a drawing ends with the object replacement character that stands for
    // the embedded drawing.
    const std::unique_ptr<QTextDocument> doc = ink.printDocument();
    EXPECT_TRUE(doc->toPlainText().endsWith(QChar::ObjectReplacementCharacter)); // the drawing below the header
}
