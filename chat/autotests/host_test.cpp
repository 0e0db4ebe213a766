// SPDX-License-Identifier: MIT
// The room's host in memory: greetings, joining, relaying, whispers, the full and the locked
// room, faces, invitations, leaving in every way, malformed messages, and a participant that
// stops reading.
#include "chat/autotests/roomharness.h"
#include "chat/face.h"
#include "chat/room.h"
#include "platform/cp949.h"
#include "platform/le.h"

#include <gtest/gtest.h>

using namespace dm;
using namespace dm::chat;
using dm::chat::test::RoomHarness;
using Kind = ClientEvent::Kind;

namespace {

// Converts a UTF-8 literal to the CP949 bytes the room carries, so that expectations compare in
// the same encoding as what the host sends out.
std::string cp(const std::string& utf8) {
    return cp949::fromUtf8(utf8);
}

// Builds an identity from a chat name and a claimed address. The real name is the chat name plus "
// 씨", and both names go through cp. The email is the chat name at example.com and is left as
// UTF-8, which the newcomer test checks byte for byte.
Identity me(const std::string& chatNameUtf8, const std::string& address, int face = 0) {
    return {cp(chatNameUtf8), address, cp(chatNameUtf8 + " 씨"), chatNameUtf8 + "@example.com", face};
}

// A 2-by-2 face in which one pixel is 0, encoded with encodeFace so that tests can compare what
// the room relays with exactly what was sent.
FaceImage smallFace() {
    FacePixels p{2, 2, {0xFF112233, 0, 0xFF445566, 0xFF778899}};
    return encodeFace(p);
}

// Collects, in the order they arrived, the UTF-8 chat names from every Member event of the given
// kind that the peer heard. A name reported twice is listed twice, so the equality checks also
// prove that nothing was repeated.
std::vector<std::string> memberNames(const RoomHarness::Peer& p, MemberKind kind) {
    std::vector<std::string> out;
    for (const ClientEvent& e : RoomHarness::heard(p, Kind::Member))
        if (e.memberKind == kind) out.push_back(cp949::toUtf8(e.who.chatName));
    return out;
}

} // namespace

// The greeting puts 과 after a name ending in a consonant sound (하늘, Kim) and 와 after one ending in
// a vowel (바다, Lee). Each pair gets a fresh room, so the first notice the joiner hears is the
// greeting.
TEST(ChatHost, GreetingTakesTheParticleOfTheHostsName) {
    for (auto [host, greeting] : {std::pair{"하늘", ">>> 하늘과 연결이 되었습니다."}, std::pair{"바다", ">>> 바다와 연결이 되었습니다."},
                                  std::pair{"Kim", ">>> Kim과 연결이 되었습니다."}, std::pair{"Lee", ">>> Lee와 연결이 되었습니다."}}) {
        RoomHarness room(host);
        auto& a = room.join("10.0.0.2", me("철수", "10.0.0.2"));
        ASSERT_FALSE(RoomHarness::notices(a).empty());
        EXPECT_EQ(RoomHarness::notices(a)[0], cp(greeting));
    }
}

// B's notices are exactly the greeting followed by its own arrival. Its Present list names A
// before itself, so the existing members reach a newcomer before the newcomer hears about itself.
TEST(ChatHost, NewcomerLearnsTheRoomAndTheRoomLearnsTheNewcomer) {
    RoomHarness room;
    auto& a = room.join("10.0.0.2", me("철수", "10.0.0.2", 4));
    auto& b = room.join("10.0.0.3", me("영희", "10.0.0.3", 7));
    EXPECT_EQ(RoomHarness::notices(b),
              (std::vector<std::string>{cp(">>> 하늘과 연결이 되었습니다."), cp(">>> '영희'님이 입실 하였습니다.")}));
    EXPECT_EQ(memberNames(b, MemberKind::Present), (std::vector<std::string>{"철수", "영희"}));
    EXPECT_EQ(RoomHarness::notices(a).back(), cp(">>> '영희'님이 입실 하였습니다."));
    EXPECT_EQ(memberNames(a, MemberKind::Present), (std::vector<std::string>{"철수", "영희"}));
    // The first Member event B hears is about A, and A's face index, CP949 real name and UTF-8
    // email arrive unchanged.
    const ClientEvent aboutA = RoomHarness::heard(b, Kind::Member)[0];
    EXPECT_EQ(aboutA.who.face, 4);
    EXPECT_EQ(aboutA.who.name, cp("철수 씨"));
    EXPECT_EQ(aboutA.who.email, "철수@example.com");
    // Two joins give exactly two host events, and the second is the Joined event for B.
    ASSERT_EQ(room.events.size(), 2u);
    EXPECT_EQ(room.events[1].kind, HostEvent::Kind::Joined);
    EXPECT_EQ(room.events[1].who.chatName, cp("영희"));
}

