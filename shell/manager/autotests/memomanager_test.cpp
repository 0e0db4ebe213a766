// SPDX-License-Identifier: MIT
// Discarding on the desktop, the recycle-bin notice and the memo manager window, offscreen with
// real memo windows and a memo store in a temporary home; questions answered by the prompter.
#include "shell/manager/managerrows.h"
#include "shell/manager/managertexts.h"
#include "shell/manager/managerwindow.h"
#include "shell/manager/memomanager.h"

#include "memo/messages.h"
#include "platform/cp949.h"
#include "platform/fileutil.h"
#include "platform/prompter.h"
#include "testsupport/qtapp.h"
#include "testsupport/eventloop.h"
#include "shell/settings/views.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

using namespace dm;
using namespace dm::manager;
using memowindow::MemoWindow;
namespace fs = std::filesystem;

namespace {

// The program's side: a memo store, the open memo windows, the settings.
class TestDesk : public ManagerHost, public memo::MemoList, public memowindow::MemoHost {
public:
    // Every test starts from a prepared store in a fresh temporary home. Recycling is on, so
    // discarded memos are expected in the recycle bin, and animation is off so windows change
    // state at once.
    explicit TestDesk(const fs::path& home) : store(home) {
        store.prepare();
        values.useRecycled = true;
        values.animation = false;
        values.showTitle = true; // the title strip with its close box, also on inactive memos
    }
    // The manager is destroyed before the memo windows it was given through openMemoWindows, so it
    // never outlives them. The desk owns every window in `windows`.
    ~TestDesk() override {
        manager.reset();
        for (MemoWindow* w : windows) delete w;
    }

    // ManagerHost
    memo::MemoStore& memoStore() override { return store; }
    // The desk is its own memo list: memos the store loads or creates land in `windows`, and
    // openMemoWindows reports those same windows.
    memo::MemoList& openMemoList() override { return *this; }
    std::vector<MemoWindow*> openMemoWindows() const override { return windows; }
    const settings::Settings& managerSettings() const override { return values; }
    void setShownFolder(const std::string& folder) override { values.dataFolderCur = folder; }
    void setManagerPlacement(int left, int top, int width, int height) override {
        values.managerOriLeft = left;
        values.managerOriTop = top;
        values.managerOriWidth = width;
        values.managerOriHeight = height;
    }
    void playDiscardSound() override { ++discardSounds; }
    bool canSend() const override { return sendingPossible; }
    void sendMemo(MemoWindow& w) override { sent.push_back(&w); }

    // memo::MemoList
    size_t count() const override { return windows.size(); }
    // `at` throws on a bad index instead of reading past the end of the list.
    memo::OpenMemo& memoAt(size_t i) override { return *windows.at(i); }
    // The new window is owned by `windows` until closeMemo or the destructor deletes it; the
    // returned reference stays valid until then.
    memo::OpenMemo& createMemo(memo::BodyKind kind) override {
        windows.push_back(new MemoWindow(kind, *this));
        return *windows.back();
    }
    // A loaded memo with no stored width (0) gets the same default place that memoWith uses. A
    // hidden memo is read and kept in the list but stays unshown. The second argument is ignored
    // here.
    void showLoadedMemo(memo::OpenMemo& m, bool) override {
        auto& w = static_cast<MemoWindow&>(m);
        w.memoRead();
        if (w.memo().header.width == 0) w.placeAt({100, 100, 240, 160});
        if (!w.memo().state.hidden) w.show();
    }
    // The pointer leaves `windows` before the window is deleted, so the list never holds a freed
    // window.
    void closeMemo(memo::OpenMemo& m) override {
        std::erase(windows, static_cast<MemoWindow*>(&m));
        delete &m;
    }

    // memowindow::MemoHost
    settings::MemoWindowView& windowSettings() override { return view; }
    bool saveMemo(MemoWindow& w) override { return bool(store.saveMemo(w)); }
    bool loadDeferredBody(MemoWindow& w) override { return bool(store.loadDeferredBody(w)); }
    // Only Discard is forwarded; every other memo command is ignored here. A close-box click
    // reaches the manager's discard along this path.
    void memoCommand(MemoWindow& w, memowindow::MemoCommand c) override {
        if (c == memowindow::MemoCommand::Discard) manager->discard(w);
    }

