// SPDX-License-Identifier: MIT
// The recipient dialog on the offscreen platform, over an address-book folder on disk.
#include "directory/picker/recipientdialog.h"

#include "directory/abookui/persondialog.h"
#include "directory/addressbook/bookfolder.h"
#include "platform/atomicfile.h"
#include "platform/cp949.h"
#include "platform/prompter.h"
#include "testsupport/application.h"
#include "testsupport/tempdir.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace dm;
using namespace dm::picker;
using abook::GroupRecord;
using abook::PersonRecord;

namespace {

// The one QApplication the tests share; the fixture calls it first because widgets cannot be built
// before it exists.
QApplication& app() { return dm::test::application(); }

std::string cp(const char* utf8) { return cp949::fromUtf8(utf8); }

// Fixture: the main book holds group 영업, two 김철수 rows with different IDs and addresses, 이영희, and 박
// without an address; book2 holds 최 alone.
class Picker : public ::testing::Test {
protected:
    Picker() {
        app();
        std::filesystem::create_directories(dir / "book2");
        writeBook(dir.path(), {GroupRecord{cp("영업"), ""}, PersonRecord{cp("김철수"), "kim", "", "10.0.0.2", {cp("영업")}},
                               PersonRecord{cp("이영희"), "lee", "", "10.0.0.3", {cp("영업")}},
                               PersonRecord{cp("김철수"), "kim2", "", "10.0.0.4", {}},
                               PersonRecord{cp("박"), "park", "", "", {cp("영업")}}});
        writeBook(dir / "book2", {PersonRecord{cp("최"), "choi", "", "10.0.1.9", {}}});
        // Two book folders are set up; later tests change useAddress1 and book1 through these
        // fields by name.
        context.folders = {0, dir.path(), dir / "book2", dir.path()};
        // Collects each source index the dialog reports on switching, so tests can check which
        // source it settled on.
        context.useAddressChanged = [this](int use) { uses.push_back(use); };
        // Nested dialogs never block: each is recorded in `ran`, the current `answer` may press
        // its buttons, and whatever result the dialog then holds is returned.
        context.execDialog = [this](QDialog& d) {
            ran.push_back(&d);
            if (answer) answer(d);
            return d.result();
        };
    }
    // Writes the records in the book format to kBookFileName in the folder, replacing any earlier
    // book there.
    void writeBook(const std::filesystem::path& folder, const std::vector<abook::Record>& records) {
        ASSERT_TRUE(writeFileAtomically(folder / abook::kBookFileName, abook::encodeRecords(records)));
    }
    // Replaces the selection with exactly the given top-level rows.
    static void selectRows(QTreeWidget* list, std::initializer_list<int> rows) {
        list->clearSelection();
        for (int r : rows) list->topLevelItem(r)->setSelected(true);
    }
    // The text of column c for every top-level row, top to bottom.
    static QStringList column(QTreeWidget* list, int c) {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(c);
        return out;
    }

    ScriptedPrompter prompter;
    // Declared after the prompter, so it is destroyed first; messages the dialog shows are read
    // back from prompter.prompts().
    ScopedPrompter scope{prompter};
    test::TempDir dir;
    PickerContext context;
    std::vector<int> uses;
    std::vector<QDialog*> ran;
    // Set by a test before a nested dialog runs; left empty, the dialog's own result is returned
    // untouched.
    std::function<void(QDialog&)> answer;
};

} // namespace

TEST_F(Picker, ShowsTheCurrentFolderSortedAndOnlyTheTwoFoldersWithoutTheServer) {
    // With the server off only the two folders are offered, and the dialog falls back to source 0,
    // which it reports through useAddressChanged.
    context.folders.useAddress1 = 2; // the server was the book, but it is switched off
    RecipientDialog d(PickerKind::Recipients, context);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("받을 사람 지정"));
    EXPECT_EQ(d.sourceBox()->count(), 2);
    EXPECT_EQ(uses, std::vector<int>{0});
    // Sorted: the group first, then the addressed people by name, and 박 last because it has no
    // address.
    EXPECT_EQ(column(d.sourceList(), 0),
              (QStringList{"영업", "김철수", "김철수", "이영희", "박"}));
    EXPECT_EQ(column(d.sourceList(), 1), (QStringList{"[그룹]", "kim", "kim2", "lee", "park"}));
    EXPECT_EQ(d.sourceList()->columnWidth(2), 120);

    d.sourceBox()->setCurrentIndex(1);
    // Choosing source 1 reports 1 and replaces the rows with book2's single person.
    d.chooseSource(1);
    EXPECT_EQ(uses, (std::vector<int>{0, 1}));
    EXPECT_EQ(column(d.sourceList(), 0), QStringList{"최"});
    EXPECT_TRUE(d.isVisible() || d.result() == QDialog::Rejected);
}

