// SPDX-License-Identifier: MIT
// Desktops on two loopback addresses of this test process, the same port, real sockets through
// the Qt adapters: memos, status queries, receipts, declines, host names, unknown codes.
#include "peer/autotests/qtpeersupport.h"
#include "peer/initiator.h"
#include "peer/qt/memolistener.h"
#include "peer/qt/peerclient.h"
#include "platform/le.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace dm;
using namespace dm::peer;
using namespace dm::peer::test;

namespace {

class Loopback : public ::testing::Test {
protected:
    void SetUp() override {
        // The shared core application exists before any listener opens or any client connects.
        qtCore();
        m_a = loopback(2);
        m_b = loopback(3);
        // Two desktops share the port on their own addresses; another test run may take a port
        // between the probe and the listen, so a few tries.
        for (int attempt = 0; attempt < 5 && !listenerB.isListening(); ++attempt) {
            m_port = freePort({m_a, m_b});
            // The && stops at A's failure, so B is only tried once A listens. If B fails, A is
            // closed again, so each attempt starts with neither address bound. The loop ends with
            // both listening, or after five tries.
            if (!listenerA.open(m_a, m_port) || !listenerB.open(m_b, m_port)) listenerA.close();
        }
        // Five failed attempts stop the test here, rather than letting every later check fail on
        // its own.
        ASSERT_TRUE(listenerA.isListening() && listenerB.isListening());
        // Only A gets a factory, so only A can keep memos. B, with none, declines every memo
        // offered to it, which the decline test relies on.
        listenerA.setReceiverFactory(&factoryA);
    }

    // A client from desktop B (bound to B's address) to `to`.
    template <typename E, typename... Args> qt::PeerClient* clientFromB(const std::string& to, Args&&... args) {
        // Clients are parented to m_owner, so the ones the tests make with new are deleted with
        // the fixture. The first argument to start is the local address to bind, here always B's.
        auto* c = new qt::PeerClient(std::make_unique<E>(std::forward<Args>(args)...), &m_owner);
        c->start(m_b, to, m_port);
        return c;
    }

    QString m_a, m_b;
    quint16 m_port = 0;
    Desk deskA, deskB;
    KeepingFactory factoryA;
    qt::MemoListener listenerA{deskA};
    qt::MemoListener listenerB{deskB};
    // Declared last, so it is destroyed first: the clients it owns go before the listeners and
    // desks they talk to.
    QObject m_owner;
};

// Each head gets a fresh id, so every memo it is used for is distinct. It lists one recipient,
// with recipientCount set to match.
MemoHead headFrom(const QString& address) {
    MemoHead h;
    h.sender = {address.toStdString(), "b-id", "\xB1\xE8", "b@example.com"};
    h.header.id = Guid::create();
    h.header.colour = 0x01FF0000;
    h.recipients.push_back({0, "10.1.1.1", "x", "y"});
    h.header.recipientCount = 1;
    return h;
}

} // namespace

TEST_F(Loopback, MemoGoesFromOneDesktopToTheOther) {
    std::string body(10000, '\0');
    // Because 7 and 256 share no factor, the first 256 bytes take every byte value, zero included.
    // A body that is cut short, shifted or stops at a zero byte therefore fails the equality.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = char(i * 7);
    const MemoHead head = headFrom(m_b);
    auto* client = clientFromB<MemoSender>(m_a.toStdString(), head, body);
    const auto finished = countOf(client, &qt::PeerClient::finished);
    // The sender's own state and exactly one emission of the client's finished signal are both
    // awaited.
    ASSERT_TRUE(spinUntil([&] { return client->endpointAs<MemoSender>().finished() && *finished == 1; }, 10000));
    EXPECT_EQ(client->endpointAs<MemoSender>().result(), SendResult::Delivered);
    // The receiving side ends on its own schedule after the sender reports Delivered, so A's
    // factory is waited on separately.
    ASSERT_TRUE(spinUntil([&] { return factoryA.ended() == 1; }, 5000));
    const ArrivedMemo& got = *factoryA.memos[0];
    EXPECT_EQ(got.end, TransferEnd::Complete);
    EXPECT_EQ(got.body, body);
    EXPECT_EQ(got.head, head);
    EXPECT_EQ(got.peerAddress, m_b.toStdString()) << "the client socket is bound to its desktop's own address";
    // The connection is waited on until A's listener no longer counts it as unbound.
    EXPECT_TRUE(spinUntil([&] { return listenerA.unboundCount() == 0; }, 2000));
}

