// SPDX-License-Identifier: MIT
#include "platform/fileutil.h"

#include "testsupport/tempdir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sys/stat.h>

using namespace dm;

// matchesPattern treats * as any run and ? as exactly one character, ignores case, and must match
// the whole name, so x.flt.bak fails *.flt. The long run of a's against *a*a*a*a*c has no match,
// and it is a case naive backtracking handles slowly.
TEST(FileUtil, PatternsIgnoreCase) {
    struct Case { const char* name; const char* pattern; bool match; } cases[] = {
        {"DRP1A2B.DRD", "DRP*.DRD", true}, {"drp1a2b.drd", "DRP*.DRD", true}, {"DRD1.DRD", "DRP*.DRD", false},
        {"DRP1.TMP", "DR*.TMP", true},     {"x.FLT", "*.flt", true},          {"x.flt.bak", "*.flt", false},
        {"abc", "a?c", true},              {"ac", "a?c", false},              {"", "*", true},
        {"aaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*c", false},
    };
    for (const auto& c : cases) EXPECT_EQ(matchesPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
    EXPECT_TRUE(endsWithIgnoreCase("memo.RTF", ".rtf"));
    // "rtf" is shorter than ".rtf", so it cannot end with it.
    EXPECT_FALSE(endsWithIgnoreCase("rtf", ".rtf"));
}

// Only A-Z fold to a-z; bytes above 0x7F compare and lower as they are. So the pair with trail 'A'
// orders before trail 'B' by raw byte value, 0x41 < 0x42.
TEST(FileUtil, NamesCompareIgnoringAsciiCaseOnlyAndSortLatinBeforeHangul) {
    const std::string work = "\xbe\xf7\xb9\xab"; // "업무" in CP949
    const std::string trail = "\xb0\x41";           // a two-byte character whose trail byte is 'A'
    EXPECT_TRUE(equalsIgnoreCase("Memo.DRD", "mEMO.drd"));
    EXPECT_FALSE(equalsIgnoreCase("memo", "memo "));
    EXPECT_FALSE(equalsIgnoreCase("\xc4", "\xe4")); // bytes above ASCII compare as they are
    EXPECT_EQ(asciiLowered("ABC" + work + "Z"), "abc" + work + "z");
    struct Case { std::string a, b; int order; } cases[] = {
        {"apple", "Banana", -1}, {"Misc", work, -1}, {work, "misc", 1}, {"abc", "ABC", 0},
        {"ab", "abc", -1},       {"", "a", -1},      {trail, "\xb0\x42", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareIgnoreCase(c.a, c.b), c.order) << c.a << " / " << c.b;
        // Every pair is compared in both directions, so the result must flip sign when the
        // arguments swap.
        EXPECT_EQ(compareIgnoreCase(c.b, c.a), -c.order) << c.b << " / " << c.a;
    }
    std::vector<std::string> names{work, "zeta", "Alpha", "beta"};
    sortFileNames(names);
    // The Latin names sort ignoring case: Alpha, beta, zeta. The name made only of bytes above
    // 0x7F comes after all of them.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "zeta", work}));
}

TEST(FileUtil, ListingSkipsHiddenEntriesAndFolders) {
    test::TempDir dir;
    for (const char* name : {"DRP2.DRD", "drp1.drd", ".DRP3.DRD", "DRD4.DRD"}) std::ofstream(dir / name) << "x";
    std::filesystem::create_directory(dir / "DRP5.DRD");
    // The dot file, the DRD4 name that does not fit the pattern, and the folder DRP5.DRD are all
    // left out. The rest come back sorted ignoring case.
    EXPECT_EQ(listMatchingFiles(dir.path(), "DRP*.DRD"), (std::vector<std::string>{"drp1.drd", "DRP2.DRD"}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(listMatchingFiles(dir / "missing", "*").empty());
}

TEST(FileUtil, UniqueTempFilesHaveTheSystemForm) {
    test::TempDir dir;
    std::set<std::string> seen;
    // Fifty names are created in a row. Each must be new, empty, and of the form prefix, one to
    // four uppercase hex digits, then .TMP.
    for (int i = 0; i < 50; ++i) {
        auto path = createUniqueTempFile(dir.path(), "DRP");
        ASSERT_TRUE(path);
        std::string name = path->filename().string();
        EXPECT_TRUE(std::regex_match(name, std::regex("DRP[0-9A-F]{1,4}\\.TMP"))) << name;
        EXPECT_TRUE(seen.insert(name).second);
        EXPECT_EQ(std::filesystem::file_size(*path), 0u);
    }
    EXPECT_FALSE(createUniqueTempFile(dir / "missing", "DRP"));
}

TEST(FileUtil, AppHomeFollowsArgumentThenEnvironment) {
    setenv("DESKMEMO_HOME", "/tmp/envhome", 1);
    // --home wins over DESKMEMO_HOME. With neither set, the home is XDG_DATA_HOME with "deskmemo"
    // appended.
    EXPECT_EQ(resolveAppHome({"deskmemo", "--home", "/tmp/arghome"}), "/tmp/arghome");
    EXPECT_EQ(resolveAppHome({"deskmemo"}), "/tmp/envhome");
    unsetenv("DESKMEMO_HOME");
    setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(resolveAppHome({}), "/tmp/xdg/deskmemo");
}

TEST(FileUtil, PrivateFoldersAreMadeOwnerOnlyAndExistingOnesKeepTheirPermissions) {
    test::TempDir dir;
    auto modeOf = [](const std::filesystem::path& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    std::filesystem::create_directory(dir / "shared");
    ::chmod((dir / "shared").c_str(), 0775); // an office share, on purpose
    // Under masks 0, 0077 and 0700, every level the call creates must come out 0700. The existing
    // shared folder must keep its 0775.
    for (mode_t mask : {mode_t(0), mode_t(0077), mode_t(0700)}) {
        const mode_t old = ::umask(mask);
        // The mask goes into the folder name, so each round creates new levels instead of finding
        // the last round's.
        const auto deep = dir / "shared" / ("home" + std::to_string(mask)) / "DeskTop" / "RECYCLED";
        EXPECT_TRUE(createPrivateDirectories(deep));
        ::umask(old);
        for (auto p = deep; p != dir / "shared"; p = p.parent_path()) EXPECT_EQ(modeOf(p), 0700u) << p << " umask " << mask;
        EXPECT_EQ(modeOf(dir / "shared"), 0775u);
        EXPECT_TRUE(createPrivateDirectories(deep)); // already there
    }
    std::ofstream(dir / "file") << "x";
    // A regular file in the way makes the call fail, whether it is the path itself or one of its
    // parents.
    EXPECT_FALSE(createPrivateDirectories(dir / "file"));
    EXPECT_FALSE(createPrivateDirectories(dir / "file" / "below"));
}
