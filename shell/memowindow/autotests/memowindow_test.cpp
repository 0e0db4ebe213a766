// SPDX-License-Identifier: MIT
#include "shell/memowindow/memowindow.h"
#include "shell/memowindow/passworddialog.h"
#include "shell/memowindow/placement.h"

#include "memo/memofile.h"
#include "memo/memostore.h"
#include "platform/cp949.h"
#include "platform/prompter.h"
#include "shell/settings/datetimeformat.h"
#include "shell/settings/settings.h"
#include "testsupport/qtapp.h"
#include "support/cfxencrypt.h"
#include "support/cfxfont.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <deque>

using namespace dm::memowindow;
using dm::memo::BodyKind;

namespace {

// The program's side of a memo window: a memo store in a temporary home.
class TestHost : public MemoHost, public dm::memo::MemoList {
public:
    explicit TestHost(const std::filesystem::path& home) : store(home) {
        store.prepare();
        values.id = "kim";
    }
    ~TestHost() override {
        for (MemoWindow* w : windows) delete w;
    }

    dm::settings::Settings& memoSettings() override { return values; }
    bool layeredWindows() const override { return layered; }
    bool saveMemo(MemoWindow& w) override {
        ++saves;
        return failSaves ? false : store.saveMemo(w);
    }
    void memoCommand(MemoWindow&, MemoCommand c) override { commands.push_back(c); }
    bool loadDeferredBody(MemoWindow& w) override { return store.loadDeferredBody(w); }

    size_t count() const override { return windows.size(); }
    dm::memo::OpenMemo& memoAt(size_t i) override { return *windows.at(i); }
    dm::memo::OpenMemo& createMemo(BodyKind kind) override {
        windows.push_back(new MemoWindow(kind, *this));
        return *windows.back();
    }
    void showLoadedMemo(dm::memo::OpenMemo&, bool) override {}
    void closeMemo(dm::memo::OpenMemo& m) override {
        std::erase(windows, static_cast<MemoWindow*>(&m));
        delete &m;
    }

    MemoWindow& newMemo() {
        auto* w = static_cast<MemoWindow*>(store.createMemo(*this, BodyKind::Text));
        w->memoRead();
        w->placeAt({100, 100, 300, 200});
        w->show();
        return *w;
    }
    dm::memo::Memo readBack(const MemoWindow& w) {
        dm::memo::Memo m;
        EXPECT_TRUE(dm::memo::readMemoFile(w.path(), BodyKind::Text, {}, false, m).ok());
        return m;
    }

    dm::memo::MemoStore store;
    dm::settings::Settings values;
    std::vector<MemoWindow*> windows;
    std::vector<MemoCommand> commands;
    bool layered = true;
    bool failSaves = false;
    int saves = 0;
};

class MemoWindowTest : public ::testing::Test {
protected:
    void SetUp() override { dm::test::qtApp(); }
    dm::test::TempDir home;
    TestHost host{home.path()};
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scope{prompter};
};

QAction* findAction(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
        if (a->text() == text) return a;
        if (a->menu())
            if (QAction* found = findAction(a->menu(), text)) return found;
    }
    return nullptr;
}

void sendMouse(QWidget& w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(local), QPointF(w.mapToGlobal(local)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

} // namespace

TEST_F(MemoWindowTest, StatesReachTheFileAndChoosingTheSameStackingDoesNothing) {
    MemoWindow& w = host.newMemo();
    ASSERT_TRUE(host.saveMemo(w));
    ASSERT_FALSE(w.isModified());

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
    EXPECT_NEAR(w.windowOpacity(), 77 / 255.0, 0.01);
    w.setReadOnly(true);
    EXPECT_TRUE(w.editor()->isReadOnly());
    w.toggleSyncChoice(dm::memo::kFlagSyncAlways);
    w.hideMemo();
    EXPECT_FALSE(w.isVisible());
    ASSERT_TRUE(host.saveMemo(w));

    const dm::memo::Memo m = host.readBack(w);
    EXPECT_EQ(m.state.zOrder, 0x8001);
    EXPECT_EQ(m.state.locked, 1);
    EXPECT_EQ(m.state.alpha, 77);
    EXPECT_EQ(m.state.hidden, 1);
    EXPECT_EQ(m.header.flags, dm::memo::kFlagStatusLine | dm::memo::kFlagTransparent | dm::memo::kFlagReadOnly |
                                  dm::memo::kFlagSyncAlways);
    EXPECT_EQ(m.header.left, 100);
    EXPECT_EQ(m.header.width, 300);

    // A memo loaded with these values opens that way.
    TestHost other(home.path());
    auto& loaded = static_cast<MemoWindow&>(other.createMemo(BodyKind::Text));
    ASSERT_TRUE(other.store.readMemo(loaded, w.path(), false));
    loaded.memoRead();
    EXPECT_TRUE(loaded.editor()->isReadOnly());
    EXPECT_TRUE(loaded.windowFlags() & Qt::WindowStaysOnBottomHint);
    EXPECT_NEAR(loaded.windowOpacity(), 77 / 255.0, 0.01);
    EXPECT_EQ(loaded.geometry(), QRect(100, 100, 300, 200));
}

TEST_F(MemoWindowTest, TransparencyWithoutLayeredWindowsChangesNothing) {
    host.layered = false;
    MemoWindow& w = host.newMemo();
    const uint32_t flags = w.memo().header.flags;
    w.setTransparent(true);
    EXPECT_EQ(w.memo().header.flags, flags);
    EXPECT_FALSE(w.isModified());
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"투명한 메모는 Windows 2000 이상에서 지원합니다."});
}

