// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to both sides of the memo protocol: the message reader of each
// direction (one slicing against another must give the same tokens), the accepting side from
// its first code and from an accepted offer on, and the sending side as its replies. Checks
// the bounds the receiving side promises: nothing beyond the announced total, no body room
// beyond it, no completed memo short of it.
#include "peer/acceptor.h"
#include "peer/bodybuffer.h"
#include "peer/initiator.h"
#include "peer/wire.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace dm::peer;

namespace {

class Desk : public DeskState {
public:
    bool absent() const override { return false; }
    std::string absenceText() const override { return "away"; }
};

std::vector<std::string> tokens(From from, std::string_view stream, size_t slice) {
    MessageReader reader(from);
    std::vector<std::string> out;
    std::string piece;
    while (!stream.empty()) {
        std::string_view chunk = stream.substr(0, slice);
        stream.remove_prefix(chunk.size());
        for (MessageReader::Token t; (t = reader.next(chunk)) != MessageReader::Token::NeedMore;) {
            switch (t) {
            case MessageReader::Token::Message: {
                const auto& m = reader.message();
                out.push_back("m" + std::to_string(m.code) + "/" + m.block + "/" + std::to_string(m.total) + "/" +
                              std::to_string(m.head.recipients.size()) + "/" + m.head.sender.name);
                break;
            }
            case MessageReader::Token::PieceStart:
                out.push_back("s" + std::to_string(reader.pieceLength()));
                break;
            case MessageReader::Token::PieceData:
                piece += reader.data();
                break;
            case MessageReader::Token::PieceEnd:
                out.push_back("p" + piece);
                piece.clear();
                break;
            case MessageReader::Token::Opaque:
                piece += reader.data();
                break;
            case MessageReader::Token::Bad:
                out.push_back("bad");
                return out;
            case MessageReader::Token::NeedMore:
                break;
            }
        }
    }
    if (!piece.empty()) out.push_back("rest" + piece);
    return out;
}

void checkAcceptor(AcceptedConnection& a, std::string_view input, size_t slice) {
    for (size_t at = 0; at < input.size() && !a.done(); at += slice) {
        a.receive(input.substr(at, slice));
        for (AcceptEvent e : a.takeEvents())
            if (e.kind == AcceptEvent::Kind::OfferArrived) a.acceptOffer();
        if (a.bodyReceived() > a.bodyTotal() || a.bodyTotal() > 0xFFFFFFFFull) std::abort();
        if (a.bodyPeakCapacity() > kMaxBodySize || (a.bodyTotal() && a.bodyPeakCapacity() > a.bodyTotal()))
            std::abort();
        a.takeOutput();
    }
    a.connectionLost();
    const uint64_t total = a.bodyTotal();
    const TransferEnd end = a.transferEnd();
    const BodyBuffer body = a.takeBody();
    if (end == TransferEnd::Complete ? body.size() != total : !body.empty()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t slice = size_t(data[0] % 61) + 1;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    for (From from : {From::Initiator, From::Acceptor})
        if (tokens(from, input, input.size() + 1) != tokens(from, input, slice)) std::abort();

    Desk desk;
    {
        AcceptedConnection fresh(desk);
        fresh.start();
        checkAcceptor(fresh, input, slice);
    }
    {
        AcceptedConnection bound(desk);
        bound.start();
        bound.receive(encodeCode(Code::OfferMemo));
        bound.acceptOffer();
        checkAcceptor(bound, input, slice);
    }
    {
        const std::string body(5000, 'b');
        MemoSender sender(MemoHead{}, body);
        sender.start();
        for (size_t at = 0; at < input.size() && !sender.finished(); at += slice) {
            sender.receive(input.substr(at, slice));
            sender.takeOutput();
            if (sender.bodyBytesSent() > body.size()) std::abort();
        }
        sender.timerExpired();
        if (!sender.finished()) std::abort();
    }
    return 0;
}
