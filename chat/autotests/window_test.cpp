// SPDX-License-Identifier: MIT
// The chat window against a host written from the wire description, on loopback: joining,
// what each message shows (faces, whispers, unknown speakers, markup as text, wrapping, the
// 257-line list), sending lines, whispers, quick texts and the away line, the refused and the
// closing room, the retry question, the name dialog's checks, capture, and the exit question.
#include "chat/autotests/qtchatsupport.h"
#include "chat/qt/chatdialogs.h"
#include "chat/qt/chatwindow.h"
#include "platform/cp949.h"
#include "platform/prompter.h"
#include "shell/settings/settings.h"
#include "testsupport/tempdir.h"

#include <QIcon>
#include <QImageWriter>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace dm;
using namespace dm::chat;
using namespace dm::chat::test;

namespace {

// Converts a UTF-8 literal to the CP949 bytes the host sends and records, so that expectations can
// be written as readable Korean and compared byte for byte.
std::string cp(const std::string& utf8) {
    return cp949::fromUtf8(utf8);
}

// The window reads `env` when it is built, so a test that changes `env` (chat port, join time-out,
// ping, dialog runner, own address) builds a new window before it acts.
class WindowTest : public ::testing::Test {
protected:
    // The Qt application must exist before any widget is made, and the fake host must already be
    // listening, because its port goes into `env.chatPort` before the window is created.
    void SetUp() override {
        app();
        settings.owner = "김나래";
        settings.chatId = "나래";
        settings.eMail = "narae@example.com";
        settings.checkPing = false;
        settings.defChatFace = 4;
        ASSERT_TRUE(host.server.isListening());
        env.settings = &settings;
        // Stands in for the settings store: it copies the new name and face back into `settings`
        // and counts each call in `saves`, which the name dialog test expects to be exactly 1.
        env.setLook = [this](const qt::ChatLook& look) { // the program's settings store
            settings.chatId = look.chatName.toStdString();
            settings.defChatFace = look.defChatFace;
            ++saves;
        };
        // The host listens on loopback(2) and the window uses loopback(3) as its own address, so
        // the join test can check that the socket was bound to the own address and not to any
        // other.
        env.ownAddress = loopback(3);
        env.chatPort = host.port();
        // Returns whatever `captureFile` holds when capture starts, so a test sets the path first;
        // a path in a folder that does not exist makes capture fail.
        env.chooseCaptureFile = [this](QWidget*) { return captureFile; };
        env.openUrl = [this](const QUrl& url) { opened.push_back(url); };
        window = std::make_unique<qt::ChatWindow>(env);
        window->show();
    }

    // Joins the fake host and waits for the identity.
    void join() {
        // Waits up to 5000 ms for the identity frame, which proves both that the connection was
        // made and that the join greeting was sent.
        window->joinRoom(loopback(2).toStdString(), cp("호스트"));
        ASSERT_TRUE(spinUntil([&] { return host.last(Code::ChatIdentity) != nullptr; }, 5000));
        ASSERT_TRUE(window->connected());
    }
    void member(MemberKind kind, const std::string& chatName, const std::string& address, int face,
                const FaceImage* custom = nullptr) {
        Identity who{cp(chatName), address, cp(chatName + " 님"), cp(chatName + "@example.com"), custom ? kCustomFace : face};
        host.send(encodeMember(kind, who, custom));
    }
    // Lines are whole messages as "name\ttext"; rows are what the list shows after wrapping, so
    // one long notice can be one line but several rows.
    QStringList lines() const { return window->shownLines(); }
    QStringList rows() const { return window->shownRows(); }
    bool shown(const QString& line) const { return lines().contains(line); }

