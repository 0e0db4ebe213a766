// SPDX-License-Identifier: MIT
#include "shell/inkview/inkfiles.h"

#include "memo/ink/inkblock.h"
#include "memo/messages.h"
#include "platform/atomicfile.h"
#include "platform/prompter.h"
#include "platform/qt/colorref.h"
#include "testsupport/mousestroke.h"
#include "shell/inkview/inkview.h"
#include "testsupport/qtapp.h"
#include "testsupport/tempdir.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dm;
using namespace dm::inkview;
using ink::Stroke;

namespace {

// The second stroke runs from (30, 5) to (60, 40), which sets the size of the rendered picture in
// the last test.
const std::vector<Stroke> kPicture = {{2, 0x0000FF, {{10, 20}, {11, 22}, {13, 25}}},
                                      {4, 0xFF0000, {{30, 5}, {60, 40}}}};

class InkFilesTest : public ::testing::Test {
protected:
    // Every test starts with this picture in m_view.
    InkFilesTest() { m_view.replaceStrokes(kPicture); }

    std::string fileBytes(const std::filesystem::path& path) {
        std::string bytes;
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value. A failed read returns whatever was read.
        EXPECT_TRUE(readWholeFile(path, bytes));
        return bytes;
    }
    // Answers the next modal dialog with `answer` once it is open.
    void whenDialogOpens(std::function<void(QFileDialog&)> answer) {
        // Queued with a zero timeout, so it runs inside the open dialog's own event loop. A failed
        // ASSERT ends only this lambda, not the test.
        QTimer::singleShot(0, [answer] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            answer(*dialog);
        });
    }

    QApplication& m_app = test::qtApp();
    test::TempDir m_dir;
    InkView m_view;
    ScriptedPrompter m_prompter;
    // Declared after m_prompter, so it is built after it and destroyed before it.
    ScopedPrompter m_scoped{m_prompter};
};

} // namespace

TEST_F(InkFilesTest, AnExportedDrawingImportsAgainInPlaceOfWhatWasShown) {
    const auto path = m_dir / "drawing.ink";
    ASSERT_TRUE(exportInkFile(m_view, path));
    EXPECT_EQ(fileBytes(path), ink::serializeInkFile(kPicture));

    InkView other;
    other.replaceStrokes({{1, 0, {{1, 1}}}});
    // Cleared, so the check below proves that the import itself marks the view as modified.
    other.setModified(false);
    ASSERT_TRUE(importInkFile(other, path));
    EXPECT_EQ(other.picture().strokes(), kPicture);
    EXPECT_TRUE(other.isModified());
    EXPECT_TRUE(m_prompter.prompts().empty());
}

TEST_F(InkFilesTest, FailuresAreShownAndLeaveThePictureAsItWas) {
    const auto text = m_dir / "notes.ink";
    ASSERT_TRUE(writeFileAtomically(text, "{\\rtf1 not a drawing}"));
    // A file that is not a drawing and a missing file each show one message, in that order, and
    // neither changes the picture.
    EXPECT_FALSE(importInkFile(m_view, text));
    EXPECT_FALSE(importInkFile(m_view, m_dir / "missing.ink"));
    EXPECT_EQ(m_prompter.texts(), (std::vector<std::string>{kBadInkFile, memo::text::kCannotOpen}));
    EXPECT_EQ(m_view.picture().strokes(), kPicture);

    m_prompter.clear();
    EXPECT_FALSE(exportInkFile(m_view, m_dir / "no/folder.ink"));
    // The read-only case is skipped when running as root.
    if (::geteuid() != 0) { // root writes anything
        const auto locked = m_dir / "locked.ink";
        ASSERT_TRUE(writeFileAtomically(locked, "old"));
        // Mode 0444 makes the file read-only, and the failed export must leave its old contents in
        // place.
        ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
        EXPECT_FALSE(exportInkFile(m_view, locked));
        EXPECT_EQ(fileBytes(locked), "old");
    }
    // Every message shown by the failed exports must be the cannot-create text, and at least one
    // must have been shown.
    for (const std::string& shown : m_prompter.texts())
        EXPECT_EQ(shown, memo::text::kCannotCreate);
    EXPECT_FALSE(m_prompter.texts().empty());
}

