// SPDX-License-Identifier: MIT
// Desktops on loopback addresses of this test process, in one process, talking over real
// sockets: sending from the recipient dialog, replies and their refusals, absence, automatic
// forwarding, the broadcast file, the outbox, and memos that arrive whole, broken or strange.
#include "shell/messaging/autotests/testdesktop.h"

#include "directory/addressbook/bookfolder.h"
#include "directory/addressbook/recordformat.h"
#include "directory/picker/recipientdialog.h"
#include "peer/arrival.h"
#include "peer/initiator.h"
#include "peer/posix/posixexchange.h"
#include "testsupport/filesizelimit.h"
#include "peer/qt/peerclient.h"
#include "platform/atomicfile.h"
#include "platform/richtext/editorhelpers.h"
#include "platform/richtext/textdocument.h"
#include "shell/messaging/memoreceiver.h"
#include "shell/messaging/outbox.h"
#include "shell/messaging/progresswindow.h"
#include "shell/messaging/sendcommands.h"
#include "shell/messaging/sendrunner.h"
#include "shell/messaging/undelivereddialog.h"

#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace dm;
using namespace dm::messaging;
using namespace dm::messaging::test;

namespace {

// Converts a UTF-8 literal to CP949 bytes, the encoding in which names and addresses are compared
// here.
std::string cp(const char* utf8) { return cp949::fromUtf8(utf8); }

// Splits the document's plain text at newlines. A leading blank paragraph shows as an empty first
// entry.
QStringList paragraphs(const QTextDocument& doc) {
    return doc.toPlainText().split(QLatin1Char('\n'));
}

// The accepting side of a desktop that takes the offer and the head and then refuses the body.
class RefusingPeer : public QObject {
public:
    // Listens on a desktop's address at the shared test port in place of that desktop's own
    // listener, so a sender reaches it as it would any desktop.
    RefusingPeer(const QString& address, quint16 port) {
        server.listen(QHostAddress(address), port);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            // One reader per connection, kept alive by the shared pointer the lambda holds, parses
            // the initiator's messages across separate reads.
            auto reader = std::make_shared<peer::MessageReader>(peer::From::Initiator);
            connect(s, &QTcpSocket::readyRead, s, [s, reader] {
                const QByteArray bytes = s->readAll();
                std::string_view in(bytes.constData(), size_t(bytes.size()));
                // A read may hold several messages or only part of one. The reader consumes from
                // `in`, and only complete messages are answered.
                while (!in.empty()) {
                    const auto token = reader->next(in);
                    if (token != peer::MessageReader::Token::Message) continue;
                    switch (peer::Code(reader->message().code)) {
                    // Each answer is written as four bytes of the encoded code.
                    case peer::Code::OfferMemo: s->write(peer::encodeCode(peer::Code::AcceptOffer).c_str(), 4); break;
                    case peer::Code::MemoHead: s->write(peer::encodeCode(peer::Code::HeadAccepted).c_str(), 4); break;
                    case peer::Code::BodyStart:
                        // The body is refused only after the offer and the head were accepted. The
                        // connection is then closed, and returning drops whatever else this read
                        // held.
                        s->write(peer::encodeCode(peer::Code::BodyRefused).c_str(), 4);
                        s->disconnectFromHost();
                        return;
                    default: break;
                    }
                }
            });
        });
    }
    QTcpServer server;
};

// The initiating side of a sender that goes away after its first piece.
class VanishingSender : public peer::Endpoint {
public:
    explicit VanishingSender(peer::MemoHead head) : m_head(std::move(head)) {}
    // Opens with an offer only; every later step is driven by the codes that receive() decodes.
    void start() override { write(peer::encodeCode(peer::Code::OfferMemo)); }
    void receive(std::string_view bytes) override {
        m_in.append(bytes);
        // Replies are read as four-byte little-endian codes, and a partial code waits in m_in for
        // the next read. Example: bytes 01 00 00 00 decode to 1.
        while (m_in.size() >= 4) {
            const uint32_t code = uint8_t(m_in[0]) | uint8_t(m_in[1]) << 8 | uint8_t(m_in[2]) << 16 | uint32_t(uint8_t(m_in[3])) << 24;
            m_in.erase(0, 4);
            if (code == uint32_t(peer::Code::AcceptOffer)) write(peer::encodeMemoHead(m_head));
            // The body is announced as 10000 bytes but only one 2048-byte piece is sent, so it can
            // never be complete.
            if (code == uint32_t(peer::Code::HeadAccepted)) write(peer::encodeBodyStart(10000, std::string(2048, 'x')));
            if (code == uint32_t(peer::Code::PieceAccepted)) {
                pieceAccepted = true;
                // Closing right after the first piece is accepted leaves the receiver holding a
                // partial memo.
                requestClose();
            }
        }
    }
    void timerExpired() override {}
    void connectionLost() override {}
    bool pieceAccepted = false;

private:
    peer::MemoHead m_head;
    std::string m_in;
};

// A sender that looks at the receiver's disk the moment it hears BodyComplete.
class CheckingSender : public peer::MemoSender {
public:
    // `kept` reports whether the receiver has written the memo to disk at the moment it is called.
    CheckingSender(peer::MemoHead head, std::string_view body, std::function<bool()> kept)
        : MemoSender(std::move(head), body), m_kept(std::move(kept)) {}
    void receive(std::string_view bytes) override {
        MemoSender::receive(bytes);
        // Checked once, on the first read after which the result is Delivered, so the answer shows
        // the receiver's disk at the moment it confirmed.
        if (result() == peer::SendResult::Delivered && !m_checked) {
            m_checked = true;
            keptWhenDelivered = m_kept();
        }
    }
    bool keptWhenDelivered = false;

private:
    std::function<bool()> m_kept;
    bool m_checked = false;
};

class Desktops : public ::testing::Test {
protected:
    Desktops() {
        app();
        QStringList addresses;
        for (int h = 2; h <= 6; ++h) addresses << dm::test::loopbackAddress(h);
        port = dm::test::freePort(addresses);
    }

    // A desktop built without listening stands for one that is not running. A listening one must
    // actually have bound its address.
    std::unique_ptr<TestDesktop> desktop(int host, const char* owner, bool listening = true) {
        auto d = std::make_unique<TestDesktop>(host, port, owner, listening);
        if (listening) { EXPECT_TRUE(d->listener.isListening()); }
        return d;
    }

