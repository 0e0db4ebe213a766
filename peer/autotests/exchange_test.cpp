// SPDX-License-Identifier: MIT
// Whole exchanges between the two sides' state machines joined in memory, the replies a sender
// meets at every stage, and the receiving side's bounds. One exchange also runs over a real
// socket through the plain POSIX driver.
#include "peer/acceptor.h"
#include "peer/autotests/pump.h"
#include "peer/initiator.h"
#include "peer/posix/posixexchange.h"
#include "peer/wire.h"

#include "platform/hex.h"
#include "platform/le.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace dm;
using namespace dm::peer;
using dm::peer::test::Desk;
using dm::peer::test::Pump;

namespace {

MemoHead headOf(int32_t kind, size_t recipients = 0) {
    MemoHead h;
    h.sender = {"10.0.0.5", "lee", "Lee", "lee@example.com"};
    h.header.kind = kind;
    h.header.id = Guid::create();
    h.header.colour = 3;
    h.header.created = 45123.5;
    for (size_t i = 0; i < recipients; ++i)
        h.recipients.push_back({0, "10.0.1." + std::to_string(i), "u", "n"});
    h.header.recipientCount = int32_t(recipients);
    return h;
}

// n bytes cycling through a to z, so a misplaced or lost piece changes the content.
std::string bodyOf(size_t n) {
    std::string b(n, '\0');
    for (size_t i = 0; i < n; ++i)
        b[i] = char('a' + i % 26);
    return b;
}

// The value as four little-endian bytes, the framing used for codes and lengths on the wire.
std::string u32(uint32_t v) {
    std::string s;
    le::appendU32(s, v);
    return s;
}

// The codes of a stream, with the piece length after each body message ("5:2048").
std::vector<std::string> codesOf(From from, std::string_view stream) {
    MessageReader reader(from);
    std::vector<std::string> out;
    for (MessageReader::Token t; (t = reader.next(stream)) != MessageReader::Token::NeedMore;) {
        // A piece token adds its length to the code just pushed, so code 5 followed by 2048 bytes
        // reads "5:2048". Bad input shows as "bad", and NeedMore ends the scan.
        if (t == MessageReader::Token::Message)
            out.push_back(std::to_string(reader.message().code));
        else if (t == MessageReader::Token::PieceStart)
            out.back() += ":" + std::to_string(reader.pieceLength());
        else if (t == MessageReader::Token::Bad)
            out.push_back("bad");
    }
    return out;
}

} // namespace

TEST(Exchange, MemoArrivesWholeInPiecesOf2048) {
    struct Case {
        size_t size;
        std::vector<std::string> sent; // what the sender wrote, code by code
    };
    // Pieces hold at most 2048 bytes, and in every case an empty code-6 piece ends the body. 2049
    // bytes go as 2048 and 1, and 5000 as 2048, 2048 and 904, which add up to 5000.
    const Case cases[] = {
        {1, {"1", "4", "5:1", "6:0"}},
        {2048, {"1", "4", "5:2048", "6:0"}},
        {2049, {"1", "4", "5:2048", "6:1", "6:0"}},
        {5000, {"1", "4", "5:2048", "6:2048", "6:904", "6:0"}},
    };
    for (const Case& c : cases) {
        // Each size is fed in slices of 1 byte, 7 bytes and 1 MiB, so codes and pieces are cut at
        // different places.
        for (size_t slice : {size_t(1), size_t(7), size_t(1) << 20}) {
            SCOPED_TRACE(std::to_string(c.size) + " bytes in slices of " + std::to_string(slice));
            const std::string body = bodyOf(c.size);
            const MemoHead head = headOf(memo::OwnMemo, 2);
            MemoSender sender(head, body);
            Desk desk;
            AcceptedConnection acceptor(desk);
            // The pump joins the two state machines in memory, and what each side wrote is kept in
            // toAcceptor and toInitiator for the checks below.
            Pump pump(sender, acceptor);
            pump.slice = slice;
            pump.start();

            EXPECT_EQ(sender.result(), SendResult::Delivered);
            EXPECT_EQ(acceptor.transferEnd(), TransferEnd::Complete);
            EXPECT_EQ(acceptor.head(), head);
            EXPECT_EQ(acceptor.takeBody().view(), body);
            EXPECT_EQ(codesOf(From::Initiator, pump.toAcceptor), c.sent);
            // The acceptor answers 2 to the offer and 31 to the head, then 32 for each non-empty
            // piece and 99 for the closing empty one; for 5000 bytes that is three 32s.
            std::vector<std::string> replies{"2", "31"};
            for (size_t i = 2; i + 1 < c.sent.size(); ++i)
                replies.push_back("32");
            replies.push_back("99");
            EXPECT_EQ(codesOf(From::Acceptor, pump.toInitiator), replies);
        }
    }
}

