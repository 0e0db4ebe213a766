// SPDX-License-Identifier: MIT
#include "directory/client/communityfiles.h"

#include "platform/cp949.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace dm::dirclient;
namespace fs = std::filesystem;

namespace {

// Creates the file, or overwrites what is there, with `content`.
void touch(const fs::path& p, const std::string& content = "old") {
    std::ofstream(p) << content;
}

// Sorted names, so the check does not depend on the order the directory is read in.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Each CP949 name becomes a UTF-8 file name plus ".srv". '/' and '\\' turn into '_', and so does a
// leading '.'. So "../x" gives "_._x.srv" and ".." gives "_." plus ".srv". An empty name gives no
// file name.
TEST(CommunityFiles, NamesStayInsideTheFolder) {
    const struct {
        std::string cp949Name;
        std::optional<std::string> file;
    } cases[] = {
        {dm::cp949::fromUtf8("영업부"), "영업부.srv"},
        {"../x", "_._x.srv"},
        {"a/b\\c", "a_b_c.srv"},
        {".hidden", "_hidden.srv"},
        {"..", "_..srv"},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(communityFileName(c.cp949Name), c.file) << c.cp949Name;
    // Bytes that are no CP949 still give a name, in valid UTF-8.
    const std::optional<std::string> invalid = communityFileName("\xFF\x80/x");
    ASSERT_TRUE(invalid);
    EXPECT_EQ(dm::cp949::utf16ToUtf8(dm::cp949::utf8ToUtf16(*invalid)), *invalid);
    EXPECT_EQ(invalid->find('/'), std::string::npos);
    // 300 'a' plus one Korean character, three bytes in UTF-8, is cut so the whole name fits in
    // 255 bytes.
    const std::optional<std::string> longName = communityFileName(dm::cp949::fromUtf8(std::string(300, 'a') + "가"));
    ASSERT_TRUE(longName);
    EXPECT_LE(longName->size(), 255u);
}

TEST(CommunityFiles, WriteReadListAndDelete) {
    dm::test::TempDir dir;
    DirectoryPerson kim;
    kim.id = "kim";
    kim.name = dm::cp949::fromUtf8("김철수");
    kim.position = dm::cp949::fromUtf8("과장");
    kim.company = "A";
    kim.address = "10.0.0.1";
    kim.absent = 1;
    DirectoryPerson lee;
    lee.id = "lee";
    lee.name = "Lee";
    Community sales{dm::cp949::fromUtf8("영업부"), {kim, lee}};
    ASSERT_TRUE(writeCommunityFile(dir.path(), sales));
    // "../escape" is written inside the folder as "_._escape.srv"; the check that follows shows
    // nothing lands in the parent folder.
    ASSERT_TRUE(writeCommunityFile(dir.path(), Community{"../escape", {lee}}));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape.srv"));

    // Listed names lose the ".srv" ending and come back sorted.
    EXPECT_EQ(listCommunityFiles(dir.path()), (std::vector<std::string>{"_._escape", "영업부"}));
    auto people = readCommunityFile(dir.path(), "영업부");
    ASSERT_TRUE(people);
    ASSERT_EQ(people->size(), 2u);
    // Reading back joins the name, the position in brackets and the company in parentheses.
    EXPECT_EQ((*people)[0].name, dm::cp949::fromUtf8("김철수[과장](A)"));
    EXPECT_EQ((*people)[0].absent, 1);
    EXPECT_EQ((*people)[1].id, "lee");
    // A missing community and a name that climbs out of the folder both read as no result.
    EXPECT_FALSE(readCommunityFile(dir.path(), "missing"));
    EXPECT_FALSE(readCommunityFile(dir.path(), "../etc"));

    // Only visible regular "*.srv" files go.
    touch(dir / ".hidden.srv");
    touch(dir / "memo.txt");
    fs::create_directory(dir / "folder.srv");
    // Only 영업부.srv and _._escape.srv are removed; the hidden file, the directory with a ".srv"
    // name and the text file all stay.
    EXPECT_EQ(deleteCommunityFiles(dir.path()), 2);
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{".hidden.srv", "folder.srv", "memo.txt"}));
}

// A symlink pointing outside is put where the community file goes.
TEST(CommunityFiles, LinkInPlaceOfAFileIsReplacedNotFollowed) {
    dm::test::TempDir dir;
    dm::test::TempDir outside;
    touch(outside / "target", "keep");
    fs::create_symlink(outside / "target", dir / "x.srv");
    // Writing replaces the link with a regular file, and the link's target keeps its "keep"
    // content.
    ASSERT_TRUE(writeCommunityFile(dir.path(), Community{"x", {}}));
    EXPECT_FALSE(fs::is_symlink(dir / "x.srv"));
    std::ifstream in(outside / "target");
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "keep");
}