TEST_F(Loopback, StatusQueriesAreAnsweredAndHandedOver) {
    Handovers handed(listenerA);
    // Desk A answers Present and then Absent. The listener posts one hand-over per query, in the
    // same order.
    for (bool away : {false, true}) {
        deskA.away = away;
        auto* client = clientFromB<StatusQuery>(m_a.toStdString());
        ASSERT_TRUE(spinUntil([&] { return client->endpointAs<StatusQuery>().finished(); }, 5000));
        EXPECT_EQ(client->endpointAs<StatusQuery>().answer(), away ? StatusAnswer::Absent : StatusAnswer::Present);
    }
    // Hand-overs can be posted after a query client has finished, so they get their own wait.
    ASSERT_TRUE(spinUntil([&] { return handed.seen.size() == 2; }, 2000));
    const qt::HandoverInfo& first = handed.seen[0];
    const qt::HandoverInfo& second = handed.seen[1];
    EXPECT_EQ(first.code, Handover::StatusPresent);
    EXPECT_EQ(second.code, Handover::StatusAbsent);
    EXPECT_EQ(first.peerAddress, m_b.toStdString());
}

TEST_F(Loopback, OffersAreDeclinedWhenAbsentOrWhenNoMemoCanBeMade) {
    const std::string body = "{\\rtf1 hello}";
    // B has no receiver factory: no memo can be made there.
    Handovers handedB(listenerB);
    // This client is built by hand because it binds to A's address and targets B. clientFromB
    // always binds to B.
    auto* toB = new qt::PeerClient(std::make_unique<MemoSender>(headFrom(m_a), body), &m_owner);
    toB->start(m_a, m_b.toStdString(), m_port);
    // A is absent.
    deskA.away = true;
    // Whatever A's desk text holds comes back to the sender as the decline text, compared byte for
    // byte below.
    deskA.text = "\xBA\xCE\xC0\xE7\xC1\xDF";
    Handovers handedA(listenerA);
    auto* toA = clientFromB<MemoSender>(m_a.toStdString(), headFrom(m_b), body);
    ASSERT_TRUE(spinUntil(
        [&] { return toA->endpointAs<MemoSender>().finished() && toB->endpointAs<MemoSender>().finished(); }, 5000));
    EXPECT_EQ(toA->endpointAs<MemoSender>().result(), SendResult::Declined);
    EXPECT_EQ(toA->endpointAs<MemoSender>().declineText(), deskA.text);
    EXPECT_EQ(toB->endpointAs<MemoSender>().result(), SendResult::Declined);
    // B's decline carries noRoomDeclineText rather than any text from B's desk.
    EXPECT_EQ(toB->endpointAs<MemoSender>().declineText(), noRoomDeclineText());
    ASSERT_TRUE(spinUntil([&] { return handedA.seen.size() == 1; }, 2000));
    EXPECT_EQ(handedA.seen[0].code, Handover::AbsenceReplySent);
    EXPECT_TRUE(handedB.seen.empty()) << "a decline for want of room is no hand-over";
    // The absent desktop declines before its factory is asked, so no memo record is made.
    EXPECT_TRUE(factoryA.memos.empty());
}

TEST_F(Loopback, ReceiptReachesTheOriginator) {
    Handovers handed(listenerA);
    const Guid id = Guid::create();
    // The returned client is left to m_owner; only A's hand-over is checked.
    clientFromB<ReceiptPost>(m_a.toStdString(), Code::CircularAbsent, id, m_b.toStdString());
    ASSERT_TRUE(spinUntil([&] { return handed.seen.size() == 1; }, 5000));
    const qt::HandoverInfo& info = handed.seen[0];
    EXPECT_EQ(info.code, Handover::CircularAbsent);
    EXPECT_EQ(info.receiptCode, 25u);
    EXPECT_EQ(info.memoId, id);
    EXPECT_EQ(info.address, m_b.toStdString());
}

