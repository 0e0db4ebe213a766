// SPDX-License-Identifier: MIT
// pocketmemo's rules driven without a display: showing, paging, the saving decisions, new and
// deleted memos, the re-read after a synchronisation, drawings.
#include "pocket/autotests/pocketfixture.h"
#include "pocket/core/drawingbody.h"
#include "pocket/autotests/drawinggzip.h"

#include "platform/prompter.h"

namespace {
using namespace dm::pocket;
using dm::pocket::test::FakeDisplay;
using dm::pocket::test::FakeEditor;
using dm::pocket::test::PocketFixture;

// Runs a PocketSession against the fake editor and display, with the prompter scripted for the
// test's lifetime.
class SessionTest : public PocketFixture {
protected:
    PocketSession& session() {
        // The session is built lazily so each test writes its memos first. Its clock reads the
        // test's clock field on every call, and its random source always returns 7.
        if (!m_session) m_session = std::make_unique<PocketSession>(display, editor, SessionServices{[this] { return clock; }, [] { return 7; }});
        return *m_session;
    }
    // With an error_code a missing file yields file_time_type::min() instead of throwing.
    static std::filesystem::file_time_type mtime(const std::filesystem::path& file) {
        std::error_code ec;
        return std::filesystem::last_write_time(file, ec);
    }

    FakeEditor editor;
    FakeDisplay display;
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scopedPrompter{prompter};
    // Tests set this before a save and compare the stored modified time with it.
    double clock = 45000.5;
    std::unique_ptr<PocketSession> m_session;
};

TEST_F(SessionTest, StoredZoomDecidesTheOpeningZoom) {
    // Each pair is the stored zoom and the zoom shown. Stored values below 30, including 0 and
    // negatives, open at 100. Values from 30 up to 150 open as stored, and 100000 opens at 500.
    const std::pair<int32_t, int> cases[] = {{20, 100}, {150, 150}, {29, 100}, {30, 30}, {-5, 100}, {0, 100}, {100000, 500}};
    for (auto [stored, shown] : cases) {
        const std::u16string memo = writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "text", 0, stored);
        // A fresh session per case opens the memo just written. The same file name is reused after
        // the remove below.
        PocketSession s(display, editor);
        s.start();
        EXPECT_EQ(editor.zoom, shown) << "stored " << stored;
        // The clamp applies only to the view; the header keeps the stored value.
        EXPECT_EQ(s.current()->zoom, stored) << "opening does not change what is stored";
        std::filesystem::remove(host(memo));
    }
}

TEST_F(SessionTest, ShowingATextMemoRestoresItsViewAndColour) {
    // The colour carries the 0x01000000 direct-colour flag, so the background is 0x123456 itself.
    const std::u16string memo = writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "\r\n  첫 줄 \r\n", 0x01000000 | 0x123456);
    // This status file is expected to restore selection {2, 5} and scroll 0x30.
    dm::writeFileAtomically(statusOf(memo), std::string("\0\0\0\0\x02\0\0\0\x05\0\0\0\x30\0\0\0\x64\0\0\0", 20));
    session().start();
    EXPECT_EQ(display.view, FakeDisplay::View::Text);
    EXPECT_EQ(display.background, 0x123456u);
    EXPECT_EQ(editor.text, "\r\n  첫 줄 \r\n");
    EXPECT_EQ(editor.sel, (TextSelection{2, 5}));
    EXPECT_EQ(editor.scroll, 0x30);
    // The preview skips the empty first line and trims the spaces around the text.
    EXPECT_EQ(storedPreview(*session().current()), u"첫 줄");
    EXPECT_EQ(display.title, "deskmemo (1/1)");
}

TEST_F(SessionTest, PaletteColoursAndOutOfRangeIndex) {
    // Codes 0 to 12 index the palette. Code 13 is past the palette and shows colour 0's
    // background. A flagged code is the colour itself.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 0x99FFFF}, {7, 0x9098A8}, {12, 0x9DD5EC}, {13, 0x99FFFF}, {0x01FF0000, 0xFF0000}};
    for (auto [code, background] : cases) EXPECT_EQ(memoBackground(code), background) << code;
}