TEST_F(InkFilesTest, TheDialogsCarryTheirTitlesAndFilterAndTheSaveAddsTheExtension) {
    whenDialogOpens([&](QFileDialog& d) {
        EXPECT_EQ(d.windowTitle(), "파일로 저장하기");
        EXPECT_EQ(d.nameFilters(), QStringList{"zidi 그림 파일 (*.ink)"});
        d.selectFile(QString::fromStdString((m_dir / "sketch").string()));
        static_cast<QDialog&>(d).accept(); // the dialog's own accept: its checks and the extension
    });
    // The lambda queued above answers the dialog. A name given without an extension is saved as
    // sketch.ink.
    ASSERT_TRUE(exportInkDialog(m_view, nullptr));
    EXPECT_EQ(fileBytes(m_dir / "sketch.ink"), ink::serializeInkFile(kPicture));

    InkView other;
    whenDialogOpens([&](QFileDialog& d) {
        EXPECT_EQ(d.windowTitle(), "다른 파일 불러오기");
        EXPECT_EQ(d.nameFilters(), QStringList{"zidi 그림 파일 (*.ink)"});
        d.selectFile(QString::fromStdString((m_dir / "sketch.ink").string()));
        static_cast<QDialog&>(d).accept(); // the dialog's own accept: its checks and the extension
    });
    ASSERT_TRUE(importInkDialog(other, nullptr));
    EXPECT_EQ(other.picture().strokes(), kPicture);

    // A cancelled dialog returns false and leaves the picture as it was.
    whenDialogOpens([](QFileDialog& d) { d.reject(); });
    EXPECT_FALSE(importInkDialog(other, nullptr));
    EXPECT_EQ(other.picture().strokes(), kPicture);
}

TEST_F(InkFilesTest, PicturesOfDrawingsForTextMemos) {
    // An empty drawing renders as a null image.
    EXPECT_TRUE(renderPicture({}, Qt::white).isNull());
    const QImage picture = renderPicture(kPicture, Qt::yellow);
    EXPECT_EQ(picture.size(), QSize(65, 45)); // to the far corner of the wide stroke and 2 pixels beyond
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::yellow));
    EXPECT_EQ(picture.pixelColor(45, 22), qt::fromColorRef(0xFF0000)); // on the wide stroke

    // "잉크 모드": what is drawn on the pad comes back as a picture on the memo's colour.
    DrawingPad pad(Qt::cyan);
    pad.resize(400, 300);
    pad.show();
    EXPECT_TRUE(pad.picture().isNull());
    // Draws through the viewport with mouse events, the way a user would.
    test::drawWithMouse(pad.view().viewport(), {{5, 5}, {40, 30}, {80, 30}});
    const QImage drawn = pad.picture();
    ASSERT_FALSE(drawn.isNull());
    // Pixel (1, 30) is off the stroke and shows the pad colour, while (60, 30) lies on the segment
    // from (40, 30) to (80, 30).
    EXPECT_EQ(drawn.pixelColor(1, 30), QColor(Qt::cyan));
    EXPECT_EQ(drawn.pixelColor(60, 30), QColor(Qt::black));

    // "개체 삽입": a drawing file or a picture file.
    ASSERT_TRUE(exportInkFile(m_view, m_dir / "d.ink"));
    // A drawing file loads as the same image that renderPicture gives for its strokes.
    EXPECT_EQ(loadPictureFile(m_dir / "d.ink", Qt::yellow), picture);
    ASSERT_TRUE(picture.save(QString::fromStdString((m_dir / "p.png").string())));
    EXPECT_EQ(loadPictureFile(m_dir / "p.png", Qt::white).size(), picture.size());
    ASSERT_TRUE(writeFileAtomically(m_dir / "bad.png", "not a picture"));
    EXPECT_TRUE(loadPictureFile(m_dir / "bad.png", Qt::white).isNull());
    // Only the bad picture file showed a message.
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{kBadInkFile});
}
