// SPDX-License-Identifier: MIT
#include "shell/memowindow/memowindow.h"
#include "shell/memowindow/passworddialog.h"
#include "shell/memowindow/placement.h"
#include "shell/memowindow/autotests/testhost.h"

#include "memo/memofile.h"
#include "memo/memostore.h"
#include "platform/atomicfile.h"
#include "platform/richtext/textdocument.h"
#include "platform/cp949.h"
#include "platform/prompter.h"
#include "platform/richtext/editorhelpers.h"
#include "platform/qt/colourswatch.h"
#include "shell/settings/datetimeformat.h"
#include "shell/settings/settings.h"
#include "testsupport/qtapp.h"
#include "support/cfxencrypt.h"
#include "support/cfxfont.h"
#include "platform/atomicfile.h"
#include "platform/oledate.h"
#include "platform/qt/modalcounter.h"
#include "testsupport/eventloop.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QPointer>
#include <QTimer>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidgetAction>

#include <deque>

using namespace dm::memowindow;
using dm::memo::BodyKind;

namespace {

class MemoWindowTest : public ::testing::Test {
protected:
    // Runs before each test body so the application object exists when the body creates memo
    // windows.
    void SetUp() override { dm::test::qtApp(); }
    // Each test gets its own directory, and every second TestHost in the tests is built on this
    // same path so it reads the files the first host wrote.
    dm::test::TempDir home;
    // Built from home.path(), so it relies on home being declared, and therefore initialised,
    // before it.
    TestHost host{home.path()};
    dm::ScriptedPrompter prompter;
    // Installs the scripted prompter for the fixture's lifetime, so message texts can be checked
    // with prompter.texts() and prompter.prompts(). It is declared after prompter, so it is
    // destroyed first.
    dm::ScopedPrompter scope{prompter};
};

// Searches depth first through submenus and returns the first action whose text matches exactly,
// including the & mnemonic and any tab-separated shortcut. It returns nullptr when nothing
// matches, so callers that dereference the result at once depend on the label being right.
QAction* findAction(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
        if (a->text() == text) return a;
        if (a->menu())
            if (QAction* found = findAction(a->menu(), text)) return found;
    }
    return nullptr;
}

// Builds the event at a widget-local point and gives it a global position through mapToGlobal. The
// changing button is NoButton for moves and LeftButton otherwise, while `buttons` carries the
// buttons held after the event.
void sendMouse(QWidget& w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(local), QPointF(w.mapToGlobal(local)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    // sendEvent delivers synchronously, so the window has already moved, resized or queued a
    // command when this returns.
    QApplication::sendEvent(&w, &e);
}

} // namespace

TEST_F(MemoWindowTest, StatesReachTheFileAndChoosingTheSameStackingDoesNothing) {
    MemoWindow& w = host.newMemo();
    // Saving first clears the modified flag, so each later check sees only the effect of one
    // setter.
    ASSERT_TRUE(host.saveMemo(w));
    ASSERT_FALSE(w.isModified());

    // Normal is what a new memo starts with, so choosing it again must leave the memo clean.
    w.setStacking(Stacking::Normal); // already normal
    EXPECT_FALSE(w.isModified());
    w.setStacking(Stacking::Top);
    EXPECT_TRUE(w.isModified());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    w.setStacking(Stacking::Bottom);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnBottomHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w.isVisible()); // changing the flags keeps the window shown
    w.setLocked(true);
    w.setTransparent(true);
    w.setAlpha(77);
    // The 0–255 alpha maps to alpha/255, so 77 gives about 0.302. The tolerance allows for the
    // window system storing opacity with less precision.
    EXPECT_NEAR(w.windowOpacity(), 77 / 255.0, 0.01);
    w.setReadOnly(true);
    EXPECT_TRUE(w.editor()->isReadOnly());
    w.toggleSyncChoice(dm::memo::kFlagSyncAlways);
    // Hidden before the second save, so the hidden state is in the file read back below.
    w.hideMemo();
    EXPECT_FALSE(w.isVisible());
    ASSERT_TRUE(host.saveMemo(w));

    const dm::memo::Memo m = host.readBack(w);
    // The zOrder value the file holds after Bottom was the last stacking chosen.
    EXPECT_EQ(m.state.zOrder, 0x8001);
    EXPECT_EQ(m.state.locked, 1);
    EXPECT_EQ(m.state.alpha, 77);
    EXPECT_EQ(m.state.hidden, 1);
    // kFlagStatusLine is never set in this test, so it comes with the new memo. The other three
    // flags come from setTransparent, setReadOnly and toggleSyncChoice above.
    EXPECT_EQ(m.header.flags, dm::memo::kFlagStatusLine | dm::memo::kFlagTransparent | dm::memo::kFlagReadOnly |
                                  dm::memo::kFlagSyncAlways);
    // 100 and 300 are the left and width a new memo gets from this host, matching the QRect(100,
    // 100, 300, 200) checked below.
    EXPECT_EQ(m.header.left, 100);
    EXPECT_EQ(m.header.width, 300);

    // A memo loaded with these values opens that way.
    TestHost other(home.path());
    // A second host on the same home reads the file into a fresh window. createMemo returns the
    // base type, hence the cast.
    auto& loaded = static_cast<MemoWindow&>(other.createMemo(BodyKind::Text));
    // The final false asks for the body to be read now. The deferred-body test passes true
    // instead.
    ASSERT_TRUE(other.store.readMemo(loaded, w.path(), false));
    // memoRead is called after readMemo to apply the stored state to the window before its flags,
    // opacity and geometry are checked.
    loaded.memoRead();
    EXPECT_TRUE(loaded.editor()->isReadOnly());
    EXPECT_TRUE(loaded.windowFlags() & Qt::WindowStaysOnBottomHint);
    EXPECT_NEAR(loaded.windowOpacity(), 77 / 255.0, 0.01);
    EXPECT_EQ(loaded.geometry(), QRect(100, 100, 300, 200));
}

TEST_F(MemoWindowTest, TransparencyWithoutLayeredWindowsChangesNothing) {
    // With layered windows off, setTransparent must leave the flags and the modified state alone
    // and show exactly one message, kNoCompositorText.
    host.layered = false;
    MemoWindow& w = host.newMemo();
    const uint32_t flags = w.memo().header.flags;
    w.setTransparent(true);
    EXPECT_EQ(w.memo().header.flags, flags);
    EXPECT_FALSE(w.isModified());
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{kNoCompositorText});
}