    // The prompter is declared before the scoped installer that refers to it, and the window is
    // declared last, so it is destroyed first, before the settings and lambdas that `env` points
    // to.
    ScriptedPrompter prompter;
    ScopedPrompter scoped{prompter};
    settings::Settings settings;
    FakeHost host{loopback(2)};
    qt::ChatEnvironment env;
    std::unique_ptr<qt::ChatWindow> window;
    QString captureFile;
    std::vector<QUrl> opened;
    int saves = 0;
};

FaceImage checkerFace() {
    FacePixels p{8, 8, {}};
    // Adding i / 8 shifts each row of 8 by one pixel, which makes a checkerboard. For i = 1, (1 +
    // 0) % 2 = 1 gives red, the value checked for argb[1]; for i = 8, (8 + 1) % 2 = 1 also gives
    // red, so each row starts with the colour the previous row ended on.
    for (int i = 0; i < 64; ++i) p.argb.push_back((i + i / 8) % 2 ? 0xFFFF0000 : 0xFF0000FF);
    return encodeFace(p);
}

} // namespace

TEST_F(WindowTest, JoiningSaysHelloIdentityAndFace) {
    dm::test::TempDir dir;
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(qRgba(0, 200, 0, 255));
    const QString iconPath = QString::fromStdString((dir.path() / "face.ico").string());
    ASSERT_TRUE(QImageWriter(iconPath, "ico").write(icon));
    // userChatFace 0 together with a face file makes the join send a face frame as well, built
    // from this 32×32 solid green icon.
    settings.userChatFace = 0;
    settings.chatFaceFile = iconPath.toStdString();

    EXPECT_EQ(window->windowTitle(), "VelSimpleChat (\?\?-\?\?)");
    EXPECT_FALSE(window->input()->isEnabled());
    join();
    ASSERT_TRUE(spinUntil([&] { return host.last(Code::ChatFace) != nullptr; }, 5000));
    // Exactly three frames arrive, the hello code first and the face frame last, after the
    // identity.
    EXPECT_EQ(host.codes(), (std::vector<uint32_t>{2, 13, 17}));
    const Message& id = *host.last(Code::ChatIdentity);
    EXPECT_EQ(id.who, (Identity{cp("나래"), loopback(3).toStdString(), cp("김나래"), "narae@example.com", 4}));
    // A first identity has flag 0; the name dialog test expects flag 1 when the identity is
    // changed later.
    EXPECT_EQ(id.flag, 0u);
    const std::optional<FacePixels> face = decodeFace(host.last(Code::ChatFace)->face);
    ASSERT_TRUE(face);
    // The icon was filled with qRgba(0, 200, 0, 255), so the first decoded pixel is opaque green
    // with 200 in its green byte.
    EXPECT_EQ(face->argb[0], 0xFF00C800u);
    EXPECT_EQ(window->windowTitle(), "VelSimpleChat (호스트-" + loopback(2) + ")");
    EXPECT_TRUE(window->input()->isEnabled());
    EXPECT_EQ(host.socket->peerAddress().toString(), loopback(3)) << "bound to the own address";
}

