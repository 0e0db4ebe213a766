// SPDX-License-Identifier: MIT
// A desktop under a flood: 200 connections that open and say nothing, and a peer announcing a
// 4 GB body, while a real memo from a colleague still arrives whole. Asserts what survives,
// not how fast.
#include "peer/autotests/qtpeersupport.h"
#include "peer/initiator.h"
#include "peer/qt/memolistener.h"
#include "peer/qt/peerclient.h"
#include "platform/le.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace dm;
using namespace dm::peer;
using namespace dm::peer::test;

TEST(Stress, RealMemoArrivesThroughHalfOpenConnectionsAndA4GBAnnouncement) {
    qtCore();
    const QString a = loopback(2), b = loopback(3), flood = loopback(4);
    quint16 port = 0;
    Desk desk;
    KeepingFactory factory;
    qt::MemoListener listener(desk);
    listener.setReceiverFactory(&factory);
    for (int attempt = 0; attempt < 5 && !listener.isListening(); ++attempt)
        listener.open(a, port = freePort({a}));
    ASSERT_TRUE(listener.isListening());

    // 200 half-open connections: connected, silent. Opened a few at a time, as fast as the
    // listener takes them, so that every one reaches it rather than waiting in the kernel.
    std::vector<std::unique_ptr<QTcpSocket>> halfOpen;
    for (int i = 0; i < 200; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->bind(QHostAddress(flood), 0);
        s->connectToHost(a, port);
        halfOpen.push_back(std::move(s));
        if (halfOpen.size() % 4 == 0) {
            ASSERT_TRUE(spinUntil([&] { return listener.acceptedCount() == halfOpen.size(); }, 10000)) << i;
        }
    }
    EXPECT_LE(listener.unboundCount(), kMaxUnboundConnections);

    // A peer that takes the offer, sends a head and announces 4 GB.
    QTcpSocket greedy;
    greedy.connectToHost(a, port);
    ASSERT_TRUE(spinUntil([&] { return greedy.state() == QAbstractSocket::ConnectedState; }, 5000));
    greedy.write(QByteArray::fromStdString(encodeCode(Code::OfferMemo)));
    ASSERT_TRUE(spinUntil([&] { return greedy.bytesAvailable() >= 4; }, 5000));
    ASSERT_EQ(greedy.readAll().toStdString(), encodeCode(Code::AcceptOffer));
    MemoHead greedyHead;
    greedyHead.sender.address = flood.toStdString();
    greedy.write(
        QByteArray::fromStdString(encodeMemoHead(greedyHead) + encodeBodyStart(0xFFFFFFFFu, std::string(2048, 'g'))));

    // Meanwhile a colleague sends a real memo.
    std::string body(300000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = char('A' + i % 23);
    MemoHead head;
    head.sender = {b.toStdString(), "colleague", "name", ""};
    head.header.id = Guid::create();
    QObject owner;
    auto* client = new qt::PeerClient(std::make_unique<MemoSender>(head, body), &owner);
    client->start(b, a.toStdString(), port);

    ASSERT_TRUE(spinUntil([&] { return client->endpointAs<MemoSender>().finished(); }, 60000));
    EXPECT_EQ(client->endpointAs<MemoSender>().result(), SendResult::Delivered);
    ASSERT_TRUE(spinUntil([&] { return factory.ended() == 2; }, 10000));
    bool realArrived = false, greedyRefused = false;
    for (const auto& m : factory.memos) {
        if (m->peerAddress == b.toStdString())
            realArrived = m->end == TransferEnd::Complete && m->body == body && m->head == head;
        else
            greedyRefused = m->end == TransferEnd::Refused && m->body.empty();
    }
    EXPECT_TRUE(realArrived);
    EXPECT_TRUE(greedyRefused);
    ASSERT_TRUE(spinUntil([&] { return greedy.bytesAvailable() >= 8; }, 5000));
    EXPECT_EQ(greedy.read(8).toStdString(), encodeCode(Code::HeadAccepted) + encodeCode(Code::BodyRefused));

    // The flood holds no more than the listener's limit: the others were closed.
    EXPECT_LE(listener.unboundCount(), kMaxUnboundConnections);
    size_t closedByListener = 0;
    spinUntil(
        [&] {
            closedByListener = 0;
            for (const auto& s : halfOpen)
                closedByListener += s->state() == QAbstractSocket::UnconnectedState;
            return closedByListener >= 200 - kMaxUnboundConnections;
        },
        10000);
    EXPECT_GE(closedByListener, 200 - kMaxUnboundConnections);

    // And the desktop still answers.
    auto* query = new qt::PeerClient(std::make_unique<StatusQuery>(), &owner);
    query->start(b, a.toStdString(), port);
    ASSERT_TRUE(spinUntil([&] { return query->endpointAs<StatusQuery>().finished(); }, 5000));
    EXPECT_EQ(query->endpointAs<StatusQuery>().answer(), StatusAnswer::Present);
}