TEST_F(Picker, GroupsNamesOrderingAndSending) {
    // A handed-in chosen list is enough to enable sending; adding and removing wait for a
    // selection.
    RecipientDialog d(PickerKind::Recipients, context, {{cp("최"), "choi", "10.0.1.9", ""}});
    QPushButton* send = d.button(QStringLiteral("보내기(&S)"));
    QPushButton* add = d.button(QStringLiteral("추가(&A)"));
    QPushButton* remove = d.button(QStringLiteral("삭제(&D)"));
    ASSERT_TRUE(send && add && remove);
    EXPECT_TRUE(send->isEnabled()); // the list handed in is there
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(remove->isEnabled());

    // The group: its members with an address, once.
    selectRows(d.sourceList(), {0});
    EXPECT_TRUE(add->isEnabled());
    // Group 영업 appends its members that have an address, 김철수 then 이영희, after 최; 박 is left out, and
    // the source selection is cleared afterwards.
    add->click();
    EXPECT_EQ(column(d.chosenList(), 2), (QStringList{"10.0.1.9", "10.0.0.2", "10.0.0.3"}));
    EXPECT_TRUE(d.sourceList()->selectedItems().isEmpty());
    // The cleared selection disabled the add button, so it is re-enabled by hand; adding the group
    // again finds every member already chosen.
    add->setEnabled(true);
    selectRows(d.sourceList(), {0});
    add->click();
    EXPECT_EQ(d.chosenList()->topLevelItemCount(), 3);

    // A name typed into the box adds every row of that name; the box empties.
    d.nameBox()->setText(QStringLiteral("김철수"));
    QTest::keyClick(d.nameBox(), Qt::Key_Return);
    EXPECT_TRUE(d.nameBox()->text().isEmpty());
    EXPECT_EQ(column(d.chosenList(), 1), (QStringList{"choi", "kim", "lee", "kim2"}));
    EXPECT_FALSE(d.isHidden() && d.result() == QDialog::Accepted); // Enter with a name did not send

    // "↑" keeps the moved entry selected; "삭제(&D)" removes the selection.
    selectRows(d.chosenList(), {3});
    d.button(QStringLiteral("↑"))->click();
    EXPECT_EQ(column(d.chosenList(), 1), (QStringList{"choi", "kim", "kim2", "lee"}));
    ASSERT_EQ(d.chosenList()->selectedItems().size(), 1);
    EXPECT_EQ(d.chosenList()->selectedItems()[0]->text(1), QStringLiteral("kim2"));
    selectRows(d.chosenList(), {0});
    // Row 0 is choi.
    remove->click();
    EXPECT_EQ(column(d.chosenList(), 1), (QStringList{"kim", "kim2", "lee"}));

    // An empty box lets Enter reach the default button: send, with the check box.
    d.setRemoveDelivered(true);
    // The dialog is shown so that Enter in an empty name box reaches the default button and sends.
    d.show();
    QTest::keyClick(d.nameBox(), Qt::Key_Return);
    EXPECT_EQ(d.pickerResult(), PickerResult::Send);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.removeDelivered());
    ASSERT_EQ(d.chosen().size(), 3u);
    // After the move and the removal, index 1 is kim2.
    EXPECT_EQ(d.chosen()[1], (ChosenEntry{cp("김철수"), "kim2", "10.0.0.4", ""}));
}

