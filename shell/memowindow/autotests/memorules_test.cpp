// SPDX-License-Identifier: MIT
#include "shell/memowindow/memorules.h"
#include "shell/memowindow/storemessages.h"

#include "platform/cp949.h"
#include "platform/oledate.h"
#include "platform/prompter.h"
#include "shell/settings/memocolours.h"
#include "support/cfxencrypt.h"

#include <gtest/gtest.h>

#include <deque>

using namespace dm::memowindow;

// Tests the pure rules behind a memo window without widgets: frame hit zones, where new memos and
// their icons go, stacking values, colour tables, title and print texts, sync bits, password
// tries, autosave timing and store messages. Each test feeds values straight in and compares exact
// results. Prompts go to a scripted prompter, which records every text and answers from a queue.
TEST(MemoFrame, HitZonesInTheirOrder) {
    // Borders are 3 px wide, with x 0..2 as the left edge and 197..199 as the right. A corner
    // covers the first and last 21 px along each edge, so {2,20} is TopLeft and {2,21} is Left.
    const FrameShape f{200, 150, false, true}; // right 200, bottom 150, status line shown
    struct Case {
        int x, y;
        Zone zone;
    } cases[] = {
        {0, 0, Zone::TopLeft},       {2, 20, Zone::TopLeft},       {2, 21, Zone::Left},
        {2, 128, Zone::Left},        {2, 129, Zone::BottomLeft},   {197, 10, Zone::TopRight},
        {197, 60, Zone::Right},      {199, 149, Zone::BottomRight}, {20, 1, Zone::TopLeft},
        {21, 2, Zone::Top},          {179, 2, Zone::TopRight},     {178, 2, Zone::Top},
        {20, 147, Zone::BottomLeft}, {100, 147, Zone::Bottom},     {179, 147, Zone::BottomRight},
        // the status line (y 129..146)
        {4, 135, Zone::StatusButton1}, {18, 135, Zone::StatusButton1}, {20, 135, Zone::Body},
        {22, 135, Zone::StatusButton2}, {40, 135, Zone::StatusButton3}, {74, 135, Zone::StatusButton4},
        {75, 135, Zone::Body},        {179, 135, Zone::BottomRight}, {178, 135, Zone::Body},
        // the body
        {100, 21, Zone::Body},       {100, 128, Zone::Body},
        // the title strip
        {3, 10, Zone::Caption},      {4, 10, Zone::Menu},          {18, 10, Zone::Menu},
        {19, 10, Zone::Caption},     {181, 10, Zone::Close},       {196, 10, Zone::Close},
        {180, 10, Zone::Iconify},    {165, 10, Zone::Iconify},     {164, 10, Zone::Stacking},
        {149, 10, Zone::Stacking},   {148, 10, Zone::Lock},        {133, 10, Zone::Lock},
        {132, 10, Zone::Secure},     {117, 10, Zone::Secure},      {116, 10, Zone::ReadOnly},
        {101, 10, Zone::ReadOnly},   {100, 10, Zone::SyncMark},    {85, 10, Zone::SyncMark},
        {84, 10, Zone::Caption},
    };
    // Title strip buttons are 16 px each, leftwards from the inner right edge: Close 181..196,
    // Iconify 165..180, down to SyncMark 85..100. The columns around the menu box 4..18 are
    // Caption. In the status line four buttons start at x 4, 22, 40 and 74, with body between
    // them, and x 179 onward belongs to the bottom-right corner.
    for (const Case& c : cases) EXPECT_EQ(hitTest(f, c.x, c.y), c.zone) << c.x << "," << c.y;

    // Without the status line its zones are body; an iconified memo is all caption.
    EXPECT_EQ(hitTest({200, 150, false, false}, 10, 135), Zone::Body);
    EXPECT_EQ(hitTest({200, 150, false, false}, 185, 135), Zone::Body);
    // With the third field set, the memo answers Caption at every point tested, corners included.
    for (const Case& c : {Case{0, 0, {}}, Case{10, 10, {}}, Case{21, 21, {}}})
        EXPECT_EQ(hitTest({22, 22, true, true}, c.x, c.y), Zone::Caption);
}

