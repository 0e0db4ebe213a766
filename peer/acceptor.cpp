// SPDX-License-Identifier: MIT
#include "peer/acceptor.h"

#include "platform/cp949.h"
#include "platform/le.h"

#include <algorithm>

namespace dm::peer {
namespace {

// The smallest reservation appendBody makes when the buffer has to grow, so a body of many small
// pieces does not reallocate on each one.
constexpr size_t kFirstBodyRoom = 4096;

} // namespace

// The text is written as UTF-8 here and converted to CP949 on every call, the encoding the header
// gives for it.
std::string noRoomDeclineText() {
    return cp949::fromUtf8(
        "-=<시스템 정보)>=-\n\n   대상 컴퓨터에 더이상 메모를 만들수가 없습니다.\n   전송을 취소합니다...");
}

// Only a reference to the desk is kept, so the DeskState must outlive the connection; it is asked
// again each time a first code arrives.
AcceptedConnection::AcceptedConnection(const DeskState& desk) : m_desk(desk) {}

// The unbound idle timer runs from the start, so a peer that connects and never sends is dropped
// by timerExpired.
void AcceptedConnection::start() {
    startTimer(kUnboundIdleMs);
}

// The event is queued before requestClose, so the driver sees HandedOver and handover() together
// with the close.
void AcceptedConnection::handOver(Handover h) {
    m_handover = h;
    m_state = State::Done;
    note(AcceptEvent::Kind::HandedOver);
    requestClose();
}

void AcceptedConnection::drop() {
    m_state = State::Done;
    note(AcceptEvent::Kind::Dropped);
    requestClose();
}

void AcceptedConnection::endTransfer(TransferEnd end, std::string problem) {
    m_end = end;
    m_problem = std::move(problem);
    m_state = State::Done;
    if (end != TransferEnd::Complete) m_body = {}; // an unfinished body is never handed on
    note(AcceptEvent::Kind::TransferEnded);
    requestClose();
}

void AcceptedConnection::acceptOffer() {
    // Calls outside OfferPending are ignored, so a late or repeated answer from the desktop writes
    // nothing.
    if (m_state != State::OfferPending) return;
    write(encodeCode(Code::AcceptOffer));
    m_bound = true;
    stopTimer(); // a bound connection belongs to its memo: no idle time-out
    m_state = State::AwaitHead;
    // The bytes that came while the offer waited are replayed only now that the state is
    // AwaitHead, so they are framed as the transfer's messages.
    receive(std::exchange(m_pending, {}));
}

void AcceptedConnection::confirmComplete() {
    if (m_state != State::AwaitKept) return;
    write(encodeCode(Code::BodyComplete));
    m_state = State::Done;
    requestClose();
}

void AcceptedConnection::declineOffer(std::string_view reasonText) {
    if (m_state != State::OfferPending) return;
    write(encodeDeclineOffer(reasonText));
    m_state = State::Done;
    requestClose();
}

void AcceptedConnection::receive(std::string_view bytes) {
    // Once Done, further bytes are ignored, even if the driver has not closed the connection yet.
    if (m_state == State::Done) return;
    if (!bytes.empty()) m_silent = false;
    // While unbound, every non-empty read restarts the idle timer; in OfferPending arriving bytes
    // do not restart it.
    if (!m_bound && m_state != State::OfferPending && !bytes.empty()) startTimer(kUnboundIdleMs);

    if (m_state == State::Dispatch) {
        // The first code may arrive split across reads: with kCodeSize 4, reads of 1 and 3 bytes
        // take 1, return at the size check, then take 3 and dispatch.
        const size_t take = std::min(kCodeSize - m_firstCode.size(), bytes.size());
        m_firstCode.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (m_firstCode.size() < kCodeSize) return;
        const uint32_t code = le::getU32(m_firstCode.data());
        if (code == uint32_t(Code::OfferMemo)) {
            if (m_desk.absent()) {
                write(encodeDeclineOffer(m_desk.absenceText()));
                return handOver(Handover::AbsenceReplySent);
            }
            m_state = State::OfferPending;
            // What followed the offer code in this read is kept unread until the desktop decides;
            // later reads are appended at the OfferPending branch below.
            m_pending.assign(bytes);
            note(AcceptEvent::Kind::OfferArrived);
            return;
        }
        if (code == uint32_t(Code::StatusQuery)) {
            const bool absent = m_desk.absent();
            write(encodeCode(absent ? Code::StatusAbsent : Code::StatusPresent));
            return handOver(absent ? Handover::StatusAbsent : Handover::StatusPresent);
        }
        if (isReceiptCode(code)) {
            m_state = State::Receipt;
            // The reader has not seen the code bytes taken above, so they are fed to it first; the
            // remaining bytes then go through the loop below.
            std::string_view codeBytes = m_firstCode;
            m_reader.next(codeBytes); // the reader takes the code and waits for the blocks
        } else {
            m_state = State::Draining; // a code that opens no exchange: read and drop the rest
            return;
        }
    }
    if (m_state == State::OfferPending) {
        m_pending.append(bytes);
        return;
    }
    // Draining and AwaitKept read and drop everything.
    if (m_state == State::Draining || m_state == State::AwaitKept) return;

    // One read may hold several messages and pieces, so tokens are taken until the bytes run out,
    // the state reaches Done or AwaitKept, or a case returns.
    while (m_state != State::Done && m_state != State::AwaitKept) {
        const MessageReader::Token token = m_reader.next(bytes);
        switch (token) {
        case MessageReader::Token::NeedMore:
            // An unexpected code ends the transfer as soon as its payload has begun, without
            // waiting for that payload to be whole.
            if (m_bound && m_reader.inPayload() && !expects(m_reader.message().code)) // judged by its code alone
                endTransfer(TransferEnd::Malformed,
                            "code " + std::to_string(m_reader.message().code) + " where it was not expected");
            return;
        case MessageReader::Token::Bad:
            if (m_bound)
                endTransfer(TransferEnd::Malformed, m_reader.error());
            else
                drop(); // a receipt block out of bounds
            return;
        case MessageReader::Token::Message:
            if (m_state == State::Receipt) {
                m_receiptCode = m_reader.message().code;
                m_receiptGuid = m_reader.message().guid;
                m_receiptBlock = std::move(m_reader.message().block);
                // Receipt codes 22..25 map onto handovers 11..14 in order: code 24 gives 11 + (24
                // - 22) = 13, CircularFailed.
                return handOver(Handover(int(Handover::CircularReceived) + int(m_receiptCode - 22)));
            }
            onTransferMessage(m_reader.message());
            break;
        case MessageReader::Token::PieceStart:
            onPieceStart(m_reader.pieceLength());
            break;
        case MessageReader::Token::PieceData:
            onPieceData(m_reader.data());
            break;
        case MessageReader::Token::PieceEnd:
            onPieceEnd();
            break;
        case MessageReader::Token::Opaque:
            return; // only after an unknown code, which already ended
        }
    }
}

bool AcceptedConnection::expects(uint32_t code) const {
    // SendCancelled is accepted in every state, so onTransferMessage can end the transfer as
    // Cancelled rather than Malformed.
    if (code == uint32_t(Code::SendCancelled)) return true;
    switch (m_state) {
    case State::AwaitHead:
        return code == uint32_t(Code::MemoHead);
    case State::AwaitBodyStart:
        return code == uint32_t(Code::BodyStart);
    case State::AwaitPiece:
        return code == uint32_t(Code::BodyMore);
    default:
        return false;
    }
}

void AcceptedConnection::onTransferMessage(const MessageReader::Message& m) {
    if (m.code == uint32_t(Code::SendCancelled)) return endTransfer(TransferEnd::Cancelled);
    if (!expects(m.code))
        return endTransfer(TransferEnd::Malformed, "code " + std::to_string(m.code) + " where it was not expected");
    if (m_state == State::AwaitHead) {
        m_head = m.head;
        note(AcceptEvent::Kind::HeadArrived);
        if (!headSupported()) {
            write(encodeCode(Code::KindUnsupported));
            return endTransfer(TransferEnd::KindUnsupported);
        }
        write(encodeCode(Code::HeadAccepted));
        m_state = State::AwaitBodyStart;
        return;
    }
    if (m_state == State::AwaitBodyStart) {
        m_total = m.total;
        m_firstPiece = true;
        m_discardPiece = m_total > kMaxBodySize; // refused unread: nothing is allocated for it
        return;
    }
    // Only BodyMore reaches this line; the piece tokens that follow it do the work.
    m_firstPiece = false; // BodyMore
}

void AcceptedConnection::onPieceStart(uint32_t length) {
    m_pieceLength = length;
    // For a discarded piece the body is empty, so room is the whole total and the piece is still
    // read, then dropped.
    const uint64_t room = m_total - m_body.size();
    if (length > room)
        endTransfer(TransferEnd::Malformed, "a piece of " + std::to_string(length) + " bytes where " +
                                                std::to_string(room) + " were left of the announced total");
}

void AcceptedConnection::onPieceData(std::string_view data) {
    if (m_discardPiece || appendBody(data)) return;
    // Out of memory: the sender is told as Windows desktops tell it, and the memo stays empty.
    write(encodeCode(Code::BodyRefused));
    endTransfer(TransferEnd::Refused, "no memory for the body");
}

bool AcceptedConnection::appendBody(std::string_view data) {
    const size_t needed = m_body.size() + data.size();
    if (needed > m_body.capacity()) {
        // Room doubles as bytes arrive, never beyond the announced total.
        const size_t doubled = std::max(kFirstBodyRoom, 2 * m_body.capacity());
        // The reservation is at least what is needed and otherwise the doubled room capped at the
        // total: with the buffer's capacity 0, a total of 3000 and a first append of 1000 bytes,
        // doubled is 4096, the cap gives 3000, and 3000 bytes are reserved.
        if (!m_body.reserve(std::max(needed, size_t(std::min<uint64_t>(m_total, doubled))))) return false;
        m_peakCapacity = std::max(m_peakCapacity, m_body.capacity());
    }
    return m_body.append(data);
}

void AcceptedConnection::onPieceEnd() {
    // BodyStart's piece is judged only once it has ended, so a refused body is read to its end
    // before BodyRefused goes out.
    if (m_firstPiece) {
        m_firstPiece = false;
        if (m_total == 0 || m_pieceLength == 0 || m_discardPiece) {
            // Nothing to take, or more than a desktop takes: the sender goes on with the next
            // recipient, and this memo stays without a body.
            write(encodeCode(Code::BodyRefused));
            return endTransfer(TransferEnd::Refused);
        }
    } else if (m_pieceLength == 0) {
        if (m_body.size() != m_total)
            return endTransfer(TransferEnd::Malformed, "the body ended " + std::to_string(m_total - m_body.size()) +
                                                           " bytes short of the announced total");
        // With keepBeforeCompleting the body stays in m_body for takeBody and BodyComplete waits
        // for confirmComplete.
        if (m_keepFirst) {
            m_end = TransferEnd::Complete;
            m_state = State::AwaitKept;
            return note(AcceptEvent::Kind::TransferEnded);
        }
        write(encodeCode(Code::BodyComplete));
        return endTransfer(TransferEnd::Complete);
    }
    write(encodeCode(Code::PieceAccepted));
    m_state = State::AwaitPiece;
    note(AcceptEvent::Kind::BodyProgress);
}

void AcceptedConnection::timerExpired() {
    // Bound connections stop their timer in acceptOffer, so only unbound ones are dropped here.
    if (!m_bound && m_state != State::Done) drop(); // unbound and silent too long
}

void AcceptedConnection::connectionLost() {
    if (m_state == State::Done) return;
    // The body is already whole, so m_end stays Complete; no event is queued and requestClose is
    // not called.
    if (m_state == State::AwaitKept) { // the memo is whole already; only the answer is lost
        m_state = State::Done;
        return;
    }
    if (m_bound)
        endTransfer(TransferEnd::Broken);
    else
        drop();
}

} // namespace dm::peer
