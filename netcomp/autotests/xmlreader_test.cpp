// SPDX-License-Identifier: MIT
#include "netcomp/autotests/xmltesthelpers.h"

#include "platform/atomicfile.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <thread>

using dm::xml::test::outline;
using dm::xml::test::parseInto;
using dm::xml::test::tokensOf;
using Tokens = std::vector<std::string>;

namespace {

// A tag runs from '<' to the first '>' outside quotes, and a '<' inside a tag does not start a new
// one. Text runs up to the next '<'. A comment ends at the first "-->", even one that shares
// dashes with its opening, so "<!-->" is a whole token. Script content is kept raw until an exact
// "</script>" in any case. Text after the last tag, and a tag that is never closed, are dropped.
TEST(XmlTokenizerTest, CutsTagsCommentsScriptsAndText) {
    struct Row {
        std::string input;
        Tokens tokens;
    } rows[] = {
        {"<A x='1'><B>text</B><C/></a>", {"<A x='1'>", "<B>", "text", "</B>", "<C/>", "</a>"}},
        {"<a t='x>y'/>", {"<a t='x>y'/>"}},
        {"<a s='\">\"' d=\"'>'\">", {"<a s='\">\"' d=\"'>'\">"}},
        {"<a/>tail", {"<a/>"}},
        {"say \"hi\" 'x' > <a>", {"say \"hi\" 'x' > ", "<a>"}},
        {"<!-- <b> --><c/>", {"<!-- <b> -->", "<c/>"}},
        {"<!-- a > b -- c -->", {"<!-- a > b -- c -->"}},
        {"<!----><x/>", {"<!---->", "<x/>"}},
        {"<!-->x", {"<!-->"}},
        {"<SCRIPT>if (a<b) x='>';</script>", {"<SCRIPT>", "if (a<b) x='>';", "</script>"}},
        {"<script type=\"t\">a</b><</scripts></Script><p/>",
         {"<script type=\"t\">", "a</b><</scripts>", "</Script>", "<p/>"}},
        {"<scripts>a<b></b>", {"<scripts>", "a", "<b>", "</b>"}},
        {"<a <b>>c<d/>", {"<a <b>", ">c", "<d/>"}},
        {"\xB1\xE8<n>\xB1\xE8</n>", {"\xB1\xE8", "<n>", "\xB1\xE8", "</n>"}},
        {"<a b='unterminated>", {}},
        {"", {}},
    };
    for (const auto& r : rows) EXPECT_EQ(tokensOf(r.input), r.tokens) << r.input;
}

// Being inside a comment carries over from one call to the next, but the partial token from the
// first call is thrown away. That is why the next token starts at " -->".
TEST(XmlTokenizerTest, StateCarriesOverBetweenCallsButUnfinishedTextIsDropped) {
    CTokenList list;
    list.Tokenizer("<a><!-- x");
    list.Tokenizer(" -->y<b/>");
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_STREQ(list.GetAt(0)->GetString(), "<a>");
    EXPECT_STREQ(list.GetAt(1)->GetString(), " -->"); // still in the comment; its start was dropped
    EXPECT_STREQ(list.GetAt(2)->GetString(), "y");
    EXPECT_STREQ(list.GetAt(3)->GetString(), "<b/>");
}

// The length limits how many bytes are read, and a NUL inside that range ends the current token,
// which is kept as "<c". After that, a negative length and a null pointer each add no tokens.
TEST(XmlTokenizerTest, LengthBoundsTheInputAndNulEndsAToken) {
    CTokenList list;
    list.Tokenizer("<a/><b/>", 4);
    list.Tokenizer(std::string("<c\0d>", 5).data(), 5);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(list.GetAt(0)->GetString(), "<a/>");
    EXPECT_STREQ(list.GetAt(1)->GetString(), "<c");
    list.Tokenizer("<e/>", -1);
    list.Tokenizer(nullptr);
    EXPECT_EQ(list.GetCount(), 2);
}

// Text before the first tag gives 0. Text between top-level elements also gives 0, but keeps the
// nodes parsed before it. A close tag matches its opening tag ignoring case, and entities are kept
// as written. Text is trimmed, and text that is only whitespace is dropped. A '*' marks an element
// opened with a separate tag that ends up with no children. A close tag that matches nothing
// becomes an element named "/c" that holds whatever follows it.
TEST(XmlParserTest, BuildsTreesAsTheRulesSay) {
    struct Row {
        std::string input;
        int result;
        std::string tree;
    } rows[] = {
        {"<A x='1'><B>text</B><C/></a>", 1, "A[x=1/2](B(\"text\") C)"},
        {"<a t='x>y'/>", 1, "a[t=x>y/2]"},
        {"<a s='say \"hi\"  now' d=\"it's\"/>", 1, "a[s=say \"hi\"  now/2 d=it's/3]"},
        {"<a k = v/>", 1, "a[k=v/1]"},
        {"<a b=c=d/>", 1, "a[b=c=d/1]"},
        {"junk<a/>", 0, ""},
        {"<a/>x<b/>", 0, "a"},
        {"<a/>tail", 1, "a"},
        {"<!-- <b> --><c/>", 1, "#!-- <b> -- c"},
        {"<!----><x/><y/>", 1, "!----(x y)"},
        {"<SCRIPT>if (a<b) x='>';</script>", 1, "SCRIPT(\"if (a<b) x='>';\")"},
        {"<a><b></c></b></a>", 1, "a(b(/c(/b(/a*))))"},
        {"<p>&lt;x&gt; &amp;</p>", 1, "p(\"&lt;x&gt; &amp;\")"},
        {"<?xml version=\"1.0\" encoding='euc-kr'?><r/>", 1, "?xml[version=1.0/3 encoding=euc-kr/2] r"},
        {"<?pi?>", 1, "?pi"},
        {"\n <a>\n  <b/>  \t text \r\n</a>\n", 1, "a(b \"text\")"},
        {"<a><b>", 1, "a(b*)"},
        {"<a></a>", 1, "a*"},
        {"<user id=\"7\"/><!-- c -->", 1, "user[id=7/3] #!-- c --"},
        {"<n>\xB1\xE8 \xB1\xE8</n>", 1, "n(\"\xB1\xE8 \xB1\xE8\")"},
        {"<a\tb='1'\n/>", 1, "a[b=1/2]"},
        {"<>x</>", 1, "(\"x\")"},
    };
    for (const auto& r : rows) {
        CXMLParser parser;
        EXPECT_EQ(parseInto(parser, r.input), r.result) << r.input;
        EXPECT_EQ(outline(parser), r.tree) << r.input;
    }
}

// Parse trims each token in place and removes empty ones from the list. Each call appends its
// top-level nodes to the tree already there. Any index out of range gives null, and Parse(nullptr)
// returns 1.
TEST(XmlParserTest, ParseTrimsAndDropsEmptyTokensAndAppendsToTheTree) {
    CTokenList list;
    list.Tokenizer("<a> x </a>\n<b/>");
    CXMLParser parser;
    EXPECT_EQ(parser.Parse(&list), 1);
    ASSERT_EQ(list.GetCount(), 4); // the whitespace run between </a> and <b/> is gone
    EXPECT_STREQ(list.GetAt(1)->GetString(), "x");
    EXPECT_EQ(parseInto(parser, "<c/>"), 1);
    EXPECT_EQ(outline(parser), "a(\"x\") b c");
    EXPECT_EQ(parser.GetNode(3), nullptr);
    EXPECT_EQ(parser.GetNode(-1), nullptr);
    EXPECT_EQ(parser.GetNode(0)->GetChild(1), nullptr);
    EXPECT_EQ(parser.GetNode(0)->GetParam(0), nullptr);
    EXPECT_EQ(parser.Parse(nullptr), 1);
}

// The tokenizer keeps what it cuts as bytes until the list is looked at; parsing reads those
// bytes in place. Looking at the list first (the tokens become objects) must change nothing:
// not the tree, not the tokens left after parsing.
TEST(XmlParserTest, TokensLookedAtBeforeParsingBuildTheSameTreeAndAreTrimmedAlike) {
    // The input of length 22 contains NULs, so tokens with bytes past a NUL must come through the
    // same way whether or not the list was looked at.
    const std::string inputs[] = {
        "<A x='1'><B>text</B><C/></a>",
        "\n <a>\n  <b/>  \t text \r\n</a>\n",
        "<!-- c --><SCRIPT>if (a<b) x='>';</script><p k = v/>",
        "junk<a/>  <b/>",
        "<a/>x<b/> tail",
        std::string("<a>x\0y</a><b>\0</b><c/>", 22),
        "<?xml version=\"1.0\"?><r><u id='7'> \xB1\xE8 </u></R>",
    };
    // How the list is treated between and after the two Tokenizer calls.
    enum class Look { Never, AfterFirstCall, AfterBothCalls, AddedToken };
    for (const std::string& input : inputs) {
        // Splitting the input in the middle leaves one token across the two calls, so its start is
        // dropped. Every look must lose exactly the same bytes.
        const int half = int(input.size() / 2);
        std::string expectedTree, expectedTokens;
        int expectedResult = -1;
        // The Never case runs first and records the result, the tree and the tokens left after
        // parsing. The other three looks must match them.
        for (Look look : {Look::Never, Look::AfterFirstCall, Look::AfterBothCalls, Look::AddedToken}) {
            SCOPED_TRACE(testing::Message() << input << " / look " << int(look));
            CTokenList list;
            list.Tokenizer(input.data(), half);
            if (look == Look::AfterFirstCall) {
                // Reading at index GetCount() returns null, but it still counts as looking at the
                // list, so the tokens become objects.
                EXPECT_EQ(list.GetAt(list.GetCount()), nullptr);
            }
            // A whitespace-only token added between the two calls must be removed by Parse as
            // empty, leaving the remaining tokens unchanged.
            if (look == Look::AddedToken) list.AddTail(new CToken("  "));
            list.Tokenizer(input.data() + half, int(input.size()) - half);
            const int countBefore = list.GetCount();
            if (look == Look::AfterBothCalls) {
                int walked = 0;
                for (const CToken* token : list) walked += token != nullptr;
                EXPECT_EQ(walked, countBefore);
            }
            CXMLParser parser;
            const int result = parser.Parse(&list);
            std::string tokens;
            // Each token is copied by its length rather than as a C string, so an embedded NUL
            // left in a token still shows up in the comparison.
            for (const CToken* token : list) tokens += "[" + std::string(token->GetString(), size_t(token->GetLength())) + "]";
            EXPECT_LE(list.GetCount(), countBefore);
            if (look == Look::Never) {
                expectedResult = result;
                expectedTree = outline(parser);
                expectedTokens = tokens;
                continue;
            }
            EXPECT_EQ(result, expectedResult);
            EXPECT_EQ(outline(parser), expectedTree);
            EXPECT_EQ(tokens, expectedTokens); // the added whitespace token is dropped as empty
        }
    }
}

// The edits make names and values longer than the parsed ones, rename a parameter and a text node,
// and add children. The 40 extra children make the child list grow. Freeing and then reusing the
// parser checks that memory gained through these edits is released.
TEST(XmlParserTest, ParsedNodesCanBeEditedAndFreedLikeBuiltOnes) {
    CXMLParser parser;
    ASSERT_EQ(parseInto(parser, "<list><user id='u1' kind=a><name>Kim</name></user><note/></list>"), 1);
    CXMLNode* list = parser.GetNode(0);
    CXMLNode* user = list->GetChild(0);
    ASSERT_NE(user, nullptr);
    user->SetName("a-much-longer-element-name-than-before");
    user->SetParam("id", "a value longer than the one read from the reply");
    user->SetParam("added", 42L);
    user->GetParam(1)->SetName("k");
    user->GetChild(0)->GetChild(0)->SetName("Lee");
    user->AddChild(new CXMLNode("extra", user));
    for (int i = 0; i < 40; ++i) list->AddChild(new CXMLNode("more", list)); // the child list grows
    // Empty() also clears the parent link (see NodeEditing), so SetParent restores it. Without
    // that, outline would print "!parent!".
    list->GetChild(1)->Empty();
    list->GetChild(1)->SetParent(list);
    list->GetChild(1)->SetName("emptied");
    const std::string expected = "list(a-much-longer-element-name-than-before[id=a value longer than the one read from "
                                 "the reply/2 k=a/1 added=42/3](name(\"Lee\") extra) emptied more more";
    // Only the start of the outline is compared, because the other 39 "more" children follow it.
    EXPECT_EQ(outline(parser).substr(0, expected.size()), expected);
    // 42 is the user element plus the emptied note plus the 40 added children.
    EXPECT_EQ(list->GetChildCount(), 42);
    parser.Empty(); // frees the edited nodes and what they gained (the sanitizers watch)
    EXPECT_EQ(parseInto(parser, "<again/>"), 1);
    EXPECT_EQ(outline(parser), "again");
}

TEST(XmlParserTest, LargeRepliesReadOneAfterAnotherOnSeveralThreads) {
    // Each reply needs more than the arena's first blocks; the largest are kept per thread
    // for the next reply and freed when the thread ends.
    std::string reply = "<LIST>";
    for (int i = 0; i < 20000; ++i) reply += "<USER ID=\"u" + std::to_string(i) + "\"><NAME>n</NAME></USER>\n";
    reply += "</LIST>";
    // Each thread parses twice, so the second reply runs after a first large reply on the same
    // thread.
    auto readTwice = [&reply] {
        for (int round = 0; round < 2; ++round) {
            CXMLParser parser;
            // The last of the 20,000 users is checked, so a user lost anywhere would be caught.
            if (parseInto(parser, reply) != 1 || parser.GetNode(0)->GetChildCount() != 20000) return false;
            if (std::string(parser.GetNode(0)->GetChild(19999)->GetParam(0)->GetValueString()) != "u19999") return false;
        }
        return true;
    };
    bool other = false;
    std::thread thread([&] { other = readTwice(); });
    EXPECT_TRUE(readTwice());
    thread.join();
    EXPECT_TRUE(other);
}

TEST(XmlParserTest, AMillionTokens) {
    std::string text = "<r>";
    for (int i = 0; i < 999998; ++i) text += "<i/>";
    text += "</r>";
    CTokenList list;
    list.Tokenizer(text.c_str());
    // The count is 999,998 "<i/>" tags plus "<r>" and "</r>", which makes 1,000,000 tokens.
    ASSERT_EQ(list.GetCount(), 1000000);
    CXMLParser parser;
    EXPECT_EQ(parser.Parse(&list), 1);
    ASSERT_EQ(parser.GetNodeCount(), 1);
    EXPECT_EQ(parser.GetNode(0)->GetChildCount(), 999998);
}

// No tag is ever closed, and the text still parses with result 1.
TEST(XmlParserTest, NestingAHundredThousandDeepNeedsNoRecursion) {
    const int depth = 100000;
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<d>";
    text += "leaf";
    CXMLParser parser;
    ASSERT_EQ(parseInto(parser, text), 1);
    const CXMLNode* node = parser.GetNode(0);
    int levels = 1;
    // "leaf" is text after the last tag, so it is never tokenized and the innermost <d> has no
    // children. The loop stops there, having counted every level.
    while (node->GetChildCount() == 1 && node->GetChild(0)->GetNodeType() == CXMLNode::Element) {
        node = node->GetChild(0);
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    // Writing walks the tree without recursion too (no indent keeps the output small).
    parser.SetTabSize(0);
    const std::string written = parser.toText();
    EXPECT_EQ(written.substr(0, 8), "<d>\n<d>\n");
    // Each of the 99,999 outer levels writes "<d>\n" (4 bytes) and "</d>\n" (5 bytes), which is 9
    // bytes per level. The childless innermost element writes "<d/>\n" (5 bytes). That gives
    // 99,999 × 9 + 5 = 899,996.
    EXPECT_EQ(written.size(), size_t(depth - 1) * 9 + 5); // <d>\n ... <d/>\n ... </d>\n
    parser.Empty(); // and so does freeing it
    EXPECT_EQ(parser.GetNodeCount(), 0);
}

// A temporary folder is created for each test. write() stores the bytes atomically and returns the
// file's path.
class XmlReadTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        EXPECT_TRUE(dm::writeFileAtomically(path, bytes));
        return path;
    }
    dm::test::TempDir dir;
};