TEST_F(MemoWindowTest, AutoSaveSixTicksAfterTheStampingTick) {
    MemoWindow& w = host.newMemo();
    w.setText(QStringLiteral("회의 자료"));
    w.tick(); // stamps `modified`
    EXPECT_NE(w.memo().header.modified, 0.0);
    EXPECT_EQ(w.memo().header.changed, 0);
    for (int i = 1; i < AutoSave::kTicks; ++i) w.tick();
    EXPECT_EQ(host.saves, 0);
    EXPECT_TRUE(w.path().empty());
    w.tick();
    EXPECT_EQ(host.saves, 1);
    ASSERT_FALSE(w.path().empty());
    EXPECT_FALSE(w.isModified());
    QTextDocument doc;
    dm::memo::Memo m = host.readBack(w);
    EXPECT_NE(m.body.find("\\rtf"), std::string::npos);

    // While being sent, and after a failed save, the memo stays dirty and on screen.
    w.setText(QStringLiteral("더"));
    w.setSending(true);
    for (int i = 0; i <= AutoSave::kTicks; ++i) w.tick();
    EXPECT_EQ(host.saves, 1);
    w.setSending(false);
    host.failSaves = true;
    w.setText(QStringLiteral("또"));
    for (int i = 0; i <= AutoSave::kTicks; ++i) w.tick();
    EXPECT_EQ(host.saves, 2);
    EXPECT_TRUE(w.isModified());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MemoWindowTest, SecureStateHidesTheBodyAndCountsTries) {
    host.values.useKey = true;
    CfxEncrypt("kim", "open", host.values.passKey);
    MemoWindow& w = host.newMemo();
    w.setText(QStringLiteral("급여 명세"));
    std::deque<std::optional<std::string>> answers = {"a", "b", "c", "open"};
    int asked = 0;
    w.setPasswordAsker([&]() -> std::optional<std::string> {
        ++asked;
        auto a = answers.front();
        answers.pop_front();
        return a;
    });
    w.toggleSecure();
    ASSERT_TRUE(w.isSecure());
    EXPECT_FALSE(w.editor()->isVisible());
    EXPECT_EQ(w.summary(), QStringLiteral("(보안 상태 메모)"));
    std::unique_ptr<QMenu> menu(w.createContextMenu());
    EXPECT_FALSE(findAction(menu.get(), QStringLiteral("인쇄(&P)..."))->isEnabled());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((home / "secure.pdf").string()));
    EXPECT_FALSE(w.printTo(printer));

    w.toggleSecure(); // three wrong answers
    EXPECT_TRUE(w.isSecure());
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(prompter.texts().back(), kThreeTriesText);
    w.toggleSecure(); // a new round
    EXPECT_FALSE(w.isSecure());
    EXPECT_TRUE(w.editor()->isVisible());
    EXPECT_EQ(w.summary(), QStringLiteral("급여 명세"));

    // The ID changing releases secure state with its message.
    w.toggleSecure();
    ASSERT_TRUE(w.isSecure());
    w.idChanged();
    EXPECT_FALSE(w.isSecure());
    EXPECT_EQ(prompter.texts().back(), kIdChangedText);
}

