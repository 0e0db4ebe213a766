// SPDX-License-Identifier: MIT
// The accepting side of one connection: the listener's dispatch by the first code (memo
// offer, circular receipt, status query, anything else), and, once a memo offer has been
// accepted, the reception of that memo's head and body.
#pragma once

#include "peer/bodybuffer.h"
#include "peer/endpoint.h"
#include "peer/wire.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dm::peer {

// What the listener needs to know about its desktop when a connection opens with a code.
class DeskState {
public:
    virtual ~DeskState() = default;
    virtual bool absent() const = 0;             // absence mode
    virtual std::string absenceText() const = 0; // CP949, without NUL
};

// The text a desktop declines an offer with when it cannot make another memo (CP949).
std::string noRoomDeclineText();

// An unbound connection that stays silent this long is closed (a bound one belongs to the
// memo it fills).
inline constexpr int kUnboundIdleMs = 30000;

// How a connection that never became a memo transfer was handed to the desktop. The values are
// the ones Windows desktops post to their main frame.
enum class Handover {
    None = 0,
    AbsenceReplySent = 1, // OfferMemo declined with the absence text
    StatusAbsent = 2,     // StatusQuery answered StatusAbsent
    StatusPresent = 3,    // StatusQuery answered StatusPresent
    CircularReceived = 11,
    CircularPassedOn = 12,
    CircularFailed = 13,
    CircularAbsent = 14,
};

// How a memo transfer on this connection ended.
enum class TransferEnd {
    Open,            // still running
    Complete,        // the whole body arrived and BodyComplete was sent
    Refused,         // BodyRefused sent: no body, or more than kMaxBodySize announced
    KindUnsupported, // KindUnsupported sent: a memo kind this desktop cannot show
    Cancelled,       // the sender sent SendCancelled
    Broken,          // the connection ended before the body was whole
    Malformed,       // a code not expected here, or a bound broken: nothing more is written
};

struct AcceptEvent {
    enum class Kind {
        OfferArrived,  // OfferMemo while present: call acceptOffer() or declineOffer()
        HandedOver,    // handover() says what; the connection ends
        HeadArrived,   // head() is in; headSupported() says whether the memo can be shown
        BodyProgress,  // bodyReceived() of bodyTotal() bytes are in
        TransferEnded, // transferEnd() says how; on Complete, takeBody() has the body
        Dropped,       // an unbound connection closed: idle too long, broken, or a bound broken
    } kind;
};

// States (what the connection waits for, and where it goes):
//   Dispatch      the first message. OfferMemo: absent -> DeclineOffer with the absence text,
//                 handed over (1), Done; present -> OfferPending. Receipt (22..25) with its
//                 GUID and address blocks -> handed over (11..14), Done. StatusQuery ->
//                 StatusAbsent or StatusPresent, handed over (2, 3), Done. Any other code ->
//                 Draining. A silent kUnboundIdleMs -> Done (dropped). Only the code is read
//                 here: what follows a code that opens no exchange is never framed.
//   Receipt       the GUID block (exactly 16 bytes) and the address block (at most 256);
//                 either out of bounds -> Done (dropped).
//   OfferPending  the desktop's decision: acceptOffer() -> AcceptOffer, AwaitHead (bound);
//                 declineOffer(text) -> DeclineOffer, Done.
//   AwaitHead     MemoHead. A kind with bits 8..15 other than 0 or 1 -> KindUnsupported,
//                 Done; else HeadAccepted -> AwaitBodyStart.
//   AwaitBodyStart  BodyStart's total and first piece. Total 0, an empty first piece or a
//                 total above kMaxBodySize (its piece is read and dropped) -> BodyRefused,
//                 Done; a piece larger than the total -> Done (malformed); else PieceAccepted
//                 -> AwaitPiece.
//   AwaitPiece    BodyMore. A piece beyond the announced total -> Done (malformed); a
//                 non-empty piece -> PieceAccepted, AwaitPiece; the empty block -> Done:
//                 BodyComplete when every announced byte is in, else malformed (no reply).
//                 Room for the body that cannot be had -> BodyRefused, Done, here and above.
//   AwaitKept     (with keepBeforeCompleting()) the whole body is in and handed on: the desktop
//                 keeps the memo, then confirmComplete() -> BodyComplete, Done. Whatever else
//                 comes is dropped; the end of the connection -> Done.
//   Draining      everything is read and dropped; the peer ends it (or the idle time-out).
//   Done          nothing more is read or written; the driver closes the connection.
// In every bound state SendCancelled, any unexpected code, a broken bound or the end of the
// connection finishes the transfer without a body: a memo is never complete unless its last
// empty block came after every announced byte.
class AcceptedConnection : public Endpoint {
public:
    explicit AcceptedConnection(const DeskState& desk);

