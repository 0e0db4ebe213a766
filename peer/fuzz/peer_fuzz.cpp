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

#include "peer/autotests/testdesk.h"
#include "peer/autotests/tokenlog.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace dm::peer;
using dm::peer::test::Desk;
using dm::peer::test::tokenLog;

namespace {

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
    // Small inputs are fed in slices down to single bytes; large ones in coarser slices that
    // still cut messages anywhere, so that the fuzzer keeps its pace.
    const size_t slice = (size_t(data[0] % 61) + 1) * (size > 8192 ? 97 : 1);
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    for (From from : {From::Initiator, From::Acceptor})
        if (tokenLog(from, input, input.size() + 1) != tokenLog(from, input, slice)) std::abort();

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
        AcceptedConnection kept(desk); // as the desktop takes memos: BodyComplete once it is kept
        kept.start();
        kept.keepBeforeCompleting();
        kept.receive(encodeCode(Code::OfferMemo));
        kept.acceptOffer();
        checkAcceptor(kept, input, slice);
        kept.confirmComplete();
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