TEST_F(MemoWindowTest, NoPasswordStoredLeavesSecureStateWithoutAsking) {
    host.values.useKey = true;
    MemoWindow& w = host.newMemo();
    int asked = 0;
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
    for (const Case& c : cases) {
        w.memo().header.kind = c.kind;
        std::unique_ptr<QMenu> m(w.createContextMenu());
        EXPECT_EQ(findAction(m.get(), send)->isEnabled(), c.send) << c.kind;
        EXPECT_EQ(findAction(m.get(), reply)->isEnabled(), c.reply) << c.kind;
        EXPECT_EQ(findAction(m.get(), startCirc)->isEnabled(), c.startCirc) << c.kind;
        EXPECT_EQ(findAction(m.get(), passCirc)->isEnabled(), c.passCirc) << c.kind;
        EXPECT_EQ(findAction(m.get(), status)->isEnabled(), c.status) << c.kind;
        EXPECT_EQ(findAction(m.get(), info)->isEnabled(), c.info) << c.kind;
        EXPECT_EQ(findAction(m.get(), chat)->isEnabled(), c.chat) << c.kind;
    }
    w.memo().header.kind = 0;
    const QString discard = QStringLiteral("버리기(&C)\tAlt+F4"), alpha = QStringLiteral("투명도 변경(&R)...");
    std::unique_ptr<QMenu> before(w.createContextMenu());
    EXPECT_TRUE(findAction(before.get(), discard)->isEnabled());
    EXPECT_FALSE(findAction(before.get(), alpha)->isEnabled());
    w.setLocked(true);
    w.setTransparent(true);
    std::unique_ptr<QMenu> after(w.createContextMenu());
    EXPECT_FALSE(findAction(after.get(), discard)->isEnabled());
    EXPECT_TRUE(findAction(after.get(), alpha)->isEnabled());
    // A locked memo ignores the close button too; an unlocked one asks the host to discard it.
    // Without its title strip (inactive, ShowTitle off) the strip is all caption.
    w.setLocked(false);
    ASSERT_FALSE(w.titleShown());
    sendMouse(w, QEvent::MouseButtonPress, QPoint(w.width() - 10, 10), Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, QPoint(w.width() - 10, 10), Qt::NoButton);
    EXPECT_TRUE(host.commands.empty());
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
    for (QAction* a : colours->actions()) swatches += a->data().isValid() && a->data().toInt() >= 0;
    EXPECT_EQ(swatches, 13);
    colours->actions()[12]->trigger();
    EXPECT_EQ(w.memo().header.colour, 12u);
    EXPECT_EQ(w.fillColour(), QColor(0xec, 0xd5, 0x9d));
}

TEST_F(MemoWindowTest, CaptionMovesAndCornerSizes) {
    MemoWindow& w = host.newMemo();
    ASSERT_TRUE(host.saveMemo(w));
    const QPoint start = w.pos();
    sendMouse(w, QEvent::MouseButtonPress, QPoint(60, 10), Qt::LeftButton);
    sendMouse(w, QEvent::MouseMove, QPoint(90, 30), Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, QPoint(90, 30), Qt::NoButton);
    EXPECT_EQ(w.pos(), start + QPoint(30, 20));
    EXPECT_TRUE(w.isModified());
    const QSize size = w.size();
    sendMouse(w, QEvent::MouseButtonPress, QPoint(w.width() - 1, w.height() - 1), Qt::LeftButton);
    sendMouse(w, QEvent::MouseMove, QPoint(w.width() + 19, w.height() + 9), Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, QPoint(0, 0), Qt::NoButton);
    EXPECT_EQ(w.size(), size + QSize(20, 10));
    EXPECT_EQ(w.pos(), start + QPoint(30, 20));
}

TEST_F(MemoWindowTest, IconModeKeepsTheRectangleAndRestoresIt) {
    MemoWindow& w = host.newMemo();
    w.setIconified(true);
    EXPECT_EQ(w.size(), QSize(kIconSize, kIconSize));
    EXPECT_EQ(w.pos(), QPoint(100 + 300 - 38, 100));
    EXPECT_EQ(hitTest(w.frameShape(), 5, 5), Zone::Caption);
    ASSERT_TRUE(host.saveMemo(w));
    const dm::memo::Memo m = host.readBack(w);
    EXPECT_EQ(m.header.iconified, 1);
    EXPECT_EQ(m.header.width, 300);
    w.setIconified(false);
    EXPECT_EQ(w.geometry(), QRect(100, 100, 300, 200));
    EXPECT_TRUE(w.editor()->isVisible());
}

