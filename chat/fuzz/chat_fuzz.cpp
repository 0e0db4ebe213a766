// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the chat protocol: the frame reader of each side (one slicing
// against another must give the same messages, and no text or bitmap beyond its bound), the
// room's host as what a participant sends next to a participant that reads, a window's
// connection as what a host sends, and the custom faces that come with them.
#include "chat/client.h"
#include "chat/face.h"
#include "chat/host.h"
#include "chat/room.h"
#include "chat/wire.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace dm::chat;

namespace {

struct Outcome {
    std::vector<std::string> messages; // each message's code and fields, flattened
    bool bad = false;
};

Outcome readInSlices(Reader side, std::string_view input, size_t slice) {
    FrameReader reader(side);
    Outcome out;
    for (size_t at = 0; at < input.size() && !out.bad; at += slice) {
        std::string_view piece = input.substr(at, slice);
        for (;;) {
            const FrameReader::Token t = reader.next(piece);
            if (t == FrameReader::Token::NeedMore) break;
            if (t == FrameReader::Token::Bad) {
                out.bad = true;
                break;
            }
            if (t != FrameReader::Token::Message) continue;
            const Message& m = reader.message();
            for (const std::string* text : {&m.text, &m.address, &m.who.chatName, &m.who.address, &m.who.name,
                                            &m.who.email, &m.invitation.inviterName, &m.invitation.roomAddress})
                if (text->size() >= kMaxTextBlock) std::abort();
            if (m.face.mask.size() > kMaxBitmapBlock || m.face.colour.size() > kMaxBitmapBlock) std::abort();
            if (std::optional<FacePixels> face = decodeFace(m.face)) {
                if (face->width > kMaxFaceSide || face->height > kMaxFaceSide ||
                    face->argb.size() != size_t(face->width) * size_t(face->height))
                    std::abort();
            }
            out.messages.push_back(std::to_string(m.code) + '|' + m.text + '|' + m.address + '|' + m.who.chatName +
                                   '|' + m.face.mask + '|' + m.face.colour + '|' + std::to_string(m.who.face));
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t slice = (size_t(data[0] % 61) + 1) * (size > 8192 ? 97 : 1);
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    for (Reader side : {Reader::Host, Reader::Client}) {
        const Outcome whole = readInSlices(side, input, input.size() + 1);
        const Outcome sliced = readInSlices(side, input, slice);
        if (whole.bad != sliced.bad || whole.messages != sliced.messages) std::abort();
    }

    // A host with one participant that reads everything and one that sends the input.
    HostLimits limits;
    limits.maxQueuedBytes = 1 << 16;
    ChatHost host("하늘", limits);
    const uint64_t listener = host.accept("10.0.0.2");
    host.receive(listener, encodeEmpty(Code::ChatHello) + encodeIdentity({"a", "x", "b", "c", 1}, 0));
    const uint64_t sender = host.accept("10.0.0.3");
    for (size_t at = 0; at < input.size(); at += slice) {
        host.receive(sender, input.substr(at, slice));
        for (uint64_t id : host.takeTouched()) host.sent(id, host.pending(id).size());
        for (const HostEvent& e : host.takeEvents())
            if (e.kind == HostEvent::Kind::Joined) host.refuse(e.connection);
        if (host.roomSize() > limits.maxRoom) std::abort();
    }
    host.connectionLost(sender);
    host.shutdown();

    // A window's connection reading the input as its host's messages, and what it shows.
    ChatClient client({"me", "10.0.0.5", "n", "e", 0}, std::nullopt);
    client.start();
    Roster roster;
    for (size_t at = 0; at < input.size(); at += slice) {
        client.receive(input.substr(at, slice));
        for (const ClientEvent& e : client.takeEvents()) {
            if (e.kind == ClientEvent::Kind::Member) roster.apply(e.memberKind, e.who, e.customFace, e.face);
            if (e.kind == ClientEvent::Kind::Line) showLine(roster, e.address, e.text);
        }
        client.takeOutput();
    }
    return 0;
}