TEST_F(MemoWindowTest, AutoSaveSixTicksAfterTheStampingTick) {
    MemoWindow& w = host.newMemo();
    w.setText(QStringLiteral("회의 자료"));
    // The first tick after a change stamps the modified time but leaves `changed` at 0.
    w.tick(); // stamps `modified`
    EXPECT_NE(w.memo().header.modified, 0.0);
    EXPECT_EQ(w.memo().header.changed, 0);
    // kTicks - 1 further ticks still save nothing, and the memo still has no path. The next tick,
    // the kTicks-th after the stamping one, saves. For example, with kTicks at 6 the save comes on
    // the seventh tick in all.
    for (int i = 1; i < AutoSave::kTicks; ++i) w.tick();
    EXPECT_EQ(host.saves, 0);
    // A new memo gets its path only from its first save.
    EXPECT_TRUE(w.path().empty());
    w.tick();
    EXPECT_EQ(host.saves, 1);
    ASSERT_FALSE(w.path().empty());
    EXPECT_FALSE(w.isModified());
    QTextDocument doc;
    dm::memo::Memo m = host.readBack(w);
    // The autosaved body is rich text, not plain text.
    EXPECT_NE(m.body.find("\\rtf"), std::string::npos);

    // While being sent, and after a failed save, the memo stays dirty and on screen.
    w.setText(QStringLiteral("더"));
    // Each loop below runs kTicks + 1 ticks, enough to save an idle change. While sending, none of
    // them saves.
    w.setSending(true);
    for (int i = 0; i <= AutoSave::kTicks; ++i) w.tick();
    EXPECT_EQ(host.saves, 1);
    w.setSending(false);
    // With failSaves set, the host counts the attempt, which is why `saves` reaches 2, but the
    // memo stays modified and visible.
    host.failSaves = true;
    w.setText(QStringLiteral("또"));
    for (int i = 0; i <= AutoSave::kTicks; ++i) w.tick();
    EXPECT_EQ(host.saves, 2);
    EXPECT_TRUE(w.isModified());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MemoWindowTest, SecureStateHidesTheBodyAndCountsTries) {
    host.values.useKey = true;
    // Fills the host's stored key from these strings. Of the answers below, only "open" leaves
    // secure state.
    CfxEncrypt("kim", "open", host.values.passKey);
    MemoWindow& w = host.newMemo();
    w.setText(QStringLiteral("급여 명세"));
    // Each call of the asker pops one answer, so the order of the deque is the order of the
    // attempts.
    std::deque<std::optional<std::string>> answers = {"a", "b", "c", "open"};
    int asked = 0;
    w.setPasswordAsker([&]() -> std::optional<std::string> {
        ++asked;
        auto a = answers.front();
        answers.pop_front();
        return a;
    });
    // Entering secure state asks nothing; only leaving it does.
    w.toggleSecure();
    ASSERT_TRUE(w.isSecure());
    EXPECT_FALSE(w.editor()->isVisible());
    EXPECT_EQ(w.summary(), QStringLiteral("(보안 상태 메모)"));
    std::unique_ptr<QMenu> menu(w.createContextMenu());
    // In secure state, printing is off both in the menu and through printTo.
    EXPECT_FALSE(findAction(menu.get(), QStringLiteral("인쇄(&P)..."))->isEnabled());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((home / "secure.pdf").string()));
    EXPECT_FALSE(w.printTo(printer));

    // Leaving asks at most three times. After "a", "b" and "c" it gives up with kThreeTriesText
    // and stays secure, leaving only "open" in the deque.
    w.toggleSecure(); // three wrong answers
    EXPECT_TRUE(w.isSecure());
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(prompter.texts().back(), kThreeTriesText);
    // A fresh toggle starts a new count of tries. Its first answer is "open", so the editor and
    // the real summary come back.
    w.toggleSecure(); // a new round
    EXPECT_FALSE(w.isSecure());
    EXPECT_TRUE(w.editor()->isVisible());
    EXPECT_EQ(w.summary(), QStringLiteral("급여 명세"));

    // The ID changing releases secure state with its message.
    w.toggleSecure();
    ASSERT_TRUE(w.isSecure());
    // idChanged ends secure state without asking and shows kIdChangedText.
    w.idChanged();
    EXPECT_FALSE(w.isSecure());
    EXPECT_EQ(prompter.texts().back(), kIdChangedText);
}

TEST_F(MemoWindowTest, NoPasswordStoredLeavesSecureStateWithoutAsking) {
    host.values.useKey = true;
    MemoWindow& w = host.newMemo();
    int asked = 0;
    // The comma operator counts the call and still returns nullopt. asked staying 0 below proves
    // the asker was never called.
    w.setPasswordAsker([&]() -> std::optional<std::string> { return ++asked, std::nullopt; });
    w.toggleSecure();
    ASSERT_TRUE(w.isSecure());
    w.toggleSecure();
    EXPECT_FALSE(w.isSecure());
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(prompter.texts().empty());

    // Arriving memos start secure only with UseKeyRec.
    w.arrivedSecureIfWanted();
    EXPECT_FALSE(w.isSecure());
    host.values.useKeyRec = true;
    w.arrivedSecureIfWanted();
    EXPECT_TRUE(w.isSecure());
    EXPECT_TRUE(prompter.texts().empty());
}

TEST_F(MemoWindowTest, MenuEnablingByKindLockAndTransparency) {
    const QString reply = QStringLiteral("답장 보내기(&R)\tCtrl+Y"), send = QStringLiteral("보내기(&S)...\tCtrl+S"),
                  startCirc = QStringLiteral("회람 돌리기(&O)..."), passCirc = QStringLiteral("회람 전달(&P)"),
                  status = QStringLiteral("회람 상태 조회(&T)..."), info = QStringLiteral("보낸 사람 정보(&I)..."),
                  chat = QStringLiteral("보낸 사람과 채팅(&H)");
    // Each row gives, for one header.kind value, whether each of the seven kind-dependent menu
    // items is enabled.
    struct Case {
        int kind;
        bool send, reply, startCirc, passCirc, status, info, chat;
    } cases[] = {
        {0, true, false, true, false, false, false, false},
        {1, true, true, false, false, false, true, true},
        {2, false, false, false, false, true, false, false},
        {3, false, false, false, true, true, true, false},
    };
    MemoWindow& w = host.newMemo();
    // A new menu is made after each kind change, so the enabling checked reflects the kind when
    // the menu was created.
    for (const Case& c : cases) {
        w.memo().header.kind = c.kind;
        std::unique_ptr<QMenu> m(w.createContextMenu());
        // Streaming c.kind names the failing row in the test output.
        EXPECT_EQ(findAction(m.get(), send)->isEnabled(), c.send) << c.kind;
        EXPECT_EQ(findAction(m.get(), reply)->isEnabled(), c.reply) << c.kind;
        EXPECT_EQ(findAction(m.get(), startCirc)->isEnabled(), c.startCirc) << c.kind;
        EXPECT_EQ(findAction(m.get(), passCirc)->isEnabled(), c.passCirc) << c.kind;
        EXPECT_EQ(findAction(m.get(), status)->isEnabled(), c.status) << c.kind;
        EXPECT_EQ(findAction(m.get(), info)->isEnabled(), c.info) << c.kind;
        EXPECT_EQ(findAction(m.get(), chat)->isEnabled(), c.chat) << c.kind;
    }
    // Back to kind 0, where send is enabled, before checking the items that follow the lock and
    // transparency.
    w.memo().header.kind = 0;
    const QString discard = QStringLiteral("버리기(&C)\tAlt+F4"), alpha = QStringLiteral("투명도 변경(&R)...");
    std::unique_ptr<QMenu> before(w.createContextMenu());
    EXPECT_TRUE(findAction(before.get(), discard)->isEnabled());
    EXPECT_FALSE(findAction(before.get(), alpha)->isEnabled());
    // Locking disables "discard" and transparency enables "change opacity", as the before and
    // after menus show.
    w.setLocked(true);
    w.setTransparent(true);
    std::unique_ptr<QMenu> after(w.createContextMenu());
    EXPECT_FALSE(findAction(after.get(), discard)->isEnabled());
    EXPECT_TRUE(findAction(after.get(), alpha)->isEnabled());
    // A locked memo ignores the close button too; an unlocked one asks the host to discard it.
    // Without its title strip (inactive, ShowTitle off) the strip is all caption.
    w.setLocked(false);
    // Without the title strip, a press at (width - 10, 10) falls on the caption, so no command
    // reaches the host.
    ASSERT_FALSE(w.titleShown());
    sendMouse(w, QEvent::MouseButtonPress, QPoint(w.width() - 10, 10), Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, QPoint(w.width() - 10, 10), Qt::NoButton);
    EXPECT_TRUE(host.commands.empty());
    // With ShowTitle on, the same point hits the close button. A locked memo still sends nothing,
    // and only after unlocking does the press queue Discard.
    host.values.showTitle = true;
    w.setLocked(true);
    sendMouse(w, QEvent::MouseButtonPress, QPoint(w.width() - 10, 10), Qt::LeftButton);
    EXPECT_TRUE(host.commands.empty());
    w.setLocked(false);
    sendMouse(w, QEvent::MouseButtonPress, QPoint(w.width() - 10, 10), Qt::LeftButton);
    EXPECT_EQ(host.commands, std::vector<MemoCommand>{MemoCommand::Discard});
    // The colour swatches: 13 on a true-colour display; choosing one stores its index.
    QMenu* colours = findAction(after.get(), QStringLiteral("바탕 색(&L)"))->menu();
    int swatches = 0;
    // A swatch is counted as an action whose data is a valid non-negative int. Any other entries
    // in the submenu are not counted.
    for (QAction* a : colours->actions()) swatches += a->data().isValid() && a->data().toInt() >= 0;
    EXPECT_EQ(swatches, 13);
    // Index 12 is also the thirteenth swatch, so triggering it stores colour code 12 and changes
    // the fill.
    colours->actions()[12]->trigger();
    EXPECT_EQ(w.memo().header.colour, 12u);
    EXPECT_EQ(w.fillColour(), QColor(0xec, 0xd5, 0x9d));
}

