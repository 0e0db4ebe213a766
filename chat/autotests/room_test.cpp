// SPDX-License-Identifier: MIT
// What a chat window shows without a display: participants keyed by address with their
// faces, how each relayed line is shown, wrapping, and the capture file.
#include "chat/room.h"

#include "platform/cp949.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace dm;
using namespace dm::chat;

namespace {

// Converts a UTF-8 literal to CP949, the encoding the roster and the display helpers work in.
std::string cp(const std::string& utf8) {
    return cp949::fromUtf8(utf8);
}

// An identity with both names in CP949, a fixed email and a chosen face index.
Identity who(const std::string& name, const std::string& address, int face = 0) {
    return {cp(name), address, cp(name + " 씨"), "e@x", face};
}

// A 2-by-2 face whose decoded argb values the roster test compares against.
FaceImage twoByTwo() {
    return encodeFace(FacePixels{2, 2, {0xFF0000FF, 0xFF00FF00, 0, 0xFFFF0000}});
}

} // namespace

TEST(ChatRoster, MembersAreKeyedByAddressWithTheirFaces) {
    Roster r;
    // apply reports whether the address was added, updated or removed, or that nothing changed.
    EXPECT_EQ(r.apply(MemberKind::Present, who("철수", "10.0.0.2", 3), false, {}), Roster::Change::Added);
    EXPECT_EQ(r.find("10.0.0.2")->who.face, 3);
    // A built-in face keeps its index and has no bitmap.
    EXPECT_EQ(r.find("10.0.0.2")->customFace, nullptr);

    Identity custom = who("영희", "10.0.0.3");
    custom.face = kCustomFace;
    EXPECT_EQ(r.apply(MemberKind::Present, custom, true, twoByTwo()), Roster::Change::Added);
    const Participant* p = r.find("10.0.0.3");
    ASSERT_TRUE(p && p->customFace);
    EXPECT_EQ(p->who.face, kCustomFace);
    EXPECT_EQ(p->customFace->argb, (std::vector<uint32_t>{0xFF0000FF, 0xFF00FF00, 0, 0xFFFF0000}));

    // The same address again updates in place; a face that does not check out shows face 0.
    FaceImage broken = twoByTwo();
    // Dropping the last byte keeps the face from decoding. The update falls back to face 0 and no
    // bitmap.
    broken.colour.resize(broken.colour.size() - 1);
    EXPECT_EQ(r.apply(MemberKind::Changed, custom, true, broken), Roster::Change::Updated);
    EXPECT_EQ(r.find("10.0.0.3")->who.face, 0);
    EXPECT_EQ(r.find("10.0.0.3")->customFace, nullptr);
    // Face 99 is past the built-in faces and has no bitmaps, so the participant shows face 0.
    EXPECT_EQ(r.apply(MemberKind::Present, who("철수", "10.0.0.2", 99), false, {}), Roster::Change::Updated);
    EXPECT_EQ(r.find("10.0.0.2")->who.face, 0) << "no built-in face 99";
    EXPECT_EQ(r.size(), 2u);

    // A Left removes the address, and a second Left for it reports None. An unknown kind, 13, adds
    // nothing.
    EXPECT_EQ(r.apply(MemberKind::Left, who("x", "10.0.0.2"), false, {}), Roster::Change::Removed);
    EXPECT_EQ(r.apply(MemberKind::Left, who("x", "10.0.0.2"), false, {}), Roster::Change::None);
    EXPECT_EQ(r.apply(MemberKind(13), who("x", "10.0.0.7"), false, {}), Roster::Change::None);
    EXPECT_EQ(r.size(), 1u);
}