TEST(MemoPlacement, CascadeOffsetsRunToFiftySixAndBack) {
    Cascade cascade;
    // Offsets grow by 8 up to 56 and then wrap to 0. Each rect sits that far up and left of a base
    // 50 px from the right and 30 px from the bottom, so offset 0 gives left 1024-300-50 = 674 and
    // top 768-200-30 = 538.
    const int expected[] = {0, 8, 16, 24, 32, 40, 48, 56, 0, 8};
    for (int offset : expected) {
        const Rect r = cascade.next(1024, 768, 300, 200);
        EXPECT_EQ(r, (Rect{1024 - offset - 300 - 50, 768 - offset - 200 - 30, 300, 200})) << offset;
    }
}

TEST(MemoPlacement, CascadePassesOverSlotsWhereMemosSit) {
    // slot(offset) is the top-left corner that next() gives at that offset for a 300 by 200 memo
    // on a 1024 by 768 screen.
    auto slot = [](int offset) { return Point{1024 - offset - 300 - 50, 768 - offset - 200 - 30}; };
    struct Case {
        std::vector<Point> taken;
        std::vector<int> offsets; // of three new memos in a row
    } cases[] = {
        {{}, {0, 8, 16}},
        {{slot(0)}, {8, 16, 24}},
        {{slot(0), slot(8), slot(24)}, {16, 32, 40}},
        {{slot(0), {slot(8).x + 1, slot(8).y}}, {8, 16, 24}}, // only the exact position counts
        {{slot(56)}, {0, 8, 16}},
        {{slot(0), slot(8), slot(16), slot(24), slot(32), slot(40), slot(48), slot(56)}, {0, 8, 16}}, // all taken
    };
    // With slots 0, 8 and 24 taken, the first free offset is 16, then 24 is passed over for 32 and
    // 40. A point one pixel off slot 8 does not block it, and when all eight are taken the plain
    // round 0, 8, 16 is used.
    for (const Case& c : cases) {
        Cascade cascade;
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            const Rect r = cascade.nextFree(1024, 768, 300, 200, c.taken);
            EXPECT_EQ((Point{r.left, r.top}), slot(c.offsets[i])) << c.taken.size() << " memo " << i;
        }
    }
    // The round goes on after the taken slots: the eighth free slot is 0 again.
    Cascade cascade;
    const std::vector<Point> taken{slot(0)};
    std::vector<int> seen;
    // The round keeps its place between calls: with slot 0 taken it runs from 8 to 56, then wraps
    // and passes over 0 again to give 8.
    for (int i = 0; i < 8; ++i) seen.push_back(1024 - 300 - 50 - cascade.nextFree(1024, 768, 300, 200, taken).left);
    EXPECT_EQ(seen, (std::vector<int>{8, 16, 24, 32, 40, 48, 56, 8}));
}

TEST(MemoPlacement, AtThePointerCentredThenPushedInside) {
    struct Case {
        int px, py;
        Rect expected;
    } cases[] = {
        {500, 400, {350, 300, 300, 200}},  // room everywhere
        {10, 10, {0, 0, 300, 200}},        // top-left corner
        {1020, 760, {724, 568, 300, 200}}, // bottom-right corner
        {1020, 10, {724, 0, 300, 200}},
    };
    // The memo is centred on the pointer, 500-150 = 350 and 400-100 = 300, then clamped into
    // 0..screen minus size. A pointer at 1020,760 puts it at 1024-300 = 724 and 768-200 = 568.
    for (const Case& c : cases)
        EXPECT_EQ(placeAtPointer(c.px, c.py, 300, 200, 1024, 768), c.expected) << c.px << "," << c.py;
}