    // A memo on the desktop with `text`, saved.
    MemoWindow& memoWith(const QString& text, bool locked = false) {
        // Creating through the store gives the memo a place in the data root. The text is set and
        // the memo saved before the reference is returned; a failed save is reported but the memo
        // is still returned.
        auto* w = static_cast<MemoWindow*>(store.createMemo(*this, memo::BodyKind::Text));
        w->memoRead();
        w->placeAt({100, 100, 240, 160});
        w->show();
        if (!text.isEmpty()) w->setText(text);
        if (locked) w->setLocked(true);
        EXPECT_TRUE(store.saveMemo(*w));
        return *w;
    }
    // A memo file in another folder.
    fs::path fileIn(const std::string& folder, const std::string& textUtf8, int32_t zOrder = 0) {
        // A bare OpenMemo never enters `windows`, so the file exists only on disk in `folder`. The
        // body is stored as CP949, converted from the UTF-8 text. The return value is the path the
        // save gave it.
        memo::OpenMemo m(memo::BodyKind::Text);
        m.memo() = memo::newMemo(memo::BodyKind::Text, {});
        m.memo().body = cp949::fromUtf8(textUtf8);
        m.memo().state.zOrder = zOrder;
        EXPECT_TRUE(store.saveMemo(m, folder));
        return m.path();
    }
    size_t filesIn(const std::string& folder) {
        // Only names matching DR*.DRD count, so subfolders and other files in the folder are not
        // included.
        return listMatchingFiles(store.folderPath(folder), "DR*.DRD").size();
    }
    ManagerWindow& openManager() {
        // Opens the manager and hands back its window.
        manager->open();
        return *manager->window();
    }
    std::vector<std::string> rowTexts() {
        std::vector<std::string> out;
        // The rows' texts in the order the window lists them, used to compare whole listings in
        // one check.
        for (const auto& row : manager->window()->rows()) out.push_back(row.text);
        return out;
    }

    memo::MemoStore store;
    settings::Settings values;
    settings::MemoWindowView view{values};
    std::vector<MemoWindow*> windows;
    int discardSounds = 0;
    bool sendingPossible = false;
    std::vector<MemoWindow*> sent;
    // Declared last, the manager is built after the store, settings and window list it reaches
    // through `*this`.
    std::unique_ptr<MemoManager> manager = std::make_unique<MemoManager>(*this);
};

// Members are built in order: home, prompter, scope, desk. Every question asked while the desk
// exists, including those raised during its destruction, therefore goes to the scripted prompter,
// which is destroyed after the desk.
class MemoManagerTest : public ::testing::Test {
protected:
    void SetUp() override { test::qtApp(); }
    test::TempDir home;
    ScriptedPrompter prompter;
    ScopedPrompter scope{prompter};
    TestDesk desk{home.path()};
};

// The marker a hidden memo's row starts with, built from CP949 bytes converted to UTF-8. The help
// text below pairs it with "숨겨진 메모".
const std::string kHidden = "(" + cp949::toUtf8("\xA1\xA9\xA1\xA9") + ")";

TEST_F(MemoManagerTest, RowsShowMarkerStackingSignSummaryAndKind) {
    desk.memoWith(QStringLiteral("첫 줄\n둘째 줄"));
    MemoWindow& hiddenTop = desk.memoWith(QStringLiteral("숨은 메모"));
    hiddenTop.setStacking(memowindow::Stacking::Top);
    hiddenTop.hideMemo();
    desk.memoWith({});
    ASSERT_TRUE(desk.store.createFolder());
    desk.fileIn("새 폴더", "밑에 있는 메모", memo::kZOrderBottom);

    ManagerWindow& w = desk.openManager();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("메모 선택창"));
    EXPECT_EQ(w.folderTree()->topLevelItem(0)->text(0), QStringLiteral("deskmemo"));
    // Each row is the visibility marker, the stacking sign, ": " and a summary with line breaks
    // turned into spaces. An empty memo shows "(내용없음)", a Top memo shows ♂ and a normal one ⇔. The
    // memo in "새 폴더" is not in the root's listing.
    EXPECT_EQ(desk.rowTexts(), (std::vector<std::string>{"(⊙⊙)⇔: 첫 줄 둘째 줄", kHidden + "♂: 숨은 메모", "(⊙⊙)⇔: (내용없음)"}));
    EXPECT_EQ(w.memoList()->topLevelItem(0)->text(1), desk.windows[0]->kindLabel());
    // The first row is selected when the manager opens.
    EXPECT_EQ(w.selectedRows(), std::vector<int>{0});

