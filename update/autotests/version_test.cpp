// SPDX-License-Identifier: MIT
// The update check's rules without a network: version texts, the interval, the reply and the
// version note a program carries.
#include "update/version.h"
#include "update/versionnote.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

using namespace dm::update;

namespace {

TEST(UpdateVersion, ServerVersionAgainstInstalled) {
    struct Case {
        const char* server;
        std::optional<std::string> installed;
        bool newer;
    };
    const Case cases[] = {
        {"1.2.10", "1.2.9.0", true},     // numbers, not texts, are compared
        {"1,2,9,0", "1.2.9.0", false},   // the texts differ, the numbers do not
        {"1.2", "1.2.9.0", false},       // two pieces never parse
        {"1.2.9.1", "1.2.9", true},      // a missing fourth piece is 0
        {"1.2.9.0", "1.2.9", false},
        {"1.3.0", "1.2.99.99", true},
        {"1.2.8.99", "1.2.9.0", false},  // an older server version is no update
        {"1.2.9.0", "1.2.9.0", false},
        {"1.2.9.0.7", "1.2.9.0", false}, // a fifth piece is ignored
        {"", "1.2.9.0", false},
        {"1.2.10", "1.2", false},         // an installed version that does not parse
        {"1.2.10", std::nullopt, true},   // no version in the executable: older than any
        {"1.2", std::nullopt, false},
        {" 2 . x . 0", "1.9.9.9", true},  // pieces read like numbers: " 2", " x " is 0
        {"99999999999999999999999.0.0", "1.0.0.0", true}, // saturates, never overflows
    };
    for (const Case& c : cases)
        EXPECT_EQ(serverIsNewer(c.server, c.installed), c.newer)
            << c.server << " against " << c.installed.value_or("(none)");
    EXPECT_EQ(formatVersion(*parseVersion("1,2,3")), "1.2.3.0");
}

TEST(UpdateVersion, CheckDueAfterTheInterval) {
    const double now = 46000.5;
    struct Case {
        std::optional<double> last;
        std::optional<long long> interval;
        bool due;
    };
    const Case cases[] = {
        {now - 6, 7, false},
        {now - 7, 7, true},
        {now - 6.999, 7, false},
        {now, 0, true},           // interval 0: every time
        {std::nullopt, 7, true},  // never checked
        {now - 1, std::nullopt, true},
        {now + 30, 7, true},      // a time of the last check in the future is not believed
        {std::nan(""), 7, true},
        {now - 100, 4000000000LL, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkDue(now, c.last, c.interval), c.due)
            << (c.last ? *c.last - now : -1) << " days, interval " << c.interval.value_or(-1);
}

TEST(UpdateVersion, ReadsOnlyValidReplies) {
    const std::string hash(64, 'A');
    struct Case {
        std::string reply;
        std::optional<std::string> version;
    };
    const Case cases[] = {
        {"<VELUPDATE RES=\"ACK\"><VER>1.2.10</VER></VELUPDATE>", "1.2.10"},
        {"<velupdate res='ack'><ver> 1,2,9,0 </ver></velupdate>", "1,2,9,0"},
        {"<VELUPDATE RES=\"NAK\"><VER>1.2.10</VER></VELUPDATE>", std::nullopt},
        {"<VELUPDATE><VER>1.2.10</VER></VELUPDATE>", std::nullopt},
        {"<VELUPDATE RES=\"ACK\"><VER></VER></VELUPDATE>", std::nullopt}, // empty VER
        {"<VELUPDATE RES=\"ACK\"><VER/></VELUPDATE>", std::nullopt},
        {"<VELUPDATE RES=\"ACK\"><NOTE>x</NOTE><VER>1.2.10</VER></VELUPDATE>", std::nullopt},
        {"<?xml version=\"1.0\"?><VELUPDATE RES=\"ACK\"><VER>1.2.10</VER></VELUPDATE>", std::nullopt},
        {"<UPDATE RES=\"ACK\"><VER>1.2.10</VER></UPDATE>", std::nullopt},
        {"junk<VELUPDATE RES=\"ACK\"><VER>1.2.10</VER></VELUPDATE>", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<CheckReply> reply = readCheckReply(c.reply);
        ASSERT_EQ(reply.has_value(), c.version.has_value()) << c.reply;
        if (reply) {
            EXPECT_EQ(reply->version, *c.version);
        }
    }

    const auto full = readCheckReply("<VELUPDATE RES=\"ACK\" SHA256=\"" + hash +
                                     "\" PACKAGE=\"https://h/p.deb\" PAGE=\"https://h/\"><VER>2.0.0</VER></VELUPDATE>");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->sha256, std::string(64, 'a'));
    EXPECT_EQ(full->package, "https://h/p.deb");
    EXPECT_EQ(full->page, "https://h/");
    // A hash that is not 64 hex digits counts as none.
    const auto shortHash = readCheckReply("<VELUPDATE RES=ACK SHA256=abc><VER>2.0.0</VER></VELUPDATE>");
    ASSERT_TRUE(shortHash);
    EXPECT_EQ(shortHash->sha256, "");
}

TEST(UpdateVersion, ProgramsCarryTheirVersionInTheirFile) {
    const std::optional<Version> fixture = readVersionNote(std::filesystem::path(VERSIONED_PROGRAM));
    ASSERT_TRUE(fixture);
    EXPECT_EQ(formatVersion(*fixture), "1.2.9.0");
    // A program without the note, a file that is no program, a missing file, a cut-off program.
    EXPECT_FALSE(readVersionNote(std::filesystem::path("/proc/self/exe")));
    const std::string source = std::string(std::getenv("DM_TEST_DATA")) + "/update/version.h";
    EXPECT_FALSE(readVersionNote(std::filesystem::path(source)));
    EXPECT_FALSE(readVersionNote(std::filesystem::path("/nonexistent/program")));

    std::ifstream in(VERSIONED_PROGRAM, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 4096u);
    for (size_t keep : {size_t(64), size_t(4096), bytes.size() - 1}) {
        const std::string cut = bytes.substr(0, keep);
        const auto version = readVersionNote(cut.size(), [&](uint64_t offset, void* out, size_t n) {
            if (offset > cut.size() || n > cut.size() - offset) return false;
            std::memcpy(out, cut.data() + offset, n);
            return true;
        });
        EXPECT_FALSE(version) << keep << " bytes";
    }
}

} // namespace
