// SPDX-License-Identifier: MIT
#include "shell/messaging/memoreceiver.h"

#include "netcomp/address.h"
#include "peer/addressing.h"
#include "peer/sendrun.h"
#include "platform/cp949.h"
#include "platform/oledate.h"
#include "platform/prompter.h"
#include "platform/richtext/editorhelpers.h"
#include "shell/memowindow/memowindow.h"
#include "shell/messaging/desk.h"
#include "shell/messaging/sendcommands.h"
#include "shell/settings/settings.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace dm::messaging {

// One memo on its way in: it lives as a child of the memo window that takes it, so that a
// window closed while its memo still arrives ends the connection.
class MemoReceiver::Arrival : public QObject {
    MemoReceiver& m_receiver;

public:
    Arrival(MemoReceiver& receiver, memowindow::MemoWindow& window, peer::qt::IncomingConnection& connection)
        : QObject(&window), m_receiver(receiver), connection(&connection), peer(connection.peerAddress()) {
        // What the connection holds is taken at once; the work is done one posted step later,
        // never inside the socket's event.
        QObject::connect(&connection, &peer::qt::IncomingConnection::headArrived, this, [this] {
            head = this->connection->engine().head();
            supported = this->connection->engine().headSupported();
            headSeen = true;
            post(&MemoReceiver::headArrived);
        });
        QObject::connect(&connection, &peer::qt::IncomingConnection::transferEnded, this, [this] {
            end = this->connection->engine().transferEnd();
            if (end == peer::TransferEnd::Complete) {
                body = this->connection->engine().takeBody().toString();
                awaitingKeep = this->connection; // open until the memo is on disk
            }
            finishedTransfer();
        });
        QObject::connect(&connection, &peer::qt::IncomingConnection::finished, this, [this] {
            if (!ended) { // closed without a word about the transfer: it broke
                end = peer::TransferEnd::Broken;
                finishedTransfer();
            }
        });
    }
    ~Arrival() override {
        if (!ended) --m_receiver.m_arriving;
        if (connection) connection->abort();
    }

    memowindow::MemoWindow* window() const { return static_cast<memowindow::MemoWindow*>(parent()); }

    QPointer<peer::qt::IncomingConnection> connection;
    // A whole memo's connection, waiting for confirmComplete() once the memo is kept.
    QPointer<peer::qt::IncomingConnection> awaitingKeep;
    std::string peer;
    peer::MemoHead head;
    bool supported = true;
    bool headSeen = false;
    bool headShown = false;
    bool ended = false;
    peer::TransferEnd end = peer::TransferEnd::Open;
    std::string body;

private:
    void finishedTransfer() {
        if (ended) return;
        ended = true;
        --m_receiver.m_arriving;
        connection = nullptr; // it ends by itself
        post(&MemoReceiver::transferEnded);
    }
    // Runs `step` of the receiver one turn later, unless this arrival is gone by then (its
    // window closed). The receiver is the context, so the step may close the window.
    void post(void (MemoReceiver::*step)(Arrival&)) {
        QTimer::singleShot(0, &m_receiver, [self = QPointer<Arrival>(this), r = &m_receiver, step] {
            if (self) (r->*step)(*self);
        });
    }
};

MemoReceiver::MemoReceiver(MessagingDesk& desk, SendCommands& sending, peer::ForwardedMemos& forwarded,
                           std::string ownAddress, QObject* parent)
    : QObject(parent), m_desk(desk), m_sending(sending), m_forwarded(forwarded), m_ownAddress(std::move(ownAddress)) {}

bool MemoReceiver::takeOffer(peer::qt::IncomingConnection& connection) {
    memowindow::MemoWindow* window = m_desk.createArrivingMemo(memo::BodyKind::Text);
    emit memoFrom(connection.peerAddress());
    if (!window) {
        // Declined on the wire; the local user hears of it once the answer is out.
        QTimer::singleShot(0, this, [] { showMessage(peer::arrivaltext::kNoRoomNotice, PromptIcon::Warning); });
        return false;
    }
    window->setIncomplete(true);
    connection.engine().keepBeforeCompleting();
    new Arrival(*this, *window, connection);
    ++m_arriving;
    return true;
}

