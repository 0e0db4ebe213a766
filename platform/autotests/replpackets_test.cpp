// SPDX-License-Identifier: MIT
#include "platform/replpackets.h"

#include "platform/le.h"

#include <gtest/gtest.h>
#include <vector>

using namespace dm::repl;

namespace {

// One packet as cut: flags is the little-endian word in its first four bytes, and bytes is the
// packet exactly as next() filled it, flag word included.
struct Packet {
    uint32_t flags;
    std::string bytes; // the whole packet
};

// Cuts `object` into packets with a PacketSource and returns them in order. The loop stops at the
// first result other than S_OK, so the final packet is the one next() marked with
// REPL_S_LAST_PACKET, and the source must be inactive after it.
std::vector<Packet> cut(const std::string& object, uint32_t kind) {
    PacketSource source(object, kind);
    source.start(object, kind);
    std::vector<Packet> packets;
    uint8_t buffer[REPL_PACKET_SIZE];
    for (;;) {
        uint32_t length = 0;
        HRESULT hr = source.next(buffer, length);
        EXPECT_TRUE(hr == S_OK || hr == REPL_S_LAST_PACKET);
        EXPECT_LE(length, REPL_PACKET_SIZE);
        packets.push_back({dm::le::getU32(buffer), std::string(reinterpret_cast<char*>(buffer), length)});
        if (hr != S_OK) break;
    }
    EXPECT_FALSE(source.active());
    return packets;
}

} // namespace

// The cases hold each packet to at most 3996 data bytes after its four-byte flag word: 0x21 for a
// lone packet, and 0x01, 0x10 and 0x30 for first, middle and last. 3997 bytes already need a
// second packet, and an empty object still takes one.
TEST(ReplPackets, SizesAndFlagWords) {
    struct Case {
        size_t size;
        std::vector<uint32_t> flags;
    } cases[] = {
        {0, {0x21}},
        {1, {0x21}},
        {3996, {0x21}},
        {3997, {0x01, 0x30}},
        {7992, {0x01, 0x30}},
        {7993, {0x01, 0x10, 0x30}},
    };
    for (const Case& c : cases) {
        std::string object(c.size, 'm');
        std::vector<Packet> packets = cut(object, REPL_PACKET_KIND_TEXT);
        std::vector<uint32_t> flags;
        for (const Packet& p : packets) flags.push_back(p.flags);
        EXPECT_EQ(flags, c.flags) << c.size;
        // The last packet holds what the full ones left. For 7993 bytes there are three packets,
        // and 7993 - 2 × 3996 = 1 data byte remains, so the last packet is 5 bytes with its flag
        // word.
        EXPECT_EQ(packets.back().bytes.size(), 4 + (c.size - (packets.size() - 1) * 3996)) << c.size;
    }
    // Only the low bits change with the kind: 0x21 for text above, 0x22 for a drawing here.
    EXPECT_EQ(cut("d", REPL_PACKET_KIND_DRAWING).front().flags, 0x22u);
}

TEST(ReplPackets, ReassemblesWhatWasCut) {
    std::string object;
    // 9000 bytes are cut as 3996, 3996 and 1008, so a first, an appended and a last packet are all
    // exercised.
    for (int i = 0; i < 9000; ++i) object += char('a' + i % 26);
    PacketAssembler assembler(1 << 20);
    // The second round shows that a completed object leaves the assembler ready for a new Start.
    for (int round = 0; round < 2; ++round) { // the assembler takes the next object afterwards
        std::string got;
        std::vector<Packet> packets = cut(object, REPL_PACKET_KIND_DRAWING);
        for (size_t i = 0; i < packets.size(); ++i) {
            const Packet& p = packets[i];
            auto step = assembler.accept(reinterpret_cast<const uint8_t*>(p.bytes.data()), uint32_t(p.bytes.size()));
            ASSERT_EQ(step.action, i == 0 ? PacketAssembler::Action::Start : PacketAssembler::Action::Append);
            EXPECT_EQ(step.last, i + 1 == packets.size());
            got += step.data;
        }
        EXPECT_EQ(got, object);
        EXPECT_EQ(assembler.kind(), REPL_PACKET_KIND_DRAWING);
    }
}

TEST(ReplPackets, RefusesWhatDoesNotFollowTheRules) {
    auto packet = [](uint32_t flags, size_t data) {
        std::string p(4 + data, 'x');
        dm::le::putU32(p.data(), flags);
        return p;
    };
    auto accept = [](PacketAssembler& a, const std::string& p) {
        return a.accept(reinterpret_cast<const uint8_t*>(p.data()), uint32_t(p.size()));
    };
    PacketAssembler a(10000);
    EXPECT_EQ(a.accept(reinterpret_cast<const uint8_t*>("ab"), 2).error, E_INVALIDARG); // shorter than the flag word
    EXPECT_EQ(accept(a, packet(0x2F, 10)).error, E_INVALIDARG);                           // not transferable
    EXPECT_EQ(accept(a, packet(0x23, 10)).error, E_INVALIDARG);                           // unknown kind
    EXPECT_EQ(accept(a, packet(0x10, 10)).error, E_INVALIDARG);                           // no first packet
    // A lone packet completes its object, so the last packet that follows has no object to end.
    EXPECT_EQ(accept(a, packet(0x21, 10)).action, PacketAssembler::Action::Start);
    EXPECT_EQ(accept(a, packet(0x30, 10)).error, E_INVALIDARG);                           // after the last one
    // The limit counts the data of one object.
    EXPECT_EQ(accept(a, packet(0x01, 3996)).action, PacketAssembler::Action::Start);
    EXPECT_EQ(accept(a, packet(0x10, 3996)).action, PacketAssembler::Action::Append);
    EXPECT_EQ(accept(a, packet(0x10, 2008)).action, PacketAssembler::Action::Append);
    // 3996 + 3996 + 2008 = 10000 data bytes sit exactly at the limit and are accepted; this one
    // byte would make 10001.
    auto over = accept(a, packet(0x30, 1));
    EXPECT_EQ(over.action, PacketAssembler::Action::Refuse);
    EXPECT_EQ(over.error, E_INVALIDARG);
    EXPECT_EQ(accept(a, packet(0x30, 1)).error, E_INVALIDARG); // the refused object stays refused
    // Whatever the reason, a refused packet ends the object under way.
    EXPECT_EQ(accept(a, packet(0x01, 10)).action, PacketAssembler::Action::Start);
    // An object is under way here, so the short packet reports the Refuse action, and the last
    // packet after it has no object left to end.
    EXPECT_EQ(a.accept(reinterpret_cast<const uint8_t*>("ab"), 2).action, PacketAssembler::Action::Refuse);
    EXPECT_EQ(accept(a, packet(0x30, 10)).error, E_INVALIDARG);
    // received() reads 0 once the object under way has been refused.
    EXPECT_EQ(a.received(), 0u);
}