TEST_F(SessionTest, ViewChangeAloneRewritesOnlyTheStatusFile) {
    const std::u16string memo = writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "some text");
    writeMemo("VMT0002.VMC", VMCE_KIND_TEXT, "other");
    age(host(memo));
    age(markerOf(memo));
    const auto memoTime = mtime(host(memo)), markerTime = mtime(markerOf(memo));
    const std::string memoBytes = contentOf(host(memo));

    session().start();
    // The selection is set directly on the fake editor, which does not mark itself modified. Only
    // the view state has changed.
    editor.sel = {3, 7};          // the user selects
    session().setZoom(150);       // and zooms
    ASSERT_TRUE(session().step(PocketSession::Step::Next));

    // Besides selection 3 and 7 the rewritten status file carries the new zoom 150, seen as 0x96.
    EXPECT_EQ(contentOf(statusOf(memo)), std::string("\0\0\0\0\x03\0\0\0\x07\0\0\0\0\0\0\0\x96\0\0\0", 20));
    EXPECT_EQ(contentOf(host(memo)), memoBytes);
    EXPECT_EQ(mtime(host(memo)), memoTime) << "the memo file is not written";
    EXPECT_EQ(mtime(markerOf(memo)), markerTime) << "the marker is not touched, so nothing synchronises";
    // Leaving the memo still announces the memo set at least once.
    EXPECT_GE(display.countNotices, 1);
}

// A real edit rewrites the memo file, updates its marker so the memo synchronises, stamps the
// modified time, and clears the editor's modified flag.
TEST_F(SessionTest, EditedMemoIsWrittenWholeWithItsMarker) {
    const std::u16string memo = writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "old");
    age(markerOf(memo));
    const auto markerTime = mtime(markerOf(memo));
    session().start();
    editor.type("new text");
    // The clock moves after start, so the stored modified time must be the save time.
    clock = 46000.25;
    ASSERT_TRUE(session().saveCurrent());

    EXPECT_EQ(bodyOf(memo), "new text");
    EXPECT_NE(mtime(markerOf(memo)), markerTime);
    // The marker's first four bytes are checked against a fixed value.
    EXPECT_EQ(contentOf(markerOf(memo)).substr(0, 4), std::string("\x81\0\0\0", 4));
    HeaderPtr stored{VMF_ReadHeader(memo.c_str())};
    EXPECT_EQ(stored->attr.modified, 46000.25);
    EXPECT_FALSE(editor.modified);
    EXPECT_EQ(storedPreview(*session().current()), u"new text");
}

// With no edit and no view change, saving leaves the memo untouched and creates no status file.
TEST_F(SessionTest, NothingChangedWritesNothing) {
    const std::u16string memo = writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "text");
    std::filesystem::remove(statusOf(memo));
    age(host(memo));
    const auto memoTime = mtime(host(memo));
    session().start();
    ASSERT_TRUE(session().saveCurrent());
    EXPECT_EQ(mtime(host(memo)), memoTime);
    EXPECT_FALSE(std::filesystem::exists(statusOf(memo)));
}

// A failed write must keep the memo shown with its edits, report the failure once, and refuse to
// page on.
TEST_F(SessionTest, FailedWriteKeepsTheEditsAndSaysSo) {
    const std::u16string memo = writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "old");
    writeMemo("VMT0002.VMC", VMCE_KIND_TEXT, "other");
    session().start();
    editor.type("precious");
    // The memo file cannot be replaced (a folder took its name).
    std::filesystem::remove(host(memo));
    // A folder now takes the memo's name, so replacing the file fails.
    std::filesystem::create_directory(host(memo));

    EXPECT_FALSE(session().step(PocketSession::Step::Next));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{kNotSaved});
    EXPECT_TRUE(editor.modified);
    EXPECT_EQ(editor.text, "precious") << "still shown, not replaced by the next memo";
    // Index 0 shows the session did not move to the next memo.
    EXPECT_EQ(session().memos().indexOf(session().current()), 0u);

    // With the folder gone the write can succeed again, and the kept edit is saved.
    std::filesystem::remove(host(memo));
    EXPECT_TRUE(session().step(PocketSession::Step::Next)) << "the next save succeeds";
    EXPECT_EQ(bodyOf(memo), "precious");
}