TEST_F(Picker, EnterInTheNameBoxTakesAnAddressOrSaysWhyNot) {
    RecipientDialog d(PickerKind::Recipients, context);
    const auto enter = [&](const QString& typed) {
        d.nameBox()->setText(typed);
        QTest::keyClick(d.nameBox(), Qt::Key_Return);
    };
    // An address typed in full is a recipient of its own, as "추가(&A)" adds one.
    enter(QStringLiteral(" 10.0.9.9 "));
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_TRUE(d.nameBox()->text().isEmpty());
    ASSERT_EQ(d.chosen().size(), 1u);
    EXPECT_EQ(d.chosen()[0], (ChosenEntry{"10.0.9.9", "", "10.0.9.9", ""}));
    EXPECT_TRUE(d.button(QStringLiteral("보내기(&S)"))->isEnabled());
    // Again: not twice; the entry shows selected.
    enter(QStringLiteral("10.0.9.9"));
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_EQ(d.chosen().size(), 1u);
    ASSERT_EQ(d.chosenList()->selectedItems().size(), 1);
    EXPECT_EQ(d.chosenList()->selectedItems()[0]->text(2), QStringLiteral("10.0.9.9"));
    EXPECT_FALSE(d.result() == QDialog::Accepted) << "Enter with text never sends";

    // What cannot be added stays in the box with the reason.
    const struct {
        const char* typed;
        const char* told;
    } refused[] = {
        {"홍길동", "주소록에 '홍길동' 이름이 없습니다."},
        {"10.0.0.300", "주소록에 '10.0.0.300' 이름이 없습니다."},
        {"10.1", "주소록에 '10.1' 이름이 없습니다."},
        {"박", "'박'은(는) IP 주소가 없어서 받을 사람으로 지정할 수 없습니다."},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.typed);
        prompter.clear();
        enter(QString::fromUtf8(r.typed));
        ASSERT_EQ(prompter.prompts().size(), 1u);
        // Only the start of the message is compared (rfind at 0 finds the text only as a prefix).
        EXPECT_EQ(prompter.prompts()[0].text.rfind(r.told, 0), 0u) << prompter.prompts()[0].text;
        EXPECT_EQ(prompter.prompts()[0].icon, PromptIcon::Warning);
        // The refused text stays in the box, fully selected, so the next keystroke replaces it.
        EXPECT_EQ(d.nameBox()->text(), QString::fromUtf8(r.typed));
        EXPECT_EQ(d.nameBox()->selectedText(), QString::fromUtf8(r.typed));
        EXPECT_EQ(d.chosen().size(), 1u);
    }
}

TEST_F(Picker, TheNameColumnFitsItsNames) {
    // A name wider than the default column width.
    const std::string longName = cp("김철수 [영업기획팀 과장대리]");
    writeBook(dir.path(), {PersonRecord{longName, "kim", "", "10.0.0.2", {}}, PersonRecord{cp("이"), "lee", "", "10.0.0.3", {}}});
    RecipientDialog d(PickerKind::Recipients, context);
    const QFontMetrics metrics(d.sourceList()->font());
    const int needed = metrics.horizontalAdvance(QString::fromStdString(cp949::toUtf8(longName)));
    // The name column grows past the full text width in the source list, and in the chosen list
    // once the row is added.
    EXPECT_GT(d.sourceList()->columnWidth(0), needed) << "the whole name shows";
    selectRows(d.sourceList(), {0});
    d.button(QStringLiteral("추가(&A)"))->click();
    EXPECT_GT(d.chosenList()->columnWidth(0), needed);

    writeBook(dir.path(), {PersonRecord{cp("이"), "lee", "", "10.0.0.3", {}}});
    RecipientDialog shortNames(PickerKind::Recipients, context);
    // Short names leave the default width of 100 unchanged.
    EXPECT_EQ(shortNames.sourceList()->columnWidth(0), 100) << "never narrower than before";
    EXPECT_EQ(shortNames.chosenList()->columnWidth(0), 100);

    // At the size it opens with, no column is cut off behind a scroll bar.
    shortNames.show();
    QApplication::processEvents();
    for (QTreeWidget* list : {shortNames.sourceList(), shortNames.chosenList()}) {
        int columns = 0;
        for (int i = 0; i < list->columnCount(); ++i) columns += list->columnWidth(i);
        EXPECT_LE(columns, list->viewport()->width());
    }
}