TEST(MemoPlacement, IconModeKeepsTheSquareOnScreen) {
    struct Case {
        Rect memo;
        IconPlacement expected;
    } cases[] = {
        {{100, 100, 300, 200}, {{362, 100, 22, 22}, {100, 100, 300, 200}}},
        // right edge at the screen's edge: icon at width - 38, memo moved 22 px inside
        {{724, 100, 300, 200}, {{986, 100, 22, 22}, {702, 100, 300, 200}}},
        {{900, 100, 300, 200}, {{986, 100, 22, 22}, {702, 100, 300, 200}}},
        // top + 22 reaches the screen's height
        {{100, 746, 300, 200}, {{362, 746, 22, 22}, {100, 546, 300, 200}}},
        {{100, 745, 300, 200}, {{362, 745, 22, 22}, {100, 745, 300, 200}}},
    };
    for (const Case& c : cases) {
        // The 22 px icon goes at the memo's left plus width minus 38, 100+300-38 = 362, and never
        // past 1024-38 = 986, where the memo is shifted to 702. When top plus 22 reaches 768 the
        // memo rises to 768-22-200 = 546 while the icon keeps its top.
        const IconPlacement p = iconPlacement(c.memo, 1024, 768);
        EXPECT_EQ(p.icon, c.expected.icon) << c.memo.left << "," << c.memo.top;
        EXPECT_EQ(p.memo, c.expected.memo) << c.memo.left << "," << c.memo.top;
    }
}

TEST(MemoStacking, ValuesAndChoosingWhatIsSet) {
    // Top is the value 1, Bottom is the bit 0x8000 ORed into what is stored, and Normal is zero.
    // nullopt means the stored value already has that stacking; 0x8001 counts as Bottom.
    EXPECT_EQ(chooseStacking(0, Stacking::Top), 1);
    EXPECT_EQ(chooseStacking(0, Stacking::Bottom), 0x8000);
    EXPECT_EQ(chooseStacking(1, Stacking::Bottom), 0x8001); // ORed in
    EXPECT_EQ(chooseStacking(0x8001, Stacking::Normal), 0);
    EXPECT_EQ(chooseStacking(0x8000, Stacking::Top), 1);
    EXPECT_EQ(chooseStacking(0, Stacking::Normal), std::nullopt);
    EXPECT_EQ(chooseStacking(1, Stacking::Top), std::nullopt);
    EXPECT_EQ(chooseStacking(0x8001, Stacking::Bottom), std::nullopt);
    EXPECT_EQ(stackingOf(5), Stacking::Normal); // unknown values count as normal
}

TEST(MemoColours, EveryKindAndDepth) {
    // Index 12 on both depths, as the edge case of the table.
    EXPECT_EQ(memoColour(12, kColourFill, 32), 0x9dd5ecu);
    // Depths of 8 and below use a smaller table, 6 swatches against 13, while depth 16 reads like
    // 32.
    EXPECT_EQ(memoColour(12, kColourFill, 8), 0x00ff00u);
    struct Case {
        uint32_t code;
        int kind, depth;
        uint32_t expected;
    } cases[] = {
        {0, 0, 32, 0x000000}, {0, 1, 32, 0xff0000}, {2, 1, 32, 0x0000ff}, {5, 1, 8, 0x00ffff},
        {0, 2, 32, 0x99ffff}, {0, 2, 8, 0x00ffff}, {7, 2, 16, 0x9098a8}, {7, 2, 4, 0xff00ff},
        {3, 3, 32, 0xffffff}, {9, 4, 32, 0x362e4e}, {9, 4, 8, 0x362e4e},
        {7, 5, 8, 0x9098a8},  // any other kind: the true-colour fill whatever the depth
        {7, -1, 8, 0x9098a8},
        {0x01123456, 2, 32, 0x123456}, {0x01123456, 2, 8, 0x123456}, // custom: the fill itself
        {0x01804020, 4, 32, 0x603018},                               // its shade at 3/4
        {0x01000000, 4, 32, 0x404040}, {0x013f2010, 4, 32, 0x7f6050}, // lighter when nearly black
        {0x01C0C0C0, 0, 32, 0x000000}, {0x01000000, 0, 32, 0xffffff}, // its text: black, white on black
        {0x01402010, 0, 32, 0xffffff},                               // and on any dark colour
        {13, 2, 32, 0x99ffff},                                       // out of range: entry 0
    };
    // A code with 0x01 in its top byte carries its own colour in the low 24 bits. The fill is that
    // colour at any depth, and the shade is each channel at 3/4, 0x80 to 0x60. A nearly black
    // colour is lifted by 0x40 per channel instead, 0x3f2010 to 0x7f6050, and the text is white on
    // dark colours and black otherwise.
    for (const Case& c : cases)
        EXPECT_EQ(memoColour(c.code, c.kind, c.depth), c.expected) << c.code << " kind " << c.kind << " depth " << c.depth;
    EXPECT_EQ(swatchCount(8), 6);
    EXPECT_EQ(swatchCount(32), 13);
}

