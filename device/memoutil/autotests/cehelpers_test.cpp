// SPDX-License-Identifier: MIT
#include "device/memoutil/autotests/memofixture.h"

#include <cstdlib>
#include <cstring>

using namespace dm::memoutil::test;

namespace {

// The buffer is pre-filled with '#' so that the function must write its own terminator; the
// returned text runs up to the first NUL.
std::u16string call(int (*fn)(const char16_t*, char16_t*), const char16_t* in, int& result) {
    char16_t out[VMCE_MAX_PATH];
    std::fill(std::begin(out), std::end(out), u'#');
    result = fn(in, out);
    return out;
}

// Each test of this fixture gets a fresh device root with its folders, for helpers that read the
// registry or touch files.
class CeHelpers : public DeviceFixture {};

} // namespace

// Each row gives the function, its input, the expected output text and the expected return value;
// 0 means nothing was found to split on or the output was cut.
TEST(CePaths, SplitPaths) {
    using Fn = int (*)(const char16_t*, char16_t*);
    const struct {
        Fn fn;
        const char16_t* in;
        std::u16string out;
        int result;
    } cases[] = {
        {CfxCeGetFileName, u"\\a\\VMT1.VMC", u"\\a\\VMT1", 1},
        {CfxCeGetFileName, u"\\a.b\\file", u"\\a", 1}, // the last "." wherever it is
        {CfxCeGetFileName, u"\\a\\file", u"\\a\\file", 0},
        {CfxCeGetFNameExt, u"\\a\\b/x.y.VMC", u"x.y.VMC", 1},
        {CfxCeGetFNameExt, u"plain.txt", u"plain.txt", 1},
        {CfxCeGetFNameExt, u"\\dir\\", u"", 1},
        {CfxCeGetFileExt, u"\\a\\memo.vmc", u".VMC", 1},
        {CfxCeGetFileExt, u"x.y.Syn", u".SYN", 1},
        {CfxCeGetFileExt, u"\\a\\file", u"", 0},
        {CfxCeGetFileFolder, u"\\a\\b\\c.VMC", u"\\a\\b\\", 1},
        {CfxCeGetFileFolder, u"a/b", u"a/", 1},
        {CfxCeGetFileFolder, u"c.VMC", u"", 0},
    };
    for (const auto& c : cases) {
        int result = -1;
        // Narrows each UTF-16 unit to a char for the failure message, which is readable because
        // every input here is ASCII.
        EXPECT_EQ(call(c.fn, c.in, result), c.out) << std::string(c.in, c.in + std::u16string_view(c.in).size());
        EXPECT_EQ(result, c.result);
    }
    // Too long for the buffer: cut to 259 characters and reported.
    std::u16string longName(300, u'n');
    int result = -1;
    // A 300-character name keeps 259 characters plus the terminator, and the return value 0
    // reports the cut.
    EXPECT_EQ(call(CfxCeGetFNameExt, longName.c_str(), result), std::u16string(259, u'n'));
    EXPECT_EQ(result, 0);
}

// A backslash is added only when the last character is not already one, so "a/" still gains one.
// An empty string stays empty. At 258 characters the backslash and NUL still fit; at 259 nothing
// is added.
TEST(CePaths, AppendSlash) {
    const struct {
        std::u16string in, out;
    } cases[] = {
        {u"\\a", u"\\a\\"},
        {u"\\a\\", u"\\a\\"},
        {u"", u""},
        {u"a/", u"a/\\"},
        {std::u16string(258, u'x'), std::u16string(258, u'x') + u"\\"},
        {std::u16string(259, u'x'), std::u16string(259, u'x')}, // full: no room
    };
    for (const auto& c : cases) {
        char16_t buffer[VMCE_MAX_PATH] = {};
        std::copy(c.in.begin(), c.in.end(), buffer);
        CfxCeAppendSlash(buffer);
        EXPECT_EQ(std::u16string(buffer), c.out);
    }
    // A null buffer must be tolerated: the test only needs the call to return.
    CfxCeAppendSlash(nullptr);
}