void MemoReceiver::headArrived(Arrival& arrival) {
    memowindow::MemoWindow* window = arrival.window();
    peer::MemoHead head = arrival.head;
    const settings::Settings& s = m_desk.settings();
    peer::adjustArrivedHead(head, {s.useKey, s.useKeyRec, false}, arrival.peer);

    // ConvVirtToReal: a dotted sender address is compared at once; a host name once it resolved.
    const std::string senderAddress = head.sender.address;
    unsigned char a, b, c, d;
    const bool dotted = CfxGetIPAddrByStr(senderAddress.c_str(), a, b, c, d) != 0;
    if (s.convVirtToReal && dotted)
        if (std::optional<std::string> real = peer::realSenderAddress(senderAddress, {}, arrival.peer))
            head.sender.address = *real;

    if (arrival.supported && peer::bodyKindBits(head.header.kind) == 1 && window->bodyKind() != memo::BodyKind::Ink) {
        // An ink memo: its window takes the place of the text window made at the offer.
        memowindow::MemoWindow* ink = m_desk.createArrivingMemo(memo::BodyKind::Ink);
        if (!ink) {
            delete &arrival; // ends the connection
            m_desk.closeMemo(*window);
            return;
        }
        ink->setIncomplete(true);
        arrival.setParent(ink);
        m_desk.closeMemo(*window);
        window = ink;
    }

    memo::Memo& m = window->memo();
    m.header = head.header;
    m.sender = head.sender;
    m.recipients = head.recipients;
    m.body.clear();
    if (arrival.supported) peer::stampArrival(m.header, ole::now());
    else m.header.kind = peer::receivedKind(m.header.kind & 0xFF); // shown as a text memo
    window->memoRead(); // placed and coloured from the header
    window->showNote(QString::fromStdString(arrival.supported ? peer::receivingNote(head)
                                                              : std::string(peer::arrivaltext::kUnsupportedKind)));
    m_desk.showArrivedMemo(*window);
    arrival.headShown = true;

    if (s.convVirtToReal && !dotted && !senderAddress.empty()) {
        QPointer<memowindow::MemoWindow> alive(window);
        const std::string peerAddress = arrival.peer;
        QHostInfo::lookupHost(QString::fromStdString(cp949::toUtf8(senderAddress)), this,
                              [this, alive, senderAddress, peerAddress](const QHostInfo& info) {
                                  std::string resolved;
                                  for (const QHostAddress& h : info.addresses())
                                      if (h.protocol() == QAbstractSocket::IPv4Protocol) {
                                          resolved = h.toString().toStdString();
                                          break;
                                      }
                                  if (!alive || alive->memo().sender.address != senderAddress) return;
                                  if (std::optional<std::string> real =
                                          peer::realSenderAddress(senderAddress, resolved, peerAddress)) {
                                      alive->memo().sender.address = *real;
                                      if (!alive->isIncomplete() && !alive->path().empty()) {
                                          alive->memo().header.changed = 1;
                                          m_desk.saveMemo(*alive);
                                      }
                                  }
                              });
    }
}

void MemoReceiver::transferEnded(Arrival& arrival) {
    memowindow::MemoWindow* window = arrival.window();
    const peer::TransferEnd end = arrival.end;
    std::string body = std::move(arrival.body);
    const QPointer<peer::qt::IncomingConnection> awaitingKeep = arrival.awaitingKeep;
    const bool shown = arrival.headShown || (arrival.headSeen && end == peer::TransferEnd::Complete);
    delete &arrival;
    if (!shown) {
        // Nothing ever came to show (the sender went before its head): no window is left.
        if (awaitingKeep) awaitingKeep->abort();
        m_desk.closeMemo(*window);
        emit arrivalEnded(nullptr, false);
        return;
    }
    if (end != peer::TransferEnd::Complete) {
        // The window stays with its note for the user to discard; it is never saved.
        emit arrivalEnded(window, false);
        return;
    }
    complete(*window, std::move(body), awaitingKeep);
}