TEST_F(MemoWindowTest, DateAndTimeInsertAsOneUndoStep) {
    host.values.dateFormat = 0;
    MemoWindow& w = host.newMemo();
    w.setText(QStringLiteral("회의 "));
    w.editor()->moveCursor(QTextCursor::End);
    QKeyEvent ctrlD(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier);
    QApplication::sendEvent(w.editor(), &ctrlD);
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    EXPECT_EQ(w.text(), QStringLiteral("회의 ") + QString::fromStdString(dm::settings::formatDate(0, tm)));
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
    const QTextCharFormat title = doc->begin().begin().fragment().charFormat();
    EXPECT_EQ(title.fontPointSize(), 12);
    EXPECT_TRUE(title.fontItalic() && title.fontUnderline() && title.fontWeight() == QFont::Bold);
    const QTextCharFormat times = doc->findBlockByNumber(2).begin().fragment().charFormat();
    EXPECT_EQ(times.fontPointSize(), 10);
    EXPECT_EQ(times.fontWeight(), QFont::Bold);
    EXPECT_FALSE(times.fontItalic());
    EXPECT_EQ(w.text(), QStringLiteral("본문 첫 줄")); // the memo itself is untouched

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = QString::fromStdString((home / "memo.pdf").string());
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(w.printTo(printer));
    EXPECT_EQ(printer.docName(), QStringLiteral("deskmemo 인쇄"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
}

TEST_F(MemoWindowTest, TitleOfAReceivedMemoAndSenderInformation) {
    MemoWindow& w = host.newMemo();
    w.memo().header.kind = dm::memo::ReceivedMemo;
    w.memo().sender = {"10.1.2.3", "minj", dm::cp949::fromUtf8("김민"), "m@x"};
    EXPECT_TRUE(w.titleText().startsWith(QStringLiteral("'김민'이 보낸 메모, ")));
    EXPECT_EQ(w.kindLabel(), QStringLiteral("김민이 보낸 메모"));
    w.showSenderInfo();
    EXPECT_EQ(prompter.texts().back(),
              "이 메모를 보낸 사람의 정보는 다음과 같습니다.\n\n이름 : 김민\nID : minj\nIP : 10.1.2.3\nE-Mail : m@x");
}

TEST_F(MemoWindowTest, NewMemosCascadeOnThePrimaryScreen) {
    const QRect screen = memoScreen();
    Cascade cascade;
    const Rect first = newMemoRect(cascade, false, 300, 200);
    EXPECT_EQ(first, (Rect{screen.left() + screen.width() - 350, screen.top() + screen.height() - 230, 300, 200}));
    const Rect second = newMemoRect(cascade, false, 300, 200);
    EXPECT_EQ(second.left, first.left - 8);
    EXPECT_EQ(second.top, first.top - 8);
    MemoWindow& w = host.newMemo();
    placeMemo(w, second, true);
    EXPECT_EQ(w.geometry(), QRect(second.left, second.top, 300, 200));
    EXPECT_EQ(w.memo().header.left, second.left);
    EXPECT_EQ(w.memo().header.height, 200);
}

TEST_F(MemoWindowTest, RestoringAnIconifiedMemoReadsItsDeferredBody) {
    MemoWindow& w = host.newMemo();
    w.setText(QStringLiteral("아이콘 속 본문"));
    w.setIconified(true);
    ASSERT_TRUE(host.saveMemo(w));

    TestHost other(home.path());
    auto& loaded = static_cast<MemoWindow&>(other.createMemo(BodyKind::Text));
    ASSERT_TRUE(other.store.readMemo(loaded, w.path(), true));
    ASSERT_TRUE(loaded.memo().bodyDeferred);
    loaded.memoRead();
    EXPECT_EQ(loaded.size(), QSize(kIconSize, kIconSize));
    EXPECT_FALSE(loaded.isModified());
    ASSERT_TRUE(other.saveMemo(loaded)); // a body never read is not written over
    loaded.setIconified(false);
    EXPECT_FALSE(loaded.memo().bodyDeferred);
    EXPECT_EQ(loaded.text(), QStringLiteral("아이콘 속 본문"));
    EXPECT_EQ(loaded.geometry(), QRect(100, 100, 300, 200));
}

TEST_F(MemoWindowTest, BodyFilesOutAndIn) {
    MemoWindow& w = host.newMemo();
    w.setText(QStringLiteral("첫 줄\n둘째 줄"));
    const std::filesystem::path txt = home / "body.txt";
    ASSERT_TRUE(w.exportFile(txt));
    MemoWindow& other = host.newMemo();
    ASSERT_TRUE(other.importFile(txt));
    EXPECT_EQ(other.text(), QStringLiteral("첫 줄\n둘째 줄"));
    EXPECT_TRUE(other.isModified());
    EXPECT_FALSE(other.importFile(home / "missing.rtf"));
    EXPECT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(other.text(), QStringLiteral("첫 줄\n둘째 줄"));
}

TEST_F(MemoWindowTest, PasswordAndOpacityDialogs) {
    // Answers whichever dialog opens next: `fill` works on it, then it is accepted or rejected.
    auto answer = [](std::function<void(QDialog&)> fill, bool accept) {
        QTimer::singleShot(0, [fill, accept] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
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
    EXPECT_EQ(askPassword(nullptr), std::optional<std::string>("비밀"));
    answer([](QDialog&) {}, false);
    EXPECT_EQ(askPassword(nullptr), std::nullopt);

    answer([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("투명도 변경"));
        auto* slider = d.findChild<QSlider*>();
        EXPECT_EQ(slider->minimum(), 10);
        EXPECT_EQ(slider->maximum(), 245);
        EXPECT_EQ(slider->value(), 128);
        d.findChild<QSpinBox*>()->setValue(300); // the edit box keeps to the range too
        EXPECT_EQ(slider->value(), 245);
        slider->setValue(60);
    }, true);
    EXPECT_EQ(askAlpha(nullptr, 128), 60);
}

TEST_F(MemoWindowTest, BodyMenuFollowsReadOnlyAndF4GoesToTheConverter) {
    MemoWindow& w = host.newMemo();
    const QStringList wanted = {QStringLiteral("전체선택(&A)\tCtrl+A"), QStringLiteral("날짜 입력(&D)\tCtrl+D"),
                                QStringLiteral("시간 입력(&T)\tCtrl+T"), QStringLiteral("한/영 오타 변환(&H)\tF4")};
    std::unique_ptr<QMenu> menu(w.createBodyMenu());
    for (const QString& text : wanted) {
        ASSERT_NE(findAction(menu.get(), text), nullptr) << text.toStdString();
        EXPECT_TRUE(findAction(menu.get(), text)->isEnabled()) << text.toStdString();
    }
    w.setReadOnly(true);
    std::unique_ptr<QMenu> readOnly(w.createBodyMenu());
    EXPECT_TRUE(findAction(readOnly.get(), wanted[0])->isEnabled()); // selecting still works
    EXPECT_FALSE(findAction(readOnly.get(), wanted[1])->isEnabled());
    EXPECT_FALSE(findAction(readOnly.get(), wanted[3])->isEnabled());
    QKeyEvent ctrlT(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier);
    QApplication::sendEvent(w.editor(), &ctrlT);
    EXPECT_TRUE(w.text().isEmpty()); // nothing goes into a read-only body

    w.setReadOnly(false);
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(w.editor(), &f4);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"한영 오타 변환할 내용이 없습니다."});
}

TEST_F(MemoWindowTest, SummaryOfAMemoThatIsNotOpen) {
    MemoWindow& w = host.newMemo();
    w.setText(QStringLiteral("\n  \n첫 줄   \n") + QString(70, QLatin1Char('x')) + QStringLiteral("\n셋\n넷\n다섯"));
    w.prepareWrite();
    dm::memo::Memo m = w.memo();
    EXPECT_EQ(memoSummary(m), QStringLiteral("첫 줄\n") + QString(64, QLatin1Char('x')) + QStringLiteral("...\n셋\n넷"));
    EXPECT_EQ(memoSummary(m), w.summary());
    m.header.flags |= dm::memo::kFlagSecure;
    EXPECT_EQ(memoSummary(m), QStringLiteral("(보안 상태 메모)"));
    m.header.flags &= ~dm::memo::kFlagSecure;
    m.bodyKind = BodyKind::Ink;
    EXPECT_EQ(memoSummary(m), QStringLiteral("(그림입니다)"));
}

TEST_F(MemoWindowTest, NewTextTakesTheMemoFontAndTextColour) {
    host.values.font.height = -20;
    host.values.font.weight = 700;
    host.values.defTextColor = 0x0000c0; // dark red
    MemoWindow& w = host.newMemo();
    for (const char* key : {"a", "b"}) { // typed
        QKeyEvent press(QEvent::KeyPress, key[0] == 'a' ? Qt::Key_A : Qt::Key_B, Qt::NoModifier, QString::fromLatin1(key));
        QApplication::sendEvent(w.editor(), &press);
    }
    const QTextCharFormat f = w.editor()->document()->begin().begin().fragment().charFormat();
    EXPECT_EQ(w.text(), QStringLiteral("ab"));
    EXPECT_EQ(f.foreground().color(), QColor(0xc0, 0, 0));
    EXPECT_EQ(w.editor()->document()->defaultFont(), CfxLogFontToQFont(host.values.font));
    EXPECT_TRUE(w.editor()->document()->defaultFont().bold());
}