    // The sender's address book holds `people`.
    static void writeBook(TestDesktop& d, const std::vector<const TestDesktop*>& people) {
        std::vector<abook::Record> records;
        for (const TestDesktop* p : people)
            records.push_back(abook::PersonRecord{cp949::fromUtf8(p->values.owner), p->values.id, "", p->addressCp949(), {}});
        // Written atomically as the book file under the sender's data root, where the recipient
        // dialog reads its rows.
        ASSERT_TRUE(writeFileAtomically(d.dataRoot() / abook::kBookFileName, abook::encodeRecords(records)));
    }

    // Answers the recipient dialog with every row of the book (in the list's order) and sends;
    // records the lines of "미수신인 목록 알림" and answers it with `later`.
    void answerSendToAll(TestDesktop& d, bool removeDelivered = false, bool later = false) {
        // The handler captures `this` to fill failureLines and offeredLater. Any dialog other than
        // these two is rejected.
        d.answerDialog = [this, removeDelivered, later](QDialog& dialog) {
            if (auto* picker = dynamic_cast<picker::RecipientDialog*>(&dialog)) {
                // Selecting every row and adding it makes the whole book the recipient list before
                // "보내기(&S)" is clicked.
                picker->sourceList()->selectAll();
                picker->addSelected();
                picker->setRemoveDelivered(removeDelivered);
                picker->button(QStringLiteral("보내기(&S)"))->click();
            } else if (auto* undelivered = dynamic_cast<UndeliveredDialog*>(&dialog)) {
                // The lines are read before a button is pressed, because pressing a button closes
                // the dialog.
                for (int i = 0; i < undelivered->list()->count(); ++i) failureLines << undelivered->list()->item(i)->text();
                offeredLater = undelivered->laterButton() != nullptr;
                EXPECT_EQ(undelivered->okButton()->text(), QStringLiteral("확인"));
                EXPECT_TRUE(undelivered->okButton()->isDefault());
                if (offeredLater) {
                    EXPECT_EQ(undelivered->laterButton()->text(), QStringLiteral("나중에 보내기(&L)"));
                }
                // "Later" is pressed only when the test wants it and the dialog offers it;
                // otherwise OK is pressed.
                if (later && undelivered->laterButton()) undelivered->laterButton()->click();
                else undelivered->okButton()->click();
            } else {
                dialog.reject();
            }
        };
    }

    // A desktop's runs have ended once its sending reports none running.
    bool runsEnded(TestDesktop& d) { return d.messaging->sending().runningCount() == 0; }

    // A run's network as desktop `d` has it.
    NetworkContext networkOf(const TestDesktop& d) const {
        // Only availability, the desktop's own address and the shared port are set; the other
        // fields keep their defaults.
        NetworkContext network;
        network.available = true;
        network.ownAddress = d.address;
        network.port = port;
        return network;
    }
    // A one-line memo for "침묵" on this test's address 3 (a host that never answers), then `b`.
    static SendJob toSilentThen(const TestDesktop& b) {
        SendJob job;
        job.body = std::make_shared<const std::string>("{\\rtf1 x}");
        // The silent host comes first so that a stall or cancel there is seen before the second
        // recipient, `b`, is tried. Ping is off so the run connects at once.
        job.recipients = {{dm::test::loopbackAddress(3).toStdString(), "s", cp("침묵")},
                          {b.addressCp949(), "b", cp("나")}};
        job.options.checkPing = false;
        return job;
    }

    // While `scope` lives, every prompt of the fixture goes to `prompter`, which the tests read
    // through prompts() and texts() and feed with queueAnswer().
    ScriptedPrompter prompter;
    ScopedPrompter scope{prompter};
    quint16 port = 0;
    QStringList failureLines;
    bool offeredLater = false;
};

} // namespace

TEST_F(Desktops, AMemoFromTheRecipientDialogArrivesQuotedSavedAndHeard) {
    auto a = desktop(2, "김철수");
    auto b = desktop(3, "이영희");
    writeBook(*a, {b.get()});
    answerSendToAll(*a);
    memowindow::MemoWindow& memo = a->newMemo(QStringLiteral("첫 줄\n둘째 줄"));
    memo.memo().header.colour = 13; // a colour index a Windows desktop may have sent
    ASSERT_TRUE(a->saveMemo(memo));
    a->messaging->memoCommand(memo, memowindow::MemoCommand::Send);
    // Waits until the sender's run has ended and the recipient holds exactly one memo file.
    ASSERT_TRUE(spinUntil([&] { return runsEnded(*a) && b->memoFiles().size() == 1; }));
    EXPECT_EQ(a->dialogTitles, (std::vector<QString>{QStringLiteral("받을 사람 지정")}));
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_TRUE(memo.isEnabled()); // the run gave its memo back

    // The saved recipient list is the chosen one.
    ASSERT_EQ(memo.memo().parties.size(), 1u);
    // The recipients chosen in the dialog are written back into the sender's memo as its parties.
    EXPECT_EQ(memo.memo().parties[0].address, b->addressCp949());

    ASSERT_EQ(b->windows.size(), 1u);
    memowindow::MemoWindow& got = *b->windows[0];
    // The shown body starts with a blank line, the byline and another blank line, then each
    // original line quoted with "> ".
    EXPECT_EQ(paragraphs(*got.editor()->document()),
              (QStringList{"", "김철수의 글...", "", "> 첫 줄", "> 둘째 줄"}));
    EXPECT_EQ(b->arrivalSounds, 1);
    EXPECT_FALSE(got.isIncomplete());

    const memo::Memo saved = b->readFile(b->memoFiles()[0]);
    EXPECT_EQ(saved.header.kindByte(), memo::ReceivedMemo);
    // The colour index the sender set arrives as 0 in the saved file.
    EXPECT_EQ(saved.header.colour, 0u);
    // The memo's id is kept unchanged from sender to receiver.
    EXPECT_EQ(saved.header.id, memo.memo().header.id);
    EXPECT_EQ(saved.sender.name, cp("김철수"));
    EXPECT_EQ(saved.sender.address, a->addressCp949());
    EXPECT_EQ(saved.sender.userId, "id2");
    QTextDocument doc;
    richtext::loadMemoBody(doc, saved.body);
    // The file keeps the quoted body as shown, not the body as it was sent.
    EXPECT_EQ(paragraphs(doc), (QStringList{"", "김철수의 글...", "", "> 첫 줄", "> 둘째 줄"}));
}

