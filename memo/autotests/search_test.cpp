// SPDX-License-Identifier: MIT
// Finding memos by Korean text while typing, and the index over every folder.
#include "memo/search.h"

#include "platform/cp949.h"
#include "storefixture.h"

using namespace dm;
using namespace dm::memo;
namespace fs = std::filesystem;

namespace {

// The text goes from UTF-8 to UTF-16 and is folded before the query is matched, the same folding
// the index tests rely on.
bool found(std::string_view textUtf8, std::string_view query) {
    return SearchQuery(query).matches(foldForSearch(cp949::utf8ToUtf16(textUtf8)));
}

TEST(SearchQueryTest, WholeSyllablesAndTheLastOneInTheMaking) {
    struct Case {
        const char* text;
        const char* query;
        bool expected;
    };
    // The syllables before the query's last one must match whole. The last one may still be in the
    // making: a lone initial, a vowel that can grow, or a final consonant that can move on to
    // start the next syllable. Runs of whitespace compare as one space, Latin letters ignore case,
    // and an empty or blank query matches nothing.
    const Case cases[] = {
        {"회의록 정리", "회의록", true},
        {"회의록 정리", "ㅎ", true},           // a lone initial
        {"회의록 정리", "회의ㄹ", true},
        {"회의록 정리", "회의로", true},       // 로 on its way to 록
        {"회의록 정리", "회의라", false},
        {"한글 그림", "그", true},
        {"그림", "글", true},                  // 글 + ㅣ becomes 그림
        {"그아", "글", false},
        {"각나", "가나", false},               // syllables before the last match whole
        {"과자", "고", true},                  // ㅗ on its way to ㅘ
        {"과자", "가", false},
        {"닭갈비", "달", true},                // ㄹ on its way to ㄺ
        {"닭갈비", "닥", false},
        {"Meeting NOTES", "notes", true},
        {"첫 줄\n\n  둘째\t줄", "줄 둘째 줄", true},
        {"첫 줄", "첫줄", false},
        {"회의", "", false},
        {"회의", "   ", false},
        {"", "회", false},
        {"ㅎㅎ 좋아요", "ㅎㅎ", true},
        {"가격 100원", "100원", true},
    };
    for (const Case& c : cases) EXPECT_EQ(found(c.text, c.query), c.expected) << c.text << " / " << c.query;
}

// Each typing step must be reported as narrowing the step before it. Any text the longer query
// matches must also be matched by the shorter one, so filtering earlier hits can never lose a
// match.
TEST(SearchQueryTest, TypingOnNeverFindsWhatTheShorterQueryMissed) {
    const std::vector<std::string> texts{"회의록 정리", "그림 그리기", "글자 크기", "한글 문서", "닭갈비 집", "과자", "고양이",
                                         "한국 지도", "그르다", "Hello 한글"};
    const std::vector<std::vector<std::string>> typing{
        {"ㅎ", "하", "한", "한ㄱ", "한그", "한글"},
        {"ㄱ", "그", "글", "그리", "그림"},
        {"그", "글", "그르"},
        {"ㄷ", "다", "달", "닭", "닭ㄱ", "닭가", "닭갈"},
        {"ㄱ", "고", "과", "과ㅈ", "과자"},
        {"h", "he", "hel"},
        {"한", "한국"},
    };
    // 24 pairs come from these sequences (5+4+2+6+4+2+1). The count guards against the loops
    // silently checking nothing.
    int narrowed = 0;
    for (const auto& steps : typing) {
        for (size_t i = 1; i < steps.size(); ++i) {
            const SearchQuery wider(steps[i - 1]), narrower(steps[i]);
            ASSERT_TRUE(narrower.narrows(wider)) << steps[i - 1] << " -> " << steps[i];
            ++narrowed;
            for (const std::string& t : texts) {
                if (narrower.matches(foldForSearch(cp949::utf8ToUtf16(t)))) {
                    EXPECT_TRUE(wider.matches(foldForSearch(cp949::utf8ToUtf16(t)))) << steps[i] << " in " << t;
                }
            }
        }
    }
    EXPECT_GT(narrowed, 20);
    // Changing an earlier syllable, replacing a final Latin letter, or starting from an empty
    // query is not narrowing.
    EXPECT_FALSE(SearchQuery("한국").narrows(SearchQuery("한글")));
    EXPECT_FALSE(SearchQuery("abd").narrows(SearchQuery("abc")));
    EXPECT_FALSE(SearchQuery("회의").narrows(SearchQuery("")));
}

// The fixture's save makes a memo with the given flags. When a sender name is given, it is marked
// as received and the name is stored in CP949.
class SearchIndexTest : public memo::test::StoreFixture {
protected:
    fs::path save(std::string_view folder, std::string body, uint32_t flags = kFlagStatusLine,
                  std::string senderName = {}) {
        OpenMemo* memo = store.createMemo(list, BodyKind::Text);
        memo->memo().body = std::move(body);
        memo->memo().header.flags = flags;
        if (!senderName.empty()) {
            memo->memo().header.kind = ReceivedMemo;
            memo->memo().sender.name = cp949::fromUtf8(senderName);
        }
        EXPECT_TRUE(store.saveMemo(*memo, folder));
        fs::path path = memo->path();
        list.closeMemo(*memo);
        return path;
    }
    std::vector<fs::path> find(std::string_view query) {
        std::vector<fs::path> out;
        // find returns entries; only their file paths are compared.
        for (const SearchIndex::Entry* e : index.find(query)) out.push_back(e->file);
        return out;
    }
    SearchIndex index{store};
};

TEST_F(SearchIndexTest, FindsAcrossFoldersWithoutRevealingSecureText) {
    ASSERT_TRUE(store.createFolder());
    const fs::path inRoot = save("", cp949::fromUtf8("주간 회의 일정"));
    // The body is RTF with CP949 hex escapes, so matching it requires the index to take the text
    // out of the RTF.
    const fs::path inFolder = save("새 폴더", "{\\rtf1\\ansi\\ansicpg949 \\'c8\\'b8\\'c0\\'c7 \\'b1\\'e2\\'b7\\'cf}"); // 회의 기록
    const fs::path inBin = save(kRecycleBinName, cp949::fromUtf8("지난 회의"));
    const fs::path secure = save("", cp949::fromUtf8("비밀 회의"), kFlagStatusLine | kFlagSecure, "김보안");
    const fs::path received = save("", cp949::fromUtf8("점심"), kFlagStatusLine, "홍길동");
    // refresh returns how many files it read; all five are new.
    EXPECT_EQ(index.refresh(), 5u);
    EXPECT_EQ(index.size(), 5u);

    // Folders in the manager's order: the data root, then by name, Latin names before Hangul.
    EXPECT_EQ(find("회의"), (std::vector<fs::path>{inRoot, inBin, inFolder}));
    EXPECT_EQ(find("회ㅇ"), (std::vector<fs::path>{inRoot, inBin, inFolder}));
    // After the space, the lone initial must start a word, and only the RTF memo has one here.
    EXPECT_EQ(find("회의 ㄱ"), (std::vector<fs::path>{inFolder}));
    // The secure memo's text is never matched, while its sender name still is.
    EXPECT_TRUE(find("비밀").empty());
    EXPECT_EQ(find("김보"), (std::vector<fs::path>{secure}));
    EXPECT_EQ(find("홍길"), (std::vector<fs::path>{received}));
    EXPECT_TRUE(find("홍길동 점심").empty()); // name and text are separate fields
    EXPECT_TRUE(find("").empty());

    // Only changed files are read again; gone ones drop out.
    EXPECT_EQ(index.refresh(), 0u);
    fs::remove(inBin);
    {
        OpenMemo memo(BodyKind::Text);
        ASSERT_TRUE(store.readMemo(memo, inRoot, false));
        memo.memo().body = cp949::fromUtf8("주간 보고");
        memo.setModified(true);
        ASSERT_TRUE(store.saveMemo(memo));
    }
    ASSERT_TRUE(fs::exists(inRoot));
    // Only the rewritten memo is read again. The deleted file drops out, leaving four entries, and
    // the old text of the rewritten memo no longer matches.
    EXPECT_EQ(index.refresh(), 1u);
    EXPECT_EQ(index.size(), 4u);
    EXPECT_EQ(find("회의"), (std::vector<fs::path>{inFolder}));
    EXPECT_EQ(find("주간 보"), (std::vector<fs::path>{inRoot}));
}

TEST_F(SearchIndexTest, TypingOnAfterARefreshSeesNewMemos) {
    save("", cp949::fromUtf8("한글 문서"));
    index.refresh();
    EXPECT_EQ(find("한").size(), 1u);
    save("", cp949::fromUtf8("한글 파일"));
    index.refresh();
    EXPECT_EQ(find("한글").size(), 2u); // the earlier hits are not reused across a refresh
}

TEST_F(SearchIndexTest, FilesThatAreNoMemosAreLeftOut) {
    save("", cp949::fromUtf8("정상 메모"));
    ASSERT_TRUE(writeFileAtomically(store.dataRoot() / "DRP9999.DRD", "garbage"));
    // The garbage file is read, so refresh counts 2, but it is not added to the index, so only one
    // entry remains.
    EXPECT_EQ(index.refresh(), 2u);
    EXPECT_EQ(index.size(), 1u);
    EXPECT_TRUE(prompter.prompts().empty()); // the index never shows anything
}

} // namespace
