// SPDX-License-Identifier: MIT
#include "netcomp/autotests/xmltesthelpers.h"

#include "platform/atomicfile.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using dm::xml::test::outline;
using dm::xml::test::parseInto;

namespace {

// The parse result is ignored, so the output is whatever tree the parser built.
std::string written(const std::string& input, int tabSize = 4) {
    CXMLParser parser;
    parser.SetTabSize(tabSize);
    parseInto(parser, input);
    return parser.toText();
}

// Each node is written on its own line, indented tabSize spaces per level. The close tag reuses
// the opening name, so "</a>" is written as "</A>". Each parameter is followed by a space. An
// element with no children is written as "/>" even when it had a close tag. An empty double-quoted
// value is written as " ".
TEST(XmlWriterTest, WritesIndentedNodes) {
    struct Row {
        std::string input;
        int tabSize;
        std::string output;
    } rows[] = {
        {"<A x='1'><B>text</B><C/></a>", 4, "<A x='1' >\n    <B>\n        text\n    </B>\n    <C/>\n</A>\n"},
        {"<A x='1'><B>text</B><C/></a>", 2, "<A x='1' >\n  <B>\n    text\n  </B>\n  <C/>\n</A>\n"},
        {"<r><i/></r>", 0, "<r>\n<i/>\n</r>\n"},
        {"<a k=v b=\"\" c='q'></a>", 4, "<a k=v b=\" \" c='q' />\n"},
        {"<!-- note --><r k=v></r>", 4, "<!-- note -->\n<r k=v />\n"},
        {"<?xml version=\"1.0\"?><r/>", 4, "<?xml version=\"1.0\"?>\n<r/>\n"},
        {"<p>&amp; \xB1\xE8</p>", 4, "<p>\n    &amp; \xB1\xE8\n</p>\n"},
    };
    for (const auto& r : rows) EXPECT_EQ(written(r.input, r.tabSize), r.output) << r.input;
}

TEST(XmlWriterTest, WrittenTreesReadBackAsTheSameTree) {
    // Comments and declarations included: a comment is written without "/" and a declaration
    // as <?name params?>, since the element form ("<!-- c --/>", "<xml v='1' />") would read
    // back as something else (a comment running on to the next "-->", an element).
    const char* inputs[] = {
        "<A x='1'><B>text</B><C/></a>",
        "<!-- note --><r k=v/>",
        "<?xml version=\"1.0\" encoding='euc-kr'?><LIST><!-- first --><USER ID=a1/><!-- last --></LIST>",
        "<r><!-- a -- b --><i/></r>",
        "<?xml?><r/>",
    };
    // Writing, reading back and writing again must give the same outline and the same text.
    for (const char* input : inputs) {
        CXMLParser first;
        parseInto(first, input);
        CXMLParser second;
        parseInto(second, first.toText());
        EXPECT_EQ(outline(second), outline(first)) << input;
        EXPECT_EQ(second.toText(), first.toText()) << input;
    }
}

// SetParam replaces a parameter whose name matches exactly and appends one otherwise, so the order
// is name, count, ratio, Name. SetType then picks how each one is quoted. Default writes double
// quotes, and the double 0.5 is written with six decimals.
TEST(XmlWriterTest, BuiltTreesWriteTheirParametersInEachQuotingKind) {
    auto* node = new CXMLNode("item", nullptr);
    node->SetParam("name", "x");
    node->SetParam("count", 3);
    node->SetParam("ratio", 0.5);
    node->SetParam("name", "y"); // replaces the first "name"
    node->SetParam("Name", "z"); // names compare exactly
    node->GetParam(1)->SetType(CParam::Unquoted);
    node->GetParam(2)->SetType(CParam::SingleQuoted);
    node->GetParam(3)->SetType(CParam::Default);
    auto* unnamed = new CXMLNode("empty", node);
    // The two spaces in "<empty  />" are the separators around the parameter that writes nothing.
    unnamed->SetParam("", "lost"); // a parameter without a name writes nothing
    node->AddChild(unnamed);
    CXMLParser parser;
    parser.AddNode(node);
    EXPECT_EQ(parser.toText(), "<item name=\"y\" count=3 ratio='0.500000' Name=\"z\" >\n    <empty  />\n</item>\n");
}

// SetParam formats a long as "1" and a float with six decimals. A null name and a null child are
// both ignored. Empty() resets the name, the type (to Element), the parameters, the children and
// the parent.
TEST(XmlWriterTest, NodeEditing) {
    CXMLNode node("n", nullptr);
    node.SetParam("a", 1L);
    node.SetParam("b", 2.25f);
    node.SetParam(nullptr, "ignored");
    EXPECT_EQ(node.GetParamCount(), 2);
    EXPECT_STREQ(node.GetParam(0)->GetValueString(), "1");
    EXPECT_STREQ(node.GetParam(1)->GetValueString(), "2.250000");
    EXPECT_EQ(node.HasChild(), 0);
    node.AddChild(new CXMLNode("c", &node));
    node.AddChild(nullptr);
    EXPECT_EQ(node.HasChild(), 1);
    EXPECT_EQ(node.GetChildCount(), 1);
    node.SetNodeType(CXMLNode::Comment);
    node.Empty();
    EXPECT_STREQ(node.GetName(), "");
    EXPECT_EQ(node.GetNodeType(), CXMLNode::Element);
    EXPECT_EQ(node.GetChildCount() + node.GetParamCount() + node.HasChild(), 0);
    EXPECT_EQ(node.GetParent(), nullptr);
}

class XmlWriteFileTest : public ::testing::Test {
protected:
    dm::test::TempDir dir;
};

// The file holds exactly the toText() bytes. The escape "%ea%b9%80" is kept as plain text and
// reads back unchanged.
TEST_F(XmlWriteFileTest, WritesTheFileAndReadsItBack) {
    CXMLParser parser;
    parseInto(parser, "<LIST><USER ID='a1'><NAME>%ea%b9%80</NAME></USER><!-- end --></LIST>");
    const std::string path = (dir / "out.xml").string();
    ASSERT_EQ(parser.Write(path.c_str()), 1);
    std::string bytes;
    ASSERT_TRUE(dm::readWholeFile(path, bytes));
    EXPECT_EQ(bytes, parser.toText());
    CXMLParser again;
    ASSERT_EQ(again.Read(path.c_str()), 1);
    EXPECT_EQ(outline(again), outline(parser));
}

// An empty tree makes Write return 0 and create no file, and WriteConsoleA returns 0. A missing
// folder and a null path also return 0.
TEST_F(XmlWriteFileTest, EmptyTreeOrUnwritablePlaceWritesNothing) {
    CXMLParser parser;
    const std::string path = (dir / "none.xml").string();
    EXPECT_EQ(parser.Write(path.c_str()), 0);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(parser.WriteConsoleA(), 0);
    parseInto(parser, "<a/>");
    EXPECT_EQ(parser.Write((dir / "no" / "such" / "folder.xml").c_str()), 0);
    EXPECT_EQ(parser.Write(nullptr), 0);
}

// stdout is redirected to a file. The original descriptor is saved with dup and restored with
// dup2, so later test output goes back to the real stdout. fflush runs before each swap so
// buffered bytes land on the right side.
TEST_F(XmlWriteFileTest, ConsoleOutputMatchesTheFile) {
    CXMLParser parser;
    parseInto(parser, "<a><b x=1/></a>");
    const std::string path = (dir / "stdout.txt").string();
    fflush(stdout);
    const int saved = dup(fileno(stdout));
    ASSERT_TRUE(freopen(path.c_str(), "w", stdout));
    const int result = parser.WriteConsoleA();
    fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    EXPECT_EQ(result, 1);
    std::string bytes;
    ASSERT_TRUE(dm::readWholeFile(path, bytes));
    EXPECT_EQ(bytes, "<a>\n    <b x=1 />\n</a>\n");
}

} // namespace