TEST(MemoColours, TextStaysReadableOnItsFill) {
    const struct {
        uint32_t text, fill, shown;
    } cases[] = {
        {0x000000, 0x99ffff, 0x000000}, // the table's colours as they are
        {0x0000ff, 0xffffff, 0x0000ff}, // red on white reads well
        {0x000000, 0x000000, 0xffffff}, // black on a black desktop
        {0x202020, 0x101010, 0xffffff},
        {0x800000, 0x000000, 0xffffff}, // dark blue on black
        {0xffffff, 0xf0f0f0, 0x000000}, // white on a light grey desktop
        {0x00ffff, 0xffffff, 0x000000}, // yellow on white
        {0xff000000, 0x000000, 0xffffff}, // bits above the colour are not part of it
    };
    // The text colour is kept unless it reads badly on the fill, when black or white is shown
    // instead. Only the low 24 bits are compared, so 0xff000000 acts as black.
    for (const auto& c : cases)
        EXPECT_EQ(readableTextColour(c.text, c.fill), c.shown) << std::hex << c.text << " on " << c.fill;
    // Black text has to stay as it is on every table fill at 32 bits.
    for (int i = 0; i < dm::settings::kMemoColourCount; ++i)
        EXPECT_EQ(readableTextColour(0x000000, memoColour(uint32_t(i), kColourFill, 32)), 0x000000u) << i;
}

namespace {
// Fixed created and modified times let the expected titles and status text be exact strings.
dm::memo::MemoHeader headerOf(int kind) {
    dm::memo::MemoHeader h;
    h.kind = kind;
    h.created = dm::ole::fromDateTime({2024, 3, 5, 9, 7, 4});
    h.modified = dm::ole::fromDateTime({2024, 3, 6, 17, 30, 59});
    return h;
}
} // namespace

TEST(MemoTexts, TitlesAndLabelsOfEveryKind) {
    struct Case {
        int kind;
        const char* sender;
        bool self;
        const char* title;
        const char* label;
    } cases[] = {
        {0, "", false, "deskmemo, 2024-3-5 09:07 (시작)", "내 메모"},
        {1, "김민", false, "'김민'이 보낸 메모, 2024-3-5 09:07 (받음)", "김민이 보낸 메모"},
        {1, "이영수", false, "'이영수'가 보낸 메모, 2024-3-5 09:07 (받음)", "이영수가 보낸 메모"},
        {0x101, "Kim", false, "'Kim'이 보낸 메모, 2024-3-5 09:07 (받음)", "Kim이 보낸 메모"}, // low byte counts
        {2, "", false, "회람원본, 2024-3-5 09:07 (시작)", "회람 원본"},
        {3, "박민", true, "회람 결과,2024-3-5 09:07 (받음)", "회람 결과"},
        {3, "박민", false, "'박민'이 보낸 회람, 2024-3-5 09:07 (받음)", "박민이 보낸 회람"},
        {3, "오세영", false, "'오세영'이 보낸 회람, 2024-3-5 09:07 (받음)", "오세영이 보낸 회람"},
        {3, "이영수", false, "'이영수'가 보낸 회람, 2024-3-5 09:07 (받음)", "이영수가 보낸 회람"},
        {7, "", false, "알수 없음", "알수 없음"},
    };
    // The particle after the sender's name follows its last syllable: 이 after 김민 and Kim, 가 after
    // 이영수. Only the kind's low byte counts, so 0x101 reads as kind 1, and a kind 3 from oneself is
    // titled as a result.
    for (const Case& c : cases) {
        EXPECT_EQ(titleText(headerOf(c.kind), c.sender, c.self), c.title);
        EXPECT_EQ(kindLabel(headerOf(c.kind).kindByte(), c.sender, c.self), c.label);
    }
    // Dates drop leading zeros in the month and day but pad the hours, minutes and seconds.
    EXPECT_EQ(statusText(headerOf(0).modified), "2024-3-6 17:30:59 (변경)");
    EXPECT_EQ(senderInfoText("김민", "kimm", "10.0.0.7", "k@x"),
              "이 메모를 보낸 사람의 정보는 다음과 같습니다.\n\n이름 : 김민\nID : kimm\nIP : 10.0.0.7\nE-Mail : k@x");
}

