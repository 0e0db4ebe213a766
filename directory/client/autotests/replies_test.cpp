// SPDX-License-Identifier: MIT
#include "directory/client/replies.h"

#include "platform/cp949.h"

#include <gtest/gtest.h>

using namespace dm::dirclient;
using dm::cp949::fromUtf8;

TEST(KeyValueReplies, LogonFieldsWithEitherLineEnd) {
    // The same reply is parsed once with LF line ends and once with CRLF.
    for (const char* end : {"\n", "\r\n"}) {
        // Keys differ in case, values are percent-encoded CP949, NAME carries a trailing space and
        // one line has no '='. The expectations below show the space is not kept and the bad line
        // is ignored.
        std::string reply = std::string("success=%7bS1%7d") + end + end + "NAME=%b1%e8%c3%b6%bc%f6 " + end +
                            "Email=kim%40x.kr" + end + "CHAT=k" + end + "DEPART=%bf%b5%be%f7" + end + "OEMVER=3" + end +
                            "garbage line" + end;
        KeyValueReply r = parseKeyValueReply(reply);
        // The failure message names the line end by its first byte, 10 for LF or 13 for CRLF.
        EXPECT_TRUE(r.confirms("{S1}")) << "line end " << int(end[0]);
        EXPECT_EQ(r.name, fromUtf8("김철수"));
        EXPECT_EQ(r.email, "kim@x.kr");
        EXPECT_EQ(r.chat, "k");
        EXPECT_EQ(r.department, fromUtf8("영업"));
        // No ERROR line leaves error empty.
        EXPECT_FALSE(r.error);
    }
}

TEST(KeyValueReplies, OnlyTheSessionSentConfirms) {
    // A SUCCESS naming another session does not confirm it, and an empty session id confirms
    // nothing.
    const KeyValueReply stale = parseKeyValueReply("SUCCESS={OLD}\nERROR=%c0%cc%c0%af\n");
    EXPECT_FALSE(stale.confirms("{NEW}"));
    EXPECT_FALSE(stale.confirms(""));
    EXPECT_EQ(stale.error.value_or(""), fromUtf8("이유"));
    // A value keeps '&' and '=' after the first '='; the reply ends at its first NUL.
    const KeyValueReply r = parseKeyValueReply(std::string("NAME=a=b&c\nSUCCESS={X}\0\nSUCCESS={Y}\n", 36));
    EXPECT_EQ(r.name, "a=b&c");
    EXPECT_TRUE(r.confirms("{X}"));
    EXPECT_FALSE(r.confirms("{Y}"));
    // An empty reply confirms no session.
    EXPECT_FALSE(parseKeyValueReply("").confirms("{X}"));
}

