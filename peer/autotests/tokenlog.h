// SPDX-License-Identifier: MIT
// The tokens a MessageReader yields for a stream fed in slices, one line each (piece runs
// joined), so that two slicings can be compared.
#pragma once

#include "peer/wire.h"

#include <string>
#include <string_view>
#include <vector>

namespace dm::peer::test {

// Feeds the stream to a single reader in chunks of slice bytes and logs each token as one line.
// The data of consecutive PieceData and Opaque tokens is joined and written out at PieceEnd, so
// the log does not depend on where the reader split the data. slice must be at least 1; with 0, no
// bytes are consumed and the loop never ends.
inline std::vector<std::string> tokenLog(From from, std::string_view stream, size_t slice) {
    using Token = MessageReader::Token;
    MessageReader reader(from);
    std::vector<std::string> out;
    std::string run;
    while (!stream.empty()) {
        std::string_view chunk = stream.substr(0, slice);
        stream.remove_prefix(chunk.size());
        // next consumes bytes from the front of chunk. This loop drains the chunk until the reader
        // needs more, and only then is the next chunk taken.
        for (Token t; (t = reader.next(chunk)) != Token::NeedMore;) {
            switch (t) {
            case Token::Message: {
                const auto& m = reader.message();
                std::string line = "msg " + std::to_string(m.code) + (m.known ? "" : "?");
                if (!m.block.empty()) line += " block=" + m.block;
                if (m.code == uint32_t(Code::BodyStart)) line += " total=" + std::to_string(m.total);
                if (m.code == uint32_t(Code::MemoHead))
                    line += " recipients=" + std::to_string(m.head.recipients.size()) + " sender=" + m.head.sender.name;
                if (isReceiptCode(m.code)) line += " guid=" + m.guid.toString();
                out.push_back(std::move(line));
                break;
            }
            case Token::PieceStart:
                out.push_back("start " + std::to_string(reader.pieceLength()));
                break;
            case Token::PieceData:
            case Token::Opaque:
                run += reader.data();
                break;
            case Token::PieceEnd:
                out.push_back("piece " + run);
                run.clear();
                break;
            // The first Bad token ends the log, and no later bytes are read.
            case Token::Bad:
                out.push_back("bad " + reader.error());
                return out;
            case Token::NeedMore:
                break;
            }
        }
    }
    // Data left over without a PieceEnd came from Opaque tokens after the framing ended.
    if (!run.empty()) out.push_back("opaque " + run);
    return out;
}

} // namespace dm::peer::test