TEST_F(Loopback, UnknownFirstCodeIsDrainedAndTheConnectionStaysOpen) {
    // A bare socket, not a PeerClient, so the bytes sent need not follow the protocol at all.
    QTcpSocket raw;
    raw.connectToHost(m_a, m_port);
    ASSERT_TRUE(spinUntil([&] { return raw.state() == QAbstractSocket::ConnectedState; }, 5000));
    std::string bytes;
    // A first code of 7 as four little-endian bytes, followed by 5000 bytes that the listener has
    // to read past.
    le::appendU32(bytes, 7);
    bytes += std::string(5000, 'z');
    raw.write(bytes.data(), qint64(bytes.size()));
    Handovers handed(listenerA);
    // The handler is connected after the write, so 300 ms on the event loop gives the listener
    // time to read and drain everything.
    spin(300);
    EXPECT_EQ(raw.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(raw.bytesAvailable(), 0) << "nothing is answered";
    // The open connection is still counted by the listener while the peer keeps it open.
    EXPECT_EQ(listenerA.unboundCount(), 1u);
    EXPECT_TRUE(handed.seen.empty());
    raw.disconnectFromHost();
    EXPECT_TRUE(spinUntil([&] { return listenerA.unboundCount() == 0; }, 5000)) << "the peer's close ends it";
}

TEST_F(Loopback, HostNamesAreResolvedBeforeConnecting) {
    const quint16 port = freePort({QStringLiteral("127.0.0.1")});
    Desk desk;
    qt::MemoListener local(desk);
    ASSERT_TRUE(local.open(QStringLiteral("127.0.0.1"), port));
    auto* byName = new qt::PeerClient(std::make_unique<StatusQuery>(), &m_owner);
    // An empty local address and a host name: the client resolves the name first, and
    // dottedAddress then reports the address it connected to.
    byName->start(QString(), "localhost", port);
    ASSERT_TRUE(spinUntil([&] { return byName->endpointAs<StatusQuery>().finished(); }, 10000));
    EXPECT_EQ(byName->endpointAs<StatusQuery>().answer(), StatusAnswer::Present);
    EXPECT_EQ(byName->dottedAddress(), "127.0.0.1");

    auto* nowhere = new qt::PeerClient(std::make_unique<StatusQuery>(), &m_owner);
    const auto unreachable = countOf(nowhere, &qt::PeerClient::unreachable);
    // Names under .invalid never resolve, so unreachable is emitted without any connection being
    // made.
    nowhere->start(QString(), "no-such-host.invalid", port);
    ASSERT_TRUE(spinUntil([&] { return *unreachable == 1; }, 10000));
    EXPECT_FALSE(nowhere->isConnected());
}

TEST_F(Loopback, ConnectToADesktopThatIsNotRunningFails) {
    // With B's listener closed, nothing listens at B's address on the port, and the connection is
    // refused.
    listenerB.close();
    auto* client = clientFromB<StatusQuery>(m_b.toStdString());
    const auto unreachable = countOf(client, &qt::PeerClient::unreachable);
    ASSERT_TRUE(spinUntil([&] { return *unreachable == 1; }, 5000));
}

TEST_F(Loopback, ListenerFailsOnAForeignAddressOrATakenPort) {
    Desk desk;
    qt::MemoListener other(desk);
    EXPECT_FALSE(other.open(m_a, m_port)) << "A's port is taken";
    EXPECT_FALSE(other.open(QStringLiteral("192.0.2.1"), m_port)) << "not an address of this host";
    // An empty address is refused as well, and after three failures the listener is not listening.
    EXPECT_FALSE(other.open(QString(), m_port));
    EXPECT_FALSE(other.isListening());
}

TEST_F(Loopback, StatusQueryToADesktopThatSaysNothingEndsAfterASecond) {
    QTcpServer mute; // accepts, never answers
    // Port 0 lets the system pick one, which serverPort then reports.
    ASSERT_TRUE(mute.listen(QHostAddress(loopback(5)), 0));
    auto* client = new qt::PeerClient(std::make_unique<StatusQuery>(), &m_owner);
    const auto finished = countOf(client, &qt::PeerClient::finished);
    QElapsedTimer clock;
    clock.start();
    client->start(m_b, loopback(5).toStdString(), mute.serverPort());
    ASSERT_TRUE(spinUntil([&] { return *finished == 1; }, 5000));
    EXPECT_EQ(client->endpointAs<StatusQuery>().answer(), StatusAnswer::NoAnswer);
    // A lower bound of 900 ms leaves slack under the one-second wait for the answer.
    EXPECT_GE(clock.elapsed(), 900) << "the answer is waited for, one second";
}

// An endpoint that asks for a 600 ms timer at the start and again whenever bytes arrive.
class Patient : public Endpoint {
public:
    void start() override { startTimer(600); }
    void receive(std::string_view) override { startTimer(600); }
    void timerExpired() override {
        expiredAfter = clock.elapsed();
        requestClose();
    }
    void connectionLost() override {}
    QElapsedTimer clock;
    // -1 until the timer fires; the test waits for this field to change.
    qint64 expiredAfter = -1;
};

TEST_F(Loopback, EveryStepMovesTheTimerOn) {
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress(loopback(5)), 0));
    auto* client = new qt::PeerClient(std::make_unique<Patient>(), &m_owner);
    Patient& patient = client->endpointAs<Patient>();
    // The clock starts before the connection is made, so the elapsed time also covers the connect.
    patient.clock.start();
    client->start(m_b, loopback(5).toStdString(), peer.serverPort());
    ASSERT_TRUE(spinUntil([&] { return peer.hasPendingConnections(); }, 5000));
    QTcpSocket* other = peer.nextPendingConnection();
    spin(200);
    other->write("x"); // 200 ms in: the 600 ms start again from here
    ASSERT_TRUE(spinUntil([&] { return patient.expiredAfter >= 0; }, 5000));
    // The write lands about 200 ms in. If receive restarts the 600 ms timer, expiry comes at about
    // 800 ms, and 780 allows 20 ms of slack. A timer that was not restarted would fire near 600 ms
    // and fail here.
    EXPECT_GE(patient.expiredAfter, 780);
    EXPECT_LT(patient.expiredAfter, 3000);
}