void MemoReceiver::quote(memowindow::MemoWindow& window) const {
    QTextDocument& doc = *window.editor()->document();
    richtext::quoteLines(doc, QStringLiteral("> "));
    QTextCursor start(&doc);
    richtext::insertAtStart(doc, QStringLiteral("\r\n"), start.charFormat());
}

void MemoReceiver::complete(memowindow::MemoWindow& window, std::string body,
                            QPointer<peer::qt::IncomingConnection> awaitingKeep) {
    const settings::Settings& s = m_desk.settings();
    if (s.sleep) { // absence mode came on while the memo arrived
        if (awaitingKeep) awaitingKeep->confirmComplete();
        m_desk.discardMemo(window);
        emit arrivalEnded(nullptr, true);
        return;
    }
    memo::Memo& m = window.memo();
    m.header.kind = peer::receivedKind(m.header.kind);
    m.body = std::move(body);
    window.setIncomplete(false);
    // On disk as it came before the sender hears it arrived: showing a large memo takes a while,
    // and a crash meanwhile must not lose a memo the sender counts as delivered. The body goes
    // out as read (nobody edited it); the memo as shown replaces that file below.
    // Quietly: a message box here would hold the answer back until the user closed it.
    m_desk.keepMemo(window);
    if (awaitingKeep) awaitingKeep->confirmComplete(); // also unkept: it is on the screen
    window.memoRead(); // the body into the editor: RTF as it came, or the ink block
    const uint8_t kind = m.header.kindByte();

    if (window.bodyKind() == memo::BodyKind::Text && !s.opForward) {
        QTextEdit* editor = window.editor();
        QTextDocument& doc = *editor->document();
        const QTextCharFormat format = QTextCursor(&doc).charFormat();
        int caret = 0;
        if (kind == memo::ReceivedMemo) {
            if (s.checkRecMemo) quote(window);
            const std::string name = peer::visibleText(m.sender.name, true);
            richtext::insertAtStart(doc, QString::fromStdString(peer::fillIn(peer::arrivaltext::kQuoteHeading, {name})),
                                    format);
        } else {
            if (s.checkRecMemo) quote(window);
            if (m.sender.address != m_ownAddress) {
                const std::string own = s.serverUsrSrvName ? s.srvMyName : s.owner;
                const QString heading = QString::fromStdString(peer::fillIn(peer::arrivaltext::kRemarkHeading, {own}));
                richtext::insertAtStart(doc, heading, format);
                caret = int(heading.indexOf(QLatin1Char('\r'))) + 1; // the empty line under the heading
            } else {
                caret = richtext::insertAtStart(doc, QString::fromUtf8(peer::arrivaltext::kCircularHome), format);
            }
            editor->setFocus();
        }
        QTextCursor cursor(&doc);
        cursor.setPosition(std::min(caret, doc.characterCount() - 1));
        editor->setTextCursor(cursor);
    }
    window.setModified(true); // the memo as shown replaces the file kept as it came
    window.clearEditedMark();

    if (s.opForward) {
        if (m_forwarded.checkAndRegister(m.header.id) && !s.opForwardAddrList.empty()) {
            if (kind == memo::ReceivedCircular && m_sendReceipt)
                m_sendReceipt(window);
            if (m_sending.forwardReceived(window)) {
                // Kept on disk while it is forwarded: a failed forward or a crash never loses it.
                m_desk.saveMemo(window);
                emit arrivalEnded(&window, true);
                return;
            }
        }
    } else if (kind == memo::ReceivedCircular && m_sendReceipt) {
        m_sendReceipt(window);
    }
    m_desk.memoArrived(window);
    if (s.showRecvTop) window.raise(); // on top of the others, without staying there
    m_desk.saveMemo(window);
    emit arrivalEnded(&window, true);
}

} // namespace dm::messaging