    // A Bottom memo in another folder shows ↘.
    w.selectFolder("새 폴더");
    EXPECT_EQ(desk.rowTexts(), std::vector<std::string>{"(⊙⊙)↘: 밑에 있는 메모"});

    // The stacking buttons reach open memos and files alike.
    w.selectRows({0});
    // The selected row is a file that is not open, so the change is written to the file: its sign
    // goes from ↘ to ♂.
    w.setSelectedStacking(memowindow::Stacking::Top);
    EXPECT_EQ(desk.rowTexts(), std::vector<std::string>{"(⊙⊙)♂: 밑에 있는 메모"});

    // The help is a prompt; its text ends with the marker legend.
    prompter.queueAnswer(PromptAnswer::Ok);
    w.showHelp();
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_TRUE(prompter.prompts()[0].text.ends_with("\n ⊙⊙ : 보이는 메모\n" + kHidden + " : 숨겨진 메모"));
}

// The close box asks only for a memo with content. No keeps the memo; Yes closes the window, moves
// its file from the root to the recycle bin and plays one discard sound.
TEST_F(MemoManagerTest, TheCloseBoxAsksBeforeDiscardingAMemoWithContent) {
    MemoWindow& memo = desk.memoWith(QStringLiteral("버릴 메모"));
    auto clickCloseBox = [](MemoWindow& w) {
        // 8 px from the right edge and 10 px down lies in the title strip that showTitle turns on.
        const QPoint at(w.width() - 8, 10);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(w.mapToGlobal(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &press);
    };
    prompter.queueAnswer(PromptAnswer::No);
    clickCloseBox(memo);
    ASSERT_EQ(prompter.texts(), std::vector<std::string>{"메모를 버리시겠습니까?"});
    EXPECT_EQ(desk.windows.size(), 1u);
    EXPECT_EQ(desk.discardSounds, 0);

    prompter.queueAnswer(PromptAnswer::Yes);
    clickCloseBox(memo);
    EXPECT_TRUE(desk.windows.empty());
    EXPECT_EQ(desk.discardSounds, 1);
    EXPECT_EQ(desk.filesIn(""), 0u);
    ASSERT_EQ(desk.filesIn(memo::kRecycleBinName), 1u);

    // An empty memo goes without a question and leaves nothing in the recycle bin.
    prompter.clear();
    // An empty memo closes without a prompt, and the bin still holds 1 file, so no copy of the
    // empty memo was kept.
    clickCloseBox(desk.memoWith({}));
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_TRUE(desk.windows.empty());
    EXPECT_EQ(desk.filesIn(memo::kRecycleBinName), 1u);

    // A locked memo does not go.
    MemoWindow& locked = desk.memoWith(QStringLiteral("잠김"), true);
    // discard returns false for a locked memo and the window stays.
    EXPECT_FALSE(desk.manager->discard(locked));
    EXPECT_EQ(desk.windows.size(), 1u);
}

// Discarding all asks once, with No as the default answer. No changes nothing; Yes removes every
// unlocked memo, the empty one included, and plays no sound.
TEST_F(MemoManagerTest, DiscardAllAsksWithNoAsTheDefault) {
    desk.memoWith(QStringLiteral("하나"));
    desk.memoWith({});
    MemoWindow& locked = desk.memoWith(QStringLiteral("잠김"), true);

    prompter.queueAnswer(PromptAnswer::No);
    desk.manager->discardAll();
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].text, "모두 버리기시겠습니까?");
    EXPECT_EQ(prompter.prompts()[0].defaultAnswer, dm::PromptAnswer::No);
    EXPECT_EQ(desk.windows.size(), 3u);

    prompter.queueAnswer(PromptAnswer::Yes);
    desk.manager->discardAll();
    EXPECT_EQ(desk.windows, std::vector<MemoWindow*>{&locked});
    // Unlike the close box, discarding all keeps the empty memo in the bin: 2 files, one per
    // unlocked memo.
    EXPECT_EQ(desk.filesIn(memo::kRecycleBinName), 2u); // the empty memo too
    EXPECT_EQ(desk.discardSounds, 0);
}