TEST_F(Desktops, ThreeRecipientsTheSecondRefusingTheBody) {
    auto a = desktop(2, "가");
    auto b = desktop(3, "나");
    auto c = desktop(4, "다", false);
    auto d = desktop(5, "라");
    // The refusing peer binds the address of the non-listening desktop, so sends to that address
    // meet the refusal at BodyStart.
    RefusingPeer refusing(c->address, port);
    ASSERT_TRUE(refusing.server.isListening());
    writeBook(*a, {b.get(), c.get(), d.get()});
    answerSendToAll(*a, true);
    memowindow::MemoWindow& memo = a->newMemo(QString(3000, QLatin1Char('x'))); // two pieces
    a->messaging->memoCommand(memo, memowindow::MemoCommand::Send);
    ASSERT_TRUE(spinUntil([&] { return runsEnded(*a); }));
    EXPECT_EQ(b->memoFiles().size(), 1u);
    EXPECT_EQ(d->memoFiles().size(), 1u);
    ASSERT_EQ(prompter.prompts().size(), 1u);
    // The refusal is told at once in a prompt naming the recipient with its address.
    EXPECT_EQ(prompter.prompts()[0].text, "다(" + c->addressCp949() + ")는 메모리가 부족하거나 하여 받을 수 없다고 합니다.");
    EXPECT_TRUE(failureLines.isEmpty()); // told at once, not listed
    // Remove-delivered: only the refusing recipient stays in the memo's list.
    ASSERT_EQ(memo.memo().parties.size(), 1u);
    EXPECT_EQ(memo.memo().parties[0].address, c->addressCp949());
}

TEST_F(Desktops, AbsenceTextReachesTheSenderAndTheFailureList) {
    auto a = desktop(2, "가");
    auto b = desktop(3, "나");
    // The recipient is set absent, with a two-line absence text.
    b->values.sleep = true;
    b->values.sleepText = "회의 중입니다.\n3시에 돌아옵니다.";
    writeBook(*a, {b.get()});
    answerSendToAll(*a);
    memowindow::MemoWindow& memo = a->newMemo(QStringLiteral("hello"));
    a->messaging->memoCommand(memo, memowindow::MemoCommand::Send);
    ASSERT_TRUE(spinUntil([&] { return runsEnded(*a); }));
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].text,
              "나(" + b->addressCp949() + ")는 지금 부재중입니다.\n\n회의 중입니다.\n3시에 돌아옵니다.");
    // The absent recipient also shows in the failure list, and "Later" is offered for it.
    EXPECT_EQ(failureLines, QStringList{QString::fromStdString("나(" + b->addressCp949() + ") : 부재중")});
    EXPECT_TRUE(offeredLater);
    // No window opened at the recipient: the memo was not taken.
    EXPECT_TRUE(b->windows.empty());
}

TEST_F(Desktops, UnreachableRecipientsAreAskedAboutUnlessNotifyUnsendIsOff) {
    auto a = desktop(2, "가");
    auto b = desktop(3, "나", false); // not running
    writeBook(*a, {b.get()});
    answerSendToAll(*a);
    a->values.notifyUnsend = true;
    // The queued No answers the one YesNoCancel question that notifyUnsend makes the run ask.
    prompter.queueAnswer(PromptAnswer::No);
    memowindow::MemoWindow& memo = a->newMemo(QStringLiteral("hello"));
    a->messaging->memoCommand(memo, memowindow::MemoCommand::Send);
    ASSERT_TRUE(spinUntil([&] { return runsEnded(*a); }));
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].buttons, PromptButtons::YesNoCancel);
    const QString line = QString::fromStdString("나(" + b->addressCp949() + ") : 연결 안됨");
    // The failure list still gets the line after that answer.
    EXPECT_EQ(failureLines, QStringList{line});

    // With NotifyUnsend off: no question, the same line; CheckPing asks the ping first.
    prompter.clear();
    failureLines.clear();
    a->values.notifyUnsend = false;
    a->values.checkPing = true;
    a->pingAnswers = false;
    a->values.closeAfterSend = true; // not discarded: someone did not get it
    a->messaging->memoCommand(memo, memowindow::MemoCommand::Send);
    ASSERT_TRUE(spinUntil([&] { return runsEnded(*a); }));
    EXPECT_TRUE(prompter.prompts().empty());
    // Exactly the recipient's address is pinged, and a ping with no answer yields the same failure
    // line.
    EXPECT_EQ(a->pinged, std::vector<std::string>{b->addressCp949()});
    EXPECT_EQ(failureLines, QStringList{line});
    EXPECT_EQ(a->discarded, 0);
}

TEST_F(Desktops, CloseAfterSendDiscardsAMemoEveryoneGot) {
    auto a = desktop(2, "가");
    auto b = desktop(3, "나");
    writeBook(*a, {b.get()});
    answerSendToAll(*a);
    a->values.closeAfterSend = true;
    memowindow::MemoWindow& memo = a->newMemo(QStringLiteral("hello"));
    // Saved first, so discarding the memo must also delete its file.
    ASSERT_TRUE(a->saveMemo(memo));
    a->messaging->memoCommand(memo, memowindow::MemoCommand::Send);
    ASSERT_TRUE(spinUntil([&] { return runsEnded(*a); }));
    EXPECT_EQ(a->discarded, 1);
    EXPECT_TRUE(a->windows.empty());
    // The sender's window is closed and its file deleted, while the recipient got its copy.
    EXPECT_TRUE(a->memoFiles().empty());
    EXPECT_EQ(b->memoFiles().size(), 1u);
}

TEST_F(Desktops, ReplyGoesToTheSenderAndAsksWhenNothingWasWritten) {
    auto a = desktop(2, "가");
    auto b = desktop(3, "나");
    writeBook(*a, {b.get()});
    answerSendToAll(*a);
    a->messaging->memoCommand(a->newMemo(QStringLiteral("질문")), memowindow::MemoCommand::Send);
    // Waits for both the window and the file at the recipient, so the reply works on a memo that
    // has arrived and been saved.
    ASSERT_TRUE(spinUntil([&] { return runsEnded(*a) && b->windows.size() == 1 && b->memoFiles().size() == 1; }));
    memowindow::MemoWindow& got = *b->windows[0];

    // Unchanged: the question, No keeps it home.
    prompter.queueAnswer(PromptAnswer::No);
    b->messaging->memoCommand(got, memowindow::MemoCommand::Reply);
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].text, text::kReplyUnchanged);
    // The question defaults to No, and with No answered no run starts.
    EXPECT_EQ(prompter.prompts()[0].defaultAnswer, std::optional(PromptAnswer::No));
    EXPECT_EQ(b->messaging->sending().runningCount(), 0u);

    // Written into (and saved meanwhile): no question, the reply arrives.
    QTextCursor(got.editor()->document()).insertText(QStringLiteral("답: 네"));
    ASSERT_TRUE(b->saveMemo(got));
    prompter.clear();
    b->messaging->memoCommand(got, memowindow::MemoCommand::Reply);
    // The reply shows at the original sender as its second window, after its own sent memo.
    ASSERT_TRUE(spinUntil([&] { return runsEnded(*b) && a->windows.size() == 2; }));
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_EQ(a->windows[1]->memo().sender.name, cp("나"));

    // A received memo without a sender cannot be answered.
    got.memo().sender = {};
    b->messaging->memoCommand(got, memowindow::MemoCommand::Reply);
    // The prompter was cleared before the second reply, which asked nothing, so this is the only
    // prompt.
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].text, text::kNoSender);
}

