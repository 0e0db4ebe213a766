// SPDX-License-Identifier: MIT
#include "shell/memowindow/autotests/testhost.h"
#include "shell/memowindow/backgroundlayer.h"

#include "shell/background/backgroundset.h"
#include "testsupport/qtapp.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QMouseEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

using namespace dm::memowindow;
using dm::settings::BackgroundEntry;

// Receives the addresses the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // The addresses handed to open(), in order.
    QList<QUrl> opened;
public slots:
    // The slot is named "open" because setUrlHandler is given that method name.
    void open(const QUrl& url) { opened << url; }
};

namespace {

class BackgroundLayerTest : public ::testing::Test {
protected:
    // As the first member, app makes sure a QApplication exists before the host and widgets below
    // it are built.
    QApplication& app = dm::test::qtApp();
    dm::test::TempDir home;
    TestHost host{home.path()};
    QWidget elsewhere; // takes the activation away from the memo

    // A 4x2 picture whose left half is `key` (the top-left colour) and right half red.
    static std::shared_ptr<dm::background::Picture> picture(BackgroundEntry::Mode mode, bool transparent,
                                                            const char* link = "") {
        // The image is filled red, then its two left columns (x 0 and 1, both rows) are made blue.
        QImage image(4, 2, QImage::Format_RGB32);
        image.fill(qRgb(255, 0, 0));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                image.setPixel(x, y, qRgb(0, 0, 255));
        auto p = std::make_shared<dm::background::Picture>();
        p->image = transparent ? dm::background::withTransparentKey(image) : image;
        p->mode = mode;
        p->transparent = transparent;
        p->link = dm::background::linkAddress(link);
        return p;
    }
    void activate(QWidget& w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

TEST_F(BackgroundLayerTest, InactiveMemoShowsThePictureUnderItsTextActiveOneTheEditor) {
    MemoWindow& w = host.newMemo();
    // Sixty full-block characters wrap over the first lines, giving dark ink to find on the red
    // half.
    w.setText(QString(60, QChar(0x2588))); // full blocks: ink across the first lines
    activate(elsewhere);
    // The index is kept as given, so backgroundIndex() reads 2 back.
    w.setBackground(picture(BackgroundEntry::Full, true), 2);
    EXPECT_EQ(w.backgroundIndex(), 2);
    BackgroundLayer* layer = w.backgroundLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->geometry(), w.editor()->geometry());

    // full,transparent: stretched over the body, the top-left colour letting the memo show.
    const QImage shot = layer->grab().toImage();
    const QColor memoColour = w.editor()->palette().color(QPalette::Base);
    // Three pixels above the bottom lies below the text, so only the picture and the memo colour
    // show there.
    const int bottom = shot.height() - 3;
    EXPECT_EQ(shot.pixelColor(5, bottom), memoColour);
    EXPECT_EQ(shot.pixelColor(shot.width() - 5, bottom), QColor(255, 0, 0));
    // The 4-pixel-wide picture is stretched over the whole width, so a quarter of the width still
    // falls in its left, key-coloured half.
    EXPECT_EQ(shot.pixelColor(shot.width() / 4, bottom), memoColour) << "the whole left half, stretched";
    // The text is drawn over it: ink in the first line on the red half.
    int ink = 0;
    // The first 20 rows of the right half are scanned, and any pixel with a red channel below 128
    // is counted as text ink drawn over the red.
    for (int y = 0; y < 20; ++y)
        for (int x = shot.width() / 2 + 2; x < shot.width(); ++x)
            if (qRed(shot.pixel(x, y)) < 128) ++ink;
    EXPECT_GT(ink, 10);

    activate(w);
    EXPECT_FALSE(layer->isVisible()) << "the active memo shows its editor";
    EXPECT_TRUE(w.editor()->isVisible());
    activate(elsewhere);
    EXPECT_TRUE(layer->isVisible());
}

TEST_F(BackgroundLayerTest, TiledAndNormalPictures) {
    MemoWindow& w = host.newMemo();
    activate(elsewhere);
    w.setBackground(picture(BackgroundEntry::Tile, false), 0);
    QImage shot = w.backgroundLayer()->grab().toImage();
    // Tiles repeat every 4 pixels, so x of 0, 4, 8 and 40 (x mod 4 is 0) fall on blue, and 2, 6
    // and 42 (x mod 4 is 2) fall on red.
    for (int x : {0, 4, 8, 40})
        EXPECT_EQ(shot.pixelColor(x, 0), QColor(0, 0, 255)) << "tile " << x;
    for (int x : {2, 6, 42})
        EXPECT_EQ(shot.pixelColor(x, 1), QColor(255, 0, 0)) << "tile " << x;

    w.setBackground(picture(BackgroundEntry::Normal, false), 0);
    shot = w.backgroundLayer()->grab().toImage();
    // A Normal picture is drawn once and centred, so the centre falls on its right (red) half and
    // 2 pixels to the left on its blue half; a corner outside the picture shows the editor's Base
    // colour.
    const QPoint centre(shot.width() / 2, shot.height() / 2);
    EXPECT_EQ(shot.pixelColor(centre), QColor(255, 0, 0)) << "once, in the middle";
    EXPECT_EQ(shot.pixelColor(centre - QPoint(2, 0)), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(2, 2), w.editor()->palette().color(QPalette::Base));
}

TEST_F(BackgroundLayerTest, NoPictureForInkHiddenOrSecureBodies) {
    activate(elsewhere);
    MemoWindow& w = host.newMemo();
    // A null picture with index -1 creates no layer at all.
    w.setBackground(nullptr, -1);
    EXPECT_EQ(w.backgroundLayer(), nullptr);
    EXPECT_EQ(w.backgroundIndex(), -1);

    // An ink memo takes no picture, so its index stays -1 even though index 1 was given.
    auto& ink = static_cast<MemoWindow&>(host.createMemo(dm::memo::BodyKind::Ink));
    ink.setBackground(picture(BackgroundEntry::Full, false), 1);
    EXPECT_EQ(ink.backgroundIndex(), -1) << "ink memos draw no picture";

    w.setBackground(picture(BackgroundEntry::Full, false), 0);
    ASSERT_TRUE(w.backgroundLayer()->isVisible());
    // The layer follows the editor's visibility, hiding when the editor hides and showing again
    // with it.
    w.editor()->hide(); // as an iconified memo or one in secure state has it
    EXPECT_FALSE(w.backgroundLayer()->isVisible());
    w.editor()->show();
    EXPECT_TRUE(w.backgroundLayer()->isVisible());
    w.setBackground(nullptr, -1);
    EXPECT_FALSE(w.backgroundLayer()->isVisible());
    EXPECT_EQ(w.backgroundIndex(), -1);
}

TEST_F(BackgroundLayerTest, ClickOnThePictureStartsEditingThere) {
    MemoWindow& w = host.newMemo();
    w.setText(QStringLiteral("first line\nsecond line"));
    activate(elsewhere);
    w.setBackground(picture(BackgroundEntry::Full, false), 0);
    BackgroundLayer* layer = w.backgroundLayer();
    ASSERT_TRUE(layer->isVisible());
    const QTextBlock secondLine = w.editor()->document()->findBlockByNumber(1);
    ASSERT_TRUE(secondLine.isValid());
    const QRect second = w.editor()->cursorRect(QTextCursor(secondLine));
    // The click lands 30 pixels right of the second line's cursor rectangle. The layer hides and
    // the caret ends up in block 1.
    QTest::mouseClick(layer, Qt::LeftButton, {}, second.center() + QPoint(30, 0));
    EXPECT_FALSE(layer->isVisible());
    EXPECT_EQ(w.editor()->textCursor().blockNumber(), 1);
}

TEST_F(BackgroundLayerTest, LinkButtonOpensOnlyWebAndMailAddresses) {
    UrlCatcher catcher;
    // Only https is caught; a file address never reaches the catcher.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    MemoWindow& w = host.newMemo();
    w.setBackground(picture(BackgroundEntry::Tile, false, "https://example.com/info"), 0);
    QToolButton* link = w.backgroundLayer()->linkButton();
    ASSERT_TRUE(link->isVisible());
    EXPECT_EQ(link->toolTip(), "https://example.com/info");
    // The link button lies inside the title bar, above the body.
    EXPECT_LT(link->geometry().bottom(), kTitleHeight);
    link->click();
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl("https://example.com/info"));

    // The same button is reused and is hidden for a picture whose link uses another scheme.
    w.setBackground(picture(BackgroundEntry::Tile, false, "file:///etc/passwd"), 0);
    EXPECT_FALSE(link->isVisible()) << "no link for other schemes";
    // The handler is removed so that later tests open addresses normally.
    QDesktopServices::unsetUrlHandler("https");
}

} // namespace

#include "backgroundlayer_test.moc"