TEST_F(MemoManagerTest, DeleteSelectedLeavesLockedMemos) {
    desk.memoWith(QStringLiteral("하나"));
    MemoWindow& locked = desk.memoWith(QStringLiteral("잠김"), true);
    desk.memoWith(QStringLiteral("셋"));
    ManagerWindow& w = desk.openManager();
    // All three rows are selected, the locked one included; one Yes removes the two unlocked
    // memos, so 2 files reach the bin and only the locked row remains.
    w.selectRows({0, 1, 2});
    prompter.queueAnswer(PromptAnswer::Yes);
    w.deleteSelected();
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].text, text::kAskDeleteSelected);
    EXPECT_EQ(prompter.prompts()[0].caption, "메모 선택창");
    EXPECT_EQ(desk.windows, std::vector<MemoWindow*>{&locked});
    EXPECT_EQ(desk.rowTexts(), std::vector<std::string>{"(⊙⊙)⇔: 잠김"});
    EXPECT_EQ(desk.filesIn(memo::kRecycleBinName), 2u);
}

// The bin ends up with three files: two discarded memos and one locked file written there
// directly. Restoring asks first; emptying removes every file except the locked one.
TEST_F(MemoManagerTest, RestoreAndEmptyInTheRecycleBinView) {
    for (const char* text : {"첫째", "둘째"}) {
        prompter.queueAnswer(PromptAnswer::Yes);
        ASSERT_TRUE(desk.manager->discard(desk.memoWith(QString::fromUtf8(text))));
    }
    // The file is read back, its lock set and saved in place, so the bin holds a locked memo that
    // was never on the desktop.
    const fs::path lockedFile = desk.fileIn(memo::kRecycleBinName, "잠긴 휴지통 메모");
    {
        memo::OpenMemo m(memo::BodyKind::Text);
        ASSERT_TRUE(desk.store.readMemo(m, lockedFile, false));
        m.memo().state.locked = 1;
        m.setModified(true);
        ASSERT_TRUE(desk.store.saveMemo(m));
    }
    ManagerWindow& w = desk.openManager();
    w.selectFolder(memo::kRecycleBinName);
    ASSERT_EQ(w.rows().size(), 3u);
    // In the bin view the restore button is shown and the delete button is not.
    EXPECT_TRUE(w.button(text::kRestore)->isVisibleTo(&w));
    EXPECT_FALSE(w.button(text::kDelete)->isVisibleTo(&w));

    // Row order is not assumed; the row whose text ends with "첫째" is searched for.
    int first = -1;
    for (size_t i = 0; i < w.rows().size(); ++i)
        if (w.rows()[i].text.ends_with("첫째")) first = int(i);
    ASSERT_GE(first, 0);
    w.selectRows({first});
    prompter.clear();
    prompter.queueAnswer(PromptAnswer::No);
    // No leaves all 3 files in the bin and nothing on the desktop.
    w.restoreSelected();
    EXPECT_EQ(prompter.prompts().at(0).text, "선택한 메모를 복구하시겠습니까?");
    EXPECT_EQ(desk.filesIn(memo::kRecycleBinName), 3u);
    EXPECT_TRUE(desk.windows.empty());

    w.selectRows({first});
    prompter.queueAnswer(PromptAnswer::Yes);
    // Yes moves the file back to the shown root folder and opens it as a window with its text.
    w.restoreSelected();
    EXPECT_EQ(desk.filesIn(memo::kRecycleBinName), 2u);
    ASSERT_EQ(desk.windows.size(), 1u); // back on the desktop
    EXPECT_EQ(desk.windows[0]->text(), QStringLiteral("첫째"));

    prompter.queueAnswer(PromptAnswer::Yes);
    // Only the locked file's name remains, and the listing shrinks to that one row.
    w.emptyRecycleBin();
    EXPECT_EQ(prompter.prompts().back().text, text::kAskEmptyBin);
    EXPECT_EQ(listMatchingFiles(desk.store.folderPath(memo::kRecycleBinName), "DR*.DRD"),
              std::vector<std::string>{lockedFile.filename().string()});
    EXPECT_EQ(w.rows().size(), 1u);
}

