// SPDX-License-Identifier: MIT
#include "chat/client.h"

#include "platform/cp949.h"

namespace dm::chat {
namespace {

// An event that carries only its kind, for endings that have no data.
ClientEvent eventOf(ClientEvent::Kind kind) {
    ClientEvent e;
    e.kind = kind;
    return e;
}

} // namespace

// An empty custom face counts as none, so start and changeIdentity never send an empty ChatFace.
ChatClient::ChatClient(Identity me, std::optional<FaceImage> face, int joinTimeoutMs)
    : m_me(std::move(me)), m_face(std::move(face)), m_joinTimeoutMs(joinTimeoutMs) {
    if (m_face && m_face->empty()) m_face.reset();
}

std::string ChatClient::sayLine(std::string_view chatName, std::string_view text) {
    return std::string(chatName) + ": " + std::string(text);
}

std::string ChatClient::whisperLine(std::string_view chatName, std::string_view text) {
    // The marker is converted to CP949 so the whole line is in one encoding; the name and text are
    // already CP949 bytes.
    return std::string(chatName) + cp949::fromUtf8("(귓속말)") + ": " + std::string(text);
}

// Sends the join in order: hello, identity marked as joining, then the face if there is one. The
// timer waits for the host's first whole message.
void ChatClient::start() {
    m_started = true;
    write(encodeEmpty(Code::ChatHello));
    write(encodeIdentity(m_me, kIdentityJoining));
    if (m_face) write(encodeFace(*m_face));
    startTimer(m_joinTimeoutMs);
}

// Fires only if no message came and the connection has not already ended, so it cannot add a
// second ending event.
void ChatClient::timerExpired() {
    if (!m_heard && !m_ended) end(ClientEvent::Kind::NoAnswer);
}

// Decodes frames until the bytes run out or an ending. Whatever follows an ending in `bytes` is
// ignored.
void ChatClient::receive(std::string_view bytes) {
    while (!m_ended) {
        const FrameReader::Token t = m_reader.next(bytes);
        if (t == FrameReader::Token::NeedMore) return;
        if (t == FrameReader::Token::Skipped) continue;
        if (t == FrameReader::Token::Bad) return end(ClientEvent::Kind::Broken);
        if (!m_heard) { // only a message of a known code: a stream of skipped ones says nothing
            m_heard = true;
            stopTimer();
        }
        const Message& m = m_reader.message();
        ClientEvent e;
        switch (Code(m.code)) {
        case Code::ChatNotice:
            e.kind = ClientEvent::Kind::Notice;
            e.text = m.text;
            break;
        case Code::ChatLine:
            e.kind = ClientEvent::Kind::Line;
            e.address = m.address;
            e.text = m.text;
            break;
        case Code::ChatMember:
            e.kind = ClientEvent::Kind::Member;
            e.memberKind = MemberKind(m.memberKind);
            e.who = m.who;
            e.customFace = m.customFace;
            e.face = m.face;
            break;
        case Code::ChatNoEntry: e.kind = ClientEvent::Kind::NoEntry; break;
        case Code::ChatRefused: e.kind = ClientEvent::Kind::Refused; break;
        // Returns after end(), so frames after the host's closing notice are not read.
        case Code::ChatHostClosing: return end(ClientEvent::Kind::HostClosing);
        // Known codes with no event are dropped, but they have already stopped the timer.
        default: continue;
        }
        m_events.push_back(std::move(e));
    }
}

// Records Lost once. It does not ask for a close, since the connection is already gone.
void ChatClient::connectionLost() {
    if (m_ended) return;
    m_ended = true;
    m_events.push_back(eventOf(ClientEvent::Kind::Lost));
}

// Sets m_ended first, so receive's loop stops after this frame, then asks the driver to close.
void ChatClient::end(ClientEvent::Kind why) {
    m_ended = true;
    m_events.push_back(eventOf(why));
    requestClose();
}

// The line is returned even when not open, and then nothing is sent.
std::string ChatClient::say(std::string_view text) {
    std::string line = sayLine(m_me.chatName, text);
    if (open()) write(encodeSay(line));
    return line;
}

std::string ChatClient::whisper(std::string_view targetAddress, std::string_view text) {
    std::string line = whisperLine(m_me.chatName, text);
    if (open()) write(encodeWhisper(targetAddress, line));
    return line;
}

// The new identity is kept even before start(), so a later start() sends it in the join.
void ChatClient::changeIdentity(Identity me, std::optional<FaceImage> face) {
    m_me = std::move(me);
    m_face = std::move(face);
    if (m_face && m_face->empty()) m_face.reset();
    if (!open()) return;
    write(encodeIdentity(m_me, kIdentityChanged));
    if (m_face) write(encodeFace(*m_face));
}

// Before start() or after an ending this does nothing. Leaving queues no event of its own.
void ChatClient::leave(bool moving) {
    if (!open()) return;
    write(encodeEmpty(moving ? Code::ChatMove : Code::ChatBye));
    m_ended = true;
    requestClose();
}

// Hands over all queued events and leaves the queue empty.
std::vector<ClientEvent> ChatClient::takeEvents() {
    std::vector<ClientEvent> out;
    out.swap(m_events);
    return out;
}

} // namespace dm::chat