TEST_F(Desktops, NothingIsSentWithoutNetworkOrDuringADirectoryRequest) {
    auto a = desktop(2, "가");
    // While a directory request is marked as running, Send stops before the recipient dialog.
    a->directoryRequest = true;
    memowindow::MemoWindow& memo = a->newMemo(QStringLiteral("x"));
    a->messaging->memoCommand(memo, memowindow::MemoCommand::Send);
    EXPECT_TRUE(a->dialogTitles.empty());
    ASSERT_EQ(prompter.prompts().size(), 1u) << "the user learns why nothing happens";
    EXPECT_EQ(prompter.prompts()[0].text, text::kDirectoryBusy);
    a->directoryRequest = false;
    prompter.clear();

    NetworkContext off;
    off.available = false;
    a->values.useNetwork = false;
    // A SendCommands built directly over the desktop with an offline context, apart from its
    // messaging whose network is up.
    SendCommands offline(*a, off, a->messaging->forwarded());
    offline.send(memo);
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].text, text::kNetworkOff);
    // With useNetwork off the text is kNetworkOff, shown with the warning icon.
    EXPECT_EQ(prompter.prompts()[0].icon, PromptIcon::Warning);

    // Wanted, but off for this run (the first run without a confirmed name and ID): said too.
    a->values.useNetwork = true;
    offline.send(memo);
    ASSERT_EQ(prompter.prompts().size(), 2u);
    EXPECT_EQ(prompter.prompts()[1].text, text::kNetworkUnavailable);
    // Neither offline case opened the recipient dialog.
    EXPECT_TRUE(a->dialogTitles.empty());
}

TEST_F(Desktops, AutomaticForwardingSkipsTheSenderAndNeverLoops) {
    auto a = desktop(2, "가");
    auto b = desktop(3, "나");
    auto c = desktop(4, "다");
    // B forwards to C (and not back to A, the sender); C forwards to B: the memo comes back once.
    b->values.opForward = true;
    // The list separates addresses with " ; ". It also names A, the memo's sender, to show the
    // sender is skipped.
    b->values.opForwardAddrList = c->addressCp949() + " ; " + a->addressCp949();
    c->values.opForward = true;
    c->values.opForwardAddrList = b->addressCp949();
    writeBook(*a, {b.get()});
    answerSendToAll(*a);
    memowindow::MemoWindow& memo = a->newMemo(QStringLiteral("돌아라"));
    a->messaging->memoCommand(memo, memowindow::MemoCommand::Send);
    // B forwards its first arrival and discards it, and C does the same toward B. The second
    // arrival at B is kept, not forwarded again.
    ASSERT_TRUE(spinUntil([&] {
        return runsEnded(*a) && runsEnded(*b) && runsEnded(*c) && c->discarded == 1 && b->discarded == 1 &&
               b->memoFiles().size() == 1;
    }));
    spin(300); // nothing more moves
    EXPECT_EQ(b->discarded, 1);
    EXPECT_EQ(b->windows.size(), 1u);
    EXPECT_EQ(c->windows.size(), 0u);
    // A holds only its own sent memo: nothing came back to it.
    EXPECT_EQ(a->windows.size(), 1u);
    EXPECT_TRUE(prompter.prompts().empty()); // forwarding never asks
    // The memo that stayed came through C but still names A as its sender, unquoted.
    const memo::Memo kept = b->readFile(b->memoFiles()[0]);
    // Through both forwards, the kept memo still names A's address as its sender.
    EXPECT_EQ(kept.sender.address, a->addressCp949());
    QTextDocument doc;
    richtext::loadMemoBody(doc, kept.body);
    // Plain text equal to the original shows that no quoted byline was added on the way.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("돌아라"));
}

TEST_F(Desktops, BroadcastFileSendsOneNewMemoToItsDestinations) {
    auto a = desktop(2, "가");
    auto b = desktop(3, "나");
    auto c = desktop(4, "다");
    // The INI uses CRLF lines, Count=2 and numbered destinations. The two characters backslash and
    // n in Text become a line break in the memo.
    const std::string ini = "[Destination]\r\nCount=2\r\n1=" + b->addressCp949() + "\r\n2=" + c->addressCp949() +
                            "\r\n[Content]\r\nType=Text\r\nText=" + cp("공지\\n오늘 회식") + "\r\n";
    ASSERT_TRUE(writeFileAtomically(a->home.path() / "deskmemoBC.ini", ini));
    // Sending runs without the recipient dialog, straight to the file's destinations.
    a->messaging->broadcastFile();
    ASSERT_TRUE(spinUntil([&] { return b->memoFiles().size() == 1 && c->memoFiles().size() == 1 && runsEnded(*a); }));
    ASSERT_EQ(a->windows.size(), 1u);
    // The sender keeps a window holding the new memo.
    EXPECT_EQ(a->windows[0]->text(), QStringLiteral("공지\n오늘 회식"));
    EXPECT_TRUE(a->dialogTitles.empty()); // no recipient dialog
    EXPECT_EQ(b->windows[0]->memo().sender.name, cp("가"));

    // A type that is neither File nor Text makes no memo.
    ASSERT_TRUE(writeFileAtomically(a->home.path() / "deskmemoBC.ini",
                                    "[Destination]\r\nCount=1\r\n1=" + b->addressCp949() + "\r\n[Content]\r\nType=Html\r\n"));
    a->messaging->broadcastFile();
    // The Html type opened no new window.
    EXPECT_EQ(a->windows.size(), 1u);

    // Type File: a text file in CP949, its path written in CP949 as Windows programs write it.
    const std::filesystem::path notice = a->home.path() / "공지.txt";
    ASSERT_TRUE(writeFileAtomically(notice, cp("회의실 변경\r\n3층")));
    // The type is written in lowercase as "file" and still taken as File, as the memo that arrives
    // shows.
    const auto fileBroadcast = [&](const std::filesystem::path& path) {
        return "[Destination]\r\nCount=1\r\n1=" + b->addressCp949() + "\r\n[Content]\r\nType=file\r\nFile=" +
               cp(path.string().c_str()) + "\r\n";
    };
    ASSERT_TRUE(writeFileAtomically(a->home.path() / "deskmemoBC.ini", fileBroadcast(notice)));
    a->messaging->broadcastFile();
    ASSERT_TRUE(spinUntil([&] { return b->memoFiles().size() == 2 && runsEnded(*a); }));
    ASSERT_EQ(a->windows.size(), 2u);
    // The file's CRLF line ends become single newlines in the memo.
    EXPECT_EQ(a->windows[1]->text(), QStringLiteral("회의실 변경\n3층"));
    // The recipient's second window carries the same id as the sender's second memo.
    EXPECT_EQ(b->windows[1]->memo().header.id, a->windows[1]->memo().header.id);

    // A file that is not there is told; its memo stays empty and nothing goes out.
    prompter.clear();
    ASSERT_TRUE(writeFileAtomically(a->home.path() / "deskmemoBC.ini", fileBroadcast(a->home.path() / "없음.txt")));
    a->messaging->broadcastFile();
    spin(300);
    // One message; the third window opened empty, and the recipient got no third file.
    EXPECT_EQ(prompter.texts().size(), 1u);
    ASSERT_EQ(a->windows.size(), 3u);
    EXPECT_TRUE(a->windows[2]->text().isEmpty());
    EXPECT_EQ(b->memoFiles().size(), 2u);
}