TEST_F(Picker, KeepAndCancelAndTheVariants) {
    // runPicker runs the dialog through execDialog, so this answer presses 확인 on it.
    answer = [](QDialog& d) {
        auto& p = static_cast<RecipientDialog&>(d);
        p.button(QStringLiteral("확인"))->click();
    };
    // The circular-route picker returns Kept with the handed-in entry and has no
    // organisation-chart button.
    auto kept = runPicker(PickerKind::CircularRoute, context, {{"a", "a", "10.0.0.8", ""}});
    EXPECT_EQ(kept->windowTitle(), QStringLiteral("회람 대상 지정"));
    EXPECT_EQ(kept->pickerResult(), PickerResult::Kept);
    EXPECT_EQ(kept->chosen().size(), 1u);
    EXPECT_FALSE(kept->button(QStringLiteral("조직도 보기")));

    // The chat invitation cancelled: Cancelled, a rejected dialog, and no send button of its own.
    answer = [](QDialog& d) { static_cast<RecipientDialog&>(d).button(QStringLiteral("취소"))->click(); };
    auto cancelled = runPicker(PickerKind::ChatInvitation, context, {{"a", "a", "10.0.0.8", ""}});
    EXPECT_EQ(cancelled->windowTitle(), QStringLiteral("초대 선택"));
    EXPECT_EQ(cancelled->pickerResult(), PickerResult::Cancelled);
    EXPECT_EQ(cancelled->result(), int(QDialog::Rejected));
    EXPECT_FALSE(cancelled->button(QStringLiteral("보내기(&S)")));

    // Enter presses "보내기(&S)" where there is sending, "확인" elsewhere, and no other button.
    for (auto [kind, byEnter] : {std::pair{PickerKind::Recipients, "보내기(&S)"}, std::pair{PickerKind::ChatInvitation, "확인"}}) {
        RecipientDialog d(kind, context);
        std::vector<QString> defaults;
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->isDefault() || b->autoDefault()) defaults.push_back(b->text());
        EXPECT_EQ(defaults, std::vector<QString>{QString::fromUtf8(byEnter)});
    }

    RecipientDialog recipients(PickerKind::Recipients, context);
    QPushButton* org = recipients.button(QStringLiteral("조직도 보기"));
    ASSERT_TRUE(org);
    EXPECT_FALSE(org->isEnabled()); // no organisation chart without the directory client
}

TEST_F(Picker, ABookThatCannotBeReadIsToldAndTheDialogDoesNotOpen) {
    // book1 points at a folder that does not exist, so the book cannot be read.
    context.folders.book1 = dir / "nowhere";
    auto d = runPicker(PickerKind::Recipients, context, {});
    // runPicker reports the dialog as unusable, runs no dialog, and shows exactly one message
    // mentioning the book being edited.
    EXPECT_FALSE(d->usable());
    EXPECT_TRUE(ran.empty());
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_NE(prompter.prompts()[0].text.find("다른 사용자가 주소록을 편집중입니다"), std::string::npos);
}

TEST_F(Picker, PropertiesShowThePersonReadOnly) {
    RecipientDialog d(PickerKind::Recipients, context);
    // Properties need a selected row.
    EXPECT_FALSE(d.button(QStringLiteral("등록 정보(&I)..."))->isEnabled());
    // Sorted row 3 is 이영희.
    selectRows(d.sourceList(), {3});
    ASSERT_TRUE(d.button(QStringLiteral("등록 정보(&I)..."))->isEnabled());
    QString shownName;
    bool readOnly = false;
    answer = [&](QDialog& dialog) {
        // dynamic_cast to a reference throws if the nested dialog is not a PersonDialog, failing
        // the test.
        auto& p = dynamic_cast<abookui::PersonDialog&>(dialog);
        shownName = p.nameEdit()->text();
        readOnly = p.nameEdit()->isReadOnly() && p.addressEdit()->isReadOnly();
        dialog.reject();
    };
    d.showProperties();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(shownName, QStringLiteral("이영희"));
    EXPECT_TRUE(readOnly);
}