// The byte count is limited to the number of UTF-16 characters, and a character never gets split.
// "가나다" has room for 3 bytes, but each syllable takes two, so only the first syllable fits. The
// result is malloc'd and released with free.
TEST(CeText, MultiByteKeepsAsManyBytesAsCharactersWithoutCutting) {
    const struct {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"memo", "memo"},
        {u"가나다", "\xB0\xA1"},      // 3 characters: room for 3 bytes, one whole syllable
        {u"a가b", "a\xB0\xA1"},
        {u"", ""},
    };
    for (const auto& c : cases) {
        char* bytes = CfxCeGetMultiByte(c.in.c_str());
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(bytes), c.out);
        std::free(bytes);
    }
    // Null input still yields an allocated, empty string.
    char* none = CfxCeGetMultiByte(nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[0], 0);
    std::free(none);
}

// Only checks that two calls differ, not the layout of the 16 bytes.
TEST(CeText, GuidsAreFreshEachTime) {
    uint8_t a[16] = {}, b[16] = {};
    CfxCeCreateGuid(a);
    CfxCeCreateGuid(b);
    EXPECT_NE(0, std::memcmp(a, b, 16));
}

// A fresh device reports platform 1, major 4. The registry's Type text then chooses the platform
// number, and MajorVersion is read again on each call.
TEST_F(CeHelpers, PlatformInfoFollowsTheDevice) {
    int platform = -1, major = -1;
    CfxCeGetPlatformInfo(platform, major);
    EXPECT_EQ(platform, 1);
    EXPECT_EQ(major, 4);
    auto registry = dm::device::registry();
    const auto hklm = dm::reg::Hive::LocalMachine;
    registry.setDword(hklm, "System\\Platform", "MajorVersion", 3);
    for (auto [type, expected] : {std::pair{"Palm PC2", 2}, {"Smartphone", 0}, {"PocketPC", 1}}) {
        registry.setString(hklm, "System\\Platform", "Type", type);
        CfxCeGetPlatformInfo(platform, major);
        EXPECT_EQ(platform, expected) << type;
        EXPECT_EQ(major, 3);
    }
}

TEST_F(CeHelpers, FileExistsAndContentSame) {
    std::u16string a = memoPath(u"a"), b = memoPath(u"b"), missing = memoPath(u"missing");
    // A folder counts as an existing file here.
    EXPECT_TRUE(CfxCeFileExist(__szMemoDesktopPath)); // folders count too
    EXPECT_FALSE(CfxCeFileExist(missing.c_str()));
    EXPECT_FALSE(CfxCeFileExist(nullptr));

    // The rows cover empty files, a difference in the last character only, a strict prefix, a
    // 4096-byte prefix ending on a chunk boundary, and a difference at offset 9999.
    std::string big(10000, 'q');
    const struct {
        std::string first, second;
        int same;
    } cases[] = {
        {"", "", 1},
        {"same bytes", "same bytes", 1},
        {big, big, 1},
        {"same lengtH", "same length", 0},
        {"prefix", "prefix and more", 0},
        {big, big.substr(0, 4096), 0}, // one ends on a chunk boundary
        {big, big.substr(0, 9999) + "r", 0},
    };
    for (const auto& c : cases) {
        put(a, c.first);
        put(b, c.second);
        EXPECT_EQ(CfxFileContentSame(a.c_str(), b.c_str()), c.same) << c.second.size();
        // Each pair is also checked the other way round, so the result cannot depend on which file
        // is the longer one.
        EXPECT_EQ(CfxFileContentSame(b.c_str(), a.c_str()), c.same);
    }
    EXPECT_EQ(CfxFileContentSame(a.c_str(), missing.c_str()), 0);
    // A missing file never compares equal, even against the same missing path.
    EXPECT_EQ(CfxFileContentSame(missing.c_str(), missing.c_str()), 0);
}