TEST_F(WindowTest, MessagesShowWithFacesAndAsPlainText) {
    join();
    const FaceImage custom = checkerFace();
    member(MemberKind::Present, "철수", "10.0.0.2", 3);
    member(MemberKind::Present, "영희", "10.0.0.3", 0, &custom);
    host.send(encodeNotice(cp(">>> 호스트와 연결이 되었습니다.")));
    host.send(encodeLine("10.0.0.2", cp("철수: <b>굵게</b> & <i>")));
    host.send(encodeLine("10.0.0.9", cp("모르는: 안녕")));
    host.send(encodeLine("10.0.0.3", cp("영희(귓속말): 비밀")));
    ASSERT_TRUE(spinUntil([&] { return lines().size() >= 4; }, 5000));
    EXPECT_EQ(lines(), (QStringList{">>> 호스트와 연결이 되었습니다.", "철수\t<b>굵게</b> & <i>", "???\t모르는: 안녕",
                                    ">@영희\t비밀"}));

    const Participant* chulsu = window->roster().find("10.0.0.2");
    ASSERT_TRUE(chulsu);
    EXPECT_EQ(chulsu->who.face, 3);
    EXPECT_EQ(chulsu->customFace, nullptr);
    const Participant* younghee = window->roster().find("10.0.0.3");
    ASSERT_TRUE(younghee && younghee->customFace);
    EXPECT_EQ(younghee->customFace->argb[1], 0xFFFF0000u);
    // Participants are listed in the order they arrived, so 영희, who came second, is at row 1.
    ASSERT_EQ(window->participants()->count(), 2);
    EXPECT_EQ(window->participants()->item(1)->text(), "영희");
    EXPECT_FALSE(window->participants()->item(1)->icon().isNull());
    // A notice takes the whole row: no empty name column before it.
    const QTreeWidgetItem* notice = window->conversation()->topLevelItem(0);
    EXPECT_TRUE(notice->isFirstColumnSpanned());
    EXPECT_EQ(notice->text(0), ">>> 호스트와 연결이 되었습니다.");
    const QTreeWidgetItem* line = window->conversation()->topLevelItem(1);
    EXPECT_FALSE(line->isFirstColumnSpanned());
    EXPECT_FALSE(line->icon(0).isNull()) << "the speaker's face";
    EXPECT_TRUE(window->conversation()->topLevelItem(2)->icon(0).isNull()) << "an unknown speaker has none";

    member(MemberKind::Left, "철수", "10.0.0.2", 0);
    ASSERT_TRUE(spinUntil([&] { return window->participants()->count() == 1; }, 5000));
    host.send(encodeLine("10.0.0.2", cp("철수: 아직")));
    ASSERT_TRUE(spinUntil([&] { return lines().size() == 5; }, 5000));
    EXPECT_EQ(lines().back(), "???\t철수: 아직") << "a speaker who left is unknown";
}

TEST_F(WindowTest, LongLinesWrapAndTheListKeepsTheLast257) {
    // A fixed width makes the 300-character run wider than the list, so the notice has to wrap.
    window->resize(900, 400);
    join();
    host.send(encodeNotice(std::string(20, 'a') + " " + std::string(300, 'b') + " " + std::string(20, 'c')));
    ASSERT_TRUE(spinUntil([&] { return rows().size() >= 2; }, 5000));
    QString whole;
    for (const QString& l : rows()) whole += l; // notice rows: no name column
    EXPECT_EQ(whole.count('a'), 20);
    EXPECT_EQ(whole.count('b'), 300);
    EXPECT_TRUE(rows()[0].endsWith(QString(20, 'a'))) << "broken at the space";
    EXPECT_EQ(lines(), QStringList{QString(20, 'a') + " " + QString(300, 'b') + " " + QString(20, 'c')});

    for (int i = 0; i < 300; ++i) host.send(encodeNotice("n" + std::to_string(i)));
    ASSERT_TRUE(spinUntil([&] { return rows().back() == "n299"; }, 5000));
    // 300 new notices plus the long one overflow the limit; only the last 257 rows are kept, so
    // the first kept row is n(300 − 257) = n43, and the long notice's rows are gone.
    EXPECT_EQ(rows().size(), qt::ChatWindow::kMaxLines);
    EXPECT_EQ(rows().front(), "n43");
}