TEST(ChatHost, LinesGoToEveryoneUnderTheAddressTheyCameFrom) {
    RoomHarness room;
    auto& a = room.join("10.0.0.2", me("철수", "10.0.0.2"));
    // B claims A's address; the room knows B by the address its connection comes from.
    auto& b = room.join("10.0.0.3", me("영희", "10.0.0.2"));
    // The client's say adds the "영희: " prefix itself. The text is passed without conversion, so
    // the expected line is the CP949 prefix followed by the raw bytes.
    b.client->say("안녕");
    room.pump();
    for (auto* p : {&a, &b}) {
        const auto lines = RoomHarness::heard(*p, Kind::Line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].address, "10.0.0.3");
        EXPECT_EQ(lines[0].text, cp("영희: ") + "안녕");
    }
    EXPECT_EQ(RoomHarness::heard(a, Kind::Member).back().who.address, "10.0.0.3");
}

TEST(ChatHost, WhisperReachesOnlyTheParticipantAtItsAddress) {
    RoomHarness room;
    auto& a = room.join("10.0.0.2", me("철수", "10.0.0.2"));
    auto& b = room.join("10.0.0.3", me("영희", "10.0.0.3"));
    auto& c = room.join("10.0.0.4", me("민수", "10.0.0.4"));
    // whisper returns the formatted line "name(귓속말): text" for the whisperer to show itself. The
    // recipient gets the same bytes, tagged with the sender's connection address.
    const std::string line = a.client->whisper("10.0.0.3", cp("비밀"));
    room.pump();
    EXPECT_EQ(line, cp("철수(귓속말): 비밀"));
    ASSERT_EQ(RoomHarness::heard(b, Kind::Line).size(), 1u);
    EXPECT_EQ(RoomHarness::heard(b, Kind::Line)[0].text, line);
    EXPECT_EQ(RoomHarness::heard(b, Kind::Line)[0].address, "10.0.0.2");
    EXPECT_TRUE(RoomHarness::heard(a, Kind::Line).empty()) << "no echo to the whisperer";
    EXPECT_TRUE(RoomHarness::heard(c, Kind::Line).empty());
    // A whisper to an address no member holds reaches nobody, so B still has only one line.
    a.client->whisper("10.9.9.9", "nobody");
    room.pump();
    EXPECT_EQ(RoomHarness::heard(b, Kind::Line).size(), 1u);
}

TEST(ChatHost, TheThirtyThirdConnectionGetsNoEntry) {
    RoomHarness room;
    // Each of the 32 joiners connects from its own address. The claimed address "x" plays no part
    // in admission.
    for (int i = 0; i < 32; ++i) {
        auto& p = room.join("10.0.1." + std::to_string(i), me("p" + std::to_string(i), "x"));
        ASSERT_TRUE(RoomHarness::heard(p, Kind::NoEntry).empty()) << i;
    }
    EXPECT_EQ(room.host.roomSize(), 32u);
    // The 33rd join gets exactly one NoEntry, its connection is closed, and the room size stays at
    // 32.
    auto& late = room.join("10.0.2.1", me("late", "x"));
    EXPECT_EQ(RoomHarness::heard(late, Kind::NoEntry).size(), 1u);
    EXPECT_TRUE(late.closed) << "the host closes a connection it did not let in";
    EXPECT_EQ(room.host.roomSize(), 32u);
    // The first member's latest notice does not contain the refused name, so the rejection was
    // never announced.
    EXPECT_TRUE(RoomHarness::notices(*room.peers[0]).back().find(cp("late")) == std::string::npos)
        << "the room never hears of it";
    // Room again once someone leaves.
    room.peers[5]->client->leave(false);
    room.pump();
    auto& next = room.join("10.0.2.2", me("next", "x"));
    EXPECT_TRUE(RoomHarness::heard(next, Kind::NoEntry).empty());
}

