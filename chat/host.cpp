// SPDX-License-Identifier: MIT
#include "chat/host.h"

#include "chat/face.h"
#include "platform/cp949.h"
#include "platform/hangul.h"

#include <algorithm>

namespace dm::chat {

struct ChatHost::Connection {
    uint64_t id = 0;
    std::string peerAddress;
    FrameReader reader{Reader::Host};
    bool heard = false;
    bool inRoom = false;
    bool identified = false;
    bool closing = false;
    bool lagging = false; // its queue would have overflowed: to be dropped
    bool abandoned = false;
    bool touched = false;
    Identity who;
    FaceImage face;
    std::string out;
    size_t outStart = 0;

    size_t queued() const { return out.size() - outStart; }
};

namespace {

// A notice about a participant: the text around its chat name (CP949, as it came).
std::string aboutName(const char* beforeUtf8, std::string_view chatName, const char* afterUtf8) {
    return cp949::fromUtf8(beforeUtf8) + std::string(chatName) + cp949::fromUtf8(afterUtf8);
}

} // namespace

ChatHost::ChatHost(std::string hostNameUtf8, HostLimits limits)
    : m_hostName(std::move(hostNameUtf8)), m_limits(limits), m_waiting(limits.maxWaiting) {}

ChatHost::~ChatHost() = default;

ChatHost::Connection* ChatHost::find(uint64_t id) const {
    for (const auto& c : m_connections)
        if (c->id == id) return c.get();
    return nullptr;
}

uint64_t ChatHost::accept(std::string peerAddress) {
    auto c = std::make_unique<Connection>();
    c->id = m_nextId++;
    c->peerAddress = std::move(peerAddress);
    const uint64_t id = c->id;
    m_connections.push_back(std::move(c));
    if (m_shutDown) {
        drop(*m_connections.back(), false, Close::Abort);
        return id;
    }
    // Connections that never say ChatHello must not keep colleagues out.
    if (const std::optional<uint64_t> evicted = m_waiting.admit(id))
        if (Connection* old = find(*evicted)) drop(*old, false, Close::Abort);
    return id;
}

void ChatHost::receive(uint64_t id, std::string_view bytes) {
    Connection* c = find(id);
    if (!c || c->closing) return; // on its way out: read and dropped
    if (!c->heard && !bytes.empty()) {
        c->heard = true;
        m_waiting.heard(id);
    }
    while (!c->closing) {
        const FrameReader::Token t = c->reader.next(bytes);
        if (t == FrameReader::Token::NeedMore) break;
        if (t == FrameReader::Token::Bad) {
            drop(*c, true, Close::Abort);
            break;
        }
        if (t == FrameReader::Token::Message) handle(*c, c->reader.message());
    }
    dropLaggards();
}

void ChatHost::connectionLost(uint64_t id) {
    Connection* c = find(id);
    if (!c) return;
    if (!c->closing) drop(*c, true, Close::Abort); // also a client that broke off mid-message
    forget(id);
    dropLaggards();
}

void ChatHost::handle(Connection& c, const Message& m) {
    const Code code = Code(m.code);
    if (code == Code::ChatInvite) {
        HostEvent e;
        e.kind = HostEvent::Kind::Invited;
        e.connection = c.id;
        e.invitation = m.invitation;
        m_events.push_back(std::move(e));
        // The inviter's connection carries nothing else; it goes without a leave notice unless it
        // had joined the room.
        drop(c, c.identified, Close::Flush);
        return;
    }
    if (!c.inRoom) {
        if (code == Code::ChatHello) welcome(c);
        else if (code == Code::ChatBye || code == Code::ChatMove) drop(c, false, Close::Flush);
        // Identity, faces and lines before ChatHello: nobody in the room to tell.
        return;
    }
    switch (code) {
    case Code::ChatIdentity: identify(c, m); break;
    case Code::ChatFace: storeFace(c, m); break;
    case Code::ChatSay:
    case Code::ChatWhisper: relay(c, m); break;
    case Code::ChatBye:
    case Code::ChatMove: drop(c, true, Close::Flush); break;
    default: break; // a second ChatHello
    }
}

void ChatHost::welcome(Connection& c) {
    if (roomSize() + 1 > m_limits.maxRoom) {
        enqueue(c, encodeEmpty(Code::ChatNoEntry));
        drop(c, false, Close::Flush);
        return;
    }
    c.inRoom = true;
    m_waiting.leave(c.id);
    enqueue(c, encodeNotice(cp949::fromUtf8(">>> " + m_hostName + hangul::withParticle(m_hostName) +
                                            " 연결이 되었습니다.")));
}

void ChatHost::identify(Connection& c, const Message& m) {
    const bool joining = !c.identified && m.flag == kIdentityJoining;
    c.who = m.who;
    // The address the room knows a participant by is the one its connection comes from, so
    // nobody can speak or be whispered to under another desktop's address.
    c.who.address = c.peerAddress;
    c.who.face = std::clamp(c.who.face, 0, kCustomFace);
    c.identified = true;
    const FaceImage* face = &c.face;
    if (!joining) {
        toRoom(encodeNotice(aboutName(">>> '", c.who.chatName, "'님이 대화명,얼굴을 변경했습니다.")));
        toRoom(encodeMember(MemberKind::Changed, c.who, face));
        return;
    }
    toRoom(encodeNotice(aboutName(">>> '", c.who.chatName, "'님이 입실 하였습니다.")));
    for (const auto& other : m_connections)
        if (other.get() != &c && other->inRoom && other->identified && !other->closing)
            enqueue(c, encodeMember(MemberKind::Present, other->who, &other->face));
    toRoom(encodeMember(MemberKind::Present, c.who, face));
    HostEvent e;
    e.kind = HostEvent::Kind::Joined;
    e.connection = c.id;
    e.who = c.who;
    m_events.push_back(std::move(e));
}

void ChatHost::storeFace(Connection& c, const Message& m) {
    if (!decodeFace(m.face)) { // bitmaps that do not hold what they declare never reach the room
        drop(c, true, Close::Abort);
        return;
    }
    c.face = m.face;
    c.who.face = kCustomFace;
    if (!c.identified) return;
    toRoom(encodeNotice(aboutName(">>> '", c.who.chatName, "'님이 얼굴을 변경했습니다.")));
    toRoom(encodeMember(MemberKind::Changed, c.who, &c.face));
}

void ChatHost::relay(Connection& from, const Message& m) {
    const std::string line = encodeLine(from.peerAddress, m.text);
    if (Code(m.code) == Code::ChatSay) return toRoom(line);
    // One participant only: of two at one address, the desktop that came back on a new
    // connection is the later one, while its old connection may be dead without anyone knowing.
    for (auto to = m_connections.rbegin(); to != m_connections.rend(); ++to)
        if ((*to)->inRoom && (*to)->identified && !(*to)->closing && (*to)->who.address == m.address) {
            enqueue(**to, line);
            return;
        }
}

void ChatHost::toRoom(std::string_view frame, const Connection* except) {
    for (const auto& c : m_connections)
        if (c.get() != except && c->inRoom && c->identified && !c->closing) enqueue(*c, frame);
}

void ChatHost::enqueue(Connection& c, std::string_view frame) {
    if (c.closing || c.lagging) return;
    if (c.queued() + frame.size() > m_limits.maxQueuedBytes) {
        c.lagging = true;
        return;
    }
    c.out.append(frame);
    touch(c);
}

void ChatHost::drop(Connection& c, bool notice, Close how) {
    if (c.closing) return;
    const bool wasMember = c.inRoom && c.identified;
    c.closing = true;
    m_waiting.leave(c.id);
    if (how == Close::Abort) {
        c.out.clear();
        c.outStart = 0;
        c.abandoned = true;
    }
    touch(c);
    if (notice && wasMember) {
        toRoom(encodeNotice(aboutName(">>> '", c.who.chatName, "'님이 퇴실 하였습니다.")));
        // Windows list participants by address. A desktop that came back on a new connection
        // before its old one was found dead is still here: the room hears of it again instead of
        // losing its address.
        for (const auto& other : m_connections)
            if (other.get() != &c && other->inRoom && other->identified && !other->closing &&
                other->who.address == c.who.address)
                return toRoom(encodeMember(MemberKind::Present, other->who, &other->face));
        toRoom(encodeMember(MemberKind::Left, c.who, nullptr));
    }
}

void ChatHost::dropLaggards() {
    for (bool found = true; found;) {
        found = false;
        for (const auto& c : m_connections) {
            if (c->lagging && !c->closing) {
                c->lagging = false;
                drop(*c, true, Close::Abort);
                found = true;
            }
        }
    }
}

void ChatHost::refuse(uint64_t id) {
    Connection* c = find(id);
    if (!c || c->closing || !c->inRoom) return;
    enqueue(*c, encodeEmpty(Code::ChatRefused));
    enqueue(*c, encodeEmpty(Code::ChatNoEntry));
    toRoom(encodeNotice(aboutName(">>> '", c->who.chatName, "'님은 짐긴 대화방에서 받아 들여지지 않았습니다.")));
    drop(*c, true, Close::Flush);
    dropLaggards();
}

void ChatHost::shutdown() {
    m_shutDown = true;
    const std::string closingFrame = encodeEmpty(Code::ChatHostClosing);
    for (const auto& c : m_connections) {
        if (c->closing) continue;
        c->out.append(closingFrame); // the last word goes out whatever is queued
        c->closing = true;
        touch(*c);
    }
}

void ChatHost::touch(Connection& c) {
    if (c.touched) return;
    c.touched = true;
    m_touched.push_back(c.id);
}

std::vector<uint64_t> ChatHost::takeTouched() {
    std::vector<uint64_t> out;
    out.swap(m_touched);
    for (uint64_t id : out)
        if (Connection* c = find(id)) c->touched = false;
    return out;
}

std::string_view ChatHost::pending(uint64_t id) const {
    const Connection* c = find(id);
    return c ? std::string_view(c->out).substr(c->outStart) : std::string_view();
}

void ChatHost::sent(uint64_t id, size_t n) {
    Connection* c = find(id);
    if (!c) return;
    c->outStart += std::min(n, c->queued());
    if (c->outStart == c->out.size()) {
        c->out.clear();
        c->outStart = 0;
    } else if (c->outStart > 65536 && c->outStart > c->out.size() / 2) {
        c->out.erase(0, c->outStart);
        c->outStart = 0;
    }
}

bool ChatHost::closing(uint64_t id) const {
    const Connection* c = find(id);
    return !c || c->closing;
}

bool ChatHost::abandoned(uint64_t id) const {
    const Connection* c = find(id);
    return !c || c->abandoned;
}

std::vector<HostEvent> ChatHost::takeEvents() {
    std::vector<HostEvent> out;
    out.swap(m_events);
    return out;
}

void ChatHost::forget(uint64_t id) {
    m_waiting.leave(id);
    std::erase_if(m_connections, [id](const auto& c) { return c->id == id; });
}

std::vector<ChatHost::Member> ChatHost::members() const {
    std::vector<Member> out;
    for (const auto& c : m_connections)
        if (!c->closing) out.push_back({c->id, c->peerAddress, c->inRoom, c->identified, c->who, c->face});
    return out;
}

size_t ChatHost::roomSize() const {
    return size_t(std::count_if(m_connections.begin(), m_connections.end(),
                                [](const auto& c) { return c->inRoom && !c->closing; }));
}

} // namespace dm::chat