// 199 files plus one discard make 200 and bring no notice; the 201st brings it on the following
// tick. Its "관리창 띄우기" button opens the manager and the notice goes.
TEST_F(MemoManagerTest, TheNoticeComesAbove200FilesAndOpensTheManager) {
    for (int i = 0; i < 199; ++i) desk.fileIn(memo::kRecycleBinName, "x");
    desk.store.takeRecycleBinChanged();
    prompter.queueAnswer(PromptAnswer::Yes);
    desk.manager->discard(desk.memoWith(QStringLiteral("200번째")));
    desk.manager->tick();
    EXPECT_EQ(desk.manager->notice(), nullptr);

    prompter.queueAnswer(PromptAnswer::Yes);
    desk.manager->discard(desk.memoWith(QStringLiteral("201번째")));
    desk.manager->tick();
    // A QPointer turns null if the notice is deleted, so the last check accepts a notice that was
    // deleted as well as one that is only hidden.
    QPointer<QDialog> notice = desk.manager->notice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->windowTitle(), QStringLiteral("휴지통 알림"));
    QPushButton* openManager = nullptr;
    for (QPushButton* b : notice->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("관리창 띄우기")) openManager = b;
    ASSERT_NE(openManager, nullptr);
    openManager->click();
    ASSERT_NE(desk.manager->window(), nullptr);
    EXPECT_TRUE(desk.manager->window()->isVisible());
    EXPECT_TRUE(!notice || !notice->isVisible());
}