TEST_F(MemoWindowTest, ColourMenuShowsLabelledBarsAndTheCurrentOne) {
    MemoWindow& w = host.newMemo();
    w.setColourCode(4);
    std::unique_ptr<QMenu> menu(w.createContextMenu());
    QMenu* colours = findAction(menu.get(), QStringLiteral("바탕 색(&L)"))->menu();
    std::vector<dm::qt::ColourSwatch*> bars;
    for (QAction* a : colours->actions())
        if (auto* wa = qobject_cast<QWidgetAction*>(a)) bars.push_back(qobject_cast<dm::qt::ColourSwatch*>(wa->defaultWidget()));
    // Thirteen bars at the host's default display depth.
    ASSERT_EQ(bars.size(), 13u);
    for (size_t i = 0; i < bars.size(); ++i) {
        ASSERT_NE(bars[i], nullptr);
        // Labels are one-based: bar i shows i + 1, so bar 4, the current colour, reads "5".
        EXPECT_EQ(bars[i]->text(), QString::number(i + 1));
        EXPECT_EQ(bars[i]->isChecked(), i == 4) << i;
        // A bar a person can see: wider than tall, several text lines high.
        EXPECT_GT(bars[i]->sizeHint().width(), 2 * bars[i]->sizeHint().height());
        EXPECT_GE(bars[i]->sizeHint().height(), 16);
    }
    EXPECT_EQ(bars[0]->colour(), QColor(0xff, 0xff, 0x99)); // index 0: COLORREF 99ffff
    // Clicking the bar widget itself chooses its index, with no menu action triggered.
    bars[7]->click(); // clicking the bar chooses it
    EXPECT_EQ(w.memo().header.colour, 7u);

    // With host.depth 8, the menu offers six bars, counted here as widget actions.
    host.depth = 8; // a 256-colour display offers the first six
    std::unique_ptr<QMenu> few(w.createContextMenu());
    int count = 0;
    for (QAction* a : findAction(few.get(), QStringLiteral("바탕 색(&L)"))->menu()->actions())
        count += qobject_cast<QWidgetAction*>(a) != nullptr;
    EXPECT_EQ(count, 6);
}

TEST_F(MemoWindowTest, CaptionMovesAndCornerSizes) {
    MemoWindow& w = host.newMemo();
    // Saved first, so isModified afterwards reflects the drag alone.
    ASSERT_TRUE(host.saveMemo(w));
    const QPoint start = w.pos();
    sendMouse(w, QEvent::MouseButtonPress, QPoint(60, 10), Qt::LeftButton);
    sendMouse(w, QEvent::MouseMove, QPoint(90, 30), Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, QPoint(90, 30), Qt::NoButton);
    // The caption drag moves by the pointer's travel: press at (60,10), move to (90,30), so the
    // position changes by (30,20).
    EXPECT_EQ(w.pos(), start + QPoint(30, 20));
    EXPECT_TRUE(w.isModified());
    const QSize size = w.size();
    // Dragging from the bottom-right pixel to 20 right and 10 below it grows the size by (20,10)
    // and leaves the position where the caption drag put it.
    sendMouse(w, QEvent::MouseButtonPress, QPoint(w.width() - 1, w.height() - 1), Qt::LeftButton);
    sendMouse(w, QEvent::MouseMove, QPoint(w.width() + 19, w.height() + 9), Qt::LeftButton);
    // The release at (0,0) carries no further movement; the size from the last move stands.
    sendMouse(w, QEvent::MouseButtonRelease, QPoint(0, 0), Qt::NoButton);
    EXPECT_EQ(w.size(), size + QSize(20, 10));
    EXPECT_EQ(w.pos(), start + QPoint(30, 20));
}

TEST_F(MemoWindowTest, IconModeKeepsTheRectangleAndRestoresIt) {
    MemoWindow& w = host.newMemo();
    w.setIconified(true);
    EXPECT_EQ(w.size(), QSize(kIconSize, kIconSize));
    // The icon sits at 100 + 300 - 38 = 362 across and keeps the top at 100.
    EXPECT_EQ(w.pos(), QPoint(100 + 300 - 38, 100));
    // Inside the small frame, the point (5,5) reports Caption.
    EXPECT_EQ(hitTest(w.frameShape(), 5, 5), Zone::Caption);
    ASSERT_TRUE(host.saveMemo(w));
    // The file records the iconified flag but keeps the full width, 300, so restoring returns to
    // QRect(100, 100, 300, 200).
    const dm::memo::Memo m = host.readBack(w);
    EXPECT_EQ(m.header.iconified, 1);
    EXPECT_EQ(m.header.width, 300);
    w.setIconified(false);
    EXPECT_EQ(w.geometry(), QRect(100, 100, 300, 200));
    EXPECT_TRUE(w.editor()->isVisible());
}

