// SPDX-License-Identifier: MIT
// For the tests that run desktops on loopback addresses: one core application, addresses and a
// port of this test process's own (other test runs on the machine use others), waiting on the
// event loop, and a receiver factory that keeps every memo that arrives.
#pragma once

#include "peer/autotests/testdesk.h"
#include "peer/qt/memolistener.h"
#include "testsupport/application.h"
#include "testsupport/eventloop.h"
#include "testsupport/loopback.h"

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <vector>

namespace dm::peer::test {

inline QCoreApplication& qtCore() { return dm::test::application<QCoreApplication>(); }

using dm::test::spin;
using dm::test::spinUntil;
using dm::test::freePort;
inline QString loopback(int host) {
    return dm::test::loopbackAddress(host);
}

// Every hand-over a listener posts, kept in order.
struct Handovers {
    explicit Handovers(qt::MemoListener& listener) {
        QObject::connect(&listener, &qt::MemoListener::handedOver, &context,
                         [this](const qt::HandoverInfo& info) { seen.push_back(info); });
    }
    QObject context;
    std::vector<qt::HandoverInfo> seen;
};

// Counts a signal's emissions.
template <typename Sender, typename Signal> std::shared_ptr<int> countOf(Sender* sender, Signal signal) {
    auto count = std::make_shared<int>(0);
    QObject::connect(sender, signal, sender, [count] { ++*count; });
    return count;
}

struct ArrivedMemo {
    std::string peerAddress;
    MemoHead head;
    TransferEnd end = TransferEnd::Open;
    std::string body;
};

// Takes every offer and keeps what arrives.
class KeepingFactory : public qt::ReceiverFactory {
public:
    std::vector<std::shared_ptr<ArrivedMemo>> memos;
    bool takeOffer(qt::IncomingConnection& connection) override {
        auto memo = std::make_shared<ArrivedMemo>();
        memo->peerAddress = connection.peerAddress();
        memos.push_back(memo);
        QObject::connect(&connection, &qt::IncomingConnection::headArrived, &connection,
                         [memo, c = &connection] { memo->head = c->engine().head(); });
        QObject::connect(&connection, &qt::IncomingConnection::transferEnded, &connection, [memo, c = &connection] {
            memo->end = c->engine().transferEnd();
            memo->body = c->engine().takeBody().toString();
        });
        return true;
    }
    size_t ended() const {
        size_t n = 0;
        for (const auto& m : memos)
            n += m->end != TransferEnd::Open;
        return n;
    }
};

} // namespace dm::peer::test