TEST_F(Desktops, AWrittenMemoArrivesWithItsBodyByteForByte) {
    auto a = desktop(2, "가");
    auto b = desktop(3, "나");
    // The empty forward list makes the arrival be kept as it came, with nothing added, so its body
    // can be compared with the sender's.
    b->values.opForward = true; // nothing inserted; the empty list forwards nowhere
    writeBook(*a, {b.get()});
    answerSendToAll(*a);
    // Text with braces, backslashes and markup-like characters that the stored RTF body must
    // carry.
    memowindow::MemoWindow& memo = a->newMemo(QStringLiteral("굵게 {\\rtf} 똠방각하 \\par <b>"));
    ASSERT_TRUE(a->saveMemo(memo));
    // The body as written on the sender's disk is the reference for the comparison.
    const std::string written = a->readFile(memo.path()).body;
    a->messaging->memoCommand(memo, memowindow::MemoCommand::Send);
    ASSERT_TRUE(spinUntil([&] { return runsEnded(*a) && b->memoFiles().size() == 1; }));
    // The recipient's stored body equals the sender's, byte for byte.
    EXPECT_EQ(b->readFile(b->memoFiles()[0]).body, written);
    EXPECT_EQ(b->windows[0]->text(), memo.text());
}

// The sender hears that a memo arrived only once it is on the receiver's disk: showing a large
// memo takes a while, and a receiver killed meanwhile must not lose a memo counted as delivered.
TEST_F(Desktops, AMemoIsOnDiskBeforeItsSenderHearsItArrived) {
    auto b = desktop(3, "나");
    std::string body = "{\\rtf1\\ansi ";
    // 20000 lines make a body large enough that showing it takes a while.
    for (int i = 0; i < 20000; ++i) body += "line " + std::to_string(i) + "\\par ";
    body += "}";
    peer::MemoHead head;
    head.sender.name = cp("가");
    head.header.id = Guid::create();
    // The check is true only if the recipient already has a memo file when the sender hears
    // Delivered.
    CheckingSender sender(head, body, [&] { return !b->memoFiles().empty(); });
    std::atomic<bool> ran{false};
    // runExchange blocks, so it runs on its own thread while this thread spins the event loop the
    // receiving desktop needs.
    std::thread sending([&] {
        peer::runExchange(sender, dm::test::loopbackAddress(2).toStdString(), b->addressCp949(), port);
        ran = true;
    });
    spinUntil([&] { return ran.load(); });
    // The thread has already flagged its end, so join returns at once.
    sending.join();
    EXPECT_EQ(sender.result(), peer::SendResult::Delivered);
    // The memo was on disk before the sender counted it as delivered.
    EXPECT_TRUE(sender.keptWhenDelivered);
    // Then the memo as shown (quoted, under the sender's name) replaces the file kept as it came.
    ASSERT_TRUE(spinUntil([&] { return b->messaging->receiver().arriving() == 0 && b->arrivalSounds == 1; }));
    ASSERT_EQ(b->memoFiles().size(), 1u);
    QTextDocument saved;
    richtext::loadMemoBody(saved, b->readFile(b->memoFiles()[0]).body);
    const QStringList lines = paragraphs(saved);
    ASSERT_GE(lines.size(), 4);
    // The saved file has the byline and the quoted first line, and its last line is the quoted
    // last line.
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"", "가의 글...", "", "> line 0"}));
    EXPECT_EQ(lines.back(), QStringLiteral("> line 19999"));
}

// On a full disk the memo stays on the screen and the user is told, once; the sender hears that
// it arrived without waiting for that message to be closed.
TEST_F(Desktops, AMemoThatCannotBeKeptIsAnsweredWithoutWaitingForTheMessage) {
    auto b = desktop(3, "나");
    std::atomic<bool> delivered{false};
    // On its first question it spins up to 3000 ms waiting for the sender to hear Delivered, and
    // records whether it did.
    struct WaitingPrompter : Prompter {
        std::atomic<bool>* delivered = nullptr;
        int asked = 0;
        bool deliveredWhenAsked = false;
        PromptAnswer ask(const Prompt&) override {
            // Were the receiver to wait for this message to close before answering, `delivered`
            // would stay false and the spin would time out.
            if (++asked == 1) deliveredWhenAsked = spinUntil([&] { return delivered->load(); }, 3000);
            return PromptAnswer::Ok;
        }
    } waiting;
    waiting.delivered = &delivered;
    ScopedPrompter answering(waiting);
    peer::MemoHead head;
    head.sender.name = cp("가");
    head.header.id = Guid::create();
    const std::string body = "{\\rtf1\\ansi written on a full disk}";
    // Here the callback only flags the delivery; the disk is not checked.
    CheckingSender sender(head, body, [&] {
        delivered = true;
        return true;
    });
    {
        // FileSizeLimit(64) applies only within this block and ends before the assertions below.
        dm::test::FileSizeLimit full(64);
        std::atomic<bool> ran{false};
        std::thread sending([&] {
            peer::runExchange(sender, dm::test::loopbackAddress(2).toStdString(), b->addressCp949(), port);
            ran = true;
        });
        // Waits until the exchange has ended and the receiver has played its arrival sound.
        spinUntil([&] { return ran.load() && b->arrivalSounds == 1; });
        sending.join();
    }
    EXPECT_EQ(sender.result(), peer::SendResult::Delivered);
    EXPECT_EQ(waiting.asked, 1);
    EXPECT_TRUE(waiting.deliveredWhenAsked);
    // No file could be written, so the memo stays in a window marked modified, waiting to be
    // saved.
    EXPECT_TRUE(b->memoFiles().empty());
    ASSERT_EQ(b->windows.size(), 1u);
    EXPECT_TRUE(b->windows[0]->text().contains(QStringLiteral("> written on a full disk")));
    EXPECT_TRUE(b->windows[0]->isModified()) << "it stays to be saved";
}