TEST_F(MemoWindowTest, DateAndTimeInsertAsOneUndoStep) {
    // Date format 0, so the expected text below can be built with formatDate(0, tm).
    host.values.dateFormat = 0;
    MemoWindow& w = host.newMemo();
    w.setText(QStringLiteral("회의 "));
    w.editor()->moveCursor(QTextCursor::End);
    QKeyEvent ctrlD(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier);
    QApplication::sendEvent(w.editor(), &ctrlD);
    // Local time is taken after the key press and formatted the same way, so the inserted text can
    // be compared.
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    EXPECT_EQ(w.text(), QStringLiteral("회의 ") + QString::fromStdString(dm::settings::formatDate(0, tm)));
    // One undo removes the whole inserted date, not one character at a time.
    w.editor()->undo();
    EXPECT_EQ(w.text(), QStringLiteral("회의 "));
}

TEST_F(MemoWindowTest, PrintingPutsTheHeaderLinesAboveTheBody) {
    MemoWindow& w = host.newMemo();
    w.setText(QStringLiteral("본문 첫 줄"));
    const std::unique_ptr<QTextDocument> doc = w.printDocument();
    const QString text = doc->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("내 메모(deskmemo) ,\n\n\t인쇄시간 : "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\t생성시간 : ")));
    EXPECT_TRUE(text.contains(QStringLiteral("\t최종편집 : ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("*********************************************\n\n\n본문 첫 줄")));
    // The first fragment of the first block is the title line.
    const QTextCharFormat title = doc->begin().begin().fragment().charFormat();
    EXPECT_EQ(title.fontPointSize(), 12);
    EXPECT_TRUE(title.fontItalic() && title.fontUnderline() && title.fontWeight() == QFont::Bold);
    // Block 2 is the print-time line: block 0 is the title, block 1 the empty line from "\n\n",
    // and block 2 starts with "\t인쇄시간".
    const QTextCharFormat times = doc->findBlockByNumber(2).begin().fragment().charFormat();
    EXPECT_EQ(times.fontPointSize(), 10);
    EXPECT_EQ(times.fontWeight(), QFont::Bold);
    EXPECT_FALSE(times.fontItalic());
    EXPECT_EQ(w.text(), QStringLiteral("본문 첫 줄")); // the memo itself is untouched

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = QString::fromStdString((home / "memo.pdf").string());
    printer.setOutputFileName(pdf);
    // Prints to a PDF file in the temp home. The check that the file starts with "%PDF" shows
    // pages were really written.
    ASSERT_TRUE(w.printTo(printer));
    EXPECT_EQ(printer.docName(), QStringLiteral("deskmemo 인쇄"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
}

TEST_F(MemoWindowTest, TitleOfAReceivedMemoAndSenderInformation) {
    MemoWindow& w = host.newMemo();
    w.memo().header.kind = dm::memo::ReceivedMemo;
    // The sender fields go in the order IP, ID, name and e-mail, as the message checked below
    // shows. The name is stored CP949-encoded, so it is converted from UTF-8 first.
    w.memo().sender = {"10.1.2.3", "minj", dm::cp949::fromUtf8("김민"), "m@x"};
    EXPECT_TRUE(w.titleText().startsWith(QStringLiteral("'김민'이 보낸 메모, ")));
    EXPECT_EQ(w.kindLabel(), QStringLiteral("김민이 보낸 메모"));
    // The sender details go out through the scripted prompter, so the exact text can be compared.
    w.showSenderInfo();
    EXPECT_EQ(prompter.texts().back(),
              "이 메모를 보낸 사람의 정보는 다음과 같습니다.\n\n이름 : 김민\nID : minj\nIP : 10.1.2.3\nE-Mail : m@x");
}

TEST_F(MemoWindowTest, NewMemosCascadeOnThePrimaryScreen) {
    const QRect screen = memoScreen();
    Cascade cascade;
    // The first rect keeps 50 pixels from the right and 30 from the bottom of the screen: 350 -
    // 300 and 230 - 200.
    const Rect first = newMemoRect(cascade, false, 300, 200);
    EXPECT_EQ(first, (Rect{screen.left() + screen.width() - 350, screen.top() + screen.height() - 230, 300, 200}));
    // Each further memo from the same Cascade starts 8 pixels up and 8 to the left.
    const Rect second = newMemoRect(cascade, false, 300, 200);
    EXPECT_EQ(second.left, first.left - 8);
    EXPECT_EQ(second.top, first.top - 8);
    MemoWindow& w = host.newMemo();
    // placeMemo sets both the window geometry and the header's left and height.
    placeMemo(w, second, true);
    EXPECT_EQ(w.geometry(), QRect(second.left, second.top, 300, 200));
    EXPECT_EQ(w.memo().header.left, second.left);
    EXPECT_EQ(w.memo().header.height, 200);
}

TEST_F(MemoWindowTest, TheGrowingRectangleRunsOnATimerAndEndsOnTheTarget) {
    const QRect target(400, 300, 200, 100);
    bool done = false;
    int beats = 0;
    QTimer beat;
    // An independent timer counts its beats, proving that the event loop ran while the rectangle
    // grew.
    QObject::connect(&beat, &QTimer::timeout, [&] { ++beats; });
    beat.start(5);
    // The callback checks, while the band still exists, that all kSteps were taken and the
    // geometry ends exactly on the target. ASSERT_TRUE inside a lambda only returns from the
    // lambda.
    QPointer<GrowingRectangle> band = GrowingRectangle::start(QPoint(0, 0), target, [&] {
        done = true;
        ASSERT_TRUE(band);
        EXPECT_EQ(band->stepsTaken(), GrowingRectangle::kSteps);
        EXPECT_EQ(band->geometry(), target);
    });
    ASSERT_TRUE(band);
    EXPECT_FALSE(done) << "start() returns at once";
    // spinUntil runs the event loop until the condition holds or the timeout in milliseconds
    // passes.
    ASSERT_TRUE(dm::test::spinUntil([&] { return band && band->stepsTaken() == 1; }, 2000));
    EXPECT_TRUE(band->isVisible());
    // From (0,0) toward (400,300), one tenth is (40,30). Width under 200 / 5 = 40 shows the size
    // grows too.
    EXPECT_EQ(band->geometry().topLeft(), QPoint(40, 30)) << "a tenth of the way";
    EXPECT_LT(band->geometry().width(), target.width() / 5);
    // Once finished, the band deletes itself, and the QPointer turns null.
    ASSERT_TRUE(dm::test::spinUntil([&] { return !band; }, 5000));
    EXPECT_TRUE(done);
    EXPECT_GE(beats, GrowingRectangle::kSteps) << "the event loop ran while the rectangle grew";
}

TEST_F(MemoWindowTest, RestoringAnIconifiedMemoReadsItsDeferredBody) {
    MemoWindow& w = host.newMemo();
    w.setText(QStringLiteral("아이콘 속 본문"));
    w.setIconified(true);
    ASSERT_TRUE(host.saveMemo(w));

    TestHost other(home.path());
    auto& loaded = static_cast<MemoWindow&>(other.createMemo(BodyKind::Text));
    // Passing true leaves the body unread and sets bodyDeferred.
    ASSERT_TRUE(other.store.readMemo(loaded, w.path(), true));
    ASSERT_TRUE(loaded.memo().bodyDeferred);
    loaded.memoRead();
    EXPECT_EQ(loaded.size(), QSize(kIconSize, kIconSize));
    EXPECT_FALSE(loaded.isModified());
    // Saving while bodyDeferred is set keeps the stored body; the text checked after restoring
    // proves it.
    ASSERT_TRUE(other.saveMemo(loaded)); // a body never read is not written over
    // Restoring from the icon reads the deferred body and clears bodyDeferred.
    loaded.setIconified(false);
    EXPECT_FALSE(loaded.memo().bodyDeferred);
    EXPECT_EQ(loaded.text(), QStringLiteral("아이콘 속 본문"));
    EXPECT_EQ(loaded.geometry(), QRect(100, 100, 300, 200));
}

TEST_F(MemoWindowTest, BodiesFromOtherWritersLoadAsTextAndSurviveSaves) {
    // CP949 bytes with Windows line breaks; once loaded, "\r\n" becomes "\n" in the expected text.
    const std::string hangul = dm::cp949::fromUtf8("안녕하세요\r\n둘째 줄");
    struct Case {
        const char* name;
        std::string body;
        QString text;
    } cases[] = {
        {"line break before the rtf", "\r\n{\\rtf1\\ansi hello}", QStringLiteral("hello")},
        {"byte-order mark before the rtf", "\xEF\xBB\xBF{\\rtf1\\ansi hello}", QStringLiteral("hello")},
        {"cp949 text", hangul, QStringLiteral("안녕하세요\n둘째 줄")},
        {"cp949 text with a line break first", "\r\n" + hangul, QStringLiteral("\n안녕하세요\n둘째 줄")},
        {"utf-8 text after a mark", "\xEF\xBB\xBF한글 메모", QStringLiteral("한글 메모")},
        {"bytes no code page holds", std::string("ok \x80\xFF\x81", 6), QStringLiteral("ok \uFFFD\uFFFD\uFFFD")},
    };
    for (const Case& c : cases) {
        dm::memo::Memo stored = dm::memo::newMemo(BodyKind::Text, {});
        stored.header.width = 300;
        stored.header.height = 200;
        stored.body = c.body;
        // Every case writes the same file name, so the folder always holds exactly one memo, and
        // the loop asserts that.
        const std::filesystem::path path = host.store.dataRoot() / "DRP1.DRD";
        ASSERT_TRUE(dm::writeFileAtomically(path, dm::memo::serializeMemo(stored)));

        TestHost other(home.path());
        // Loading the shown folder creates one window per memo file, into other.windows.
        other.store.loadShownFolder(other);
        ASSERT_EQ(other.windows.size(), 1u) << c.name;
        MemoWindow& w = *other.windows.front();
        EXPECT_EQ(w.text(), c.text) << c.name;

        // Moving it or changing its colour writes the body back exactly as it was read.
        w.setColourCode(5);
        ASSERT_TRUE(w.isModified());
        ASSERT_TRUE(other.saveMemo(w)) << c.name;
        EXPECT_EQ(other.readBack(w).body, c.body) << c.name;
        EXPECT_EQ(other.readBack(w).header.colour, 5u) << c.name;

        // Once edited, the memo is saved as rich text with the whole text.
        QTextCursor cursor = w.editor()->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("!"));
        ASSERT_TRUE(other.saveMemo(w)) << c.name;
        const std::string saved = other.readBack(w).body;
        // rfind with position 0 is a starts-with test: once edited, every case is saved as RTF.
        EXPECT_EQ(saved.rfind("{\\rtf1", 0), 0u) << c.name;
        QTextDocument reread;
        // loadMemoBody parses the saved body back, so its plain text can be compared with the
        // expected text plus "!".
        dm::richtext::loadMemoBody(reread, saved);
        EXPECT_EQ(reread.toPlainText(), c.text + QStringLiteral("!")) << c.name;
    }
}

TEST_F(MemoWindowTest, BodyFilesOutAndIn) {
    MemoWindow& w = host.newMemo();
    w.setText(QStringLiteral("첫 줄\n둘째 줄"));
    const std::filesystem::path txt = home / "body.txt";
    ASSERT_TRUE(w.exportFile(txt));
    MemoWindow& other = host.newMemo();
    // Importing replaces the text with the file's content and marks the memo modified.
    ASSERT_TRUE(other.importFile(txt));
    EXPECT_EQ(other.text(), QStringLiteral("첫 줄\n둘째 줄"));
    EXPECT_TRUE(other.isModified());
    // A missing file returns false, shows one prompt and leaves the text unchanged.
    EXPECT_FALSE(other.importFile(home / "missing.rtf"));
    EXPECT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(other.text(), QStringLiteral("첫 줄\n둘째 줄"));
}

TEST_F(MemoWindowTest, PasswordAndOpacityDialogs) {
    // Answers whichever dialog opens next: `fill` works on it, then it is accepted or rejected.
    auto answer = [](std::function<void(QDialog&)> fill, bool accept) {
        QTimer::singleShot(0, [fill, accept] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // ASSERT_NE in the lambda returns only from the lambda, so the dialog would then stay
            // open.
            ASSERT_NE(d, nullptr);
            fill(*d);
            accept ? d->accept() : d->reject();
        });
    };
    answer([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("암호 확인"));
        auto* edit = d.findChild<QLineEdit*>();
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        edit->setText(QStringLiteral("비밀"));
    }, true);
    // An accepted dialog returns the typed text, here "비밀", as the std::string compared below.
    EXPECT_EQ(askPassword(nullptr), std::optional<std::string>("비밀"));
    answer([](QDialog&) {}, false);
    // A rejected dialog gives nullopt.
    EXPECT_EQ(askPassword(nullptr), std::nullopt);

    answer([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("투명도 변경"));
        auto* slider = d.findChild<QSlider*>();
        // The slider runs from 10 to 245 and opens at the value passed in, here 128.
        EXPECT_EQ(slider->minimum(), 10);
        EXPECT_EQ(slider->maximum(), 245);
        EXPECT_EQ(slider->value(), 128);
        // The spin box is linked to the slider: 300 is clamped to 245, and the slider follows.
        d.findChild<QSpinBox*>()->setValue(300); // the edit box keeps to the range too
        EXPECT_EQ(slider->value(), 245);
        slider->setValue(60);
    }, true);
    // The slider's final value, 60, is what askAlpha returns.
    EXPECT_EQ(askAlpha(nullptr, 128), 60);
}

TEST_F(MemoWindowTest, BodyMenuFollowsReadOnlyAndF4GoesToTheConverter) {
    MemoWindow& w = host.newMemo();
    const QStringList wanted = {QStringLiteral("전체선택(&A)\tCtrl+A"), QStringLiteral("날짜 입력(&D)\tCtrl+D"),
                                QStringLiteral("시간 입력(&T)\tCtrl+T"), QStringLiteral("한/영 오타 변환(&H)\tF4")};
    std::unique_ptr<QMenu> menu(w.createBodyMenu());
    for (const QString& text : wanted) {
        ASSERT_NE(findAction(menu.get(), text), nullptr) << text.toStdString();
        // In a writable body, all four items are present and enabled.
        EXPECT_TRUE(findAction(menu.get(), text)->isEnabled()) << text.toStdString();
    }
    w.setReadOnly(true);
    std::unique_ptr<QMenu> readOnly(w.createBodyMenu());
    // Read-only disables the date and converter items but keeps select-all.
    EXPECT_TRUE(findAction(readOnly.get(), wanted[0])->isEnabled()); // selecting still works
    EXPECT_FALSE(findAction(readOnly.get(), wanted[1])->isEnabled());
    EXPECT_FALSE(findAction(readOnly.get(), wanted[3])->isEnabled());
    QKeyEvent ctrlT(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier);
    QApplication::sendEvent(w.editor(), &ctrlT);
    // Ctrl+T inserts no time into a read-only body, so the text stays empty.
    EXPECT_TRUE(w.text().isEmpty()); // nothing goes into a read-only body

    w.setReadOnly(false);
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(w.editor(), &f4);
    // F4 on an empty body only shows this message.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"한영 오타 변환할 내용이 없습니다."});

    // Typed in the wrong mode: F4 converts the body as one undo step and marks the memo changed.
    w.setText(QStringLiteral("dkssudgktpdy"));
    // Both markers are reset, so the conversion alone must set them again.
    w.setModified(false);
    w.memo().header.changed = 0;
    // The converted body replaces the typed one. The single undo below restores the typed text,
    // proving it was one step.
    QApplication::sendEvent(w.editor(), &f4);
    EXPECT_EQ(w.text(), QStringLiteral("안녕하세요"));
    EXPECT_TRUE(w.isModified());
    EXPECT_EQ(w.memo().header.changed, 1);
    w.editor()->undo();
    EXPECT_EQ(w.text(), QStringLiteral("dkssudgktpdy"));
}

TEST_F(MemoWindowTest, CtrlBIUToggleTheStyleOfTheSelection) {
    MemoWindow& w = host.newMemo();
    w.setText(QStringLiteral("회의 자료"));
    QTextCursor c = w.editor()->textCursor();
    // The whole document is selected, so each toggle applies to all the text.
    c.select(QTextCursor::Document);
    w.editor()->setTextCursor(c);
    const auto press = [&](Qt::Key key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(w.editor(), &e);
    };
    press(Qt::Key_B);
    press(Qt::Key_I);
    press(Qt::Key_U);
    QTextCharFormat f = w.editor()->currentCharFormat();
    EXPECT_EQ(f.fontWeight(), QFont::Bold);
    EXPECT_TRUE(f.fontItalic());
    EXPECT_TRUE(f.fontUnderline());
    // The Ctrl shortcuts change style only; they type no letters.
    EXPECT_EQ(w.text(), QStringLiteral("회의 자료")); // no letters typed
    press(Qt::Key_B);
    // A second Ctrl+B turns bold off again.
    EXPECT_EQ(w.editor()->currentCharFormat().fontWeight(), QFont::Normal);
    // Saved and read back, the styles are in the body.
    ASSERT_TRUE(host.saveMemo(w));
    EXPECT_NE(host.readBack(w).body.find("\\i"), std::string::npos);
    EXPECT_NE(host.readBack(w).body.find("\\ul"), std::string::npos);

    w.setReadOnly(true); // a read-only body keeps its styles
    // Ctrl+B in a read-only body changes nothing, so the weight stays Normal.
    press(Qt::Key_B);
    EXPECT_EQ(w.editor()->currentCharFormat().fontWeight(), QFont::Normal);
}

TEST_F(MemoWindowTest, TitleStripButtonsAndTheIconHaveTooltips) {
    host.values.showTitle = true;
    MemoWindow& w = host.newMemo();
    w.setText(QStringLiteral("점심 약속"));
    // Sync is set to "always", so the sync button's tooltip names that choice.
    w.toggleSyncChoice(dm::memo::kFlagSyncAlways);
    const auto tipAt = [&](QPoint p) {
        // A ToolTip help event at local point p makes the window set its toolTip for that spot.
        QHelpEvent e(QEvent::ToolTip, p, w.mapToGlobal(p));
        QApplication::sendEvent(&w, &e);
        return w.toolTip();
    };
    const struct {
        int inset;
        const char* tip;
    } buttons[] = {
        {kIconClose, "버리기 (Alt+F4)"}, {kIconIconify, "아이콘 표시"},
        {kIconStacking, "항상 위 / 항상 아래 / 보통 (지금: 보통)"}, {kIconLock, "잠그기"},
        {kIconSecure, "보안 상태"}, {kIconReadOnly, "읽기 전용"}, {kIconSync, "무조건 ActiveSync"},
    };
    // Each button is probed 8 pixels inside its left edge, which lies inset pixels from the
    // window's right side.
    for (const auto& b : buttons) EXPECT_EQ(tipAt({w.width() - b.inset + 8, 10}), QString::fromUtf8(b.tip)) << b.tip;
    EXPECT_EQ(tipAt({10, 10}), QStringLiteral("메모 메뉴"));
    EXPECT_EQ(tipAt({60, 10}), QString()); // the caption
    w.setStacking(Stacking::Top);
    // The stacking tooltip names the current choice, so it changes after setStacking.
    EXPECT_EQ(tipAt({w.width() - kIconStacking + 8, 10}), QStringLiteral("항상 위 / 항상 아래 / 보통 (지금: 항상 위)"));
    w.setStatusLineShown(true);
    // With the status line shown, its buttons answer at the bottom of the window.
    EXPECT_EQ(tipAt({10, w.height() - 10}), QStringLiteral("굵게 (Ctrl+B)"));
    EXPECT_EQ(tipAt({64, w.height() - 10}), QStringLiteral("글자 색"));

    w.setIconified(true);
    // Iconified, the tooltip at (10,10) combines the title text, the body and a restore hint.
    const QString icon = tipAt({10, 10});
    EXPECT_TRUE(icon.startsWith(w.titleText())) << icon.toStdString();
    EXPECT_TRUE(icon.contains(QStringLiteral("점심 약속")));
    EXPECT_TRUE(icon.endsWith(QStringLiteral("(두 번 누르면 화면 복귀)")));
}

TEST_F(MemoWindowTest, SummaryOfAMemoThatIsNotOpen) {
    MemoWindow& w = host.newMemo();
    // Leading blank lines are skipped and trailing spaces trimmed. The 70-character line is cut to
    // 64 plus "...", and four lines are kept, so "다섯" is dropped.
    w.setText(QStringLiteral("\n  \n첫 줄   \n") + QString(70, QLatin1Char('x')) + QStringLiteral("\n셋\n넷\n다섯"));
    // prepareWrite brings memo() up to date with the editor before memoSummary reads it.
    w.prepareWrite();
    dm::memo::Memo m = w.memo();
    EXPECT_EQ(memoSummary(m), QStringLiteral("첫 줄\n") + QString(64, QLatin1Char('x')) + QStringLiteral("...\n셋\n넷"));
    // The open window's summary matches the one built from the stored memo.
    EXPECT_EQ(memoSummary(m), w.summary());
    // The secure flag alone hides the body behind a placeholder; ink bodies get their own
    // placeholder.
    m.header.flags |= dm::memo::kFlagSecure;
    EXPECT_EQ(memoSummary(m), QStringLiteral("(보안 상태 메모)"));
    m.header.flags &= ~dm::memo::kFlagSecure;
    m.bodyKind = BodyKind::Ink;
    EXPECT_EQ(memoSummary(m), QStringLiteral("(그림입니다)"));
}

TEST_F(MemoWindowTest, NewTextTakesTheMemoFontAndTextColour) {
    // A height of -20 with weight 700 gives a bold default font.
    host.values.font.height = -20;
    host.values.font.weight = 700;
    // As a COLORREF the low byte is red, so 0x0000c0 becomes QColor(0xc0, 0, 0).
    host.values.defTextColor = 0x0000c0; // dark red
    MemoWindow& w = host.newMemo();
    for (const char* key : {"a", "b"}) { // typed
        // The events carry text, so the editor inserts the letters as typing would.
        QKeyEvent press(QEvent::KeyPress, key[0] == 'a' ? Qt::Key_A : Qt::Key_B, Qt::NoModifier, QString::fromLatin1(key));
        QApplication::sendEvent(w.editor(), &press);
    }
    const QTextCharFormat f = w.editor()->document()->begin().begin().fragment().charFormat();
    EXPECT_EQ(w.text(), QStringLiteral("ab"));
    EXPECT_EQ(f.foreground().color(), QColor(0xc0, 0, 0));
    // The document's default font is the settings font converted by CfxLogFontToQFont.
    EXPECT_EQ(w.editor()->document()->defaultFont(), CfxLogFontToQFont(host.values.font));
    EXPECT_TRUE(w.editor()->document()->defaultFont().bold());
}

TEST_F(MemoWindowTest, MemoFontSizeReachesTheFileAndComesBack) {
    host.values.font.height = -16; // 12 points
    host.values.font.faceName = "NanumGothic";
    MemoWindow& typed = host.newMemo();
    for (Qt::Key key : {Qt::Key_A, Qt::Key_B}) {
        // The Qt::Key values for letters equal the uppercase character codes, so lowering gives
        // the typed letters "a" and "b".
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(key).toLower()));
        QApplication::sendEvent(typed.editor(), &press);
    }
    MemoWindow& pasted = host.newMemo(); // text without formats of its own shows in the memo font
    // Text set this way carries no formats of its own, yet it must save with the same size and
    // face as typed text.
    pasted.setText(QStringLiteral("cd"));
    for (MemoWindow* w : {&typed, &pasted}) {
        ASSERT_TRUE(host.saveMemo(*w));
        const std::string body = host.readBack(*w).body;
        // RTF sizes are in half points, so 12 points is \fs24. \fs20 must not appear.
        EXPECT_NE(body.find("\\fs24"), std::string::npos) << body;
        EXPECT_EQ(body.find("\\fs20"), std::string::npos) << body;
        EXPECT_NE(body.find("NanumGothic"), std::string::npos) << body;

        // After a restart with other settings the text keeps its size and face.
        TestHost other(home.path());
        auto& loaded = static_cast<MemoWindow&>(other.createMemo(BodyKind::Text));
        ASSERT_TRUE(other.store.readMemo(loaded, w->path(), false));
        const QTextCharFormat f = loaded.editor()->document()->begin().begin().fragment().charFormat();
        EXPECT_EQ(f.fontPointSize(), 12.0);
        EXPECT_EQ(f.fontFamilies().toStringList().value(0), QStringLiteral("NanumGothic"));
    }
}

