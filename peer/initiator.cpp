// SPDX-License-Identifier: MIT
#include "peer/initiator.h"

#include "platform/le.h"

#include <algorithm>
#include <limits>

namespace dm::peer {

// ---- MemoSender ------------------------------------------------------------------------------

MemoSender::MemoSender(MemoHead head, std::string_view body) : m_head(std::move(head)), m_body(body) {}

// The stage is kept in m_stage and also queued as a Stage event, so a driver polling takeEvents
// sees each step in order, even when one receive() passes through several stages.
void MemoSender::enterStage(int stage) {
    m_stage = stage;
    m_events.push_back({SendEvent::Kind::Stage, stage});
}

// The Finished event carries the stage in which the transfer ended, and requestClose also replaces
// any pending timer request with Stop.
void MemoSender::finish(SendResult result) {
    m_result = result;
    m_events.push_back({SendEvent::Kind::Finished, m_stage});
    requestClose();
}

void MemoSender::start() {
    // Starts only once, so a second call, or a call after an ending, writes nothing.
    if (m_stage != 0 || finished()) return;
    if (m_body.size() > std::numeric_limits<uint32_t>::max()) { // the wire counts in 32 bits
        finish(SendResult::Failed);
        return;
    }
    write(encodeCode(Code::OfferMemo));
    enterStage(1);
    startTimer(kReplyTimeoutMs);
}

void MemoSender::sendNextPiece() {
    // substr clamps at the body's end, so once m_sent reaches the size the piece is empty and
    // forms the end block. An empty body therefore sends BodyStart with total 0 and an empty piece
    // at once.
    const std::string_view piece = m_body.substr(size_t(m_sent), kPieceSize);
    if (m_stage == 5)
        write(encodeBodyStart(uint32_t(m_body.size()), piece));
    else
        write(encodeBodyMore(piece));
    m_sent += piece.size();
    if (piece.empty()) m_emptyBlockSent = true;
    startTimer(kReplyTimeoutMs);
}

void MemoSender::onMessage(const MessageReader::Message& m) {
    const auto unexpected = [&] {
        m_unexpectedCode = m.code;
        finish(SendResult::Failed);
    };
    // Unknown codes and replies the current stage does not wait for both end as Failed, with the
    // code kept for unexpectedCode().
    if (!m.known) return unexpected();
    const bool inBody = (m_stage == 5 || m_stage == 6);
    switch (Code(m.code)) {
    case Code::AcceptOffer:
        if (m_stage != 1) return unexpected();
        enterStage(4);
        write(encodeMemoHead(m_head));
        startTimer(kReplyTimeoutMs);
        return;
    // Accepted in any stage, so stage 3 can follow stage 5 or 6 as well as stage 1.
    case Code::DeclineOffer:
        m_declineBlock = m.block;
        enterStage(3);
        return finish(SendResult::Declined);
    case Code::HeadAccepted:
        if (m_stage != 4) return unexpected();
        enterStage(5);
        return sendNextPiece(); // BodyStart: the total and the first piece
    case Code::PieceAccepted:
        // After the empty block there is no further piece to send. A cancel is honoured only here,
        // between pieces, so a transfer waiting for BodyComplete cannot be cancelled.
        if (!inBody || m_emptyBlockSent) return unexpected();
        if (m_cancelRequested) {
            write(encodeCode(Code::SendCancelled));
            return finish(SendResult::Cancelled);
        }
        enterStage(6);
        return sendNextPiece();
    // Taken in either body stage, whether or not the empty block has gone out yet.
    case Code::BodyComplete:
        if (!inBody) return unexpected();
        return finish(SendResult::Delivered);
    case Code::BodyRefused:
        return finish(SendResult::Refused);
    case Code::KindUnsupported:
        return finish(SendResult::OldVersion);
    default:
        return unexpected();
    }
}

void MemoSender::receive(std::string_view bytes) {
    while (!finished()) {
        switch (m_reader.next(bytes)) {
        case MessageReader::Token::NeedMore:
            return;
        case MessageReader::Token::Message:
            stopTimer(); // a reply is in; the next step starts the timer again
            onMessage(m_reader.message());
            break;
        default: // a DeclineOffer text beyond its bound (the other tokens never come this way)
            finish(SendResult::Failed);
            return;
        }
    }
}

void MemoSender::timerExpired() {
    // No timer was asked for before start(), so an expiry in stage 0 is ignored.
    if (!finished() && m_stage != 0) finish(SendResult::TimedOut);
}

void MemoSender::connectionLost() {
    if (!finished()) finish(SendResult::Failed);
}

// ---- StatusQuery -----------------------------------------------------------------------------

void StatusQuery::start() {
    // Writes only while Pending, so a query that has already ended never sends again.
    if (m_answer != StatusAnswer::Pending) return;
    write(encodeCode(Code::StatusQuery));
    startTimer(kStatusTimeoutMs);
}

void StatusQuery::receive(std::string_view bytes) {
    if (finished()) return;
    // Gathers the first kCodeSize bytes across any slicing. Any bytes after them, in this slice or
    // later, are ignored, so only the first complete code decides.
    m_codeBytes.append(bytes.substr(0, kCodeSize - m_codeBytes.size()));
    if (m_codeBytes.size() < kCodeSize) return;
    m_code = le::getU32(m_codeBytes.data());
    switch (Code(m_code)) {
    case Code::StatusAbsent:
        return end(StatusAnswer::Absent);
    case Code::StatusPresent:
        return end(StatusAnswer::Present);
    case Code::StatusScreenSaver:
        return end(StatusAnswer::ScreenSaver);
    default:
        // A code that arrived but is not a status code ends as Unknown, not NoAnswer.
        return end(StatusAnswer::Unknown);
    }
}

void StatusQuery::end(StatusAnswer answer) {
    // This guard makes a late timer expiry or connection loss after an answer harmless.
    if (finished()) return;
    m_answer = answer;
    requestClose();
}

// ---- ReceiptPost -----------------------------------------------------------------------------

ReceiptPost::ReceiptPost(Code code, const Guid& memoId, std::string address)
    : m_message(encodeReceipt(code, memoId, address)) {}

void ReceiptPost::start() {
    // Queues the whole message and asks to close in the same step; the driver writes the output
    // before ending the connection.
    if (m_sent) return;
    write(m_message);
    m_sent = true;
    requestClose();
}

} // namespace dm::peer