TEST_F(WindowTest, SendingLinesWhispersQuickTextsAndTheAwayLine) {
    join();
    member(MemberKind::Present, "나래", loopback(3).toStdString(), 4);
    member(MemberKind::Present, "철수", "10.0.0.2", 3);
    ASSERT_TRUE(spinUntil([&] { return window->participants()->count() == 2; }, 5000));
    // The window is activated before window-level keys such as F2 and Escape are clicked.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    window->input()->setText("안녕 <b>");
    QTest::keyClick(window->input(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return host.last(Code::ChatSay); }, 5000));
    // A spoken line goes out as "chat name: text", with its markup left as text, and the input box
    // is cleared afterwards.
    EXPECT_EQ(host.last(Code::ChatSay)->text, cp("나래: 안녕 <b>"));
    EXPECT_TRUE(window->input()->text().isEmpty());

    window->whisperTo("10.0.0.2");
    window->input()->setText("몰래");
    window->sendInput();
    ASSERT_TRUE(spinUntil([&] { return host.last(Code::ChatWhisper); }, 5000));
    EXPECT_EQ(host.last(Code::ChatWhisper)->address, "10.0.0.2");
    EXPECT_EQ(host.last(Code::ChatWhisper)->text, cp("나래(귓속말): 몰래"));
    // Our own whisper is added to the list locally, once, in the same ">@" form as a received
    // whisper.
    EXPECT_EQ(lines().count(">@나래\t몰래"), 1) << "our whisper shows once, at once";
    window->stopWhisper();

    // F5 reads chatFunc[4]. Its text is split at CRLF, the empty middle line is dropped, and F7
    // has no text, so F2, F5 and F7 together send 1 + 2 + 0 = 3 frames.
    settings.chatFunc[4] = "첫째 줄\r\n\r\n둘째 줄";
    const size_t before = host.messages.size();
    QTest::keyClick(window.get(), Qt::Key_F2);
    QTest::keyClick(window.get(), Qt::Key_F5);
    QTest::keyClick(window.get(), Qt::Key_F7); // empty: nothing
    ASSERT_TRUE(spinUntil([&] { return host.messages.size() == before + 3; }, 5000));
    EXPECT_EQ(host.messages[before].text, cp("나래: 안녕하세요?"));
    EXPECT_EQ(host.messages[before + 1].text, cp("나래: 첫째 줄"));
    EXPECT_EQ(host.messages[before + 2].text, cp("나래: 둘째 줄"));

    // Escape hides the window and sends the away line as an ordinary spoken line.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(spinUntil([&] { return host.messages.size() == before + 4; }, 5000));
    EXPECT_EQ(host.messages.back().text, cp("나래: ^o^ 저는 잠시 채팅을 쉽니다."));
}

TEST_F(WindowTest, ARefusedJoinLeavesWithMoveAndSaysSo) {
    join();
    // Both refusals arrive in one write. The window answers with ChatMove as its last frame, the
    // host sees the connection close, and the title and input return to the state they had before
    // the join.
    host.send(encodeEmpty(Code::ChatRefused) + encodeEmpty(Code::ChatNoEntry));
    ASSERT_TRUE(spinUntil([&] { return host.closed; }, 5000));
    EXPECT_EQ(host.codes().back(), uint32_t(Code::ChatMove));
    EXPECT_TRUE(shown(">>> 상대편이 대화를 거부하였습니다."));
    ASSERT_TRUE(spinUntil([&] { return !prompter.texts().empty(); }, 5000));
    EXPECT_EQ(prompter.texts().back(), "대상에 접속이 많거나 거부당하여 들어 갈수 없습니다...");
    EXPECT_EQ(window->windowTitle(), "VelSimpleChat (\?\?-\?\?)");
    EXPECT_FALSE(window->input()->isEnabled());
}

TEST_F(WindowTest, TheHostsEndClosesTheWindow) {
    join();
    QSignalSpy closed(window.get(), &qt::ChatWindow::closed);
    // The host's closing frame shows its prompt, then emits `closed`, and leaves the window
    // disconnected.
    host.send(encodeEmpty(Code::ChatHostClosing));
    ASSERT_TRUE(spinUntil([&] { return closed.count() == 1; }, 5000));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"연결 대상의 rur 프로그램이 종료되어\n더이상 대화가 불가능합니다."});
    EXPECT_FALSE(window->connected());
}