TEST_F(MemoWindowTest, ChangesAreSavedAfterAPauseWhateverDialogIsOpen) {
    using dm::test::spinUntil;
    MemoWindow& w = host.newMemo();
    // A dialog is marked open for the scope's lifetime.
    dm::qt::ModalScope dialog; // a dialog is open the whole time: the shell's tick would wait
    // A new, untouched memo has no save pending.
    EXPECT_FALSE(w.savePending()); // an untouched new memo waits for the end

    // Inserting through a cursor on the document is a change the delayed save must notice, with no
    // key event involved.
    QTextCursor(w.editor()->document()).insertText(QStringLiteral("회의"));
    const double typedBy = dm::ole::now();
    EXPECT_TRUE(w.savePending());
    EXPECT_EQ(host.saves, 0);
    // Waits up to ten times the save delay for the single save.
    ASSERT_TRUE(spinUntil([&] { return host.saves == 1; }, 10 * kSaveDelayMs));
    EXPECT_FALSE(w.isModified());
    dm::memo::Memo m = host.readBack(w);
    EXPECT_NE(m.body.find("\\'c8\\'b8"), std::string::npos); // 회 in CP949
    // The status line's time is that of the change, not of the save that followed.
    EXPECT_LE(m.header.modified, typedBy);
    EXPECT_EQ(w.memo().header.modified, m.header.modified);

    // Typing on before the pause ends puts the save off: one save for the lot.
    for (const char* more : {"자", "료"}) QTextCursor(w.editor()->document()).insertText(QString::fromUtf8(more));
    w.setStacking(Stacking::Top); // any change of the memo counts
    ASSERT_TRUE(spinUntil([&] { return host.saves == 2; }, 10 * kSaveDelayMs));
    EXPECT_FALSE(w.savePending());
    // The saved zOrder is the value for Top, proving the stacking change was included in the one
    // save.
    EXPECT_EQ(host.readBack(w).state.zOrder, 1);

    // A memo being sent is saved only once sending is over.
    w.setSending(true);
    w.setText(QStringLiteral("보내는 중"));
    // Spinning longer than the delay shows that no save happens while sending.
    dm::test::spin(kSaveDelayMs + 200);
    EXPECT_EQ(host.saves, 2);
    w.setSending(false);
    // Ending the send lets the pending change save on its own.
    ASSERT_TRUE(spinUntil([&] { return host.saves == 3; }, 10 * kSaveDelayMs));
    EXPECT_FALSE(w.isModified());
}

