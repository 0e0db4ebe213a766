// SPDX-License-Identifier: MIT
// For the chat tests on loopback: the application, addresses and a chat port of this test
// process's own, and a raw participant that writes frames and keeps every message it reads.
#pragma once

#include "chat/qt/chatlistener.h"
#include "chat/wire.h"
#include "testsupport/eventloop.h"
#include "testsupport/loopback.h"

#include <QApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <string>
#include <vector>

namespace dm::chat::test {

using dm::test::spin;
using dm::test::spinUntil;

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "chatqt_test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

inline QString loopback(int host) {
    return dm::test::loopbackAddress(host);
}

// Opens `listener` on `address` at a free port (another test run may take a port between the
// probe and the listen, so a few tries); 0 when none could be had.
inline quint16 openOnFreePort(qt::ChatListener& listener, const QString& address) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = dm::test::freePort({address});
        if (port && listener.open(address, port)) return port;
    }
    return 0;
}

// A participant written from the wire description alone: a socket from `from`, frames out,
// every message in.
class RawClient {
public:
    RawClient(const QString& from, const QString& to, quint16 port) {
        socket.bind(QHostAddress(from), 0);
        socket.connectToHost(QHostAddress(to), port);
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { read(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [this] { closed = true; });
    }
    bool waitConnected(int ms = 5000) {
        return spinUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; }, ms);
    }
    void send(const std::string& bytes) {
        socket.write(bytes.data(), qint64(bytes.size()));
        socket.flush();
    }
    void join(const std::string& chatName) {
        send(encodeEmpty(Code::ChatHello) + encodeIdentity({chatName, "", chatName, "", 0}, 0));
    }
    void read() {
        if (!reading) return;
        const QByteArray data = socket.readAll();
        std::string_view in(data.constData(), size_t(data.size()));
        for (;;) {
            const FrameReader::Token t = reader.next(in);
            if (t == FrameReader::Token::NeedMore || t == FrameReader::Token::Bad) break;
            if (t == FrameReader::Token::Message) messages.push_back(reader.message());
        }
    }
    size_t count(Code code) const {
        size_t n = 0;
        for (const Message& m : messages) n += m.code == uint32_t(code);
        return n;
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const Message& m : messages)
            if (m.code == uint32_t(Code::ChatLine)) out.push_back(m.text);
        return out;
    }

    QTcpSocket socket;
    FrameReader reader{Reader::Client};
    std::vector<Message> messages;
    bool closed = false;
    bool reading = true;
};

// A room's host written from the wire description: it takes one connection and keeps every
// message the window sends; tests write the host's side by hand.
class FakeHost {
public:
    explicit FakeHost(const QString& address) {
        for (int attempt = 0; attempt < 5 && !server.isListening(); ++attempt)
            server.listen(QHostAddress(address), dm::test::freePort({address}));
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                socket = s;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray data = s->readAll();
                    std::string_view in(data.constData(), size_t(data.size()));
                    for (;;) {
                        const FrameReader::Token t = reader.next(in);
                        if (t == FrameReader::Token::NeedMore || t == FrameReader::Token::Bad) break;
                        if (t == FrameReader::Token::Message) messages.push_back(reader.message());
                    }
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, [this] { closed = true; });
            }
        });
    }
    quint16 port() const { return server.serverPort(); }
    void send(const std::string& bytes) {
        socket->write(bytes.data(), qint64(bytes.size()));
        socket->flush();
    }
    std::vector<uint32_t> codes() const {
        std::vector<uint32_t> out;
        for (const Message& m : messages) out.push_back(m.code);
        return out;
    }
    const Message* last(Code code) const {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->code == uint32_t(code)) return &*it;
        return nullptr;
    }

    QTcpServer server;
    QTcpSocket* socket = nullptr;
    FrameReader reader{Reader::Host};
    std::vector<Message> messages;
    bool closed = false;
};

} // namespace dm::chat::test
