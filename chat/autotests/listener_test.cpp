// SPDX-License-Identifier: MIT
// The room on real sockets: participants written from the wire description connect to a
// ChatListener on a loopback address of this test process: the full room, the malformed
// invitation, joiners that break off while lines flow, a participant that stops reading, and
// the host's shutdown.
#include "chat/autotests/qtchatsupport.h"
#include "platform/cp949.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <random>

using namespace dm;
using namespace dm::chat;
using namespace dm::chat::test;

namespace {

// Each test gets a listener on loopback host 2 at a free port. client(n) connects from loopback
// host n, so the host sees a distinct address for each participant.
class ListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Creates the process's single QApplication before any socket is made.
        app();
        m_host = loopback(2);
        m_port = openOnFreePort(listener, m_host);
        ASSERT_NE(m_port, 0);
    }
    // Waits for the TCP connection and records a failure if it does not come, but still returns
    // the client.
    std::unique_ptr<RawClient> client(int fromHost) {
        auto c = std::make_unique<RawClient>(loopback(fromHost), m_host, m_port);
        EXPECT_TRUE(c->waitConnected());
        return c;
    }

    // The host name 하늘 is the one the greeting in the first test quotes.
    qt::ChatListener listener{"하늘"};
    QString m_host;
    quint16 m_port = 0;
};

} // namespace

TEST_F(ListenerTest, TheThirtyThirdConnectionIsRefused) {
    std::vector<std::unique_ptr<RawClient>> in;
    for (int i = 0; i < 32; ++i) {
        in.push_back(client(10 + i));
        in.back()->join("p" + std::to_string(i));
    }
    // The last of the 32 joiners hearing at least 32 Member messages shows that the full list has
    // reached it.
    ASSERT_TRUE(spinUntil([&] { return in.back()->count(Code::ChatMember) >= 32; }, 10000));
    for (const auto& c : in) EXPECT_EQ(c->count(Code::ChatNoEntry), 0u);
    EXPECT_EQ(in[0]->messages[0].text, cp949::fromUtf8(">>> 하늘과 연결이 되었습니다."));

    // The 33rd client gets exactly one NoEntry and no notice, not even the greeting, before the
    // host closes it.
    auto late = client(60);
    late->join("late");
    ASSERT_TRUE(spinUntil([&] { return late->closed; }, 5000)) << "the host closes what it did not let in";
    EXPECT_EQ(late->count(Code::ChatNoEntry), 1u);
    EXPECT_EQ(late->count(Code::ChatNotice), 0u);
    EXPECT_EQ(listener.host().roomSize(), 32u);
}

TEST_F(ListenerTest, InvitationsAreTakenOnlyWithTheirLengthRule) {
    QSignalSpy invited(&listener, &qt::ChatListener::invited);
    const Invitation inv{cp949::fromUtf8("박부장"), "10.0.0.5", cp949::fromUtf8("이과장"), "10.0.0.6"};
    std::string plus16 = encodeInvite(inv);
    // Raises the low byte of the little-endian length field by 8, leaving the rest of the frame
    // unchanged.
    plus16[4] = char(uint8_t(plus16[4]) + 8); // the length as a careless writer gives it
    auto bad = client(3);
    bad->send(plus16);
    ASSERT_TRUE(spinUntil([&] { return bad->closed; }, 5000)) << "the malformed invitation drops its sender";
    // A short spin after the close gives any late signal time to arrive, so the zero count means
    // something.
    spin(50);
    EXPECT_EQ(invited.count(), 0);

    // The correctly framed invitation is emitted once, equal to what was sent, and its sender is
    // then closed.
    auto good = client(4);
    good->send(encodeInvite(inv));
    ASSERT_TRUE(spinUntil([&] { return invited.count() == 1; }, 5000));
    EXPECT_EQ(invited[0][0].value<Invitation>(), inv);
    EXPECT_TRUE(spinUntil([&] { return good->closed; }, 5000));
}