TEST(ChatHost, RefusedNewcomerOfALockedRoomLeavesWithEveryoneTold) {
    RoomHarness room;
    auto& a = room.join("10.0.0.2", me("철수", "10.0.0.2"));
    auto& b = room.join("10.0.0.3", me("영희", "10.0.0.3"));
    ASSERT_EQ(room.events.back().kind, HostEvent::Kind::Joined);
    // refuse takes the connection id carried by the Joined event. B then sees Refused before
    // NoEntry and is closed.
    room.host.refuse(room.events.back().connection);
    room.pump();
    std::vector<Kind> kinds;
    for (const ClientEvent& e : b.events)
        if (e.kind == Kind::Refused || e.kind == Kind::NoEntry) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Refused, Kind::NoEntry}));
    EXPECT_TRUE(b.closed);
    const auto na = RoomHarness::notices(a);
    ASSERT_GE(na.size(), 2u);
    // A hears the refusal notice and then the leave notice, and B shows up in A's Left list
    // exactly once.
    EXPECT_EQ(na[na.size() - 2], cp(">>> '영희'님은 짐긴 대화방에서 받아 들여지지 않았습니다."));
    EXPECT_EQ(na.back(), cp(">>> '영희'님이 퇴실 하였습니다."));
    EXPECT_EQ(memberNames(a, MemberKind::Left), (std::vector<std::string>{"영희"}));
    // Refusing a connection that is already gone changes nothing, and the room holds only A.
    room.host.refuse(b.id); // gone already: nothing
    room.pump();
    EXPECT_EQ(room.host.roomSize(), 1u);
}

TEST(ChatHost, FacesAndChangedNamesReachTheRoom) {
    RoomHarness room;
    auto& a = room.join("10.0.0.2", me("철수", "10.0.0.2"));
    // Passing a face to join makes the room hear a Changed event right after the arrival. That
    // event has customFace set and the same encoded bytes that were sent.
    auto& b = room.join("10.0.0.3", me("영희", "10.0.0.3"), smallFace());
    EXPECT_EQ(RoomHarness::notices(a).back(), cp(">>> '영희'님이 얼굴을 변경했습니다."));
    const ClientEvent changed = RoomHarness::heard(a, Kind::Member).back();
    EXPECT_EQ(changed.memberKind, MemberKind::Changed);
    EXPECT_TRUE(changed.customFace);
    EXPECT_EQ(changed.face, smallFace());

    Identity renamed = me("영희2", "10.0.0.3", 5);
    // With a new name, face 5 and no bitmaps, the notice names both the chat name and the face as
    // changed, and the relayed entry is no longer custom.
    b.client->changeIdentity(renamed, std::nullopt);
    room.pump();
    EXPECT_EQ(RoomHarness::notices(a).back(), cp(">>> '영희2'님이 대화명,얼굴을 변경했습니다."));
    const ClientEvent after = RoomHarness::heard(a, Kind::Member).back();
    EXPECT_FALSE(after.customFace);
    EXPECT_EQ(after.who.face, 5);

    // A face index beyond the built-in ones counts as custom: the bitmaps it sent before show
    // again; one that never sent bitmaps shows face 0.
    b.client->changeIdentity(me("영희3", "10.0.0.3", 42), std::nullopt);
    room.pump();
    EXPECT_TRUE(RoomHarness::heard(a, Kind::Member).back().customFace);
    auto& c = room.join("10.0.0.4", me("민수", "10.0.0.4"));
    // C never sent bitmaps. Others see face 0, while the host's own member list records
    // kCustomFace for C, the third member.
    c.client->changeIdentity(me("민수", "10.0.0.4", 42), std::nullopt);
    room.pump();
    EXPECT_FALSE(RoomHarness::heard(a, Kind::Member).back().customFace);
    EXPECT_EQ(RoomHarness::heard(a, Kind::Member).back().who.face, 0);
    EXPECT_EQ(room.host.members()[2].who.face, kCustomFace);
}