// Paging covers First, Previous, Next and Last plus showMemoAt. Each step is refused at the
// matching end of the list, and an index past the end is refused.
TEST_F(SessionTest, PagingAndItsLimits) {
    for (int i = 1; i <= 5; ++i) writeMemo("VMT000" + std::to_string(i) + ".VMC", VMCE_KIND_TEXT, std::to_string(i));
    PocketSession& s = session();
    s.start();
    using Step = PocketSession::Step;
    // On the first memo there is nothing before it, so both backward steps are refused.
    EXPECT_FALSE(s.canStep(Step::First));
    EXPECT_FALSE(s.canStep(Step::Previous));
    EXPECT_TRUE(s.canStep(Step::Next));
    EXPECT_TRUE(s.step(Step::Next));
    EXPECT_TRUE(s.step(Step::Next));
    EXPECT_EQ(display.title, "deskmemo (3/5)");
    EXPECT_EQ(editor.text, "3");
    EXPECT_TRUE(s.step(Step::Last));
    EXPECT_FALSE(s.canStep(Step::Next));
    EXPECT_FALSE(s.canStep(Step::Last));
    EXPECT_FALSE(s.step(Step::Next));
    EXPECT_TRUE(s.step(Step::Previous));
    EXPECT_EQ(display.title, "deskmemo (4/5)");
    EXPECT_TRUE(s.step(Step::First));
    EXPECT_EQ(editor.text, "1");
    EXPECT_TRUE(s.showMemoAt(1));
    EXPECT_EQ(editor.text, "2");
    EXPECT_FALSE(s.showMemoAt(9));
}

// A new memo goes in front and gets a VMT or VMD name, zoom 100 and the clock as its created time.
// No file is written until it has content.
TEST_F(SessionTest, NewMemoIsWrittenOnlyOnceItHasContent) {
    writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "old");
    PocketSession& s = session();
    s.start();
    ASSERT_TRUE(s.newMemo(VMCE_KIND_TEXT));
    tagVMCE_HEADER* fresh = s.current();
    const std::u16string path = fresh->path;
    EXPECT_EQ(s.memos().indexOf(fresh), 0u) << "new memos go in front";
    EXPECT_EQ(display.title, "deskmemo (1/2)");
    EXPECT_TRUE(path.starts_with(std::u16string(__szMemoDesktopPath) + u"VMT"));
    EXPECT_TRUE(path.ends_with(u".VMC"));
    EXPECT_EQ(fresh->zoom, 100);
    EXPECT_EQ(fresh->attr.created, clock);
    EXPECT_EQ(fresh->ext.extSignature, 0x53);
    EXPECT_EQ(editor.text, "");

    editor.sel = {0, 0};
    s.setZoom(75);
    // Leaving the empty new memo writes neither memo nor status file, even though zoom and
    // selection changed.
    ASSERT_TRUE(s.step(PocketSession::Step::Next));
    EXPECT_FALSE(std::filesystem::exists(host(path))) << "nothing written without content";
    EXPECT_FALSE(std::filesystem::exists(statusOf(path))) << "no status file for a memo without a file";

    // Back on the new memo, typed content makes the save write it, along with the zoom set
    // earlier.
    ASSERT_TRUE(s.step(PocketSession::Step::First));
    editor.type("content");
    ASSERT_TRUE(s.saveCurrent());
    HeaderPtr stored{VMF_ReadHeader(path.c_str())};
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->zoom, 75);
    EXPECT_EQ(memoKind(*stored), VMCE_KIND_TEXT);

    ASSERT_TRUE(s.newMemo(VMCE_KIND_DRAWING));
    EXPECT_TRUE(std::u16string(s.current()->path).starts_with(std::u16string(__szMemoDesktopPath) + u"VMD"));
    EXPECT_EQ(display.view, FakeDisplay::View::Drawing);
    // A new drawing without a file opens empty and asks nothing, unlike a damaged drawing.
    EXPECT_TRUE(prompter.texts().empty()) << "a drawing without a file is simply empty";
}

TEST_F(SessionTest, UnwrittenNewMemoIsDroppedByTheNextReRead) {
    writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "kept");
    PocketSession& s = session();
    s.start();
    ASSERT_TRUE(s.newMemo(VMCE_KIND_TEXT));
    // The re-read at sync end drops the new memo, since no file exists. It shows the kept memo
    // without a prompt.
    s.syncEnded();
    EXPECT_EQ(s.memos().size(), 1u);
    EXPECT_EQ(editor.text, "kept");
    EXPECT_TRUE(prompter.texts().empty());
}