TEST_F(Desktops, ASenderVanishingMidBodyLeavesNoMemoFile) {
    auto b = desktop(3, "나");
    peer::MemoHead head;
    head.sender.name = cp("가");
    head.header.id = Guid::create();
    // The raw pointer is kept to read pieceAccepted; the client owns the object through the
    // unique_ptr.
    auto* sender = new VanishingSender(head);
    peer::qt::PeerClient client{std::unique_ptr<peer::Endpoint>(sender)};
    client.start(dm::test::loopbackAddress(2), b->addressCp949(), port);
    // Waits until the first piece was accepted and the receiver has no arrival in progress.
    ASSERT_TRUE(spinUntil([&] { return sender->pieceAccepted && b->messaging->receiver().arriving() == 0; }));
    spin(100);
    ASSERT_EQ(b->windows.size(), 1u);
    memowindow::MemoWindow& left = *b->windows[0];
    EXPECT_TRUE(left.isIncomplete());
    // The window left behind is marked incomplete and still shows the receiving notice.
    EXPECT_TRUE(left.text().startsWith(QStringLiteral("가(으)로부터 메모를 받고 있습니다...\n장시간 내용이")));
    left.saveNow();
    // An explicit save and ten ticks still write no file for the incomplete memo, and no arrival
    // sound plays.
    for (int i = 0; i < 10; ++i) left.tick();
    EXPECT_TRUE(b->memoFiles().empty());
    EXPECT_EQ(b->arrivalSounds, 0);
}

TEST_F(Desktops, HeadRulesVirtualAddressesAndUnsupportedKinds) {
    auto a = desktop(2, "가");
    auto b = desktop(3, "나");
    // With convVirtToReal on, the head's address gives way to the connection's; the key options
    // are on as well.
    b->values.convVirtToReal = true;
    b->values.useKey = b->values.useKeyRec = true;
    std::string rawBody; // the sender reads it while it sends
    // Each send waits for the sender to finish, then for the receiver to have nothing arriving,
    // then 50 ms more, and returns the sender's result.
    const auto sendRaw = [&](peer::MemoHead head, std::string body) {
        rawBody = std::move(body);
        // MemoSender is given rawBody, which lives outside the lambda and so outlasts the client.
        auto client = std::make_unique<peer::qt::PeerClient>(std::make_unique<peer::MemoSender>(head, rawBody));
        // The connection starts from A's address, which differs from the address in the head.
        client->start(a->address, b->addressCp949(), port);
        EXPECT_TRUE(spinUntil([&] { return client->endpointAs<peer::MemoSender>().finished(); }));
        EXPECT_TRUE(spinUntil([&] { return b->messaging->receiver().arriving() == 0; }));
        spin(50);
        return client->endpointAs<peer::MemoSender>().result();
    };
    peer::MemoHead head;
    head.sender.address = "10.0.0.5"; // a virtual address; the connection comes from A's
    // Four bytes: markup characters and a 0xFF byte.
    head.sender.name = std::string("<b>\xFF", 4);
    head.header.id = Guid::create();
    head.header.colour = memo::kColourIsRgb | 13;
    head.header.flags = memo::kFlagStatusLine | memo::kFlagSyncAlways;
    EXPECT_EQ(sendRaw(head, "{\\rtf1 hi\\par}"), peer::SendResult::Delivered);
    ASSERT_EQ(b->windows.size(), 1u);
    const memo::Memo& got = b->windows[0]->memo();
    EXPECT_EQ(got.sender.address, a->addressCp949());
    // The RGB flag and its value arrive as they were sent.
    EXPECT_EQ(got.header.colour, memo::kColourIsRgb | 13);
    // With the receiver's key options on, the flags arrive as status line plus secure; the sync
    // flag that was sent is gone.
    EXPECT_EQ(got.header.flags, memo::kFlagStatusLine | memo::kFlagSecure);
    EXPECT_GT(got.header.created, 40000.0);
    // The name is shown as the bytes it is, never as markup.
    EXPECT_EQ(paragraphs(*b->windows[0]->editor()->document())[1], QStringLiteral("<b>\\xFF의 글..."));

    // The same address on both sides stays as it is.
    head.sender.address = a->addressCp949();
    head.header.id = Guid::create();
    EXPECT_EQ(sendRaw(head, "{\\rtf1 two\\par}"), peer::SendResult::Delivered);
    EXPECT_EQ(b->windows[1]->memo().sender.address, a->addressCp949());

    // A kind this desktop cannot show: the notice, and the sender hears "버전이 낮음".
    head.header.kind = 0x200;
    head.header.id = Guid::create();
    // The sender hears OldVersion. A notice window opens, and only the two earlier memos have
    // files.
    EXPECT_EQ(sendRaw(head, "x"), peer::SendResult::OldVersion);
    ASSERT_EQ(b->windows.size(), 3u);
    EXPECT_EQ(b->windows[2]->text(), QString::fromUtf8(peer::arrivaltext::kUnsupportedKind));
    EXPECT_EQ(b->memoFiles().size(), 2u);
}

TEST_F(Desktops, ADesktopWithoutRoomDeclinesAndSaysSo) {
    auto a = desktop(2, "가");
    auto b = desktop(3, "나");
    b->full = true;
    writeBook(*a, {b.get()});
    answerSendToAll(*a);
    a->messaging->memoCommand(a->newMemo(QStringLiteral("x")), memowindow::MemoCommand::Send);
    // Two prompts are expected: the recipient's notice to its own user and the decline that A
    // hears.
    ASSERT_TRUE(spinUntil([&] { return runsEnded(*a) && prompter.prompts().size() == 2; }));
    const std::vector<std::string> texts = prompter.texts();
    // B tells its user; A hears the system text as the decline.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), peer::arrivaltext::kNoRoomNotice), 1);
    // The decline A hears carries the system-information block in its text.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.find("\n\n-=<시스템 정보)>=-\n\n   대상 컴퓨터에") != std::string::npos; }),
              1);
}