// The kind comes from the root element, matched without regard to case.
TEST(DirectoryReplies, RootDecidesTheKind) {
    const struct {
        const char* xml;
        ReplyKind kind;
    } cases[] = {
        {"", ReplyKind::Empty},
        {"   \r\n", ReplyKind::Empty},
        {"<DESKMEMOADDR></DESKMEMOADDR>", ReplyKind::Directory},
        {"<velpadaddr/>", ReplyKind::Directory},
        {"<Error>no</Error>", ReplyKind::Error},
        {"<HTML><BODY>500</BODY></HTML>", ReplyKind::Other},
        {"plain text", ReplyKind::Empty}, // a text first is no node: the tree builder stops there
        {"<COMM NAME=\"x\"/><DESKMEMOADDR/>", ReplyKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDirectoryReply(c.xml).kind, c.kind) << c.xml;
    // An ERROR root, in either case, gives its text content as the error.
    EXPECT_EQ(parseDirectoryReply("<ERROR>session lost</ERROR>").error, "session lost");
}

TEST(DirectoryReplies, CommunitiesAndPeople) {
    const std::string xml =
        "<DESKMEMOADDR>"
        "<COMM NAME=\"%bf%b5%be%f7%ba%ce\"><USER ID=\"kim\"><NAME>%b1%e8</NAME><POSITION>%b0%fa%c0%e5</POSITION>"
        "<COMPANY>A</COMPANY><IPADDR> 10.0.0.1 </IPADDR><ABSENT>1</ABSENT><ABSTYPE>-7x</ABSTYPE><OTHER>z</OTHER>"
        "<EMAIL></EMAIL><LASTACCESS>2026-12-01</LASTACCESS></USER>"
        "<USER><NAME>no id</NAME></USER><USER ID=\"\"><NAME>empty id</NAME></USER>"
        "<USER NAME=\"x\" ID=\"y\"><NAME>id not first</NAME></USER></COMM>"
        "<COMM NAME=\"\"></COMM><COMM OTHER=\"q\"></COMM><comm name=\"b%26c%3dd\"/>"
        "</DESKMEMOADDR>";
    const DirectoryReply r = parseDirectoryReply(xml);
    ASSERT_EQ(r.kind, ReplyKind::Directory);
    // Two of the four COMM elements are kept: an empty NAME and a missing NAME are dropped, while
    // the lowercase comm/name is read like the uppercase one.
    ASSERT_EQ(r.communities.size(), 2u);
    EXPECT_EQ(r.communities[0].name, fromUtf8("영업부"));
    EXPECT_EQ(r.communities[1].name, "b&c=d");
    EXPECT_TRUE(r.communities[1].people.empty());
    // Of the four USER elements, only the first survives: no ID, an empty ID and an ID that is not
    // the first attribute are all dropped.
    ASSERT_EQ(r.communities[0].people.size(), 1u);
    const DirectoryPerson& p = r.communities[0].people[0];
    EXPECT_EQ(p.id, "kim");
    // The address is trimmed of surrounding spaces.
    EXPECT_EQ(p.address, "10.0.0.1");
    EXPECT_EQ(p.absent, 1);
    // ABSTYPE "-7x" reads as its leading integer, -7.
    EXPECT_EQ(p.absenceType, -7);
    EXPECT_EQ(p.lastAccess, "2026-12-01");
    // The community form appends "(company)" to "name[position]"; the chart form is "name
    // [position]" with a space and nothing else.
    EXPECT_EQ(communityDisplayName(p), fromUtf8("김[과장](A)"));
    EXPECT_EQ(chartDisplayName(p), fromUtf8("김 [과장]"));
}

TEST(DirectoryReplies, DisplayNames) {
    const struct {
        const char *position, *company, *department, *community, *chart;
    } cases[] = {
        {"", "", "", "N", "N"},     {"P", "", "", "N[P]", "N [P]"},        {"", "C", "D", "N(C-D)", "N"},
        {"", "", "D", "N(D)", "N"}, {"P", "C", "D", "N[P](C-D)", "N [P]"},
    };
    for (const auto& c : cases) {
        DirectoryPerson p;
        p.name = "N";
        p.position = c.position;
        p.company = c.company;
        p.department = c.department;
        EXPECT_EQ(communityDisplayName(p), c.community);
        EXPECT_EQ(chartDisplayName(p), c.chart);
    }
}

TEST(DirectoryReplies, OrganisationGroup) {
    // GRPPAR and GRPCHILD text is split at comments. The test expects the parent "HQ" rather than
    // "old", and the whitespace-only piece after "Plant" is not a child.
    const DirectoryReply r = parseDirectoryReply(
        "<DESKMEMOADDR><GRPPAR>old<!-- -->HQ<!-- --></GRPPAR><GRPCHILD>Sales<!-- -->Plant<!-- -->  </GRPCHILD>"
        "<USER ID=\"lee\"><NAME>Lee</NAME></USER></DESKMEMOADDR>");
    EXPECT_EQ(r.parentGroup.value_or(""), "HQ");
    EXPECT_EQ(r.childGroups, (std::vector<std::string>{"Sales", "Plant"}));
    ASSERT_EQ(r.people.size(), 1u);
    EXPECT_EQ(r.people[0].name, "Lee");
    // An empty GRPPAR gives no parent at all, not an empty name.
    EXPECT_FALSE(parseDirectoryReply("<DESKMEMOADDR><GRPPAR></GRPPAR></DESKMEMOADDR>").parentGroup);
}

TEST(DirectoryReplies, HostileRepliesStayBounded) {
    // Deep nesting, a huge value and bytes that are not CP949 are read without harm.
    std::string deep = "<DESKMEMOADDR>";
    // 100000 unclosed, nested USER elements must still parse, yielding a single person.
    for (int i = 0; i < 100000; ++i)
        deep += "<USER ID=\"x\">";
    const DirectoryReply r = parseDirectoryReply(deep);
    EXPECT_EQ(r.kind, ReplyKind::Directory);
    EXPECT_EQ(r.people.size(), 1u);

    // 4 << 20 is 4194304 characters, kept whole in the name.
    const std::string huge(4 << 20, 'A');
    const DirectoryReply big =
        parseDirectoryReply("<DESKMEMOADDR><USER ID=\"i\"><NAME>" + huge + "</NAME></USER></DESKMEMOADDR>");
    ASSERT_EQ(big.people.size(), 1u);
    EXPECT_EQ(big.people[0].name.size(), huge.size());

    const DirectoryReply bad = parseDirectoryReply("<VELPADADDR><COMM NAME=\"%ff%ff%80\"/></VELPADADDR>");
    ASSERT_EQ(bad.communities.size(), 1u);
    // Bytes that are not valid CP949 are kept as they are, not replaced.
    EXPECT_EQ(bad.communities[0].name, "\xFF\xFF\x80");
}