TEST(MemoTexts, PrintHeaderSaysCreatedForOwnAndReceivedOtherwise) {
    const double now = dm::ole::fromDateTime({2024, 4, 1, 8, 0, 5});
    const PrintHeader own = printHeader(headerOf(0), "내 메모", now);
    EXPECT_EQ(own.title, "내 메모(deskmemo) ,\n\n");
    EXPECT_EQ(own.times, "\t인쇄시간 : 2024-4-1, 08:00:05 ,\n\t생성시간 : 2024-3-5, 09:07:04 ,\n\t"
                         "최종편집 : 2024-3-6, 17:30:59 ,\n\n");
    EXPECT_EQ(own.separator, "*********************************************\n\n\n");
    // Kind 0 prints the header time as its creation time; kind 1 prints the same time under the
    // received label.
    EXPECT_NE(printHeader(headerOf(1), "x", now).times.find("받은시간 : 2024-3-5, 09:07:04"), std::string::npos);
    EXPECT_EQ(printJobTitle(), "deskmemo 인쇄");
}

TEST(MemoSync, TheTwoChoicesExcludeEachOther) {
    // 0x100 and 0x200 exclude each other: setting one clears the other, and choosing one already
    // set clears it. Bits outside them, 0x1 here, are kept.
    EXPECT_EQ(toggleSyncChoice(0x1, 0x100), 0x101u);
    EXPECT_EQ(toggleSyncChoice(0x101, 0x200), 0x201u);
    EXPECT_EQ(toggleSyncChoice(0x201, 0x200), 0x1u);
    EXPECT_EQ(toggleSyncChoice(0x301, 0x100), 0x201u); // a file with both: choosing one that is set clears it
}

namespace {
std::string scrambled(const std::string& id, const std::string& pw) {
    std::string out;
    // The stored key is CfxEncrypt of the ID and the password, both converted from UTF-8 to CP949
    // first.
    CfxEncrypt(dm::cp949::fromUtf8(id), dm::cp949::fromUtf8(pw), out);
    return out;
}

struct Answers {
    std::deque<std::optional<std::string>> queue;
    int asked = 0;
    // Each call counts one ask and pops the next answer; an empty queue answers nullopt, as a
    // cancelled dialog would.
    SecureGate::PasswordAsker asker() {
        return [this]() -> std::optional<std::string> {
            ++asked;
            if (queue.empty()) return std::nullopt;
            auto a = queue.front();
            queue.pop_front();
            return a;
        };
    }
};
} // namespace

TEST(MemoSecure, PasswordIsScrambledWithTheId) {
    const std::string key = scrambled("홍길동", "비밀1");
    EXPECT_TRUE(passwordMatches("비밀1", "홍길동", key));
    EXPECT_FALSE(passwordMatches("비밀1", "kim", key)); // another ID: another key
    EXPECT_FALSE(passwordMatches("비밀2", "홍길동", key));
    EXPECT_TRUE(passwordMatches("anything", "kim", "")); // nothing stored accepts anything
}

