// SPDX-License-Identifier: MIT
// The initiating side's exchanges: sending one memo to one recipient, a status query and a
// circular receipt. Each runs on a fresh connection that its driver has already connected;
// the recipient run (who is next, what the user is told) is built on top of these.
#pragma once

#include "peer/endpoint.h"
#include "peer/wire.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dm::peer {

// ---- One memo transfer ------------------------------------------------------------------------
//
// Stages, numbered as the sending desktop reports them (the reply timer, kReplyTimeoutMs,
// runs in every stage that waits):
//   0  not started; start() sends OfferMemo                                   -> 1
//   1  offered, waiting for AcceptOffer (-> head sent, 4) or DeclineOffer     -> 3, Declined
//   3  declined: the reason is in declineText()
//   4  head sent, waiting for HeadAccepted (-> BodyStart with the first piece, 5)
//      or KindUnsupported (the recipient's program is too old)             -> OldVersion
//   5  first piece sent, waiting for PieceAccepted (-> BodyMore, 6)
//   6  BodyMore sent (a piece, or the empty block once every byte is out), waiting for
//      PieceAccepted (-> the next BodyMore, 6) or, after the empty block, BodyComplete
// In stages 5 and 6 BodyComplete ends as Delivered and BodyRefused as Refused; a cancel()
// is honoured at the next PieceAccepted with SendCancelled. DeclineOffer, BodyRefused and
// KindUnsupported end the transfer in whichever stage they come. Any other code, a reply the
// stage does not wait for, a broken connection or the timer end it as Failed or TimedOut in
// the current stage; the sender closes the connection on every ending.
enum class SendResult {
    Pending,
    Delivered,  // BodyComplete
    Declined,   // DeclineOffer (absence text or refusal text)
    Refused,    // BodyRefused
    OldVersion, // KindUnsupported
    TimedOut,   // no reply within kReplyTimeoutMs
    Failed,     // connection broken or an unexpected reply
    Cancelled,  // SendCancelled sent after cancel()
};

struct SendEvent {
    enum class Kind {
        Stage,    // stage() changed; a step's message has just been written
        Finished, // result() is final
    } kind;
    int stage;
};

class MemoSender : public Endpoint {
public:
    // `body` is the memo's body bytes (RTF stream or ink block); it is not copied and must
    // outlive the sender (a run prepares it once for all of its recipients).
    MemoSender(MemoHead head, std::string_view body);

    void start() override;
    void receive(std::string_view bytes) override;
    void timerExpired() override;
    void connectionLost() override;
    // The user cancelled: takes effect at the next PieceAccepted.
    void cancel() { m_cancelRequested = true; }

    int stage() const { return m_stage; }
    SendResult result() const { return m_result; }
    bool finished() const { return m_result != SendResult::Pending; }
    // The DeclineOffer text, raw CP949 without its NUL.
    std::string_view declineText() const { return blockText(m_declineBlock); }
    // The code that ended the transfer as Failed (0 when the connection broke).
    uint32_t unexpectedCode() const { return m_unexpectedCode; }
    uint64_t bodyBytesSent() const { return m_sent; }
    uint64_t bodySize() const { return m_body.size(); }
    std::vector<SendEvent> takeEvents() { return std::exchange(m_events, {}); }

private:
    void enterStage(int stage);
    void finish(SendResult result);
    void onMessage(const MessageReader::Message& m);
    void sendNextPiece();

    MemoHead m_head;
    std::string_view m_body;
    MessageReader m_reader{From::Acceptor};
    int m_stage = 0;
    SendResult m_result = SendResult::Pending;
    std::string m_declineBlock;
    uint32_t m_unexpectedCode = 0;
    uint64_t m_sent = 0;
    bool m_emptyBlockSent = false;
    bool m_cancelRequested = false;
    std::vector<SendEvent> m_events;
};

// ---- Status query -----------------------------------------------------------------------------
// StatusQuery, then the first code that comes back within kStatusTimeoutMs decides.
enum class StatusAnswer { Pending, Absent, Present, ScreenSaver, Unknown, NoAnswer };

class StatusQuery : public Endpoint {
public:
    void start() override;
    void receive(std::string_view bytes) override;
    void timerExpired() override { end(StatusAnswer::NoAnswer); }
    void connectionLost() override { end(StatusAnswer::NoAnswer); }

    StatusAnswer answer() const { return m_answer; }
    bool finished() const { return m_answer != StatusAnswer::Pending; }
    uint32_t code() const { return m_code; } // the code that answered

private:
    void end(StatusAnswer answer);
    std::string m_codeBytes;
    uint32_t m_code = 0;
    StatusAnswer m_answer = StatusAnswer::Pending;
};

// ---- Circular receipt -------------------------------------------------------------------------
// The code, the memo's GUID and an address, then the connection is closed; nothing comes back.
class ReceiptPost : public Endpoint {
public:
    ReceiptPost(Code code, const Guid& memoId, std::string address);
    void start() override;
    void receive(std::string_view) override {}
    void timerExpired() override {}
    void connectionLost() override {}
    bool finished() const { return m_sent; }

private:
    std::string m_message;
    bool m_sent = false;
};

} // namespace dm::peer