// Deletion asks first, and a No leaves every file in place. A Yes removes the memo, marker and
// status file, shows the next memo and announces the smaller set.
TEST_F(SessionTest, DeleteAsksAndRemovesAllThreeFiles) {
    const std::u16string a = writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "a");
    writeMemo("VMT0002.VMC", VMCE_KIND_TEXT, "b");
    PocketSession& s = session();
    s.start();
    prompter.queueAnswer(dm::PromptAnswer::No);
    EXPECT_FALSE(s.deleteCurrent());
    EXPECT_TRUE(std::filesystem::exists(host(a)));

    const int notices = display.countNotices;
    prompter.queueAnswer(dm::PromptAnswer::Yes);
    EXPECT_TRUE(s.deleteCurrent());
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{kAskDelete, kAskDelete}));
    EXPECT_FALSE(std::filesystem::exists(host(a)));
    EXPECT_FALSE(std::filesystem::exists(markerOf(a)));
    EXPECT_FALSE(std::filesystem::exists(statusOf(a)));
    EXPECT_EQ(editor.text, "b");
    EXPECT_EQ(display.title, "deskmemo (1/1)");
    EXPECT_GT(display.countNotices, notices);

    // Deleting the last memo empties the list: the empty view, the bare title and no current memo.
    prompter.queueAnswer(dm::PromptAnswer::Yes);
    EXPECT_TRUE(s.deleteCurrent());
    EXPECT_EQ(display.view, FakeDisplay::View::Empty);
    EXPECT_EQ(display.title, "deskmemo");
    EXPECT_EQ(s.current(), nullptr);
}

// The sync provider removes the memo being shown. At the sync's end the session shows the first
// memo without asking anything, and removes the orphaned status file.
TEST_F(SessionTest, CurrentMemoDeletedBySyncShowsTheFirstWithoutAsking) {
    writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "first");
    const std::u16string second = writeMemo("VMT0002.VMC", VMCE_KIND_TEXT, "second");
    writeMemo("VMT0003.VMC", VMCE_KIND_TEXT, "third");
    PocketSession& s = session();
    s.start();
    ASSERT_TRUE(s.step(PocketSession::Step::Next));
    s.syncStarted();
    std::filesystem::remove(host(second)); // the sync provider deletes memo and marker
    std::filesystem::remove(markerOf(second));
    s.syncEnded();

    EXPECT_TRUE(prompter.texts().empty());
    EXPECT_EQ(editor.text, "first");
    EXPECT_EQ(display.title, "deskmemo (1/2)");
    EXPECT_FALSE(std::filesystem::exists(statusOf(second)));
}

TEST_F(SessionTest, MemoChangedBySyncIsShownAnewAndNewOnesArrive) {
    const std::u16string memo = writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "before");
    PocketSession& s = session();
    s.start();
    // The memo is aged before being rewritten, so the re-read sees a newer file.
    age(host(memo));
    {
        HeaderPtr other{VMF_ReadHeader(memo.c_str())};
        other->attr.colour = 4;
        ASSERT_TRUE(VMF_WriteFile(other.get(), reinterpret_cast<const uint8_t*>("after"), 5));
    }
    // The arriving drawing has no marker yet. It is still expected to join at this sync end.
    const std::u16string arrived = writeMemo("VMD0002.VMC", VMCE_KIND_DRAWING, "");
    std::filesystem::remove(markerOf(arrived));
    const int notices = display.countNotices;
    s.syncEnded();

    EXPECT_EQ(editor.text, "after");
    EXPECT_EQ(s.current()->attr.colour, 4u);
    // Palette colour 4 gives background 0x99FF99.
    EXPECT_EQ(display.background, 0x99FF99u);
    EXPECT_EQ(s.memos().size(), 2u);
    // The arrival is placed in front, so the shown memo moves from index 0 to 1 and keeps showing.
    EXPECT_EQ(s.memos().indexOf(s.current()), 1u) << "the arrival goes in front, the shown memo keeps its place";
    EXPECT_EQ(display.title, "deskmemo (2/2)");
    EXPECT_GT(display.countNotices, notices);
}

// An edit typed between the sync's start and end is written at the end, and the re-read does not
// replace the text shown.
TEST_F(SessionTest, EditsMadeDuringASyncAreWrittenAtItsEnd) {
    const std::u16string memo = writeMemo("VMT0001.VMC", VMCE_KIND_TEXT, "before");
    PocketSession& s = session();
    s.start();
    s.syncStarted();
    editor.type("typed while synchronising");
    s.syncEnded();
    EXPECT_EQ(editor.text, "typed while synchronising");
    EXPECT_EQ(bodyOf(memo), "typed while synchronising");
}