TEST(MemoSecure, ThreeWrongPasswordsThenANewRound) {
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scope(prompter);
    const std::string key = scrambled("kim", "right");
    SecureGate gate;
    Answers a;
    a.queue = {"w1", "w2", "w3"};
    // Three wrong answers in one call use up the round, with a wrong-password message after each
    // and then the three-tries message, and the count goes back to kTries.
    EXPECT_FALSE(gate.tryLeave("kim", key, a.asker()));
    EXPECT_EQ(a.asked, 3);
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{kWrongPasswordText, kWrongPasswordText, kWrongPasswordText,
                                                          kThreeTriesText}));
    EXPECT_EQ(gate.triesLeft(), SecureGate::kTries);
    // The fourth attempt starts a new round and may succeed.
    prompter.clear();
    a.queue = {"right"};
    // A new call starts the next round, so the right password is accepted with no message.
    EXPECT_TRUE(gate.tryLeave("kim", key, a.asker()));
    EXPECT_EQ(a.asked, 4);
    EXPECT_TRUE(prompter.texts().empty());
    EXPECT_EQ(gate.triesLeft(), SecureGate::kTries);
}

TEST(MemoSecure, CancelKeepsTheCountAndNothingStoredAsksNothing) {
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scope(prompter);
    const std::string key = scrambled("kim", "right");
    SecureGate gate;
    Answers a;
    a.queue = {"wrong", std::nullopt};
    // One wrong answer, then a cancel: the call fails, the cancel costs no try, and two tries are
    // left.
    EXPECT_FALSE(gate.tryLeave("kim", key, a.asker()));
    EXPECT_EQ(gate.triesLeft(), 2);
    a.queue = {std::nullopt};
    EXPECT_FALSE(gate.tryLeave("kim", key, a.asker())); // the last try of the round
    a.queue = {"right"};
    // The round ends before this call asks, so the right answer is never read and asked stays at
    // 3.
    EXPECT_FALSE(gate.tryLeave("kim", key, a.asker())); // the round is over before asking
    EXPECT_EQ(prompter.texts().back(), kThreeTriesText);
    EXPECT_EQ(a.asked, 3);

    Answers none;
    // With no stored key the gate opens at once and never calls the asker.
    EXPECT_TRUE(SecureGate().tryLeave("kim", "", none.asker()));
    EXPECT_EQ(none.asked, 0);
}

TEST(MemoSecure, EnteringWithThePasswordFeatureOff) {
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scope(prompter);
    bool useKey = false;
    // With the feature off and no stored key, entry is refused with the no-password message. With
    // a key, the user is asked whether to use it, and Yes turns useKey on.
    EXPECT_FALSE(mayEnterSecure(useKey, ""));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{kNoPasswordText});
    prompter.clear();
    prompter.queueAnswer(dm::PromptAnswer::No);
    EXPECT_FALSE(mayEnterSecure(useKey, "stored"));
    EXPECT_FALSE(useKey);
    prompter.queueAnswer(dm::PromptAnswer::Yes);
    EXPECT_TRUE(mayEnterSecure(useKey, "stored"));
    EXPECT_TRUE(useKey);
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{kUseKeyQuestion, kUseKeyQuestion}));
    prompter.clear();
    // Once useKey is on, entry needs no question.
    EXPECT_TRUE(mayEnterSecure(useKey, "")); // feature on: no question
    EXPECT_TRUE(prompter.texts().empty());
}

