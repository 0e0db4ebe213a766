// SPDX-License-Identifier: MIT
// ICMP echo tests. Traffic only ever goes to loopback addresses.
#include "netcomp/ping.h"
#include "testsupport/childoutput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace icmp = dm::netcomp::icmp;
using dm::netcomp::IPv4;
using dm::netcomp::PingMethod;

namespace {

const IPv4 kLoopback{127, 0, 0, 1};

bool socketOpens(int type) {
    const int fd = ::socket(AF_INET, type, IPPROTO_ICMP);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

TEST(IcmpPacketTest, InternetChecksum) {
    // The worked example of RFC 1071: the sum of these words is 0xddf2.
    const uint8_t words[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    EXPECT_EQ(icmp::checksum(words, sizeof words), 0x220d);
    const uint8_t odd[] = {0x12, 0x34, 0x56}; // a last odd byte counts as the high half of a word
    EXPECT_EQ(icmp::checksum(odd, sizeof odd), uint16_t(~(0x1234 + 0x5600)));
    EXPECT_EQ(icmp::checksum(nullptr, 0), 0xFFFF);
}

TEST(IcmpPacketTest, RawRequestLayout) {
    const auto packet = icmp::rawEchoRequest(0xBEEF, 0x04030201);
    ASSERT_EQ(packet.size(), 44u);
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[1], 0);
    EXPECT_EQ(packet[4], 0xBE);
    EXPECT_EQ(packet[5], 0xEF);
    EXPECT_EQ(packet[6] | packet[7], 0);
    EXPECT_EQ(std::vector<uint8_t>(packet.begin() + 8, packet.begin() + 12), (std::vector<uint8_t>{1, 2, 3, 4}));
    for (size_t i = 12; i < 44; ++i) EXPECT_EQ(packet[i], 'E') << i;
    EXPECT_EQ(icmp::checksum(packet.data(), packet.size()), 0); // a correct checksum sums to zero
}

TEST(IcmpPacketTest, DatagramRequestCarriesThe32BytePayload) {
    const auto packet = icmp::datagramEchoRequest(7);
    ASSERT_EQ(packet.size(), 40u);
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[7], 7);
    for (size_t i = 0; i < 32; ++i) EXPECT_EQ(packet[8 + i], 0x20 + i);
    EXPECT_EQ(icmp::checksum(packet.data(), packet.size()), 0);
}

TEST(IcmpPacketTest, RecognisesOnlyOurEchoReply) {
    // IP header (20 bytes, or 24 with options) from 127.0.0.1, then an ICMP echo reply.
    auto reply = [](uint8_t ihl, uint8_t type, uint16_t id, uint8_t sourceLast) {
        std::vector<uint8_t> d(size_t(ihl) * 4 + 8, 0);
        d[0] = uint8_t(0x40 | ihl);
        d[12] = 127, d[13] = 0, d[14] = 0, d[15] = sourceLast;
        uint8_t* m = d.data() + ihl * 4;
        m[0] = type;
        m[4] = uint8_t(id >> 8), m[5] = uint8_t(id);
        return d;
    };
    auto cut = [](std::vector<uint8_t> d, size_t size) {
        d.resize(size);
        return d;
    };
    struct Row {
        const char* what;
        std::vector<uint8_t> datagram;
        bool accepted;
    } rows[] = {
        {"reply", reply(5, 0, 0x1234, 1), true},
        {"reply after IP options", reply(6, 0, 0x1234, 1), true},
        {"our own request", reply(5, 8, 0x1234, 1), false},
        {"another program's reply", reply(5, 0, 0x1235, 1), false},
        {"another host's reply", reply(5, 0, 0x1234, 2), false},
        {"header length below 20", reply(4, 0, 0x1234, 1), false},
        {"truncated", cut(reply(5, 0, 0x1234, 1), 27), false},
        {"header length beyond the datagram", cut(reply(15, 0, 0x1234, 1), 30), false},
        {"empty", {}, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(icmp::isRawEchoReply(r.datagram.data(), r.datagram.size(), 0x1234, kLoopback), r.accepted) << r.what;

    const uint8_t echoReply[] = {0, 0, 0, 0, 0xAB, 0xCD, 0, 1};
    const uint8_t otherType[] = {3, 0, 0, 0, 0xAB, 0xCD, 0, 1};
    EXPECT_TRUE(icmp::isDatagramEchoReply(echoReply, sizeof echoReply, 1));
    EXPECT_FALSE(icmp::isDatagramEchoReply(echoReply, sizeof echoReply, 2));
    EXPECT_FALSE(icmp::isDatagramEchoReply(otherType, sizeof otherType, 1));
    EXPECT_FALSE(icmp::isDatagramEchoReply(echoReply, 7, 1));
}

TEST(PingTest, UnresolvableNameFailsWithoutSending) {
    EXPECT_EQ(CfxCheckAddress2("desk01.invalid"), -1);
    EXPECT_EQ(CfxCheckAddress2(""), -1);
    EXPECT_EQ(CfxCheckAddress2(nullptr), -1);
}

TEST(PingTest, LoopbackAnswersThroughWhateverThisProcessMayUse) {
    if (!socketOpens(SOCK_DGRAM) && !socketOpens(SOCK_RAW))
        GTEST_SKIP() << "neither an ICMP datagram socket (net.ipv4.ping_group_range) nor a raw socket is allowed";
    const int result = CfxCheckAddress2("127.0.0.1");
    EXPECT_GE(result, 0);
    EXPECT_LT(result, 2000);
}

TEST(PingTest, RawSocketFallbackGivesOneOrMinusTwo) {
    const int result = dm::netcomp::pingIPv4(kLoopback, PingMethod::Raw);
    EXPECT_EQ(result, socketOpens(SOCK_RAW) ? 1 : -2);
}

// Runs `body` in a child process with a network namespace of its own, where ICMP datagram
// sockets are allowed for every group, and returns what it wrote to the pipe; "skip" when the
// namespace cannot be made here.
std::string inPrivateNetwork(bool loopbackUp, std::string (*body)()) {
    return dm::test::outputOfChild([&]() -> std::string {
        const bool root = geteuid() == 0;
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        auto writeFile = [](const char* path, const std::string& text) {
            const int fd = open(path, O_WRONLY);
            const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
            if (fd >= 0) close(fd);
            return ok;
        };
        bool ready = unshare(root ? CLONE_NEWNET : CLONE_NEWUSER | CLONE_NEWNET) == 0;
        if (ready && !root)
            ready = writeFile("/proc/self/setgroups", "deny") &&
                    writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                    writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
        if (ready)
            ready = writeFile("/proc/sys/net/ipv4/ping_group_range", root ? "0 2147483647" : "0 0");
        if (ready && loopbackUp) {
            const int s = socket(AF_INET, SOCK_DGRAM, 0);
            ifreq request{};
            std::strcpy(request.ifr_name, "lo");
            request.ifr_flags = IFF_UP | IFF_RUNNING;
            ready = s >= 0 && ioctl(s, SIOCSIFFLAGS, &request) == 0;
            if (s >= 0) close(s);
        }
        // Become an ordinary user: no raw sockets any more, only the datagram socket.
        if (ready && root) ready = setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
        return ready ? body() : "skip";
    });
}

TEST(PingTest, OrdinaryUserPingsThroughTheDatagramSocket) {
    const std::string got = inPrivateNetwork(true, [] {
        const int automatic = CfxCheckAddress2("127.0.0.1");
        const int datagram = dm::netcomp::pingIPv4(kLoopback, PingMethod::Datagram);
        const int raw = dm::netcomp::pingIPv4(kLoopback, PingMethod::Raw);
        return std::to_string(automatic >= 0 && automatic < 2000) + " " +
               std::to_string(datagram >= 0 && datagram < 2000) + " " + std::to_string(raw);
    });
    if (got == "skip") GTEST_SKIP() << "no private network namespace here";
    // As root the child dropped to an ordinary user, so the raw fallback cannot open its socket.
    EXPECT_EQ(got, geteuid() == 0 ? "1 1 -2" : "1 1 1");
}

TEST(PingTest, UnreachableAddressGivesMinusOne) {
    // In a fresh namespace even loopback is down: the echo cannot be sent, nothing answers.
    const std::string got = inPrivateNetwork(false, [] {
        return std::to_string(dm::netcomp::pingIPv4(kLoopback, PingMethod::Datagram)) + " " +
               std::to_string(CfxCheckAddress2("127.0.0.2"));
    });
    if (got == "skip") GTEST_SKIP() << "no private network namespace here";
    EXPECT_EQ(got, "-1 -1");
}

} // namespace