// Read replaces the earlier "<old/>" tree and stops at the file's first NUL, so "<c/>" is never
// seen.
TEST_F(XmlReadTest, ReadsAWholeFileUpToItsFirstNul) {
    CXMLParser parser;
    parseInto(parser, "<old/>");
    const std::string path = write("reply.xml", std::string("<a>x<b/></a>\0<c/>", 17));
    EXPECT_EQ(parser.Read(path.c_str()), 1);
    EXPECT_EQ(outline(parser), "a(\"x\" b)");
    // Here the NUL cuts off "x" while it is still being collected, so <a> stays open with no
    // children.
    EXPECT_EQ(parser.Read(write("nul.xml", std::string("<a>x\0<b/></a>", 13)).c_str()), 1);
    EXPECT_EQ(outline(parser), "a*"); // "x" was still being collected when the NUL came
}

// Read returns 0 for a missing file, a folder and a null path. The tree is still "keep" after
// these and after the empty file, which returns 1.
TEST_F(XmlReadTest, ReportsOnlyFilesThatCannotBeRead) {
    CXMLParser parser;
    parseInto(parser, "<keep/>");
    EXPECT_EQ(parser.Read((dir / "missing.xml").c_str()), 0);
    EXPECT_EQ(parser.Read(dir.path().c_str()), 0); // a folder
    EXPECT_EQ(parser.Read(nullptr), 0);
    EXPECT_EQ(parser.Read(write("empty.xml", "").c_str()), 1);
    EXPECT_EQ(outline(parser), "keep");
    // Read returns 1 even though parsing fails because of the leading text. readFile reports
    // NotMarkup and leaves the tree empty.
    EXPECT_EQ(parser.Read(write("text.xml", "text first<a/>").c_str()), 1);
    EXPECT_EQ(dm::xml::readFile(parser, write("text2.xml", "text first<a/>").c_str()), dm::xml::ReadResult::NotMarkup);
    EXPECT_EQ(parser.GetNodeCount(), 0);
}

} // namespace
