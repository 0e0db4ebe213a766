// SPDX-License-Identifier: MIT
// Four desktops on loopback addresses of this test process, each hosting its room on the same
// chat port: three chat in one room and whisper, the room is locked against the fourth, which
// is then invited and let in; a capture keeps what its window showed; the host's end closes
// its guests' windows.
#include "chat/autotests/qtchatsupport.h"
#include "chat/qt/chatdesk.h"
#include "platform/cp949.h"
#include "platform/prompter.h"
#include "shell/settings/settings.h"
#include "testsupport/tempdir.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace dm;
using namespace dm::chat;
using namespace dm::chat::test;

namespace {

// One simulated user. The invitees and captureFile fields are what the environment's choosers
// return, so the test sets them before invite() or toggleCapture(). The sounds field counts
// invitation sounds.
struct Desktop {
    settings::Settings settings;
    std::unique_ptr<qt::ChatDesk> desk;
    QString address;
    int sounds = 0;
    std::vector<qt::Invitee> invitees;
    QString captureFile;

    qt::ChatWindow& window() const { return *desk->window(); }
    // lines() and people() yield empty or zero without a window, so spinUntil conditions can poll
    // before a window opens or after it closes.
    QStringList lines() const { return desk->window() ? desk->window()->shownLines() : QStringList(); }
    size_t people() const { return desk->window() ? desk->window()->roster().size() : 0; }
};

class Desks : public ::testing::Test {
protected:
    // Builds four desks on loopback(2) to loopback(5), sharing one port that was found free on all
    // four addresses. It makes up to five attempts because the port can be taken between picking
    // and starting. Once one desk fails to start, the short-circuit leaves the rest of that
    // attempt unstarted, and the next attempt replaces all four.
    void SetUp() override {
        app();
        const char* names[] = {"하늘", "바다", "구름", "별"};
        QStringList addresses;
        for (int i = 0; i < 4; ++i) addresses << loopback(2 + i);
        for (int attempt = 0; attempt < 5 && !started; ++attempt) {
            const quint16 port = dm::test::freePort(addresses);
            started = true;
            for (int i = 0; i < 4; ++i) {
                Desktop& d = desks[i];
                d.address = addresses[i];
                d.settings.owner = names[i];
                d.settings.chatId = names[i];
                // These addresses d0 to d3 reappear in the capture's participant lines.
                d.settings.eMail = std::string("d") + char('0' + i) + "@example.com";
                d.settings.checkPing = false;
                d.settings.defChatFace = i;
                qt::ChatEnvironment env;
                env.settings = &d.settings;
                env.ownAddress = d.address;
                env.chatPort = port;
                // The lambdas hold d by reference. desks is a member array, so the references live
                // as long as the fixture.
                env.chooseInvitees = [&d](QWidget*) { return d.invitees; };
                env.chooseCaptureFile = [&d](QWidget*) { return d.captureFile; };
                d.desk = std::make_unique<qt::ChatDesk>(env);
                d.desk->setInvitationSound([&d] { ++d.sounds; });
                started = started && d.desk->start();
            }
        }
        ASSERT_TRUE(started);
    }

    std::string address(int i) const { return desks[i].address.toStdString(); }
    // chatWith takes the peer's name as CP949 bytes, so this converts the test's UTF-8 literals.
    static std::string cp(const std::string& utf8) { return cp949::fromUtf8(utf8); }

    // All four desks prompt through this one scripted prompter, which records every text asked and
    // answers with queued replies.
    ScriptedPrompter prompter;
    ScopedPrompter scoped{prompter};
    Desktop desks[4];
    bool started = false;
};

} // namespace