TEST_F(MemoManagerTest, FolderCommands) {
    ManagerWindow& w = desk.openManager();
    w.createFolder();
    w.createFolder();
    w.createFolder();
    // Three creates give "새 폴더", "새 폴더(1)" and "새 폴더(2)"; the last is selected with its name open
    // for editing.
    EXPECT_EQ(w.selectedFolder(), "새 폴더(2)");
    // The new folder's name is being typed: a refresh meanwhile (the folder watch) waits for it.
    QTreeWidgetItem* edited = w.folderTree()->currentItem();
    ASSERT_TRUE(w.folderTree()->isVisible());
    // The refresh leaves the item being edited current, so the typed name is not lost.
    w.refresh();
    EXPECT_EQ(w.folderTree()->currentItem(), edited);
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : w.folderTree()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("회의 자료"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    // The rename on Return is waited for for up to 3000 ms while events run; afterwards the old
    // name is gone from disk.
    EXPECT_TRUE(test::spinUntil([&] { return fs::is_directory(desk.store.folderPath("회의 자료")); }, 3000));
    EXPECT_FALSE(fs::exists(desk.store.dataRoot() / "새 폴더(2)"));

    // Renaming: the recycle bin refuses with its message; a user folder takes the new name.
    w.selectFolder(memo::kRecycleBinName);
    // Renaming the recycle bin is refused with its own message through the prompter.
    w.renameSelectedFolder("휴지");
    EXPECT_EQ(prompter.texts().back(), memo::text::kCannotRenameRecycleBin);
    w.selectFolder("새 폴더(1)");
    w.renameSelectedFolder("보관");
    EXPECT_TRUE(fs::is_directory(desk.store.folderPath("보관")));
    EXPECT_EQ(w.selectedFolder(), "보관");

    // Deleting the shown folder switches the desktop to the data root first.
    desk.fileIn("보관", "보관된 메모");
    // Showing "보관" on the desktop records it as the current folder and opens its one memo.
    w.showSelectedFolderOnDesktop();
    EXPECT_EQ(desk.values.dataFolderCur, "보관");
    ASSERT_EQ(desk.windows.size(), 1u);
    prompter.queueAnswer(PromptAnswer::Yes);
    // After Yes the folder is gone, the desktop and the setting are back at the root (""), its
    // memo window is closed and the root is selected.
    w.deleteSelectedFolder();
    EXPECT_FALSE(fs::exists(desk.store.dataRoot() / "보관"));
    EXPECT_EQ(desk.store.shownFolder(), "");
    EXPECT_EQ(desk.values.dataFolderCur, "");
    EXPECT_TRUE(desk.windows.empty());
    EXPECT_EQ(w.selectedFolder(), "");
}

TEST_F(MemoManagerTest, SearchFindsKoreanWordsAcrossFoldersAndAnEmptyBoxShowsTheFolder) {
    desk.memoWith(QStringLiteral("주간 회의 일정"));
    desk.memoWith(QStringLiteral("점심 메뉴"));
    ASSERT_TRUE(desk.store.createFolder());
    desk.fileIn("새 폴더", "회의록 정리");
    ManagerWindow& w = desk.openManager();
    const std::vector<std::string> folderRows = desk.rowTexts();
    ASSERT_EQ(folderRows.size(), 2u);

    // Each stage of typing "회의" — the initial consonant ㅎ, the syllable 회, 회 followed by a lone ㅇ,
    // and the whole word — matches the same two memos from both folders, and "점심 메뉴" is not
    // matched.
    for (const char* typed : {"ㅎ", "회", "회ㅇ", "회의"}) {
        w.searchBox()->setText(QString::fromUtf8(typed));
        EXPECT_EQ(desk.rowTexts(), (std::vector<std::string>{"(⊙⊙)⇔: 주간 회의 일정", "(⊙⊙)⇔: 회의록 정리"})) << typed;
    }
    // While searching, the third column gives each row's folder; it is hidden again once the box
    // is empty.
    EXPECT_EQ(w.memoList()->topLevelItem(1)->text(2), QStringLiteral("새 폴더"));
    // Text just typed into a memo on the desktop is found before its save was due.
    w.searchBox()->clear();
    // The new text is set without a save and is found at once; it is then set back before the next
    // search.
    desk.windows[1]->setText(QStringLiteral("점심 회의"));
    w.searchBox()->setText(QStringLiteral("점심 회"));
    EXPECT_EQ(desk.rowTexts(), std::vector<std::string>{"(⊙⊙)⇔: 점심 회의"});
    desk.windows[1]->setText(QStringLiteral("점심 메뉴"));
    w.searchBox()->clear();
    w.searchBox()->setText(QStringLiteral("회의록"));
    EXPECT_EQ(desk.rowTexts(), std::vector<std::string>{"(⊙⊙)⇔: 회의록 정리"});
    w.searchBox()->clear();
    EXPECT_EQ(desk.rowTexts(), folderRows);
    EXPECT_TRUE(w.memoList()->isColumnHidden(2));
}

TEST_F(MemoManagerTest, DraggedRowsMoveBetweenFoldersAndForeignPathsAreIgnored) {
    ASSERT_TRUE(desk.store.createFolder());
    desk.memoWith(QStringLiteral("옮길 메모"));
    ManagerWindow& w = desk.openManager();
    w.selectRows({0});
    std::unique_ptr<QMimeData> data(w.dragData());
    // The last argument picks move (false) or copy (true). Moving the dragged row to "새 폴더"
    // returns 1, closes the window and leaves the root with no file.
    EXPECT_EQ(w.dropMemos(*data, "새 폴더", false), 1);
    EXPECT_TRUE(desk.windows.empty());
    EXPECT_EQ(desk.filesIn("새 폴더"), 1u);
    EXPECT_EQ(desk.filesIn(""), 0u);

    // Copying back into the shown folder puts the memo on the desktop again.
    w.selectFolder("새 폴더");
    w.selectRows({0});
    data.reset(w.dragData());
    // Copying into the shown root opens the memo on the desktop and leaves the source file in
    // place.
    EXPECT_EQ(w.dropMemos(*data, "", true), 1);
    EXPECT_EQ(desk.windows.size(), 1u);
    EXPECT_EQ(desk.filesIn("새 폴더"), 1u);

    test::TempDir elsewhere;
    const fs::path foreign = elsewhere.path() / "DRP1.DRD";
    // A real memo file outside the store and a relative path climbing out of it are both dropped;
    // neither is taken (0 returned) and the outside file remains.
    ASSERT_TRUE(fs::copy_file(desk.store.folderPath("새 폴더") / listMatchingFiles(desk.store.folderPath("새 폴더"), "DR*.DRD")[0], foreign));
    QMimeData outside;
    outside.setData(kMemoItemFormat, QByteArray::fromStdString(foreign.string() + "\n../../etc/passwd\n"));
    EXPECT_EQ(w.dropMemos(outside, "", false), 0);
    EXPECT_TRUE(fs::exists(foreign));
}

TEST_F(MemoManagerTest, EscClosesAndThePlacementIsRemembered) {
    ManagerWindow& w = desk.openManager();
    w.setGeometry(40, 50, 500, 300);
    // Moving or resizing the window is passed to the host at once through setManagerPlacement.
    EXPECT_EQ(desk.values.managerOriWidth, 500);
    EXPECT_EQ(desk.values.managerOriHeight, 300);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &esc);
    EXPECT_FALSE(w.isVisible());

    // A new manager window takes the remembered place.
    desk.manager = std::make_unique<MemoManager>(desk);
    ManagerWindow& again = desk.openManager();
    EXPECT_EQ(again.size(), QSize(500, 300));
}