TEST(ChatHost, BitmapsThatDoNotCheckOutDropTheSender) {
    RoomHarness room;
    auto& a = room.join("10.0.0.2", me("철수", "10.0.0.2"));
    FaceImage bad = smallFace();
    // The value 2000 is written little-endian into bytes 4 to 7 of the colour block. The host
    // closes B during the join, so A's last notice is B leaving.
    le::putI32(bad.colour.data() + 4, 2000); // a width its block cannot hold
    auto& b = room.join("10.0.0.3", me("영희", "10.0.0.3"), bad);
    EXPECT_TRUE(b.closed);
    EXPECT_EQ(RoomHarness::notices(a).back(), cp(">>> '영희'님이 퇴실 하였습니다."));
}

TEST(ChatHost, MalformedMessagesDropTheParticipantWithItsLeaveNotice) {
    // This is 1025 bytes, one more than the 1024 that the second case's name gives as the limit.
    std::string longText(1025, 'a');
    // frame writes the code and a length as little-endian 32-bit values and then the payload. The
    // length is given separately from the payload, so a case can state a length that the bytes do
    // not match.
    const auto frame = [](uint32_t code, uint32_t length, std::string payload) {
        std::string f;
        le::appendU32(f, code);
        le::appendU32(f, length);
        return f + payload;
    };
    std::string invitePlus16 = encodeInvite({"kim", "10.0.0.9", "lee", "10.0.0.8"});
    // Raises the invitation's length field at offset 4 by 8 while leaving its payload unchanged.
    le::putU32(invitePlus16.data() + 4, le::getU32(invitePlus16.data() + 4) + 8);
    std::string block1025;
    // A 32-bit count of 1025 placed in front of a text of that size.
    le::appendU32(block1025, 1025);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"length beyond the line", frame(101, 40, encodeSay("x").substr(8))},
        {"text block over 1024 bytes", frame(101, 4 + 1025, block1025 + longText)},
        {"invite with the length plus 16", invitePlus16},
    };
    // Each case gets a fresh room. takeOutput clears anything B's client still had to send, so
    // only the case's bytes reach the host. Two host events means only the two Joined events, so
    // no Invited event came from the bad bytes.
    for (const Case& c : cases) {
        RoomHarness room;
        auto& a = room.join("10.0.0.2", me("철수", "10.0.0.2"));
        auto& b = room.join("10.0.0.3", me("영희", "10.0.0.3"));
        b.client->takeOutput();
        room.send(b, c.bytes);
        EXPECT_TRUE(b.closed) << c.what;
        EXPECT_EQ(RoomHarness::notices(a).back(), cp(">>> '영희'님이 퇴실 하였습니다.")) << c.what;
        EXPECT_EQ(room.events.size(), 2u) << c.what << ": no invitation taken from it";
    }
}

TEST(ChatHost, UnknownCodesAreSkippedAndTheParticipantStays) {
    RoomHarness room;
    auto& a = room.join("10.0.0.2", me("철수", "10.0.0.2"));
    std::string unknown;
    // Code 77 with a 70000-byte payload. The host skips the frame by its stated length and keeps
    // reading what follows.
    le::appendU32(unknown, 77);
    le::appendU32(unknown, 70000);
    unknown += std::string(70000, '\x02');
    // The Line frame a participant sends is not relayed, and the raw say is relayed as written,
    // without a name prefix. A therefore hears one line, "still here".
    room.send(a, unknown + encodeLine("1.1.1.1", "a client's message") + encodeSay("still here"));
    EXPECT_FALSE(a.closed);
    ASSERT_EQ(RoomHarness::heard(a, Kind::Line).size(), 1u);
    EXPECT_EQ(RoomHarness::heard(a, Kind::Line)[0].text, "still here");
}