TEST_F(Desks, ThreeTalkWhisperLockOutTheFourthThenInviteIt) {
    Desktop &a = desks[0], &b = desks[1], &c = desks[2], &d = desks[3];
    a.desk->openChat();
    ASSERT_TRUE(spinUntil([&] { return a.people() == 1; }, 5000));
    EXPECT_EQ(a.window().windowTitle(), "VelSimpleChat (하늘-" + a.address + ")");
    b.desk->chatWith(address(0), cp("하늘"));
    c.desk->chatWith(address(0), cp("하늘"));
    // B and C both join A's room, so each of the three rosters must list all three people.
    ASSERT_TRUE(spinUntil([&] { return a.people() == 3 && b.people() == 3 && c.people() == 3; }, 5000));
    EXPECT_TRUE(prompter.texts().empty()) << "an open room asks nothing";
    EXPECT_EQ(b.lines().front(), ">>> 하늘과 연결이 되었습니다.");

    dm::test::TempDir dir;
    b.captureFile = QString::fromStdString((dir.path() / "b.txt").string());
    b.window().toggleCapture();
    ASSERT_TRUE(b.window().capturing());
    // Lines shown before the capture began are left out of the comparison at the end.
    const int bFrom = int(b.lines().size());

    // The markup travels as plain text and is shown verbatim as name, tab, text.
    b.window().input()->setText("안녕하세요 <b>모두</b>");
    b.window().sendInput();
    for (Desktop* x : {&a, &b, &c})
        ASSERT_TRUE(spinUntil([&] { return x->lines().contains("바다\t안녕하세요 <b>모두</b>"); }, 5000));

    // After whisperTo, the target sees the line with a ">@" sender prefix, the sender sees it
    // exactly once, and A never sees it.
    b.window().whisperTo(address(2));
    b.window().input()->setText("구름에게만");
    b.window().sendInput();
    ASSERT_TRUE(spinUntil([&] { return c.lines().contains(">@바다\t구름에게만"); }, 5000));
    c.window().input()->setText("알았어");
    c.window().sendInput();
    ASSERT_TRUE(spinUntil([&] { return a.lines().contains("구름\t알았어"); }, 5000));
    EXPECT_FALSE(a.lines().join('\n').contains("구름에게만")) << "the whisper reached only its target";
    EXPECT_EQ(b.lines().count(">@바다\t구름에게만"), 1) << "the whisperer sees it once";

    // The locked room keeps the fourth out.
    a.window().setLocked(true);
    // The locked room makes A's host ask whether to admit D, and the queued No refuses. D is then
    // told it cannot enter, so two texts land in the shared prompter.
    prompter.queueAnswer(PromptAnswer::No);
    d.desk->chatWith(address(0), cp("하늘"));
    ASSERT_TRUE(spinUntil([&] { return prompter.texts().size() >= 2; }, 5000));
    EXPECT_EQ(prompter.texts()[0], "별(" + address(3) + ")님을 대화에 참여시키겠습니까?");
    EXPECT_EQ(prompter.texts()[1], "대상에 접속이 많거나 거부당하여 들어 갈수 없습니다...");
    EXPECT_TRUE(d.lines().contains(">>> 상대편이 대화를 거부하였습니다."));
    for (Desktop* x : {&a, &b, &c}) {
        ASSERT_TRUE(spinUntil([&] { return x->lines().contains(">>> '별'님이 퇴실 하였습니다."); }, 5000));
        EXPECT_TRUE(x->lines().contains(">>> '별'님은 짐긴 대화방에서 받아 들여지지 않았습니다."));
        EXPECT_EQ(x->people(), 3u);
    }
    EXPECT_FALSE(d.window().connected());

    // The fourth steps away; an invitation finds its list "대화 초청 요청".
    d.window().goAway();
    // Clearing D's invitees and setting A's makes A's invite() target D alone.
    d.invitees.clear();
    a.invitees = {qt::Invitee{cp("별"), address(3)}};
    a.window().invite();
    // The invitation reaches D as a dialog listing the inviter's name and address, with exactly
    // one sound played.
    ASSERT_TRUE(spinUntil([&] { return d.desk->invitationDialog() && d.desk->invitationDialog()->isVisible(); }, 5000));
    EXPECT_EQ(d.sounds, 1);
    EXPECT_TRUE(a.lines().contains(">>>'별'님을 초대 했습니다..."));
    ASSERT_EQ(d.desk->invitationDialog()->list()->topLevelItemCount(), 1);
    EXPECT_EQ(d.desk->invitationDialog()->list()->topLevelItem(0)->text(0), "하늘");
    EXPECT_EQ(d.desk->invitationDialog()->list()->topLevelItem(0)->text(1), a.address);

    prompter.clear();
    // The room is still locked, so accepting the invitation triggers the admit question again, and
    // this time it is the only prompt.
    prompter.queueAnswer(PromptAnswer::Yes); // the locked room's host lets it in this time
    for (QPushButton* button : d.desk->invitationDialog()->findChildren<QPushButton*>())
        if (button->text() == "예") button->click();
    ASSERT_TRUE(spinUntil([&] { return a.people() == 4 && d.people() == 4; }, 5000));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"별(" + address(3) + ")님을 대화에 참여시키겠습니까?"});
    EXPECT_TRUE(d.window().isVisible());
    d.window().input()->setText("반가워요");
    d.window().sendInput();
    for (Desktop* x : {&a, &b, &c, &d})
        ASSERT_TRUE(spinUntil([&] { return x->lines().contains("별\t반가워요"); }, 5000));

    // B's capture holds exactly what B's window showed since it began (its participant lines
    // for newcomers between them).
    b.window().toggleCapture();
    // The capture file is read as raw bytes: CP949 text with CRLF line ends.
    std::ifstream in(dir.path() / "b.txt", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    QStringList captured = QString::fromStdString(cp949::toUtf8(bytes.str())).split("\r\n");
    // The capture layout is: a header at index 2, three participant lines at 3 to 5, and the
    // conversation from index 7. mid(7) keeps only the conversation; D's participant line, written
    // when D joined, is removed; and the last piece after the split is dropped.
    ASSERT_GE(captured.size(), 8);
    EXPECT_EQ(captured[2], "<<<참여자>>>");
    EXPECT_EQ(captured.mid(3, 3), (QStringList{"   하늘,하늘," + a.address + ",d0@example.com",
                                               "   바다,바다," + b.address + ",d1@example.com",
                                               "   구름,구름," + c.address + ",d2@example.com"}));
    captured = captured.mid(7);
    captured.removeAll("   별,별," + d.address + ",d3@example.com");
    captured.removeLast();
    QStringList shown;
    // Shown lines are rewritten the way the capture stores them. Notices stay as they are,
    // "name\ttext" becomes "name: text", and an empty name leaves just the text.
    for (const QString& l : b.lines().mid(bFrom)) {
        if (!l.contains('\t')) { // a notice
            shown << l;
            continue;
        }
        const QString name = l.section('\t', 0, 0), text = l.section('\t', 1);
        shown << (name.isEmpty() ? text : name + ": " + text);
    }
    EXPECT_EQ(captured, shown);

    // The host's end closes its guests' windows.
    prompter.clear();
    // Stopping the host closes every guest's window. Each of the three guests prompts the same
    // message once.
    a.desk->stop();
    for (Desktop* x : {&b, &c, &d}) ASSERT_TRUE(spinUntil([&] { return x->desk->window() == nullptr; }, 5000));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>(3, "연결 대상의 rur 프로그램이 종료되어\n더이상 대화가 불가능합니다."));
}