TEST_F(MemoWindowTest, AMemoThatIsOnlyLookedAtIsNeverWritten) {
    MemoWindow& w = host.newMemo();
    w.setText(QStringLiteral("그대로"));
    ASSERT_TRUE(host.saveMemo(w));
    std::string before;
    // The file's exact bytes are kept for comparison after the second host's save.
    ASSERT_TRUE(dm::readWholeFile(w.path(), before));

    TestHost other(home.path());
    auto& loaded = static_cast<MemoWindow&>(other.createMemo(BodyKind::Text));
    ASSERT_TRUE(other.store.readMemo(loaded, w.path(), false));
    loaded.show();
    // A click on the caption brings the memo forward; it moves nothing.
    sendMouse(loaded, QEvent::MouseButtonPress, QPoint(60, 10), Qt::LeftButton);
    sendMouse(loaded, QEvent::MouseMove, QPoint(60, 10), Qt::LeftButton);
    sendMouse(loaded, QEvent::MouseButtonRelease, QPoint(60, 10), Qt::NoButton);
    // Focusing the editor must not count as a change either.
    loaded.editor()->setFocus();
    dm::test::spin(50);
    EXPECT_FALSE(loaded.isModified());
    EXPECT_FALSE(loaded.savePending());
    // Saving an unchanged window leaves the file byte for byte as it was.
    ASSERT_TRUE(other.saveMemo(loaded)); // as at the end of the program
    std::string after;
    ASSERT_TRUE(dm::readWholeFile(w.path(), after));
    EXPECT_EQ(after, before);

    // Nor does undoing anything: reading the file was no edit.
    EXPECT_FALSE(loaded.editor()->document()->isUndoAvailable());
    loaded.editor()->undo();
    EXPECT_EQ(loaded.text(), QStringLiteral("그대로"));
    EXPECT_FALSE(loaded.isModified());
    // ... while typing is undone as before.
    loaded.editor()->textCursor().insertText(QStringLiteral("x"));
    EXPECT_TRUE(loaded.editor()->document()->isUndoAvailable());
    loaded.editor()->undo();
    EXPECT_EQ(loaded.text(), QStringLiteral("그대로"));
    // Cleared so that the drag below is the only change.
    loaded.setModified(false);

    // A real move is a change.
    sendMouse(loaded, QEvent::MouseButtonPress, QPoint(60, 10), Qt::LeftButton);
    sendMouse(loaded, QEvent::MouseMove, QPoint(70, 10), Qt::LeftButton);
    sendMouse(loaded, QEvent::MouseButtonRelease, QPoint(70, 10), Qt::NoButton);
    EXPECT_TRUE(loaded.isModified());
    EXPECT_TRUE(loaded.savePending());
}

