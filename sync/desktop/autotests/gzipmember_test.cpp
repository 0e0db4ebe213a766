// SPDX-License-Identifier: MIT
#include "sync/desktop/gzipmember.h"

#include "platform/le.h"

#include <gtest/gtest.h>
#include <random>

using namespace dm::sync;

namespace {

// The same seed always gives the same bytes; random data barely compresses, so the deflate output
// is about as large as the input.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

// Fails the test unless decompression succeeds, then returns the output. The limit defaults to
// kMaxInkBytes.
std::string gunzipOk(std::string_view member, size_t limit = kMaxInkBytes) {
    std::string out;
    EXPECT_EQ(gunzipMembers(member, out, limit), GunzipStatus::Ok);
    return out;
}

} // namespace

TEST(GzipMember, HeaderAndTrailerAsTheHandheldExpects) {
    // Covers empty input, a short string, 100000 incompressible bytes and 300000 highly
    // compressible bytes.
    for (const std::string& data : {std::string(), std::string("ink"), randomBytes(100000, 1), std::string(300000, 'a')}) {
        std::string member = makeGzipMember(data).value();
        ASSERT_GE(member.size(), kGzipHeaderSize + kGzipTrailerSize);
        // Every member starts with the same 10 header bytes whatever the data, and its last four
        // bytes hold the input length, little-endian.
        EXPECT_EQ(member.substr(0, kGzipHeaderSize), std::string("\x1F\x8B\x08\0\0\0\0\0\0\x0B", 10));
        EXPECT_EQ(dm::le::getU32(member.data() + member.size() - 4), uint32_t(data.size()));
        EXPECT_EQ(gunzipOk(member), data);
    }
}

TEST(GzipMember, ReadsWhatOtherWritersMake) {
    std::string a = makeGzipMember("first ").value();
    std::string b = makeGzipMember("second").value();
    // Several members one after another are joined; bytes after the last member are ignored.
    EXPECT_EQ(gunzipOk(a + b), "first second");
    EXPECT_EQ(gunzipOk(a + b + std::string(7, '\0')), "first second");

    // Optional header fields: extra field, name, comment, header CRC.
    std::string withFields = a.substr(0, 10);
    // Sets the header flags for extra field, name, comment and header CRC. The CRC bytes are
    // arbitrary here, yet decoding succeeds, so the reader skips them without checking.
    withFields[3] = char(0x04 | 0x08 | 0x10 | 0x02);
    // The extra field is a 2-byte little-endian length (3) followed by that many bytes, then the
    // NUL-ended name and comment.
    withFields += std::string("\x03\x00xyz", 5) + "ink.bin" + '\0' + "comment" + '\0' + "\x12\x34";
    withFields += a.substr(10);
    EXPECT_EQ(gunzipOk(withFields), "first ");
}

TEST(GzipMember, RefusesDamagedMembers) {
    const std::string good = makeGzipMember(randomBytes(5000, 2)).value();
    auto changed = [&](size_t at, char value) {
        std::string s = good;
        s[at] = value;
        return s;
    };
    const std::string cut = good.substr(0, good.size() - 3);
    // The trailer holds the CRC in the 4 bytes before the last four, and the length in the last
    // four; one bit is flipped in each.
    const std::string crcOff = changed(good.size() - 8, char(good[good.size() - 8] ^ 1));
    const std::string lengthOff = changed(good.size() - 4, char(good[good.size() - 4] ^ 1));
    // Truncated means the input ended inside a member. Bytes after a member that begin another
    // header are held to the same rule, unlike the zero padding accepted above.
    struct Case {
        const char* what;
        std::string bytes;
        GunzipStatus expected;
    } cases[] = {
        {"empty", "", GunzipStatus::BadHeader},
        {"method 7", changed(2, 7), GunzipStatus::BadHeader},
        {"reserved flag", changed(3, char(0x20)), GunzipStatus::BadHeader},
        {"name without end", std::string("\x1F\x8B\x08\x08\0\0\0\0\0\x0B" "abc", 13), GunzipStatus::BadHeader},
        {"extra longer than the file", good.substr(0, 10).replace(3, 1, 1, 0x04) + "\xFF\xFF", GunzipStatus::BadHeader},
        {"header only", good.substr(0, 10), GunzipStatus::Truncated},
        {"deflate data cut", good.substr(0, good.size() / 2), GunzipStatus::Truncated},
        {"trailer cut", cut, GunzipStatus::Truncated},
        {"damaged deflate block", changed(10, char(0xFF)), GunzipStatus::BadData},
        {"CRC off", crcOff, GunzipStatus::CrcMismatch},
        {"length off", lengthOff, GunzipStatus::LengthMismatch},
        {"second member damaged", good + good.substr(0, 12), GunzipStatus::Truncated},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(gunzipMembers(c.bytes, out), c.expected) << c.what;
    }
}

TEST(GzipMember, DecompressionIsBounded) {
    // A small member that would inflate far beyond the limit is refused without producing it all.
    std::string bomb = makeGzipMember(std::string(8u << 20, '\0')).value();
    ASSERT_LT(bomb.size(), 16384u);
    std::string out;
    EXPECT_EQ(gunzipMembers(bomb, out, 1u << 20), GunzipStatus::TooLarge);
    EXPECT_LE(out.size(), (1u << 20) + 1);
    // Exactly at the limit is fine; one byte more is not, across members too.
    std::string exact = makeGzipMember(std::string(4096 * 3, 'x')).value();
    EXPECT_EQ(gunzipOk(exact, 4096 * 3).size(), 4096u * 3);
    out.clear();
    EXPECT_EQ(gunzipMembers(exact + makeGzipMember("y").value(), out, 4096 * 3), GunzipStatus::TooLarge);
}