TEST_F(Desktops, TheOutboxDeliversOnceItsRecipientStarts) {
    auto a = desktop(2, "가");
    auto b = desktop(3, "나", false);
    writeBook(*a, {b.get()});
    // `later` is true, so "Later" is pressed and the memo goes to the outbox.
    answerSendToAll(*a, false, true);
    memowindow::MemoWindow& memo = a->newMemo(QStringLiteral("나중에 받으세요"));
    a->messaging->memoCommand(memo, memowindow::MemoCommand::Send);
    ASSERT_TRUE(spinUntil([&] { return runsEnded(*a); }));
    ASSERT_TRUE(offeredLater);
    // One queue entry is kept for the recipient that was not running.
    ASSERT_EQ(a->messaging->outbox().queue().entries().size(), 1u);
    a->messaging->outbox().round(); // B is still away: nothing happens, quietly
    ASSERT_TRUE(spinUntil([&] { return a->messaging->outbox().deliveriesUnderWay() == 0; }));
    EXPECT_TRUE(a->notices.empty());

    // The queue survives a restart of A: a new outbox over the same app home.
    NetworkContext network;
    network.available = true;
    network.ownAddress = a->address;
    network.port = port;
    Outbox restarted(a->home.path(), *a, network);
    ASSERT_EQ(restarted.queue().entries().size(), 1u);
    // The clock is pinned to the entry's queue time, so the retry interval can be stepped exactly.
    int64_t clock = restarted.queue().entries()[0].queued;
    restarted.setClock([&] { return clock; });

    // The recipient now listens.
    ASSERT_TRUE(b->listen());
    restarted.round(); // tried a moment ago: not yet
    EXPECT_EQ(restarted.deliveriesUnderWay(), 0u);
    // One full retry interval later, the round tries again.
    clock += Outbox::kRetryIntervalSeconds;
    restarted.round();
    // The delivery empties the queue, puts a file at the recipient and gives one notice that it
    // was delivered.
    ASSERT_TRUE(spinUntil([&] { return restarted.queue().empty() && b->memoFiles().size() == 1; }));
    ASSERT_EQ(a->notices.size(), 1u);
    EXPECT_TRUE(a->notices[0].contains(QStringLiteral("전달되었습니다")));
    EXPECT_EQ(b->windows[0]->memo().header.id, memo.memo().header.id);
    // The index file is removed once the queue is empty.
    EXPECT_FALSE(std::filesystem::exists(restarted.folder() / peer::kOutboxIndexName));
    // Never twice: another round finds nothing to do.
    clock += Outbox::kRetryIntervalSeconds;
    restarted.round();
    spin(200);
    // The later round sent nothing, so the recipient still has one window.
    EXPECT_EQ(b->windows.size(), 1u);
}

TEST_F(Desktops, TheOutboxGivesUpAfterAWeekAndSaysSo) {
    auto a = desktop(2, "가");
    auto b = desktop(3, "나", false); // never starts
    NetworkContext network;
    network.available = true;
    network.ownAddress = a->address;
    network.port = port;
    Outbox outbox(a->home.path(), *a, network);
    int64_t clock = 1'700'000'000;
    outbox.setClock([&] { return clock; });
    memowindow::MemoWindow& memo = a->newMemo(QStringLiteral("못 받을 메모"));
    // Queued directly for one recipient; the memo's copy is kept in the outbox folder.
    ASSERT_TRUE(outbox.queue(memo.memo(), {{b->addressCp949(), "b", cp("나")}}));
    const std::filesystem::path copy = outbox.folder() / outbox.queue().entries()[0].file;
    ASSERT_TRUE(std::filesystem::exists(copy));

    clock += Outbox::kGiveUpSeconds;
    outbox.round(); // a week to the second: tried, quietly, and kept
    ASSERT_TRUE(spinUntil([&] { return outbox.deliveriesUnderWay() == 0; }));
    EXPECT_TRUE(a->notices.empty());
    EXPECT_EQ(outbox.queue().entries().size(), 1u);

    // One second past kGiveUpSeconds it gives up, so the limit itself still counts as time to try.
    clock += 1;
    outbox.round();
    ASSERT_EQ(a->notices.size(), 1u);
    EXPECT_EQ(a->notices[0], QString::fromStdString("나(" + b->addressCp949() + ")에게 나중에 보내려던 메모를 보내지 못하고 포기했습니다."));
    EXPECT_TRUE(outbox.queue().empty());
    // Giving up removes the copy, the entry and the index file, and gives one notice.
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(std::filesystem::exists(outbox.folder() / peer::kOutboxIndexName));
}

TEST_F(Desktops, ProgressWindowShowsTheRunAndCancelStopsIt) {
    auto a = desktop(2, "가");
    // A desktop that takes the connection and never answers: the run waits in stage 1.
    QTcpServer silent;
    // The silent server accepts connections and never reads or answers them.
    ASSERT_TRUE(silent.listen(QHostAddress(dm::test::loopbackAddress(3)), port));
    auto b = desktop(4, "나");
    SendJob job = toSilentThen(*b);
    memowindow::MemoWindow& memo = a->newMemo(QStringLiteral("x"));
    job.owner = &memo;
    // The SendRunner is started directly, apart from A's messaging, with A's network.
    SendRunner runner(job, networkOf(*a));
    runner.start();
    // The status names the first recipient and waits for its answer. The memo stays disabled while
    // the run holds it.
    ASSERT_TRUE(spinUntil([&] { return runner.progressWindow() &&
                                       runner.progressWindow()->status() == QStringLiteral("침묵의 응답 대기중..."); }));
    EXPECT_EQ(runner.progressWindow()->windowTitle(), QStringLiteral("메모 보내는 중"));
    EXPECT_FALSE(memo.isEnabled());

    // Meanwhile the desktop goes on: another memo arrives at A.
    writeBook(*b, {a.get()});
    answerSendToAll(*b);
    b->messaging->memoCommand(b->newMemo(QStringLiteral("그동안")), memowindow::MemoCommand::Send);
    // A still receives memos while its run waits.
    ASSERT_TRUE(spinUntil([&] { return a->memoFiles().size() == 1; }));

    runner.progressWindow()->cancelButton()->click();
    // The silent desktop goes away: the transfer to it ends, and the cancel stops the run there.
    while (QTcpSocket* s = silent.nextPendingConnection()) s->abort();
    ASSERT_TRUE(spinUntil([&] { return runner.isFinished(); }));
    EXPECT_TRUE(runner.run().cancelled());
    EXPECT_FALSE(runner.run().allDelivered());
    EXPECT_EQ(runner.run().reports().size(), 1u); // the next recipient was never tried
    EXPECT_TRUE(b->memoFiles().empty());
    // The memo is enabled again once the run finished.
    EXPECT_TRUE(memo.isEnabled());
}