TEST_F(Desks, ANewcomerToARoomWhoseWindowIsElsewhereIsToldAndStays) {
    Desktop &a = desks[0], &c = desks[2];
    // A's window is in B's room when C arrives at A's room. C is admitted, while A is only told of
    // C's arrival by two notices.
    a.desk->chatWith(address(1), cp("바다")); // A sits in B's room
    ASSERT_TRUE(spinUntil([&] { return a.window().connected(); }, 5000));
    c.desk->chatWith(address(0), cp("하늘")); // C comes to A's room
    ASSERT_TRUE(spinUntil([&] { return a.lines().contains(">>> 연결한 사람은 현재 본인과 대화를 할 수 없습니다."); }, 5000));
    EXPECT_TRUE(a.lines().contains(">>> 지금 본인의 PC로 구름(" + c.address + ")이 연결 했습니다.")) << a.lines().join("|").toStdString();
    EXPECT_TRUE(c.window().connected()) << "it stays admitted";
    EXPECT_EQ(c.window().roomAddress(), address(0));
}

// Covers three ways openChat fails: an unusable own address, networking turned off in settings and
// environment, and networking unavailable for this run. Each prompts exactly one message and opens
// no window.
TEST_F(Desks, OpeningChatWithoutItsHostSaysSo) {
    Desktop& a = desks[0];
    qt::ChatEnvironment env;
    env.settings = &a.settings;
    env.ownAddress = "not an address";
    qt::ChatDesk broken(env);
    EXPECT_FALSE(broken.start());
    broken.openChat();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"대화를 시작할 수 없습니다.(네트워크 오류)"});
    EXPECT_EQ(broken.window(), nullptr);

    prompter.clear();
    a.settings.useNetwork = false;
    env.networkAvailable = false;
    qt::ChatDesk off(env);
    off.openChat();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{qt::text::kNetworkOff});

    // Networking off for this run although the settings allow it (no user name yet, say).
    prompter.clear();
    a.settings.useNetwork = true;
    qt::ChatDesk idle(env);
    EXPECT_FALSE(idle.start());
    idle.openChat();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{qt::text::kNoHost});
}