TEST(ChatHost, InvitationIsHandedOnAndItsConnectionClosedQuietly) {
    RoomHarness room;
    auto& a = room.join("10.0.0.2", me("철수", "10.0.0.2"));
    const size_t noticesBefore = RoomHarness::notices(a).size();
    // A raw connection that never says hello can still hand over an invitation. The host reports
    // it as an Invited event identical to what was sent, closes that connection and adds no
    // notice.
    auto& inviter = room.raw("10.0.0.5");
    const Invitation inv{cp("박부장"), "10.0.0.5", cp("이과장"), "10.0.0.6"};
    room.send(inviter, encodeInvite(inv));
    ASSERT_EQ(room.events.back().kind, HostEvent::Kind::Invited);
    EXPECT_EQ(room.events.back().invitation, inv);
    EXPECT_TRUE(inviter.closed);
    EXPECT_EQ(RoomHarness::notices(a).size(), noticesBefore);
}

TEST(ChatHost, EveryWayOfLeavingTellsTheOthersOnce) {
    enum class Way { Bye, Move, AbortMidMessage };
    // Bye calls leave(false), Move calls leave(true), and the third way sends part of a message
    // and then aborts. Every way must produce one Left for B, end with the leave notice and relay
    // no line.
    for (Way way : {Way::Bye, Way::Move, Way::AbortMidMessage}) {
        RoomHarness room;
        auto& a = room.join("10.0.0.2", me("철수", "10.0.0.2"));
        auto& b = room.join("10.0.0.3", me("영희", "10.0.0.3"));
        if (way == Way::AbortMidMessage) {
            // Only the first 10 bytes of the say are sent, so the host is holding an incomplete
            // message when the connection aborts.
            room.send(b, encodeSay("half a line").substr(0, 10));
            room.abort(b);
        } else {
            b.client->leave(way == Way::Move);
            room.pump();
        }
        EXPECT_EQ(memberNames(a, MemberKind::Left), (std::vector<std::string>{"영희"}));
        EXPECT_EQ(RoomHarness::notices(a).back(), cp(">>> '영희'님이 퇴실 하였습니다."));
        EXPECT_EQ(room.host.roomSize(), 1u);
        EXPECT_TRUE(RoomHarness::heard(a, Kind::Line).empty());
    }
}

// A desktop whose network went away comes back and joins again before the host has noticed that
// its old connection is dead. When the host finds out (the next write to it fails), the room
// must go on listing the desktop: it is there under its new connection.
TEST(ChatHost, ADesktopThatRejoinedStaysListedWhenItsOldConnectionGoes) {
    RoomHarness room;
    auto& a = room.join("10.0.0.2", me("철수", "10.0.0.2"));
    auto& stale = room.join("10.0.0.3", me("영희", "10.0.0.3"));
    stale.reading = false; // its desktop lost the network
    auto& back = room.join("10.0.0.3", me("영희2", "10.0.0.3"));
    a.client->whisper("10.0.0.3", cp("비밀"));
    room.pump();
    EXPECT_EQ(RoomHarness::heard(back, Kind::Line).size(), 1u) << "a whisper reaches the desktop where it is now";
    room.abort(stale);

    auto listed = [](const RoomHarness::Peer& p) {
        Roster roster;
        for (const ClientEvent& e : RoomHarness::heard(p, Kind::Member)) roster.apply(e.memberKind, e.who, e.customFace, e.face);
        std::vector<std::string> names;
        for (const Participant& q : roster.list()) names.push_back(cp949::toUtf8(q.who.chatName) + "@" + q.who.address);
        return names;
    };
    const std::vector<std::string> everyone = {"철수@10.0.0.2", "영희2@10.0.0.3"};
    EXPECT_EQ(listed(a), everyone);
    EXPECT_EQ(listed(back), everyone);
    EXPECT_EQ(room.host.roomSize(), 2u);

    // Whoever leaves last takes the address off the list.
    back.client->leave(false);
    room.pump();
    EXPECT_EQ(listed(a), std::vector<std::string>{"철수@10.0.0.2"});
}