TEST_F(MemoManagerTest, TheListFollowsMemosThatComeAndGo) {
    desk.memoWith(QStringLiteral("하나"));
    ManagerWindow& w = desk.openManager();
    ASSERT_EQ(w.rows().size(), 1u);
    desk.memoWith(QStringLiteral("둘"));
    // memosChanged lets the listing refresh later, so the test waits up to 3000 ms for the new
    // row.
    desk.manager->memosChanged();
    EXPECT_TRUE(test::spinUntil([&] { return w.rows().size() == 2; }, 3000));
    // A memo file arriving in the shown folder from elsewhere (a received memo, the sync).
    desk.fileIn("", "받은 메모");
    // A file written straight to disk is seen only after the shown folder is reloaded and the
    // manager told.
    desk.store.reloadShownFolder(desk);
    desk.manager->memosChanged();
    EXPECT_TRUE(test::spinUntil([&] { return w.rows().size() == 3; }, 3000));
}

} // namespace

TEST_F(MemoManagerTest, SendIsOfferedForOpenMemosThatAreNotOnTheirWay) {
    MemoWindow& first = desk.memoWith(QStringLiteral("첫째"));
    MemoWindow& second = desk.memoWith(QStringLiteral("둘째"));
    ManagerWindow& w = desk.openManager();
    ASSERT_EQ(w.rows().size(), 2u);
    // Row order is not assumed; the first memo's row is found through the window each row refers
    // to.
    const int firstRow = w.rows()[0].window == &first ? 0 : 1, secondRow = 1 - firstRow;
    QPushButton* send = w.button(text::kSend);
    w.selectRows({firstRow});
    EXPECT_FALSE(send->isEnabled()) << "this desktop cannot send";
    // With the button disabled, a direct call still sends nothing.
    w.sendSelected();
    EXPECT_TRUE(desk.sent.empty());

    desk.sendingPossible = true;
    w.selectRows({firstRow});
    EXPECT_TRUE(send->isEnabled());
    // The memo goes on its way: the button follows at once, and a click that still comes is
    // not handed on for a memo whose run has not ended.
    first.setSending(true);
    EXPECT_FALSE(send->isEnabled());
    w.sendSelected();
    EXPECT_TRUE(desk.sent.empty());
    first.setSending(false);
    EXPECT_TRUE(send->isEnabled());
    send->click();
    EXPECT_EQ(desk.sent, std::vector<MemoWindow*>{&first});

    // Of several selected, the first that is not on its way is sent.
    first.setSending(true);
    w.selectRows({firstRow, secondRow});
    EXPECT_TRUE(send->isEnabled());
    send->click();
    EXPECT_EQ(desk.sent, (std::vector<MemoWindow*>{&first, &second}));
    first.setSending(false);
}
