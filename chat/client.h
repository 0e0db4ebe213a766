// SPDX-License-Identifier: MIT
// A chat window's connection to the room it is in, without I/O: joining (ChatHello, the
// identity, the custom face), lines and whispers said, a changed name or face, leaving, and
// the host's messages turned into events. It is a peer::Endpoint, so the memo protocol's
// drivers carry it.
#pragma once

#include "chat/wire.h"
#include "peer/endpoint.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm::chat {

// A host answers a joining window at once (its greeting, or ChatNoEntry); one that has said
// nothing this long is taken for a desktop whose room is not there.
inline constexpr int kJoinTimeoutMs = 12500;

struct ClientEvent {
    enum class Kind {
        Notice,      // text
        Line,        // address (the speaker), text (the line)
        Member,      // memberKind, who, customFace, face
        NoEntry,     // the room is full, or the host refused us
        Refused,     // the locked room's host said no
        HostClosing, // the host's program ends; the connection is closed
        Broken,      // the host sent what no host sends (error()); the connection is closed
        Lost,        // the connection ended
        NoAnswer,    // the host said nothing within the join time-out; the connection is closed
    };
    Kind kind = Kind::Notice;
    std::string address, text;
    MemberKind memberKind = MemberKind::Present;
    Identity who;
    bool customFace = false;
    FaceImage face;
};

class ChatClient : public peer::Endpoint {
public:
    // `me`: our chat name, address, name, e-mail and built-in face (CP949); `face`: our custom
    // face, when we have one.
    ChatClient(Identity me, std::optional<FaceImage> face, int joinTimeoutMs = kJoinTimeoutMs);

    // ---- peer::Endpoint
    void start() override; // ChatHello, ChatIdentity (joining), ChatFace
    void receive(std::string_view bytes) override;
    void timerExpired() override;
    void connectionLost() override;

    // ---- What the window does
    // Says `text`: the line is our chat name, ": " and the text. Returns the line sent.
    std::string say(std::string_view text);
    // Whispers `text` to the participant at `targetAddress`: the line is our chat name,
    // "(귓속말)", ": " and the text. Returns the line sent (the host does not echo it to us).
    std::string whisper(std::string_view targetAddress, std::string_view text);
    // Our name or face changed: ChatIdentity (changed) and, with a custom face, ChatFace.
    void changeIdentity(Identity me, std::optional<FaceImage> face);
    // Leaves the room: ChatBye, or ChatMove when the host did not let us in; then closes.
    void leave(bool moving);

    const Identity& me() const { return m_me; }
    bool open() const { return m_started && !m_ended; }
    std::vector<ClientEvent> takeEvents();
    const std::string& error() const { return m_reader.error(); }

    // The lines as they go on the wire (also shown locally for our own whispers).
    static std::string sayLine(std::string_view chatName, std::string_view text);
    static std::string whisperLine(std::string_view chatName, std::string_view text);

private:
    void end(ClientEvent::Kind why);

    Identity m_me;
    std::optional<FaceImage> m_face;
    FrameReader m_reader{Reader::Client};
    std::vector<ClientEvent> m_events;
    int m_joinTimeoutMs;
    bool m_started = false;
    bool m_heard = false; // a whole message of the host's came in
    bool m_ended = false;
};

// An invitation on its own connection to the invitee's host: ChatInvite, then the close.
class InviteSender : public peer::Endpoint {
public:
    explicit InviteSender(Invitation invitation) : m_invitation(std::move(invitation)) {}
    void start() override {
        write(encodeInvite(m_invitation));
        requestClose();
    }
    void receive(std::string_view) override {}
    void timerExpired() override {}
    void connectionLost() override {}

private:
    Invitation m_invitation;
};

} // namespace dm::chat