TEST(ChatHost, AParticipantThatStopsReadingIsDroppedAndTheOthersGoOn) {
    HostLimits limits;
    // A 4096-byte queue limit lets the stalled peer fall behind after a few of the 200 lines,
    // while each pump lets the reading peers keep up.
    limits.maxQueuedBytes = 4096;
    RoomHarness room("하늘", limits);
    auto& a = room.join("10.0.0.2", me("철수", "10.0.0.2"));
    auto& b = room.join("10.0.0.3", me("영희", "10.0.0.3"));
    auto& stalled = room.join("10.0.0.4", me("민수", "10.0.0.4"));
    stalled.reading = false;
    for (int i = 0; i < 200; ++i) {
        a.client->say("line " + std::to_string(i));
        room.pump();
    }
    EXPECT_EQ(RoomHarness::heard(b, Kind::Line).size(), 200u) << "no line lost for the others";
    EXPECT_EQ(memberNames(b, MemberKind::Left), (std::vector<std::string>{"민수"}));
    // The stalled connection is being closed and its queued output has been discarded. A Left was
    // announced for it, and two members remain.
    EXPECT_TRUE(room.host.closing(stalled.id));
    EXPECT_TRUE(room.host.pending(stalled.id).empty()) << "what it did not read is let go";
    EXPECT_EQ(room.host.roomSize(), 2u);
}

TEST(ChatHost, SilentConnectionsCannotKeepColleaguesOut) {
    HostLimits limits;
    // With at most 3 connections waiting for a hello, three silent raw connections fill every
    // waiting slot before the real joiner arrives.
    limits.maxWaiting = 3;
    RoomHarness room("하늘", limits);
    std::vector<RoomHarness::Peer*> silent;
    for (int i = 0; i < 3; ++i) silent.push_back(&room.raw("10.0.3." + std::to_string(i)));
    auto& real = room.join("10.0.0.2", me("철수", "10.0.0.2"));
    // The real joiner gets in by pushing out only the oldest silent connection. The second silent
    // connection stays open.
    EXPECT_TRUE(room.host.closing(silent[0]->id)) << "the oldest silent connection made room";
    EXPECT_FALSE(room.host.closing(silent[1]->id));
    EXPECT_FALSE(real.closed);
    EXPECT_EQ(room.host.roomSize(), 1u);
}

TEST(ChatHost, ShutdownSaysHostClosingToEveryConnection) {
    RoomHarness room;
    auto& a = room.join("10.0.0.2", me("철수", "10.0.0.2"));
    auto& quiet = room.raw("10.0.0.9");
    // Shutdown reaches joined and raw connections alike. The raw one receives nothing but a single
    // empty ChatHostClosing frame, and both are closed.
    room.host.shutdown();
    room.pump();
    EXPECT_EQ(a.events.back().kind, Kind::HostClosing);
    EXPECT_EQ(quiet.received, encodeEmpty(Code::ChatHostClosing));
    EXPECT_TRUE(a.closed && quiet.closed);
    EXPECT_TRUE(room.host.members().empty());
}

// A joining window gives a room's host the join time-out to say anything; only a message of a
// known code counts, so a desktop that takes the connection and sends nothing (or only frames of
// unknown codes) ends the join.
TEST(ChatClient, AHostThatSaysNothingEndsTheJoin) {
    // A frame of code 77 carrying 3 bytes, used twice in a row, stands for a host that only sends
    // unknown codes.
    std::string unknown;
    le::appendU32(unknown, 77);
    le::appendU32(unknown, 3);
    unknown += "abc";
    const struct Case {
        std::string fromHost;
        bool answered;
    } cases[] = {{"", false},
                 {unknown + unknown, false},
                 {encodeNotice(cp949::fromUtf8(">>> 하늘과 연결이 되었습니다.")), true}};
    // Each case starts a client with a 500 ms join time-out, checks that start asks for exactly
    // that timer, feeds the host's bytes and lets the timer expire. NoAnswer, a wanted close and a
    // closed join are expected exactly when no known-code message arrived.
    for (const Case& c : cases) {
        ChatClient client(me("나래", "10.0.0.3"), std::nullopt, 500);
        client.start();
        int ms = 0;
        EXPECT_EQ(client.takeTimer(ms), peer::Endpoint::Timer::Start);
        EXPECT_EQ(ms, 500);
        client.receive(c.fromHost);
        client.timerExpired();
        const std::vector<ClientEvent> events = client.takeEvents();
        const bool noAnswer = !events.empty() && events.back().kind == Kind::NoAnswer;
        EXPECT_EQ(noAnswer, !c.answered) << c.fromHost.size();
        EXPECT_EQ(client.closeWanted(), !c.answered);
        EXPECT_EQ(client.open(), c.answered);
    }
}