    void start() override;
    void receive(std::string_view bytes) override;
    void timerExpired() override;
    void connectionLost() override;

    // The desktop's answer to OfferArrived. acceptOffer binds the connection to the memo.
    void acceptOffer();
    void declineOffer(std::string_view reasonText);
    // BodyComplete waits until confirmComplete(): the sender hears that the memo arrived only
    // once the desktop has it on disk (a crash in between leaves the sender reporting a failure
    // rather than a memo nobody has). Call before the body is whole.
    void keepBeforeCompleting() { m_keepFirst = true; }
    // The memo handed on as Complete is kept: BodyComplete goes out and the connection ends.
    void confirmComplete();

    bool bound() const { return m_bound; }
    bool done() const { return m_state == State::Done; }
    // The connection has read nothing yet (a half-open connection is the first to go).
    bool silent() const { return m_silent; }
    Handover handover() const { return m_handover; }
    // Receipts: the code (22..25), the memo's GUID and the reporter's address (raw CP949).
    uint32_t receiptCode() const { return m_receiptCode; }
    const Guid& receiptGuid() const { return m_receiptGuid; }
    std::string_view receiptAddress() const { return blockText(m_receiptBlock); }
    // The memo transfer.
    const MemoHead& head() const { return m_head; }
    bool headSupported() const { return bodyKindSupported(m_head.header.kind); }
    uint64_t bodyTotal() const { return m_total; }
    uint64_t bodyReceived() const { return m_body.size(); }
    // The most the body buffer has ever held allocated, in bytes.
    size_t bodyPeakCapacity() const { return m_peakCapacity; }
    TransferEnd transferEnd() const { return m_end; }
    // Why the exchange ended malformed (for logs and tests).
    const std::string& problem() const { return m_problem; }
    BodyBuffer takeBody() { return std::exchange(m_body, {}); }
    std::vector<AcceptEvent> takeEvents() { return std::exchange(m_events, {}); }

private:
    enum class State {
        Dispatch,
        Receipt,
        OfferPending,
        AwaitHead,
        AwaitBodyStart,
        AwaitPiece,
        AwaitKept,
        Draining,
        Done
    };

    void note(AcceptEvent::Kind kind) { m_events.push_back({kind}); }
    void handOver(Handover h);
    void endTransfer(TransferEnd end, std::string problem = {});
    void drop();
    bool expects(uint32_t code) const;
    void onTransferMessage(const MessageReader::Message& m);
    void onPieceStart(uint32_t length);
    void onPieceData(std::string_view data);
    void onPieceEnd();
    bool appendBody(std::string_view data);

    const DeskState& m_desk;
    std::string m_firstCode; // the first code's bytes as they come
    std::string m_pending;   // bytes that came while the offer waited for the desktop
    MessageReader m_reader{From::Initiator};
    State m_state = State::Dispatch;
    bool m_bound = false;
    bool m_silent = true;
    bool m_keepFirst = false;
    Handover m_handover = Handover::None;
    uint32_t m_receiptCode = 0;
    Guid m_receiptGuid;
    std::string m_receiptBlock;
    MemoHead m_head;
    uint64_t m_total = 0;
    bool m_firstPiece = false;   // the piece being read is BodyStart's
    bool m_discardPiece = false; // the piece of a refused body: read, not kept
    uint32_t m_pieceLength = 0;
    BodyBuffer m_body;
    size_t m_peakCapacity = 0;
    TransferEnd m_end = TransferEnd::Open;
    std::string m_problem;
    std::vector<AcceptEvent> m_events;
};

} // namespace dm::peer
