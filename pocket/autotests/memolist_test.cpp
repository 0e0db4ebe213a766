// SPDX-License-Identifier: MIT
// The memo list: which files are listed at start-up and after a synchronisation, the title, the
// preview text and the rows of the memo list dialog.
#include "pocket/autotests/pocketfixture.h"

#include <regex>

namespace {
using namespace dm::pocket;
using dm::pocket::test::PocketFixture;

// Keeps only the file name of each listed memo, the part after the last backslash of its device
// path. If a path has no backslash, find_last_of gives npos, npos + 1 wraps to 0, and the whole
// path is kept.
std::vector<std::string> names(const MemoList& list) {
    std::vector<std::string> out;
    for (size_t i = 0; i < list.size(); ++i) {
        std::u16string path = list.at(i)->path;
        out.push_back(dm::cp949::utf16ToUtf8(path.substr(path.find_last_of(u'\\') + 1)));
    }
    return out;
}

using MemoListTest = PocketFixture;

// The start-up listing must skip four kinds of file. It skips a memo whose marker is gone, because
// it is still arriving. It skips a file that does not parse as a memo, a copy under a dot-prefixed
// name, and a folder named like a memo. A later synchronisation adds the unmarked memo once its
// marker exists.
TEST_F(MemoListTest, MemoWithoutMarkerIsListedOnlyAfterASynchronisation) {
    writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "one");
    const std::u16string arriving = writeMemo("VMT0002.VMC", VMCE_KIND_TEXT, "two");
    std::filesystem::remove(markerOf(arriving)); // still being received
    writeMemo("VMD0003.VMC", VMCE_KIND_DRAWING, "");
    dm::writeFileAtomically(host(memoPath("VMT0004.VMC")), "not a memo");
    dm::writeFileAtomically(host(memoPath(".VMT0005.VMC")), contentOf(host(memoPath("VMT0001.VMC"))));
    std::filesystem::create_directory(host(memoPath("VMT0006.VMC")));

    MemoList list;
    list.build();
    EXPECT_EQ(names(list), (std::vector<std::string>{"VMD0003.VMC", "VMT0001.VMC"})); // listing order

    // refreshAfterSync reports whether the memo set changed. The memo that arrived goes in front
    // of the memos already listed.
    EXPECT_TRUE(list.refreshAfterSync(list.at(0)));
    EXPECT_EQ(names(list), (std::vector<std::string>{"VMT0002.VMC", "VMD0003.VMC", "VMT0001.VMC"}));
    // The second call finds the same files, so nothing is added and it returns false.
    EXPECT_FALSE(list.refreshAfterSync(list.at(0))) << "nothing new the second time";
}

// A re-read drops memos whose files vanished. The memo passed in as shown is kept even though its
// file is gone, and it keeps its place at index 0.
TEST_F(MemoListTest, ReReadDropsVanishedMemosButTheOneShown) {
    const std::u16string a = writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "a");
    const std::u16string b = writeMemo("VMT0002.VMC", VMCE_KIND_TEXT, "b");
    writeMemo("VMT0003.VMC", VMCE_KIND_TEXT, "c");
    MemoList list;
    list.build();
    tagVMCE_HEADER* shown = list.at(0);
    std::filesystem::remove(host(a));
    std::filesystem::remove(host(b));
    list.refreshAfterSync(shown);
    EXPECT_EQ(names(list), (std::vector<std::string>{"VMT0001.VMC", "VMT0003.VMC"}));
    EXPECT_EQ(list.at(0), shown);
}

// The title shows only the program name while the list is empty. Once memos are listed it shows
// "(position/count)", counted from 1.
TEST_F(MemoListTest, TitleShowsThePosition) {
    MemoList list;
    EXPECT_EQ(windowTitle(list, nullptr), "deskmemo");
    for (int i = 1; i <= 5; ++i) writeMemo("VMT000" + std::to_string(i) + ".VMC", VMCE_KIND_TEXT, "x");
    list.build();
    EXPECT_EQ(windowTitle(list, list.at(2)), "deskmemo (3/5)");
    EXPECT_EQ(windowTitle(list, nullptr), "deskmemo (1/5)") << "a memo not in the list counts as the first";
}

// Each case pins one rule of previewText. The first line that is not blank is trimmed and cut to
// 16 UTF-16 units. Only the first 200 characters are examined. A cut never splits a surrogate
// pair: 15 units plus an emoji would need 17, so the emoji is dropped whole.
TEST(PreviewText, FirstNonEmptyLineTrimmedAndCut) {
    struct Case {
        std::u16string text;
        std::u16string preview;
    };
    const Case cases[] = {
        {u"회의 준비\r\n둘째 줄", u"회의 준비"},
        {u"\r\n  \r\n\t 장보기 목록 \r\n", u"장보기 목록"},
        {u"\n\nunix lines", u"unix lines"},
        {u"0123456789abcdefXYZ", u"0123456789abcdef"},
        {u"", u"(내용 없음)"},
        {u" \r\n \t \r\n", u"(내용 없음)"},
        {std::u16string(200, u' ') + u"late text", u"(내용 없음)"}, // beyond the 200 characters examined
        {u"123456789012345\U0001F600", u"123456789012345"},        // never half a surrogate pair
    };
    for (const Case& c : cases) EXPECT_EQ(previewText(c.text), c.preview) << dm::cp949::utf16ToUtf8(c.text);
}

// The rows show three states. A drawing has a fixed caption. A text memo with a stored preview
// shows it after its "[n]" position. A memo whose file was removed shows the unconfirmed caption,
// and its time reads as unconfirmed instead of a timestamp.
TEST_F(MemoListTest, RowsOfTheMemoListDialog) {
    writeMemo("VMD0001.VMC", VMCE_KIND_DRAWING, "");
    writeMemo("VMT0002.VMC", VMCE_KIND_TEXT, "x");
    writeMemo("VMT0003.VMC", VMCE_KIND_TEXT, "y");
    MemoList list;
    list.build();
    ASSERT_TRUE(storePreview(*list.at(1), u"장보기"));
    // This removes the third memo's file after the list was built, so its row must still appear
    // but cannot read any content.
    std::filesystem::remove(host(list.at(2)->path));

    const std::vector<MemoRow> rows = memoRows(list);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, "[1](그림 메모)");
    EXPECT_EQ(rows[0].kind, VMCE_KIND_DRAWING);
    EXPECT_EQ(rows[1].text, "[2]장보기");
    EXPECT_EQ(rows[2].text, "[3](내용 미확인)");
    // The time of a readable memo is formatted as year-month-day hours:minutes:seconds.
    EXPECT_TRUE(std::regex_match(rows[1].time, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << rows[1].time;
    EXPECT_EQ(rows[2].time, "(미확인)");
}

} // namespace