// Clearing asks first, and a No keeps both strokes. The saved empty drawing is a gzip member
// holding four zero bytes.
TEST_F(SessionTest, ClearedDrawingIsStoredAsTheSingleZeroWord) {
    const std::u16string memo =
        writeMemo("VMD0001.VMC", VMCE_KIND_DRAWING, encodeDrawingBody({{2, 0, {{1, 1}, {5, 5}}}, {3, 0xFF, {{9, 9}}}}));
    PocketSession& s = session();
    s.start();
    ASSERT_EQ(s.ink().strokes().size(), 2u);

    prompter.queueAnswer(dm::PromptAnswer::No);
    EXPECT_FALSE(s.clearDrawing());
    EXPECT_EQ(s.ink().strokes().size(), 2u);
    prompter.queueAnswer(dm::PromptAnswer::Yes);
    EXPECT_TRUE(s.clearDrawing());
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{kAskClearDrawing, kAskClearDrawing}));
    ASSERT_TRUE(s.saveCurrent());

    const std::string body = bodyOf(memo);
    EXPECT_TRUE(gzip::hasMagic(body));
    EXPECT_EQ(gzip::decompress(body), std::string(4, '\0'));
}

TEST_F(SessionTest, PenStrokesUndoRedoAndReadOnly) {
    const std::u16string memo = writeMemo("VMD0001.VMC", VMCE_KIND_DRAWING, "");
    PocketSession& s = session();
    s.start();
    // The session is expected to turn pen width 9 into 5. With the random colour chosen, each byte
    // takes the random source's 7.
    s.setPenWidth(9);
    s.setPenColourIndex(kRandomPenColour);
    std::optional<Stroke> stroke = s.beginStroke();
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->width, 5);
    EXPECT_EQ(stroke->colour, 7u | (7u << 8) | (7u << 16));
    stroke->points = {{1, 2}, {3, 4}};
    s.finishStroke(*stroke);
    // A stroke without points is dropped.
    s.finishStroke(Stroke{2, 0, {}});
    EXPECT_EQ(s.ink().strokes(), std::vector<Stroke>{*stroke}) << "a stroke without points is not kept";
    EXPECT_TRUE(s.undoStroke());
    EXPECT_TRUE(s.redoStroke());
    EXPECT_FALSE(s.redoStroke());
    // The three repaints come from the kept stroke, the undo and the redo. The failed redo and the
    // dropped stroke add none.
    EXPECT_EQ(display.repaints, 3);
    ASSERT_TRUE(s.saveCurrent());
    std::vector<Stroke> stored;
    ASSERT_EQ(decodeDrawingBody(bodyOf(memo), stored), DrawingBodyStatus::Ok);
    EXPECT_EQ(stored, std::vector<Stroke>{*stroke});

    // In read-only mode pen input, undo and clearing all do nothing. Clearing does not even ask.
    s.setReadOnly(true);
    EXPECT_FALSE(s.beginStroke());
    s.finishStroke(*stroke);
    EXPECT_FALSE(s.undoStroke());
    EXPECT_FALSE(s.clearDrawing());
    EXPECT_EQ(s.ink().strokes().size(), 1u);
    EXPECT_TRUE(prompter.texts().empty());
}

TEST_F(SessionTest, DamagedDrawingOpensEmptyWithAMessage) {
    // The first ten bytes form a gzip header, but the rest is not valid deflate data. The drawing
    // opens empty with the damaged-drawing message.
    writeMemo("VMD0001.VMC", VMCE_KIND_DRAWING, std::string("\x1F\x8B\x08\0\0\0\0\0\0\x0B garbage", 19));
    session().start();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{kBadDrawing});
    EXPECT_FALSE(session().ink().hasContent());
    EXPECT_EQ(display.view, FakeDisplay::View::Drawing);
}

// Changing the colour counts as an edit: the save writes the colour and stamps the modified time.
TEST_F(SessionTest, NewColourIsAnEditOfTheMemo) {
    const std::u16string memo = writeMemo("VMD0001.VMC", VMCE_KIND_DRAWING, encodeDrawingBody({}));
    PocketSession& s = session();
    s.start();
    s.setColour(0x01000000 | 0x00FF00);
    EXPECT_EQ(display.background, 0x00FF00u);
    ASSERT_TRUE(s.saveCurrent());
    HeaderPtr stored{VMF_ReadHeader(memo.c_str())};
    EXPECT_EQ(stored->attr.colour, 0x0100FF00u);
    EXPECT_EQ(stored->attr.modified, clock);
}

} // namespace