TEST_F(MemoWindowTest, StoredOpacitySurvivesADisplayWithoutCompositorAndAppliesAtOnce) {
    host.values.transparency = 90;
    dm::memo::MemoSettings s;
    s.defaultOpacity = 90;
    host.store.setSettings(s);
    MemoWindow& w = host.newMemo();
    // The stored alpha comes from the settings even before the memo is made transparent.
    EXPECT_EQ(w.memo().state.alpha, 90); // from the setting, whatever the display
    ASSERT_TRUE(host.saveMemo(w));

    // Opened and saved where opacity cannot show: the file keeps its value.
    TestHost plain(home.path());
    plain.layered = false;
    auto& there = static_cast<MemoWindow&>(plain.createMemo(BodyKind::Text));
    ASSERT_TRUE(plain.store.readMemo(there, w.path(), false));
    // Refused with a message; the alpha read from the file stays untouched through the later save.
    there.setTransparent(true); // refused with its message
    there.setLocked(true);
    ASSERT_TRUE(plain.saveMemo(there));
    EXPECT_EQ(host.readBack(w).state.alpha, 90);
    // That refusal is the only prompt shown in the test.
    EXPECT_EQ(prompter.prompts().size(), 1u);

    // Where it can show, ticking "투명 메모" applies the stored opacity at once.
    TestHost composited(home.path());
    auto& here = static_cast<MemoWindow&>(composited.createMemo(BodyKind::Text));
    ASSERT_TRUE(composited.store.readMemo(here, w.path(), false));
    // Until transparency is ticked, the window shows fully opaque despite the stored alpha.
    EXPECT_EQ(here.windowOpacity(), 1.0);
    here.setTransparent(true);
    // 90/255 is about 0.353.
    EXPECT_NEAR(here.windowOpacity(), 90 / 255.0, 0.01);
    EXPECT_EQ(here.memo().state.alpha, 90); // what "투명도 변경" opens at
}