// Bytes from hex digits; spaces and "|" are for the eye.
std::string hex(std::string_view digits) {
    // Non-hex characters are skipped; two digits make a byte, high digit first, and an odd last
    // digit is dropped.
    std::string out;
    int high = -1;
    for (char c : digits) {
        const int v = dm::hexDigitValue(c);
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(char(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

TEST(Exchange, WholeExchangeByteForByte) {
    MemoHead head;
    head.sender = {"10.0.0.5", "kim", "\xB1\xE8", ""};
    // Known GUID bytes 00 to 0F, so they can be found in the expected head.
    for (uint8_t i = 0; i < 16; ++i)
        head.header.id.bytes[i] = i;
    head.header.colour = 3;
    head.header.created = head.header.modified = 45000.5;
    head.header.flags = 1;
    const std::string body = "{\\rtf1 hi}";
    MemoSender sender(head, body);
    Desk desk;
    AcceptedConnection acceptor(desk);
    Pump pump(sender, acceptor);
    pump.start();

    // The sender party is four zero-padded fields of 128, 64, 128 and 128 bytes: 8 + 120, 3 + 61,
    // 2 + 126, and an empty last field, 448 bytes in all.
    const std::string party = std::string("10.0.0.5").append(120, '\0') + std::string("kim").append(61, '\0') +
                              std::string("\xB1\xE8").append(126, '\0') + std::string(128, '\0');
    const std::string expectedHead = hex("04000000") + party +
                                     hex("00000000 000102030405060708090A0B0C0D0E0F 00000000"
                                         "00000000 00000000 00000000 00000000 03000000"
                                         "0000000010F9E540 0000000010F9E540 00000000 01000000 00000000");
    // The initiator writes code 1, then the head under code 4, then code 5 with total 10, piece
    // length 10 and the ten body bytes, and it ends with code 6 and a zero length.
    EXPECT_EQ(pump.toAcceptor, hex("01000000") + expectedHead +
                                   hex("05000000 0A000000 | 0A000000 7B5C727466312068697D | 06000000 00000000"));
    // The acceptor's replies 2, 31, 32 and 99, each as a 32-bit little-endian word.
    EXPECT_EQ(pump.toInitiator, hex("02000000 1F000000 20000000 63000000"));
    // The code word, the 448-byte party and 72 header bytes.
    EXPECT_EQ(expectedHead.size(), 4u + 448 + 72);
}

TEST(Exchange, SenderStagesAndTimerFollowEachStep) {
    const std::string body = bodyOf(3000);
    MemoSender s(headOf(0), body);
    int ms = 0;
    s.start();
    // Starting sends the offer and arms a 12500 ms reply timer at stage 1.
    EXPECT_EQ(s.takeTimer(ms), Endpoint::Timer::Start);
    EXPECT_EQ(ms, 12500);
    EXPECT_EQ(s.stage(), 1);
    // Each reply moves the stage: accept to 4, head accepted to 5, and each piece accepted to 6.
    const std::pair<Code, int> steps[] = {
        {Code::AcceptOffer, 4}, {Code::HeadAccepted, 5}, {Code::PieceAccepted, 6}, {Code::PieceAccepted, 6}};
    for (auto [reply, stage] : steps) {
        s.takeOutput();
        s.receive(encodeCode(reply));
        EXPECT_EQ(s.stage(), stage);
        EXPECT_EQ(s.takeTimer(ms), Endpoint::Timer::Start) << "the timer restarts with every step";
    }
    // 3000 bytes go as 2048 and then 952, so after the second acknowledgement only the empty
    // closing piece is left to write.
    EXPECT_EQ(s.takeOutput(), encodeBodyMore("")); // 2048 + 952 sent: the empty block ends it
    EXPECT_EQ(s.bodyBytesSent(), 3000u);
    s.receive(encodeCode(Code::BodyComplete));
    EXPECT_EQ(s.result(), SendResult::Delivered);
    // A delivered send also asks for the connection to close.
    EXPECT_TRUE(s.closeWanted());
}

TEST(Exchange, NoReplyInTimeIsReportedByStage) {
    // The replies a silent recipient gave before it stopped answering, and the stage reported.
    const std::pair<std::vector<Code>, int> cases[] = {
        {{}, 1},
        {{Code::AcceptOffer}, 4},
        {{Code::AcceptOffer, Code::HeadAccepted}, 5},
        {{Code::AcceptOffer, Code::HeadAccepted, Code::PieceAccepted}, 6},
    };
    const std::string body = bodyOf(5000);
    // With no reply the stage is 1; it is 4 after accept, 5 once the head was taken and 6 once a
    // piece was taken, and a time-out reports the stage reached.
    for (const auto& [replies, stage] : cases) {
        MemoSender s(headOf(0), body);
        s.start();
        for (Code r : replies)
            s.receive(encodeCode(r));
        s.timerExpired();
        EXPECT_EQ(s.result(), SendResult::TimedOut);
        EXPECT_EQ(s.stage(), stage);
        EXPECT_TRUE(s.closeWanted());
    }
}

TEST(Exchange, SenderEndsOnEveryOtherReply) {
    struct Case {
        const char* what;
        std::vector<std::string> replies;
        SendResult result;
        int stage;
    };
    // Anything but the expected reply ends the send. A decline stops at stage 3, an unsupported
    // kind at 4 and a refused body at 5. A status code, a repeated accept, an early completion, an
    // unknown code and a code-3 decline carrying 1025 bytes of text all fail.
    const Case cases[] = {
        {"declined", {encodeDeclineOffer("back at 3")}, SendResult::Declined, 3},
        {"old version", {encodeCode(Code::AcceptOffer), encodeCode(Code::KindUnsupported)}, SendResult::OldVersion, 4},
        {"refused",
         {encodeCode(Code::AcceptOffer), encodeCode(Code::HeadAccepted), encodeCode(Code::BodyRefused)},
         SendResult::Refused,
         5},
        {"status code in a transfer", {encodeCode(Code::StatusPresent)}, SendResult::Failed, 1},
        {"accept twice", {encodeCode(Code::AcceptOffer), encodeCode(Code::AcceptOffer)}, SendResult::Failed, 4},
        {"complete before the body",
         {encodeCode(Code::AcceptOffer), encodeCode(Code::BodyComplete)},
         SendResult::Failed,
         4},
        {"code of no message", {u32(7)}, SendResult::Failed, 1},
        {"decline text beyond 1024 bytes", {u32(3) + u32(1025) + std::string(1025, 'a')}, SendResult::Failed, 1},
    };
    const std::string body = bodyOf(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoSender s(headOf(0), body);
        s.start();
        for (const std::string& r : c.replies)
            s.receive(r);
        EXPECT_EQ(s.result(), c.result);
        EXPECT_EQ(s.stage(), c.stage);
        EXPECT_TRUE(s.closeWanted());
    }
    // The decline's text is kept so it can be shown.
    MemoSender s(headOf(0), body);
    s.start();
    s.receive(encodeDeclineOffer("back at 3"));
    EXPECT_EQ(s.declineText(), "back at 3");
}

TEST(Exchange, AbsentDeskDeclinesWithItsTextAndAnswersStatusAbsent) {
    Desk desk;
    // An away desk declines the offer with its own text and hands the connection over as an
    // absence reply; status queries are answered from the away flag alone.
    desk.away = true;
    desk.text = "\xBA\xCE\xC0\xE7\xC1\xDF"; // 부재중 in CP949
    {
        const std::string body = bodyOf(10);
        MemoSender sender(headOf(0), body);
        AcceptedConnection acceptor(desk);
        Pump pump(sender, acceptor);
        pump.start();
        EXPECT_EQ(sender.result(), SendResult::Declined);
        EXPECT_EQ(sender.declineText(), desk.text);
        EXPECT_EQ(acceptor.handover(), Handover::AbsenceReplySent);
        EXPECT_EQ(pump.toInitiator, encodeDeclineOffer(desk.text));
    }
    for (bool away : {true, false}) {
        desk.away = away;
        StatusQuery query;
        AcceptedConnection acceptor(desk);
        Pump pump(query, acceptor);
        pump.start();
        EXPECT_EQ(query.answer(), away ? StatusAnswer::Absent : StatusAnswer::Present);
        EXPECT_EQ(pump.toInitiator, encodeCode(away ? Code::StatusAbsent : Code::StatusPresent));
        EXPECT_EQ(acceptor.handover(), away ? Handover::StatusAbsent : Handover::StatusPresent);
        EXPECT_TRUE(acceptor.closeWanted());
    }
}

TEST(Exchange, StatusAnswersAsTheQueryingSideReadsThem) {
    // 51, 52 and 53 map to absent, present and screen saver; any other code, like 2, reads as
    // Unknown.
    const std::pair<uint32_t, StatusAnswer> cases[] = {{51, StatusAnswer::Absent},
                                                       {52, StatusAnswer::Present},
                                                       {53, StatusAnswer::ScreenSaver},
                                                       {2, StatusAnswer::Unknown}};
    for (auto [code, answer] : cases) {
        StatusQuery q;
        q.start();
        EXPECT_EQ(q.takeOutput(), encodeCode(Code::StatusQuery));
        const std::string bytes = u32(code);
        q.receive(bytes.substr(0, 3)); // a code split across reads
        // Three of the four bytes are not enough to finish the query.
        EXPECT_FALSE(q.finished());
        q.receive(bytes.substr(3));
        EXPECT_EQ(q.answer(), answer);
    }
    StatusQuery silent;
    silent.start();
    int ms = 0;
    // A status query waits 1000 ms, and silence then gives NoAnswer rather than Unknown.
    EXPECT_EQ(silent.takeTimer(ms), Endpoint::Timer::Start);
    EXPECT_EQ(ms, 1000);
    silent.timerExpired();
    EXPECT_EQ(silent.answer(), StatusAnswer::NoAnswer);
}

TEST(Exchange, ReceiptsAreHandedOverWithGuidAndAddress) {
    Desk desk;
    const std::pair<Code, Handover> cases[] = {{Code::CircularReceived, Handover::CircularReceived},
                                               {Code::CircularPassedOn, Handover::CircularPassedOn},
                                               {Code::CircularFailed, Handover::CircularFailed},
                                               {Code::CircularAbsent, Handover::CircularAbsent}};
    for (auto [code, handover] : cases) {
        const Guid id = Guid::create();
        // Each receipt code carries a GUID and an address, and both are handed over as they came.
        ReceiptPost post(code, id, "10.9.8.7");
        AcceptedConnection acceptor(desk);
        Pump pump(post, acceptor);
        // Slices of 3 bytes split every 4-byte code and length across deliveries.
        pump.slice = 3;
        pump.start();
        EXPECT_EQ(acceptor.handover(), handover);
        EXPECT_EQ(acceptor.receiptCode(), uint32_t(code));
        EXPECT_EQ(acceptor.receiptGuid(), id);
        EXPECT_EQ(acceptor.receiptAddress(), "10.9.8.7");
        EXPECT_TRUE(pump.toInitiator.empty()) << "a receipt gets no reply";
    }
}

TEST(Exchange, ReceiptBlocksOutOfBoundsEndTheExchange) {
    Desk desk;
    // Code 22 first with a 15-byte GUID block, then with a proper 16-byte GUID but a 257-byte
    // address; both end the connection with no handover and nothing written.
    for (const std::string& bad : {u32(22) + u32(15) + std::string(15, 'g'),
                                   u32(22) + u32(16) + std::string(16, 'g') + u32(257) + std::string(257, 'a')}) {
        AcceptedConnection a(desk);
        a.start();
        a.receive(bad);
        EXPECT_TRUE(a.done());
        EXPECT_EQ(a.handover(), Handover::None);
        EXPECT_TRUE(a.closeWanted());
        EXPECT_TRUE(a.takeOutput().empty());
    }
}

TEST(Exchange, UnknownFirstCodeIsDrainedAndLeftOpenUntilIdle) {
    Desk desk;
    AcceptedConnection a(desk);
    a.start();
    int ms = 0;
    // An accepted connection starts on the unbound idle timer.
    EXPECT_EQ(a.takeTimer(ms), Endpoint::Timer::Start);
    EXPECT_EQ(ms, kUnboundIdleMs);
    // Code 7 starts no message; the acceptor keeps reading and discarding, answers nothing and
    // does not close.
    a.receive(u32(7) + "whatever follows");
    a.receive(std::string(100000, 'x'));
    EXPECT_FALSE(a.done());
    EXPECT_FALSE(a.closeWanted());
    EXPECT_TRUE(a.takeOutput().empty()) << "nothing is answered";
    EXPECT_EQ(a.takeTimer(ms), Endpoint::Timer::Start) << "what it sends keeps it from the idle time-out";
    // Only the idle time-out ends it, with no handover.
    a.timerExpired();
    EXPECT_TRUE(a.closeWanted());
    EXPECT_EQ(a.handover(), Handover::None);
}

TEST(Exchange, UnboundSilentConnectionGoesAfterTheIdleTimeButABoundOneStays) {
    Desk desk;
    AcceptedConnection idle(desk);
    idle.start();
    // Two bytes of a four-byte code leave the connection unbound, so the idle timer still closes
    // it.
    idle.receive(std::string("\x01\x00", 2)); // half a code, then nothing
    idle.timerExpired();
    EXPECT_TRUE(idle.closeWanted());

    AcceptedConnection bound(desk);
    bound.start();
    bound.receive(encodeCode(Code::OfferMemo));
    // Accepting the offer binds the connection and stops the idle timer, and an expiry that
    // arrives anyway is ignored.
    bound.acceptOffer();
    int ms = 0;
    EXPECT_EQ(bound.takeTimer(ms), Endpoint::Timer::Stop);
    EXPECT_TRUE(bound.bound());
    bound.timerExpired();
    EXPECT_FALSE(bound.closeWanted());
}

TEST(Exchange, DeskDeclinesAnOfferItCannotTake) {
    Desk desk;
    const std::string body = bodyOf(10);
    MemoSender sender(headOf(0), body);
    AcceptedConnection acceptor(desk);
    Pump pump(sender, acceptor);
    // onOffer lets the test answer the offer itself; declining leaves the transfer Open and the
    // connection unbound.
    pump.onOffer = [](AcceptedConnection& a) { a.declineOffer("no room"); };
    pump.start();
    EXPECT_EQ(sender.result(), SendResult::Declined);
    EXPECT_EQ(sender.declineText(), "no room");
    EXPECT_EQ(acceptor.transferEnd(), TransferEnd::Open);
    EXPECT_FALSE(acceptor.bound());
}

TEST(Exchange, NewerMemoKindIsAnsweredKindUnsupported) {
    Desk desk;
    const std::string body = bodyOf(10);
    // Kinds 0 and 0x100 are taken. 0x200 and 0xFF01 get KindUnsupported, which the sender sees as
    // OldVersion, while the acceptor still keeps the head.
    for (int32_t kind : {0x000, 0x100, 0x200, 0xFF01}) {
        MemoSender sender(headOf(kind), body);
        AcceptedConnection acceptor(desk);
        Pump pump(sender, acceptor);
        pump.start();
        const bool supported = kind == 0 || kind == 0x100;
        EXPECT_EQ(sender.result(), supported ? SendResult::Delivered : SendResult::OldVersion) << kind;
        EXPECT_EQ(acceptor.transferEnd(), supported ? TransferEnd::Complete : TransferEnd::KindUnsupported);
        EXPECT_EQ(acceptor.head().header.kind, kind) << "the head is kept for the notice";
    }
}

TEST(Exchange, CancelGoesOutAtTheNextPieceAcknowledgement) {
    Desk desk;
    const std::string body = bodyOf(10000);
    MemoSender sender(headOf(0), body);
    AcceptedConnection acceptor(desk);
    Pump pump(sender, acceptor);
    // Both sides are started by hand so that cancel can be pressed after the offer goes out and
    // before any reply.
    acceptor.start();
    sender.start();
    sender.cancel(); // pressed while the offer is out
    pump.run();
    EXPECT_EQ(sender.result(), SendResult::Cancelled);
    // The cancel waits for an acknowledgement: offer, head and the first 2048-byte piece go out,
    // then code 40 in place of the next piece, and the acceptor keeps no body.
    EXPECT_EQ(codesOf(From::Initiator, pump.toAcceptor), (std::vector<std::string>{"1", "4", "5:2048", "40"}));
    EXPECT_EQ(acceptor.transferEnd(), TransferEnd::Cancelled);
    EXPECT_TRUE(acceptor.takeBody().empty());
}

// A receiving side fed a hand-made stream after it accepted the offer.
struct Receiving {
    Desk desk;
    AcceptedConnection a{desk};
    // Runs an offer and a head through the acceptor and discards its replies, leaving it waiting
    // for the body.
    Receiving() {
        a.start();
        a.receive(encodeCode(Code::OfferMemo));
        a.acceptOffer();
        a.receive(encodeMemoHead(headOf(0)));
        a.takeOutput();
    }
};

TEST(Exchange, ReceiverBoundsEndTheTransferWithoutABody) {
    struct Case {
        const char* what;
        std::string stream;
        TransferEnd end;
        std::string reply;
    };
    const std::string refused = encodeCode(Code::BodyRefused);
    // Totals of 0 or above kMaxBodySize, and an empty first piece, are refused with BodyRefused. A
    // piece past the total, a short body, an out-of-place or unknown code and a second offer are
    // Malformed and get no answer of their own. A first piece of 3 under a total of 5 is
    // acknowledged before the later fault.
    const Case cases[] = {
        {"4 GB announced", encodeBodyStart(0xFFFFFFFF, std::string(2048, 'x')), TransferEnd::Refused, refused},
        {"just above the largest body", encodeBodyStart(kMaxBodySize + 1, "x"), TransferEnd::Refused, refused},
        {"no body", encodeBodyStart(0, ""), TransferEnd::Refused, refused},
        {"empty first piece", encodeBodyStart(10, ""), TransferEnd::Refused, refused},
        {"first piece beyond the total", encodeBodyStart(3, "abcd"), TransferEnd::Malformed, ""},
        {"later piece beyond the total", encodeBodyStart(5, "abc") + encodeBodyMore("def"), TransferEnd::Malformed,
         encodeCode(Code::PieceAccepted)},
        {"body ends short", encodeBodyStart(5, "abc") + encodeBodyMore(""), TransferEnd::Malformed,
         encodeCode(Code::PieceAccepted)},
        {"cancelled", encodeBodyStart(5, "abc") + encodeCode(Code::SendCancelled), TransferEnd::Cancelled,
         encodeCode(Code::PieceAccepted)},
        {"unexpected code", encodeBodyStart(5, "abc") + encodeCode(Code::MemoHead), TransferEnd::Malformed,
         encodeCode(Code::PieceAccepted)},
        {"code of no message", encodeBodyStart(5, "abc") + u32(7), TransferEnd::Malformed,
         encodeCode(Code::PieceAccepted)},
        {"offer again", encodeCode(Code::OfferMemo), TransferEnd::Malformed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Receiving r;
        r.a.receive(c.stream);
        EXPECT_EQ(r.a.transferEnd(), c.end);
        EXPECT_EQ(r.a.takeOutput(), c.reply) << "nothing is written after a transfer breaks";
        EXPECT_TRUE(r.a.closeWanted());
        EXPECT_TRUE(r.a.takeBody().empty());
        // After the break, another piece writes nothing more.
        r.a.receive(encodeBodyMore("more"));
        EXPECT_TRUE(r.a.takeOutput().empty());
    }
}

TEST(Exchange, PeerClosingMidTransferNeverLeavesAMemoComplete) {
    // The start message with its 2048-byte piece is 2060 bytes, the 52-byte piece adds 60 and the
    // empty end adds 8. The cuts fall at nothing, after the code, after the 12-byte piece header,
    // mid-piece, after the first piece and mid-second. The end never arrives, so the lost
    // connection gives Broken and no body.
    for (size_t cut : {size_t(0), size_t(4), size_t(12), size_t(2000), size_t(2060), size_t(2080)}) {
        Receiving r;
        const std::string stream =
            encodeBodyStart(2100, std::string(2048, 'x')) + encodeBodyMore(std::string(52, 'y')) + encodeBodyMore("");
        r.a.receive(stream.substr(0, std::min(cut, stream.size())));
        r.a.connectionLost();
        EXPECT_EQ(r.a.transferEnd(), TransferEnd::Broken) << cut;
        EXPECT_TRUE(r.a.takeBody().empty());
    }
}

// A desktop that keeps the memo before it answers: BodyComplete waits for confirmComplete(), what
// else comes meanwhile changes nothing, and a sender that gives up leaves the memo whole.
TEST(Exchange, BodyCompleteCanWaitUntilTheMemoIsKept) {
    for (bool senderGivesUp : {false, true}) {
        SCOPED_TRACE(senderGivesUp ? "the sender gives up" : "confirmed");
        const std::string body = bodyOf(5000);
        MemoSender sender(headOf(memo::OwnMemo), body);
        Desk desk;
        AcceptedConnection acceptor(desk);
        Pump pump(sender, acceptor);
        // keepBeforeCompleting is called before acceptOffer, so the acceptor holds back its 99
        // until confirmComplete.
        pump.onOffer = [](AcceptedConnection& a) {
            a.keepBeforeCompleting();
            a.acceptOffer();
        };
        pump.start();
        EXPECT_EQ(acceptor.transferEnd(), TransferEnd::Complete);
        EXPECT_EQ(sender.result(), SendResult::Pending) << "no answer before the memo is kept";
        // The last reply is a piece acknowledgement; 99 is held back.
        EXPECT_EQ(codesOf(From::Acceptor, pump.toInitiator).back(), "32");
        EXPECT_FALSE(acceptor.closeWanted());
        // A cancel and another piece after completion leave the body whole.
        acceptor.receive(encodeCode(Code::SendCancelled) + encodeBodyMore("late"));
        EXPECT_EQ(acceptor.transferEnd(), TransferEnd::Complete);
        EXPECT_EQ(acceptor.takeBody().view(), body);
        if (senderGivesUp) {
            // The sender's time-out ends its side first, so a confirm after that writes nothing.
            sender.timerExpired();
            pump.run();
            EXPECT_EQ(sender.result(), SendResult::TimedOut);
            acceptor.confirmComplete(); // too late: nothing more is written
            EXPECT_TRUE(acceptor.takeOutput().empty());
        } else {
            acceptor.confirmComplete();
            pump.run();
            EXPECT_EQ(sender.result(), SendResult::Delivered);
            EXPECT_TRUE(acceptor.closeWanted());
        }
        EXPECT_EQ(acceptor.transferEnd(), TransferEnd::Complete);
    }
}

TEST(Exchange, BodyMemoryGrowsWithThePiecesNotWithTheAnnouncedTotal) {
    Receiving r;
    // Announcing kMaxBodySize with one 2048-byte piece keeps the buffer at 8192 bytes or less.
    r.a.receive(encodeBodyStart(kMaxBodySize, std::string(2048, 'x')));
    EXPECT_EQ(r.a.transferEnd(), TransferEnd::Open);
    EXPECT_LE(r.a.bodyPeakCapacity(), 8192u) << "64 MiB announced, one piece arrived";

    Receiving whole;
    const uint32_t total = 1 << 20;
    whole.a.receive(encodeBodyStart(total, std::string(2048, 'x')));
    // 1 MiB arrives in 512 pieces; capacity reaches the total exactly and goes no further.
    for (uint32_t sent = 2048; sent < total; sent += 2048)
        whole.a.receive(encodeBodyMore(std::string(2048, 'y')));
    whole.a.receive(encodeBodyMore(""));
    EXPECT_EQ(whole.a.transferEnd(), TransferEnd::Complete);
    EXPECT_EQ(whole.a.bodyPeakCapacity(), total) << "never more room than the announced total";
    EXPECT_EQ(whole.a.takeBody().size(), total);
}

TEST(Exchange, BodiesArrivingAtOnceShareOneBudget) {
    // The budget is shared between the receivers, so the test sets it low and restores the default
    // at the end for later tests.
    setBodyBudget(64 * 1024);
    constexpr uint32_t total = 48 * 1024;
    auto sendBody = [](Receiving& r) {
        r.a.receive(encodeBodyStart(total, std::string(2048, 'x')));
        // Stops feeding once the transfer is no longer Open, and ends with the empty piece either
        // way.
        for (uint32_t sent = 2048; sent < total && r.a.transferEnd() == TransferEnd::Open; sent += 2048)
            r.a.receive(encodeBodyMore(std::string(2048, 'y')));
        r.a.receive(encodeBodyMore(""));
    };
    {
        // The second body is refused while the first still holds its 48 KiB, and its output
        // includes BodyRefused.
        Receiving first, second;
        sendBody(first);
        EXPECT_EQ(first.a.transferEnd(), TransferEnd::Complete);
        sendBody(second);
        EXPECT_EQ(second.a.transferEnd(), TransferEnd::Refused) << "48 KiB held, 32 KiB more would pass 64 KiB";
        EXPECT_NE(second.a.takeOutput().find(encodeCode(Code::BodyRefused)), std::string::npos);
        EXPECT_TRUE(second.a.takeBody().empty());
        EXPECT_EQ(first.a.takeBody().size(), total);
    }
    // Leaving the block destroys both receivers and returns what they reserved, so a third 48 KiB
    // body fits again.
    EXPECT_EQ(bodyBytesReserved(), 0u) << "the room of taken and ended bodies is given back";
    Receiving third;
    sendBody(third);
    EXPECT_EQ(third.a.transferEnd(), TransferEnd::Complete);
    EXPECT_EQ(third.a.takeBody().size(), total);
    setBodyBudget(kDefaultBodyBudget);
}

TEST(Exchange, PosixDriverRunsAStatusQueryAndAMemoOverARealSocket) {
    // Binds to loopback on port 0, so the system picks a free port, which is read back through
    // getsockname.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ASSERT_EQ(::listen(server, 5), 0);
    const int port = ntohs(address.sin_port);

    // A desk that serves two connections, each with its own accepting state machine.
    Desk desk;
    std::string received;
    // A thread plays the desktop for exactly two connections, the status query and then the memo,
    // and keeps a body only from a complete transfer.
    std::thread desktop([&] {
        for (int i = 0; i < 2; ++i) {
            const int fd = ::accept(server, nullptr, nullptr);
            if (fd < 0) return;
            AcceptedConnection a(desk);
            serveExchange(a, fd, [] { return true; });
            if (a.transferEnd() == TransferEnd::Complete) received = a.takeBody().toString();
            ::close(fd);
        }
    });

    StatusQuery query;
    // A live desk answers the query with Present.
    EXPECT_EQ(runExchange(query, "127.0.0.1", "127.0.0.1", port), ExchangeOutcome::Ran);
    EXPECT_EQ(query.answer(), StatusAnswer::Present);

    const std::string body = bodyOf(10000);
    MemoSender sender(headOf(0), body);
    EXPECT_EQ(runExchange(sender, "", "127.0.0.1", port), ExchangeOutcome::Ran);
    EXPECT_EQ(sender.result(), SendResult::Delivered);
    // join waits for both connections to be served before the listening socket is closed.
    desktop.join();
    ::close(server);
    EXPECT_EQ(received, body);

    std::string why;
    StatusQuery nobody;
    // With the listener closed the connection fails and the reason is written to why; a host that
    // is not a dotted address also gives Unreachable.
    EXPECT_EQ(runExchange(nobody, "", "127.0.0.1", port, &why), ExchangeOutcome::Unreachable);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(runExchange(nobody, "", "not.dotted", port, &why), ExchangeOutcome::Unreachable);
}