TEST_F(WindowTest, AnUnreachableRoomAsksToRetryAndThePingComesFirst) {
    // A free port on loopback(9) has no listener, so the connection is refused.
    const quint16 nobody = dm::test::freePort({loopback(9)});
    env.chatPort = nobody;
    window = std::make_unique<qt::ChatWindow>(env);
    // Yes to the first retry question and No to the second, so the same question is asked twice
    // and joining then stops.
    prompter.queueAnswer(PromptAnswer::Yes);
    prompter.queueAnswer(PromptAnswer::No);
    window->joinRoom(loopback(9).toStdString(), "x");
    // Joining is asynchronous: `joinRoom` returns while the connection is still being tried.
    EXPECT_TRUE(window->joining());
    ASSERT_TRUE(spinUntil([&] { return !window->joining(); }, 10000));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>(2, "상대편이 존재하지 않습니다...\n재시도 하시겠습니까?"));
    EXPECT_FALSE(window->connected());

    // With CheckPing, a desktop that does not answer is not even connected to.
    settings.checkPing = true;
    std::vector<std::string> pinged;
    // The stub records the address and reports that nobody answered on a later event-loop turn, as
    // a real ping would.
    env.ping = [&](const std::string& address, std::function<void(bool)> done) {
        pinged.push_back(address);
        QTimer::singleShot(0, [done] { done(false); });
    };
    env.chatPort = host.port();
    window = std::make_unique<qt::ChatWindow>(env);
    prompter.clear();
    window->joinRoom(loopback(2).toStdString(), "x");
    ASSERT_TRUE(spinUntil([&] { return !window->joining(); }, 5000));
    EXPECT_EQ(pinged, std::vector<std::string>{loopback(2).toStdString()});
    // With ping on, a desktop that does not answer gets the prompt without the retry question, and
    // after 50 ms the host still has no socket, so no connection was attempted.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"상대편이 존재하지 않습니다..."});
    spin(50);
    EXPECT_EQ(host.socket, nullptr);
}

// A desktop that takes the connection but whose room never says a word (another program on the
// chat port, a hung desktop): after the join time-out the window asks to retry, as for a room it
// cannot reach, instead of waiting in an empty room.
TEST_F(WindowTest, ARoomThatNeverAnswersAsksToRetry) {
    // A short join time-out, set before the window is rebuilt so that it applies. The fake host
    // accepts and reads the identity but never replies, so the time-out causes the retry question.
    env.joinTimeoutMs = 300;
    window = std::make_unique<qt::ChatWindow>(env);
    prompter.queueAnswer(PromptAnswer::Yes);
    prompter.queueAnswer(PromptAnswer::No);
    join();
    ASSERT_TRUE(spinUntil([&] { return prompter.prompts().size() == 2 && !window->joining(); }, 10000));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>(2, "상대편이 존재하지 않습니다...\n재시도 하시겠습니까?"));
    EXPECT_FALSE(window->connected());
}

TEST_F(WindowTest, TheNameDialogChecksTheNameAndChangesIdentityAndFace) {
    struct Case {
        QString name;
        const char* problem;
    } cases[] = {
        {"", "대화명이 없습니다. 입력 바랍니다."},
        {"나 래", "대화명에는 공백, '\\' ':' '\"'는 사용할 수 없습니다."},
        {"a;b", "대화명에는 공백, '\\' ':' '\"'는 사용할 수 없습니다."},
        {"나래2", nullptr},
    };
    for (const Case& c : cases) {
        prompter.clear();
        // The dialog starts from the name 나래 and face 4. Row 7 is chosen in each case, so only an
        // accepted name gives defChatFace 7.
        qt::IdentityDialog dialog({"나래", 4, -1, {}}, nullptr);
        dialog.nameEdit()->setText(c.name);
        dialog.faceList()->setCurrentRow(7);
        dialog.accept();
        // A refused name leaves the dialog not accepted and shows exactly one prompt with the
        // reason.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.problem == nullptr) << c.name.toStdString();
        if (c.problem) EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.problem});
        else EXPECT_EQ(dialog.look().defChatFace, 7);
    }

    // Runs the dialog without a modal loop: it enters a new name and face 9, accepts, and returns
    // the result the window acts on.
    env.execDialog = [](QDialog& d) {
        auto& dialog = dynamic_cast<qt::IdentityDialog&>(d);
        dialog.nameEdit()->setText("새이름");
        dialog.faceList()->setCurrentRow(9);
        dialog.accept();
        return dialog.result();
    };
    window = std::make_unique<qt::ChatWindow>(env);
    window->joinRoom(loopback(2).toStdString(), "x");
    ASSERT_TRUE(spinUntil([&] { return window->connected() && host.last(Code::ChatIdentity); }, 5000));
    window->changeIdentity();
    ASSERT_TRUE(spinUntil([&] { return host.messages.size() >= 3; }, 5000));
    const Message& changed = host.messages.back();
    // A change goes out as an identity frame with flag 1, and the new look is saved through
    // setLook exactly once.
    EXPECT_EQ(changed.code, uint32_t(Code::ChatIdentity));
    EXPECT_EQ(changed.flag, 1u);
    EXPECT_EQ(changed.who.chatName, cp("새이름"));
    EXPECT_EQ(changed.who.face, 9);
    EXPECT_EQ(settings.chatId, "새이름");
    EXPECT_EQ(saves, 1);
}