TEST_F(MemoWindowTest, ExportWritesTheTypeChosenInTheDialog) {
    MemoWindow& w = host.newMemo();
    w.setText(QStringLiteral("첫 줄"));
    struct Case {
        const char* typed;
        const char* filter;
        const char* written;
        bool rtf;
    } cases[] = {
        {"memo", "Rich Text (*.rtf)", "memo.rtf", true},
        {"plain", "Text (*.txt)", "plain.txt", false},
        {"v1.2", "Rich Text (*.rtf)", "v1.2.rtf", true},
        {"typed.TXT", "Rich Text (*.rtf)", "typed.TXT", false},
    };
    // When the typed name has no extension, the chosen filter adds it. "v1.2" still gets ".rtf",
    // while an explicit ".TXT" wins over the RTF filter and is written as text.
    for (const Case& c : cases) {
        const std::filesystem::path typed = home / c.typed;
        // Fires inside the file dialog's modal loop. Capturing c and typed by reference holds
        // because trigger() blocks until the dialog closes.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->selectNameFilter(QString::fromLatin1(c.filter));
            emit d->filterSelected(QString::fromLatin1(c.filter)); // as a click in the type list does
            d->selectFile(QString::fromStdString(typed.string()));
            // accept is invoked by name as a meta-method, as the Save button would do.
            QMetaObject::invokeMethod(d, "accept"); // the Save button
        });
        std::unique_ptr<QMenu> menu(w.createContextMenu());
        findAction(menu.get(), QStringLiteral("파일로 저장하기(&A)..."))->trigger();
        std::string bytes;
        ASSERT_TRUE(dm::readWholeFile(home / c.written, bytes)) << c.written;
        // rfind at position 0 is a starts-with test telling RTF from plain output.
        EXPECT_EQ(bytes.rfind("{\\rtf", 0) == 0, c.rtf) << c.written;
        // RTF escapes the CP949 bytes of 첫 as hex, while the text export holds the raw CP949
        // bytes.
        const std::string text = c.rtf ? "\\'c3\\'b9" /* 첫 */ : dm::cp949::fromUtf8("첫 줄");
        EXPECT_NE(bytes.find(text), std::string::npos) << c.written;
        // When an extension was added, no file may exist under the bare typed name.
        if (std::string(c.typed) != c.written) {
            EXPECT_FALSE(std::filesystem::exists(typed)) << c.typed;
        }
    }
}

TEST_F(MemoWindowTest, ScrollPositionIsSavedAndRestored) {
    MemoWindow& w = host.newMemo();
    dm::test::spin(10); // the window settles after its first show
    QStringList lines;
    // Sixty lines, enough that the scroll bar gets a non-zero maximum.
    for (int i = 0; i < 60; ++i) lines << QStringLiteral("줄 %1").arg(i);
    w.setText(lines.join(QLatin1Char('\n')));
    QScrollBar* bar = w.editor()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(int(dm::richtext::displayLineTop(*w.editor()->document(), 20)));
    ASSERT_TRUE(host.saveMemo(w));
    // The save converts the scroll position back into a line number, here 20.
    ASSERT_EQ(host.readBack(w).state.firstLine, 20);

    // A memo read while hidden keeps the stored line through a save; shown, it scrolls there.
    TestHost other(home.path());
    auto& loaded = static_cast<MemoWindow&>(other.createMemo(BodyKind::Text));
    ASSERT_TRUE(other.store.readMemo(loaded, w.path(), false));
    loaded.setColourCode(3);
    // A memo read without being shown keeps the stored line through a save rather than recording
    // 0.
    ASSERT_TRUE(other.saveMemo(loaded));
    EXPECT_EQ(host.readBack(w).state.firstLine, 20);
    loaded.show();
    QScrollBar* shownBar = loaded.editor()->verticalScrollBar();
    // Scrolling to the stored line happens after showing, so the test waits for the bar to move.
    ASSERT_TRUE(dm::test::spinUntil([&] { return shownBar->value() > 0; }, 5000));
    EXPECT_EQ(dm::richtext::firstVisibleLine(*loaded.editor()->document(), shownBar->value()), 20);
    shownBar->setValue(0);
    loaded.setColourCode(4);
    ASSERT_TRUE(other.saveMemo(loaded));
    EXPECT_EQ(host.readBack(w).state.firstLine, 0);
}