TEST_F(ListenerTest, JoinersThatBreakOffCostNoLineOfTheOthers) {
    auto speaker = client(3);
    speaker->join("speaker");
    auto steady = client(4);
    steady->join("steady");
    ASSERT_TRUE(spinUntil([&] { return steady->count(Code::ChatMember) >= 2; }, 5000));

    // The fixed seed gives the same sequence of comer behaviours on every run.
    std::mt19937 rng(40);
    std::vector<std::unique_ptr<RawClient>> comers;
    constexpr int kLines = 400;
    int said = 0;
    // Each round sends up to 10 lines and opens one comer, until 400 lines are sent and 40 comers
    // are open.
    for (int round = 0; said < kLines || comers.size() < 40; ++round) {
        if (said < kLines) {
            for (int i = 0; i < 10 && said < kLines; ++i, ++said)
                speaker->send(encodeSay("speaker: line " + std::to_string(said)));
        }
        if (comers.size() < 40) {
            comers.push_back(std::make_unique<RawClient>(loopback(100 + int(comers.size())), m_host, m_port));
            RawClient& c = *comers.back();
            // Each comer's behaviour is fixed when it connects. Way 0 sends 11 bytes, stopping
            // inside the identity. Way 1 sends a full join and 9 bytes of a say. Way 2 sends only
            // the join. Ways 0 to 2 abort after way × 7 ms, and way 3 stays joined.
            QObject::connect(&c.socket, &QTcpSocket::connected, &c.socket, [&c, way = rng() % 4] {
                const std::string joining = encodeEmpty(Code::ChatHello) + encodeIdentity({"comer", "", "c", "", 2}, 0);
                if (way == 0) c.send(joining.substr(0, 11)); // breaks off inside its identity
                else if (way == 1) c.send(joining + encodeSay("comer: hi").substr(0, 9));
                else c.send(joining);
                if (way != 3) QTimer::singleShot(int(way) * 7, &c.socket, [&c] { c.socket.abort(); });
            });
        }
        spin(5);
    }
    ASSERT_TRUE(spinUntil([&] { return steady->lines().size() >= size_t(kLines); }, 20000))
        << steady->lines().size() << " lines arrived";
    std::vector<std::string> speakerLines;
    // Only lines beginning "speaker:" are checked. All 400 must arrive in the order they were
    // sent.
    for (const std::string& l : steady->lines())
        if (l.rfind("speaker:", 0) == 0) speakerLines.push_back(l);
    ASSERT_EQ(speakerLines.size(), size_t(kLines));
    for (int i = 0; i < kLines; ++i) EXPECT_EQ(speakerLines[size_t(i)], "speaker: line " + std::to_string(i));
    EXPECT_EQ(speaker->lines().size(), steady->lines().size()) << "the speaker hears the same";

    // Those that broke off are gone; the host still lets people in.
    comers.clear();
    ASSERT_TRUE(spinUntil([&] { return listener.openSockets() == 2; }, 5000)) << listener.openSockets();
    auto later = client(5);
    later->join("later");
    ASSERT_TRUE(spinUntil([&] { return later->count(Code::ChatMember) >= 3; }, 5000));
    EXPECT_EQ(listener.host().roomSize(), 3u);
}

TEST_F(ListenerTest, AParticipantThatStopsReadingCannotHoldUpTheRoom) {
    qt::ChatListener small("하늘", HostLimits{32, 8, 64 * 1024});
    const QString address = loopback(6);
    const quint16 port = openOnFreePort(small, address);
    ASSERT_NE(port, 0);
    RawClient speaker(loopback(3), address, port), steady(loopback(4), address, port);
    RawClient stalled(loopback(5), address, port);
    // A 4096-byte receive buffer on the stalled socket makes the backlog build up at the host
    // rather than in the kernel.
    stalled.socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    ASSERT_TRUE(speaker.waitConnected() && steady.waitConnected() && stalled.waitConnected());
    speaker.join("speaker");
    steady.join("steady");
    stalled.join("stalled");
    ASSERT_TRUE(spinUntil([&] { return steady.count(Code::ChatMember) >= 3; }, 5000));
    stalled.reading = false;
    const std::string text(1000, 'x');
    constexpr int kLines = 4000; // far beyond what the stalled socket's buffers and the host's queue hold
    for (int i = 0; i < kLines; ++i) {
        speaker.send(encodeSay("speaker: " + std::to_string(i) + text));
        // The speaker keeps pace with those who read (this test process is all of them, and a
        // loaded machine may hold it up); only the stalled one falls behind.
        if (i % 20 == 19) {
            // Every 20 lines the speaker waits, for up to 10 s, until steady has read all of them.
            ASSERT_TRUE(spinUntil([&] { return steady.lines().size() >= size_t(i + 1); }, 10000)) << steady.lines().size();
        }
    }
    ASSERT_TRUE(spinUntil([&] { return steady.lines().size() >= size_t(kLines); }, 30000)) << steady.lines().size();
    bool stalledLeft = false;
    // Looks for a Member message about "stalled" whose kind value is 19, as relayed to steady.
    for (const Message& m : steady.messages)
        stalledLeft = stalledLeft || (m.code == uint32_t(Code::ChatMember) && m.memberKind == 19 && m.who.chatName == "stalled");
    EXPECT_TRUE(stalledLeft) << "the room hears that it left";
    EXPECT_EQ(small.host().roomSize(), 2u);
}

TEST_F(ListenerTest, ShutdownTellsEveryParticipantAndCloses) {
    auto a = client(3);
    a->join("a");
    ASSERT_TRUE(spinUntil([&] { return a->count(Code::ChatMember) >= 1; }, 5000));
    // After shutdown, the participant's last message is ChatHostClosing, its socket is closed and
    // the listener stops listening.
    listener.shutdown();
    ASSERT_TRUE(spinUntil([&] { return a->closed; }, 5000));
    EXPECT_EQ(a->messages.back().code, uint32_t(Code::ChatHostClosing));
    EXPECT_FALSE(listener.isListening());
}