TEST_F(Picker, EditingTheBookReloadsTheList) {
    bool edited = false;
    // The edit callback receives the current folder and rewrites its book; the dialog then
    // reloads, so only 새사람 is listed.
    context.editBook = [&](const std::filesystem::path& folder) {
        edited = folder == dir.path();
        writeBook(folder, {PersonRecord{cp("새사람"), "new", "", "10.0.0.9", {}}});
    };
    RecipientDialog d(PickerKind::Recipients, context);
    ASSERT_TRUE(d.button(QStringLiteral("주소록 수정(&E)..."))->isEnabled());
    d.editBook();
    EXPECT_TRUE(edited);
    EXPECT_EQ(column(d.sourceList(), 0), QStringList{"새사람"});
}

TEST_F(Picker, CommunitiesFollowTheFoldersWhileTheServerIsUsed) {
    using abook::DirectoryPersonRecord;
    std::filesystem::create_directories(dir / "srv");
    // A community file with one addressed directory person and one without an address.
    ASSERT_TRUE(writeFileAtomically(
        dir / "srv" / "영업 모임.srv",
        abook::encodeRecords({DirectoryPersonRecord{"kim", cp("김철수[과장](A)"), "10.0.0.1", "", 0, "", 0, "2026-12-01"},
                              DirectoryPersonRecord{"park", cp("박"), "", "", 0, "", 0, ""}})));
    bool asked = false;
    // The list includes a file that does not exist, and `asked` records whether the dialog
    // requested the list at all.
    context.communityFiles = [&] {
        asked = true;
        return std::vector<std::filesystem::path>{dir / "srv" / "영업 모임.srv", dir / "srv" / "지워짐.srv"};
    };
    {
        // With ServerUse off the community list is never requested and only the two folders
        // appear.
        RecipientDialog off(PickerKind::CircularRoute, context); // ServerUse off: only the folders
        EXPECT_EQ(off.sourceBox()->count(), 2);
        EXPECT_FALSE(asked);
    }
    context.serverUse = true;
    context.folders.useAddress1 = 2; // the first community is the book
    RecipientDialog d(PickerKind::Recipients, context);
    // With the server in use: two folders and two communities, each labelled from its file name
    // without the extension.
    ASSERT_EQ(d.sourceBox()->count(), 4);
    EXPECT_EQ(d.sourceBox()->itemText(2), QStringLiteral("서버 커뮤니티: 영업 모임"));
    EXPECT_EQ(d.sourceBox()->currentIndex(), 2);
    // Directory sources add a fifth column with the last access date; editing the book is disabled
    // for them.
    EXPECT_EQ(d.sourceList()->headerItem()->text(4), QStringLiteral("마지막 접속"));
    EXPECT_EQ(column(d.sourceList(), 0), (QStringList{"김철수[과장](A)", "박"}));
    EXPECT_EQ(column(d.sourceList(), 4), (QStringList{"2026-12-01", ""}));
    EXPECT_FALSE(d.button(QStringLiteral("주소록 수정(&E)..."))->isEnabled());
    selectRows(d.sourceList(), {0, 1}); // the person without an address is not chosen
    d.addSelected();
    // Only kim, who has an address, is added.
    EXPECT_EQ(d.chosen(), (std::vector<ChosenEntry>{{cp("김철수[과장](A)"), "kim", "10.0.0.1", ""}}));

    // A community file that went away is told; the dialog stays with its chosen list.
    d.show();
    // For the community at index 3 the reported value is 2; its file is missing, so the refresh
    // message appears, the list empties, and the dialog stays open with its chosen entry.
    d.chooseSource(3);
    EXPECT_EQ(uses.back(), 2);
    ASSERT_FALSE(prompter.prompts().empty());
    EXPECT_EQ(prompter.prompts().back().text, "서버 주소록을 갱신 바랍니다.");
    EXPECT_EQ(d.sourceList()->topLevelItemCount(), 0);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.chosen().size(), 1u);
    // Going back to the first folder reports 0 and shows its five rows again.
    d.chooseSource(0);
    EXPECT_EQ(uses.back(), 0);
    EXPECT_EQ(d.sourceList()->topLevelItemCount(), 5);
}