TEST_F(WindowTest, CaptureKeepsWhatWasShown) {
    dm::test::TempDir dir;
    captureFile = QString::fromStdString((dir.path() / "talk.txt").string());
    join();
    member(MemberKind::Present, "철수", "10.0.0.2", 3);
    ASSERT_TRUE(spinUntil([&] { return window->participants()->count() == 1; }, 5000));
    // Capture starts while 철수 is present, so the file header lists him as a participant.
    window->toggleCapture();
    ASSERT_TRUE(window->capturing());
    host.send(encodeLine("10.0.0.2", cp("철수: 안녕")));
    // A member who joins during capture adds no shown line, but the capture file gets a
    // participant line for them.
    member(MemberKind::Present, "영희", "10.0.0.3", 1);
    host.send(encodeNotice(cp(">>> 알림")));
    // Waits for the spoken line and the notice; the four detail lines that follow are added
    // synchronously by showDetails.
    ASSERT_TRUE(spinUntil([&] { return lines().size() == 2; }, 5000));
    window->showDetails("10.0.0.3");
    window->toggleCapture();
    EXPECT_FALSE(window->capturing());
    host.send(encodeNotice("after"));
    // 2 lines plus 4 detail lines plus "after" makes 7; "after" arrives once capture has stopped,
    // so it must not be in the file.
    ASSERT_TRUE(spinUntil([&] { return lines().size() == 7; }, 5000));

    std::ifstream in(dir.path() / "talk.txt", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const QString text = QString::fromStdString(cp949::toUtf8(bytes.str()));
    // The file is CP949 with CRLF line ends. It starts with an empty line, then the start line,
    // the participants heading, one line per participant indented by three spaces, and a blank
    // line.
    const QStringList parts = text.split("\r\n");
    ASSERT_GE(parts.size(), 12);
    EXPECT_EQ(parts[0], "");
    EXPECT_TRUE(parts[1].startsWith("<<<") && parts[1].endsWith("에 기록 시작>>>")) << parts[1].toStdString();
    EXPECT_EQ(parts[2], "<<<참여자>>>");
    EXPECT_EQ(parts[3], "   철수,철수 님,10.0.0.2,철수@example.com");
    EXPECT_EQ(parts[4], "");
    // Then every line as shown (and the newcomer's participant line).
    QStringList expected;
    for (const QString& l : lines().mid(0, 6)) // a notice is its text alone
        expected << (!l.contains('\t')                ? l
                     : l.section('\t', 0, 0).isEmpty() ? l.section('\t', 1)
                                                       : l.section('\t', 0, 0) + ": " + l.section('\t', 1));
    expected.insert(1, "   영희,영희 님,10.0.0.3,영희@example.com");
    // The 6 shown lines plus the newcomer's participant line, which comes right after the first
    // line, make 7 parts from part 5 on; the trailing empty part means the file ends with CRLF.
    EXPECT_EQ(parts.mid(5, 7), expected);
    EXPECT_EQ(parts.last(), "");
    EXPECT_FALSE(text.contains("after"));

    captureFile = QString::fromStdString((dir.path() / "no" / "such" / "x.txt").string());
    prompter.clear();
    window->toggleCapture();
    EXPECT_FALSE(window->capturing());
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"파일을 생성할 수 없습니다..."});
}