TEST(MemoAutoSave, StampsTheChangeAndSavesSixTicksLater) {
    dm::memo::MemoHeader h;
    AutoSave save;
    EXPECT_FALSE(save.tick(h, 100.0)); // nothing changed: nothing happens
    EXPECT_EQ(h.modified, 0.0);
    h.changed = 1;
    // A tick with changed set stamps modified with that tick's time, clears changed and starts a
    // countdown of kTicks ticks.
    EXPECT_FALSE(save.tick(h, 200.0));
    EXPECT_EQ(h.modified, 200.0);
    EXPECT_EQ(h.changed, 0);
    for (int i = 1; i < AutoSave::kTicks; ++i) EXPECT_FALSE(save.tick(h, 201.0)) << i;
    // The save comes on the kTicks-th tick after the stamping one and returns true only once.
    EXPECT_TRUE(save.tick(h, 202.0));
    EXPECT_FALSE(save.tick(h, 203.0)); // once
    // A change during the countdown starts it again.
    h.changed = 1;
    save.tick(h, 300.0);
    for (int i = 1; i < 4; ++i) save.tick(h, 301.0);
    h.changed = 1;
    // A new change in the middle of the countdown stamps again and resets the countdown to the
    // full kTicks.
    save.tick(h, 302.0);
    EXPECT_EQ(save.countdown(), AutoSave::kTicks);
}

TEST(StoreMessages, EachStatusHasTheDesktopsWords) {
    using dm::memo::Failure;
    struct Case {
        dm::memo::Status status;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{Failure::Refused}, ""},
        {{Failure::CannotOpen, "/m/DRP1.DRD"}, "파일을 불러오기를 할 수 없습니다."},
        {{Failure::BadFile}, "파일을 읽는중에 오류가 났습니다. 초기화 합니다."},
        {{Failure::CannotCreate}, "파일로 저장할 수 없습니다. 읽기 전용이거나 용량 부족입니다."},
        {{Failure::WriteFailed}, "파일을 저장할 수 없습니다.\n쓰기중에 오류가 났거나 디스크 용량이 부족합니다."},
        {{Failure::TooManyMemos}, "더이상 메모를 만들 수 없습니다. \n\n최대 512 까지입니다."},
        {{Failure::NoFolderName}, "더 이상 폴더를 만들 수 없습니다."},
        {{Failure::RecycleBinRename}, "휴지통의 이름은 변경할 수 없습니다."},
        {{Failure::CannotRename}, "이미 같은 이름이 있거나 다음 문자가 있어서 이름을 변경할 수 없습니다.\n\n"
                                  "\\ / : ? \\\" < > |\"\n"},
        {{Failure::RecycleBinDelete}, "휴지통은 삭제할 수 없습니다."},
        {{Failure::CannotDeleteFile, "/d/업무/DRP7.DRD"},
         "파일 DRP7.DRD를 삭제할 수 없습니다.\n다른 응용프로그램이 사용중 이거나 읽기 전용입니다."},
        {{Failure::CannotDeleteFolder}, "폴더를 삭제할 수 없습니다."},
    };
    // Ok and Refused map to empty text, and a file is named by its base name only, DRP7.DRD from
    // /d/업무/DRP7.DRD.
    for (const Case& c : cases) EXPECT_EQ(storeMessage(c.status), c.text) << int(c.status.failure);

    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scope(prompter);
    // reportStoreStatus returns true only for Ok, and for a failure with text it shows a prompt
    // with the stop icon.
    EXPECT_TRUE(reportStoreStatus({}));
    EXPECT_FALSE(reportStoreStatus({Failure::Refused}));
    EXPECT_TRUE(prompter.prompts().empty()) << "nothing to say for Ok and a silent refusal";
    EXPECT_FALSE(reportStoreStatus({Failure::WriteFailed}));
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].icon, dm::PromptIcon::Stop);

    prompter.clear();
    prompter.queueAnswer(dm::PromptAnswer::No);
    // The queued No answers the one yes-no prompt, so confirmFolderDeletion returns false.
    EXPECT_FALSE(confirmFolderDeletion());
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].text, "선택한 폴더를 삭제 하시겠습니까 ?");
    EXPECT_EQ(prompter.prompts()[0].caption, "폴더 삭제");
    EXPECT_EQ(prompter.prompts()[0].buttons, dm::PromptButtons::YesNo);
}