TEST(ChatRoster, LinesShowTheirSpeaker) {
    Roster r;
    r.apply(MemberKind::Present, who("철수", "10.0.0.2", 6), false, {});
    struct Case {
        const char* what;
        std::string address, line;
        bool hasFace;
        std::string name, text;
        bool whisper;
    } cases[] = {
        {"said", "10.0.0.2", cp("철수: 안녕"), true, cp("철수"), cp("안녕"), false},
        {"whispered", "10.0.0.2", cp("철수(귓속말): 몰래"), true, cp(">@철수"), cp("몰래"), true},
        {"a line not after the name", "10.0.0.2", cp("누구: 거짓"), true, cp("철수"), cp("누구: 거짓"), false},
        {"unknown speaker", "10.0.0.9", cp("영희: 안녕"), false, "???", cp("영희: 안녕"), false},
        {"markup stays text", "10.0.0.2", cp("철수: <b>굵게</b>"), true, cp("철수"), cp("<b>굵게</b>"), false},
    };
    for (const Case& c : cases) {
        const ShownLine s = showLine(r, c.address, c.line);
        EXPECT_EQ(s.hasFace, c.hasFace) << c.what;
        EXPECT_EQ(s.name, c.name) << c.what;
        EXPECT_EQ(s.text, c.text) << c.what;
        EXPECT_EQ(s.whisper, c.whisper) << c.what;
        if (c.hasFace) {
            EXPECT_EQ(s.face, 6) << c.what;
        }
    }
    // A notice shows neither a face nor a name.
    const ShownLine notice = showNotice(cp(">>> 알림"));
    EXPECT_FALSE(notice.hasFace);
    EXPECT_TRUE(notice.name.empty());

    // The whisperer's own line takes its name and face from the given participant, not from a
    // roster.
    const ShownLine own = showOwnWhisper(Participant{who("나", "10.0.0.5", 2), nullptr}, cp("나(귓속말): 쉿"));
    EXPECT_EQ(own.name, cp(">@나"));
    EXPECT_EQ(own.text, cp("쉿"));
    EXPECT_EQ(own.face, 2);
}

TEST(ChatConversation, LongLinesWrapAtSpaces) {
    // At 10 per character, a width of 90 fits 9 characters. "one two" (7) fits, but adding "
    // three" would make 13, so the line breaks there. A word wider than the column is cut at the
    // width, so 50 gives 5 characters per piece. Empty text still gives one empty line.
    const auto measure = [](std::u16string_view s) { return int(s.size()) * 10; }; // 10 per character
    struct Case {
        std::u16string text;
        int width;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"short", 100, {u"short"}},
        {u"", 100, {u""}},
        {u"one two three four", 90, {u"one two", u"three", u"four"}},
        {u"abcdefghijklmnop", 50, {u"abcde", u"fghij", u"klmno", u"p"}},
        {u"ab cdefghijkl", 50, {u"ab", u"cdefg", u"hijkl"}},
        {u"x", 0, {u"x"}}, // a column too narrow for anything still shows every character
    };
    for (const Case& c : cases) EXPECT_EQ(wrapText(c.text, c.width, measure), c.lines);
}

TEST(ChatCapture, HeaderParticipantsAndLines) {
    std::vector<Participant> people{{who("철수", "10.0.0.2"), nullptr}, {who("영희", "10.0.0.3"), nullptr}};
    people[1].who.email = "young@example.com";
    // The header is a blank line, the start line built from the date, period and time, the
    // participants line, one "   chat name,real name,address,email" line per person, then a blank
    // line, all ending in CRLF.
    EXPECT_EQ(captureHeader("2024-05-01", "오후", "3:04:05", people),
              cp("\r\n<<<2024-05-01 오후3:04:05에 기록 시작>>>\r\n<<<참여자>>>\r\n"
                 "   철수,철수 씨,10.0.0.2,e@x\r\n"
                 "   영희,영희 씨,10.0.0.3,young@example.com\r\n\r\n"));
    ShownLine s;
    s.name = cp("철수");
    s.text = cp("안녕");
    EXPECT_EQ(captureLine(s), cp("철수: 안녕\r\n"));
    // A shown line without a name is captured as its text alone.
    EXPECT_EQ(captureLine(showNotice(cp(">>> 알림"))), cp(">>> 알림\r\n"));
}

TEST(ChatCapture, FileAppendsAndReportsAFullDisk) {
    dm::test::TempDir dir;
    const auto path = dir.path() / "talk.txt";
    {
        std::ofstream(path) << "earlier\r\n";
    }
    // open appends to an existing file rather than replacing it.
    CaptureFile f;
    ASSERT_TRUE(f.open(path));
    EXPECT_TRUE(f.write("one\r\n"));
    f.close();
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), "earlier\r\none\r\n");

    // A path whose directory does not exist fails to open.
    EXPECT_FALSE(f.open(dir.path() / "missing" / "x.txt"));
    // /dev/full is only tested where it opens. There, a failed write returns false and closes the
    // capture.
    if (f.open("/dev/full")) {
        EXPECT_FALSE(f.write("no room\r\n"));
        EXPECT_FALSE(f.isOpen()) << "a write error closes the capture";
    }
}