TEST_F(WindowTest, ExitAsksWhileOthersAreInOurRoom) {
    // Using the host's address as our own makes the window treat the room as its own, which is
    // what enables the exit question.
    env.ownAddress = loopback(2); // the fake host stands for our own room
    window = std::make_unique<qt::ChatWindow>(env);
    window->joinRoom(loopback(2).toStdString(), "me");
    ASSERT_TRUE(spinUntil([&] { return window->connected() && host.socket; }, 5000));
    EXPECT_TRUE(window->inOwnRoom());
    member(MemberKind::Present, "나래", loopback(2).toStdString(), 4);
    member(MemberKind::Present, "철수", "10.0.0.2", 3);
    ASSERT_TRUE(spinUntil([&] { return window->participants()->count() == 2; }, 5000));
    QSignalSpy closed(window.get(), &qt::ChatWindow::closed);
    prompter.queueAnswer(PromptAnswer::No);
    // With another person present, closing asks first; No keeps the window connected and emits no
    // `closed`.
    window->close();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"다른 사람이 아직 있습니다. 대화를 종료하시겠습니까?"});
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(window->connected());
    prompter.queueAnswer(PromptAnswer::Yes);
    // With Yes, `closed` fires before the call returns, and the host then receives ChatBye as the
    // last frame.
    window->exitChat();
    EXPECT_EQ(closed.count(), 1);
    ASSERT_TRUE(spinUntil([&] { return host.closed; }, 5000));
    EXPECT_EQ(host.codes().back(), uint32_t(Code::ChatBye));
}

TEST_F(WindowTest, ParticipantMenuMailsAndShowsDetails) {
    join();
    member(MemberKind::Present, "철수", "10.0.0.2", 3);
    ASSERT_TRUE(spinUntil([&] { return window->participants()->count() == 1; }, 5000));
    // Opens a mailto link through env.openUrl instead of the desktop; showDetails then adds four
    // notice lines about the member.
    window->mailTo("10.0.0.2");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), "mailto:철수@example.com");
    window->showDetails("10.0.0.2");
    EXPECT_EQ(lines().mid(lines().size() - 4),
              (QStringList{">>> 철수의 정보", ">>> IP : 10.0.0.2", ">>> 이름 : 철수 님", ">>> 전자우편 : 철수@example.com"}));
}

TEST(InvitationDialogTest, TakesTheChosenOrTheLastAndKeepsOnlyTheLatest) {
    app();
    struct Case {
        int count, select; // select -1: none
        std::string expectedRoom;
    } cases[] = {{3, -1, "room 2"}, {3, 0, "room 0"}, {70, -1, "room 69"}, {70, 0, "room 6"}};
    for (const Case& c : cases) {
        qt::InvitationDialog dialog;
        for (int i = 0; i < c.count; ++i)
            dialog.addInvitation({"inviter " + std::to_string(i), "10.0.0.1", "room " + std::to_string(i), "10.0.0.2"});
        EXPECT_EQ(dialog.list()->topLevelItemCount(), std::min(c.count, qt::InvitationDialog::kMaxInvitations));
        if (c.select >= 0) dialog.list()->setCurrentItem(dialog.list()->topLevelItem(c.select));
        std::string chosen;
        QObject::connect(&dialog, &qt::InvitationDialog::chosen, [&](const Invitation& inv) { chosen = inv.roomName; });
        // Answering "예" emits `chosen` and then empties the list.
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == "예") button->click();
        EXPECT_EQ(chosen, c.expectedRoom) << c.count << " " << c.select;
        EXPECT_EQ(dialog.list()->topLevelItemCount(), 0) << "answered: the list starts anew";
    }
}