// "취소" while the connect hangs (the recipient's host drops it) ends the run at once, without
// the retry question and without trying the next recipient.
TEST_F(Desktops, CancelWhileConnectingEndsTheRunAtOnce) {
    auto a = desktop(2, "가");
    auto b = desktop(4, "나");
    // A host whose queue of connections is full: the kernel drops the next one's SYN.
    const int full = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(full, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    ASSERT_EQ(::inet_pton(AF_INET, dm::test::loopbackAddress(3).toStdString().c_str(), &at.sin_addr), 1);
    ASSERT_EQ(::bind(full, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    // A backlog of 0 with no accept() lets only a few connections queue.
    ASSERT_EQ(::listen(full, 0), 0);
    std::vector<std::unique_ptr<QTcpSocket>> queued;
    // Three client sockets fill that queue, so a later connect to this address hangs.
    for (int i = 0; i < 3; ++i) {
        queued.push_back(std::make_unique<QTcpSocket>());
        queued.back()->connectToHost(dm::test::loopbackAddress(3), port);
    }
    spin(300);

    SendJob job = toSilentThen(*b);
    // askOnFailure is on, yet a cancel must not lead to the question.
    job.options.askOnFailure = true;
    SendRunner runner(job, networkOf(*a));
    runner.start();
    ASSERT_TRUE(spinUntil([&] {
        return runner.progressWindow() && runner.progressWindow()->status().endsWith(QStringLiteral("에게 연결중..."));
    }));
    // Still running 500 ms after the connect began: the connect is hanging.
    spin(500);
    ASSERT_FALSE(runner.isFinished()) << "the connect hangs";
    prompter.clear();
    runner.progressWindow()->cancelButton()->click();
    EXPECT_TRUE(spinUntil([&] { return runner.isFinished(); }, 3000));
    EXPECT_TRUE(prompter.prompts().empty());
    // Only the first recipient is reported, as not connected; the second was never tried.
    EXPECT_EQ(runner.run().failureLines(),
              std::vector<std::string>{"침묵(" + dm::test::loopbackAddress(3).toStdString() + ") : 연결 안됨"});
    EXPECT_TRUE(b->memoFiles().empty());
    ::close(full);
}

TEST_F(Desktops, ACircularArrivesReadyForARemarkAndReportsItsReceipt) {
    auto a = desktop(2, "가");
    auto b = desktop(3, "나");
    std::vector<peer::qt::HandoverInfo> receipts;
    // Every receipt that reaches A's messaging is collected here.
    QObject::connect(a->messaging.get(), &Messaging::receiptArrived, a->messaging.get(),
                     [&](const peer::qt::HandoverInfo& info) { receipts.push_back(info); });
    std::string body = "{\\rtf1 route\\par}";
    const auto sendCircular = [&](const std::string& originator) {
        peer::MemoHead head;
        // The originator's address is the parameter, while the connection always comes from A's
        // address.
        head.sender = {originator, "a", cp("가"), ""};
        head.header.kind = memo::CircularMaster;
        head.header.id = Guid::create();
        head.recipients = {{0, b->addressCp949(), "b", cp("나")}};
        peer::qt::PeerClient client(std::make_unique<peer::MemoSender>(head, body));
        client.start(a->address, b->addressCp949(), port);
        EXPECT_TRUE(spinUntil([&] { return client.endpointAs<peer::MemoSender>().finished(); }));
        // Waits until the receiver's newest window holds the whole memo.
        EXPECT_TRUE(spinUntil([&] { return b->messaging->receiver().arriving() == 0 && !b->windows.empty() &&
                                           !b->windows.back()->isIncomplete(); }));
        return head.header.id;
    };
    const Guid id = sendCircular(a->addressCp949());
    memowindow::MemoWindow& station = *b->windows.back();
    // Stored at the receiver as a received circular.
    EXPECT_EQ(station.memo().header.kindByte(), memo::ReceivedCircular);
    EXPECT_EQ(paragraphs(*station.editor()->document()), (QStringList{"[나의 의견]", "", "", "> route"}));
    // The caret sits just after the heading and its line break, ready for the remark: the
    // heading's length plus 1.
    EXPECT_EQ(station.editor()->textCursor().position(), QStringLiteral("[나의 의견]").size() + 1);
    ASSERT_TRUE(spinUntil([&] { return receipts.size() == 1; }));
    EXPECT_EQ(receipts[0].receiptCode, uint32_t(peer::Code::CircularReceived));
    EXPECT_EQ(receipts[0].memoId, id);
    // A gets one receipt with the CircularReceived code, the memo's id and the receiver's address.
    EXPECT_EQ(receipts[0].address, b->addressCp949());

    // Home again: the originator is this desktop.
    sendCircular(b->addressCp949());
    EXPECT_EQ(paragraphs(*b->windows.back()->editor()->document()), (QStringList{"[회람 결과입니다.]", "", "> route"}));
}

TEST_F(Desktops, AnInkMemoArrivesInAnInkWindow) {
    auto a = desktop(2, "가");
    auto b = desktop(3, "나");
    peer::MemoHead head;
    head.sender = {a->addressCp949(), "a", cp("가"), ""};
    head.header.kind = 0x100;
    head.header.id = Guid::create();
    // The body is 5000 bytes, each 0x07.
    const std::string ink(5000, '\x07'); // the ink block as it travels, never looked into here
    peer::qt::PeerClient client(std::make_unique<peer::MemoSender>(head, ink));
    client.start(a->address, b->addressCp949(), port);
    ASSERT_TRUE(spinUntil([&] { return client.endpointAs<peer::MemoSender>().finished() && b->memoFiles().size() == 1; }));
    ASSERT_EQ(b->windows.size(), 1u);
    EXPECT_EQ(b->windows[0]->bodyKind(), memo::BodyKind::Ink);
    // The file name starts with "DRD".
    EXPECT_EQ(b->memoFiles()[0].filename().string().substr(0, 3), "DRD");
    const memo::Memo saved = b->readFile(b->memoFiles()[0]);
    EXPECT_EQ(saved.bodyKind, memo::BodyKind::Ink);
    EXPECT_EQ(saved.header.kind, 0x101);
    // The ink body is stored unchanged, with the kind asserted on the saved header.
    EXPECT_EQ(saved.body, ink);
}
