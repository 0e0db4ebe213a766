// SPDX-License-Identifier: MIT
#include "directory/abookui/bookeditordialog.h"
#include "directory/abookui/groupdialog.h"
#include "directory/abookui/messages.h"
#include "directory/abookui/persondialog.h"
#include "directory/addressbook/bookfolder.h"

#include "platform/atomicfile.h"
#include "platform/cp949.h"
#include "platform/prompter.h"
#include "platform/qt/modalcounter.h"
#include "testsupport/tempdir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

using namespace dm;
using namespace dm::abook;
using namespace dm::abookui;
namespace fs = std::filesystem;

namespace {

// Function-local statics: the QApplication is built on the first call and kept for the whole run.
// argc and argv are static as well, because QApplication holds on to them for its lifetime.
QApplication& app() {
    static int argc = 1;
    static char name[] = "abookui_test";
    static char* argv[] = {name, nullptr};
    static QApplication instance(argc, argv);
    return instance;
}

// Book records store text as CP949 bytes, which the editor decodes with fromCp949. Literals that
// are not ASCII must therefore be converted before they go into a record.
std::string cp(const char* utf8) { return cp949::fromUtf8(utf8); }

// The third field is the email, which ownEntryDialog fills in the same position. Persons built
// here always have an empty email.
PersonRecord person(std::string name, std::string id, std::string address, std::vector<std::string> groups = {}) {
    return PersonRecord{std::move(name), std::move(id), "", std::move(address), std::move(groups)};
}

// A book that cannot be read gives an empty vector. A missing book file therefore compares equal
// to an empty book.
std::vector<Record> savedRecords(const fs::path& folder) {
    auto read = readBook(folder, RecordSet::Book);
    return read ? read->records : std::vector<Record>{};
}

class AbookUi : public ::testing::Test {
protected:
    // Every hook that would show UI or touch the network is replaced. Only "bad.invalid" is an
    // unusable address. The folder chooser records its prompt and returns chosenFolder. execDialog
    // counts each run and never shows a window: without answerDialog it reports Rejected;
    // otherwise the test's callback drives the dialog and its result is returned.
    AbookUi() {
        app();
        context.own = {cp("나"), "me", "me@example.com", "10.0.0.99"};
        context.addressUsable = [](const std::string& a) { return a != "bad.invalid"; };
        context.chooseFolder = [this](QWidget*, const QString& prompt) {
            chooserPrompts.push_back(prompt.toStdString());
            return chosenFolder;
        };
        context.execDialog = [this](QDialog& d) {
            ++dialogsRun;
            if (!answerDialog) return int(QDialog::Rejected);
            answerDialog(d);
            return d.result();
        };
    }

    // The book file is written through the atomic writer with the library's own encoding, so tests
    // start from a file the reader accepts.
    void writeBook(const fs::path& folder, const std::vector<Record>& records) {
        ASSERT_TRUE(writeFileAtomically(folder / kBookFileName, encodeRecords(records)));
    }

    // Takes the edit lock on the fixture folder and builds the dialog without running it. Tests
    // then call its slots directly and finish with accept or reject.
    std::unique_ptr<BookEditorDialog> editor() {
        auto session = EditSession::open(dir.path());
        EXPECT_TRUE(session);
        return std::make_unique<BookEditorDialog>(std::move(session), context);
    }

    // Messages and yes/no questions from the code under test are answered and recorded here.
    // Yes/no answers come from queueAnswer.
    ScriptedPrompter prompter;
    // Declared after prompter, so this member is destroyed first and never outlives the prompter
    // it refers to.
    ScopedPrompter scope{prompter};
    test::TempDir dir;
    EditorContext context;
    // What the folder chooser returns on its next call; an empty QString stands for a cancelled
    // chooser.
    QString chosenFolder;
    std::vector<std::string> chooserPrompts;
    std::function<void(QDialog&)> answerDialog;
    // Counts calls of execDialog. A test that expects no dialog checks that this stays 0.
    int dialogsRun = 0;
};

// Fills a person dialog and presses OK.
std::function<void(QDialog&)> enterPerson(QString name, QString id, QString address, QStringList groups = {}) {
    // Each group entry is checked only if its text is exactly in `groups`; all others are
    // unchecked. accept() still runs the dialog's checks, so invalid input leaves the dialog
    // unaccepted.
    return [=](QDialog& d) {
        auto& p = dynamic_cast<PersonDialog&>(d);
        p.nameEdit()->setText(name);
        p.idEdit()->setText(id);
        p.addressEdit()->setText(address);
        for (int i = 0; i < p.groupList()->count(); ++i)
            p.groupList()->item(i)->setCheckState(groups.contains(p.groupList()->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
        p.accept();
    };
}

} // namespace

TEST_F(AbookUi, TheEditorShowsTheBookWithItsTitleColumnsAndTheOwnEntry) {
    // One group and one person; the own entry is not in the file, so the editor must add it.
    writeBook(dir.path(), {GroupRecord{cp("영업부"), cp("2층")}, person(cp("김철수"), "kim", "10.0.0.7")});
    answerDialog = [&](QDialog& d) {
        auto& e = dynamic_cast<BookEditorDialog&>(d);
        EXPECT_EQ(e.windowTitle(), QStringLiteral("주소록 수정 (%1)").arg(QString::fromStdString(dir.path().string())));
        QTreeWidget* persons = e.personList();
        EXPECT_EQ(persons->headerItem()->text(0), "이름");
        EXPECT_EQ(persons->headerItem()->text(3), "E-Mail");
        EXPECT_EQ((QList<int>{persons->columnWidth(0), persons->columnWidth(1), persons->columnWidth(2), persons->columnWidth(3)}),
                  (QList<int>{100, 100, 120, 200}));
        EXPECT_EQ(e.groupList()->headerItem()->text(1), "설명");
        EXPECT_EQ(e.groupList()->columnWidth(0), 150);
        EXPECT_EQ(e.groupList()->columnWidth(1), 200);
        ASSERT_EQ(persons->topLevelItemCount(), 2);
        EXPECT_EQ(persons->topLevelItem(0)->text(0), "김철수");
        // Row 1 is the own entry: it is appended to the model when the editor opens, after the
        // persons read from the file.
        EXPECT_EQ(persons->topLevelItem(1)->text(0), "나") << "own entry appended";
        EXPECT_EQ(persons->topLevelItem(1)->text(2), "10.0.0.99");
        EXPECT_EQ(e.groupList()->topLevelItem(0)->text(0), "영업부");
        e.reject();
    };
    const std::vector<Record> before = savedRecords(dir.path());
    // The dialog is rejected inside answerDialog, so openBookEditor reports false.
    EXPECT_FALSE(openBookEditor(dir.path(), context));
    EXPECT_EQ(dialogsRun, 1);
    EXPECT_FALSE(fs::exists(dir / kWorkingCopyName)) << "cancel releases the working copy";
    // Cancelling leaves the saved file exactly as before, byte-for-byte in record terms.
    EXPECT_EQ(savedRecords(dir.path()), before);
}

TEST_F(AbookUi, PersonChecksRunInOrderWithTheFocusOnTheField) {
    BookModel book;
    book.mergeRecords({person("Kim", "KIM", "1.1.1.1")});
    // No parent and no row index: this is a new person checked against a book already holding Kim
    // (KIM).
    PersonDialog dialog(book, std::nullopt, PersonDialog::Variant::Person, context.addressUsable);
    dialog.show();
    // The dialog is shown and activated so that focus moves behave as they do for a user.
    QApplication::setActiveWindow(&dialog);
    struct Case {
        QString name, id, address;
        std::string message;
        QLineEdit* field;
    } cases[] = {
        {"", "", "", msg::kNameMissingOrInvalid, dialog.nameEdit()},
        {"x/y", "", "", msg::kNameForbidden, dialog.nameEdit()},
        {"x", "", "", msg::kIdMissingOrInvalid, dialog.idEdit()},
        {"x", "a,b", "", msg::kIdForbidden, dialog.idEdit()},
        {"x", "x", "", msg::kAddressMissing, dialog.addressEdit()},
        {"x", "x", "a\\b", msg::kAddressForbidden, dialog.addressEdit()},
        {"x", "x", "bad.invalid", "IP 주소 'bad.invalid'은(는) 잘못된 이름입니다.", dialog.addressEdit()},
        {"kim", "kim", "2.2.2.2", std::string(msg::kSameNameAndId) + "\n\nKim (KIM)", dialog.nameEdit()},
    };
    // Each case fixes exactly the fields earlier checks need, so only the next check in order can
    // fail. Focus is moved to the id field first, so the dialog must move it to the faulty field
    // itself.
    for (const Case& c : cases) {
        dialog.nameEdit()->setText(c.name);
        dialog.idEdit()->setText(c.id);
        dialog.addressEdit()->setText(c.address);
        dialog.idEdit()->setFocus(); // somewhere else than most expected fields
        dialog.accept();
        ASSERT_FALSE(prompter.texts().empty());
        EXPECT_EQ(prompter.texts().back(), c.message);
        EXPECT_EQ(dialog.focusWidget(), c.field) << c.message;
        EXPECT_TRUE(dialog.isVisible()) << "stays open: " << c.message;
        prompter.clear();
    }
    dialog.nameEdit()->setText("lee");
    dialog.accept();
    EXPECT_TRUE(prompter.texts().empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.person().address, "2.2.2.2");
}

TEST_F(AbookUi, EntriesAreLimitedInCp949Bytes) {
    BookModel book;
    PersonDialog dialog(book, std::nullopt, PersonDialog::Variant::Person, context.addressUsable);
    // Calls the field's validator directly, as a keystroke would, and reports whether the whole
    // text is acceptable.
    auto fits = [](QLineEdit* edit, const QString& text) {
        QString t = text;
        int pos = 0;
        return edit->validator()->validate(t, pos) == QValidator::Acceptable;
    };
    // U+AC00 takes two bytes in CP949. For the name, 127 bytes fit and 128 do not.
    EXPECT_TRUE(fits(dialog.nameEdit(), QString(127, 'a')));
    EXPECT_FALSE(fits(dialog.nameEdit(), QString(128, 'a')));
    EXPECT_TRUE(fits(dialog.nameEdit(), QString(63, QChar(0xAC00))));  // 126 bytes
    EXPECT_FALSE(fits(dialog.nameEdit(), QString(64, QChar(0xAC00)))); // 128 bytes
    // The id limit is lower: 63 ASCII bytes fit, but 32 Hangul characters (64 bytes) do not.
    EXPECT_TRUE(fits(dialog.idEdit(), QString(63, 'a')));
    EXPECT_FALSE(fits(dialog.idEdit(), QString(32, QChar(0xAC00))));
    EXPECT_FALSE(fits(dialog.addressEdit(), QString(128, 'a')));
    EXPECT_FALSE(fits(dialog.emailEdit(), QString(128, 'a')));
}

TEST_F(AbookUi, EditingPersonsAndGroupsReachesTheSavedBook) {
    // lee is already a member of "team"; the own entry will be added when the editor opens, making
    // three persons before any edit.
    writeBook(dir.path(), {person("kim", "kim", "10.0.0.7"), GroupRecord{"team", "t"}, person("lee", "lee", "10.0.0.8", {"team"})});
    auto e = editor();
    // A new person in the group "team"; an existing address is merged instead of added.
    answerDialog = enterPerson("park", "park", "10.0.0.9", {"team"});
    e->addPerson();
    answerDialog = enterPerson("KIM", "kim2", "10.0.0.7");
    e->addPerson();
    ASSERT_EQ(e->book().persons().size(), 4u);
    EXPECT_EQ(e->book().persons()[0].name, "KIM");

    // The group is renamed, kim joins and lee leaves.
    e->groupList()->setCurrentItem(e->groupList()->topLevelItem(0));
    answerDialog = [](QDialog& d) {
        auto& g = dynamic_cast<GroupDialog&>(d);
        // Members are park (added above) and lee; kim is not yet a member.
        EXPECT_EQ(g.memberList()->count(), 2); // lee and park
        g.nameEdit()->setText("crew");
        g.memberList()->item(0)->setSelected(true); // lee
        g.removeSelectedFromMembers();
        // Non-members are listed as "name (id)", so the merged person appears as "KIM (kim2)".
        g.otherList()->findItems("KIM (kim2)", Qt::MatchExactly).first()->setSelected(true);
        g.addSelectedToMembers();
        g.accept();
    };
    e->editGroup();
    EXPECT_EQ(e->groupList()->topLevelItem(0)->text(0), "crew");

    // Deleting asks first; "no" keeps everything.
    e->personList()->topLevelItem(1)->setSelected(true); // lee
    prompter.queueAnswer(PromptAnswer::No);
    e->deletePersons();
    EXPECT_EQ(e->personList()->topLevelItemCount(), 4);
    prompter.queueAnswer(PromptAnswer::Yes);
    e->deletePersons();
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{msg::kConfirmDeletePersons, msg::kConfirmDeletePersons}));
    // Both attempts asked; only the "yes" one removed lee.
    EXPECT_EQ(e->personList()->topLevelItemCount(), 3);

    // A second group, then the first deleted with its memberships.
    answerDialog = [](QDialog& d) {
        auto& g = dynamic_cast<GroupDialog&>(d);
        g.nameEdit()->setText("golf");
        g.accept();
    };
    e->addGroup();
    // Row 0 is still "crew": the new group "golf" was added after it.
    e->groupList()->topLevelItem(0)->setSelected(true);
    prompter.queueAnswer(PromptAnswer::Yes);
    e->deleteGroups();
    EXPECT_EQ(prompter.texts().back(), msg::kConfirmDeleteGroups);

    e->accept();
    EXPECT_EQ(e->result(), QDialog::Accepted);
    EXPECT_FALSE(fs::exists(dir / kWorkingCopyName));
    // The own entry was appended when the edit began, before park was added.
    std::vector<Record> expected{GroupRecord{"golf", ""}, person("KIM", "kim2", "10.0.0.7"),
                                 person(context.own.name, context.own.id, context.own.address), person("park", "park", "10.0.0.9")};
    // The own entry keeps the email from context.own, which person() cannot set.
    std::get<PersonRecord>(expected[2]).email = context.own.email;
    EXPECT_EQ(savedRecords(dir.path()), expected);
}

TEST_F(AbookUi, GroupNamesAreChecked) {
    BookModel book;
    book.mergeRecords({GroupRecord{"team", ""}});
    // The dialog is never shown; accept() still runs the name checks and leaves the result
    // unaccepted on failure.
    GroupDialog dialog(book, std::nullopt);
    for (auto [name, message] : std::vector<std::pair<QString, std::string>>{
             {"", msg::kGroupNameMissing}, {"a,b", msg::kGroupNameForbidden}, {"a\\b", msg::kGroupNameForbidden}, {"team", msg::kGroupNameTaken}}) {
        dialog.nameEdit()->setText(name);
        dialog.accept();
        EXPECT_EQ(prompter.texts().back(), message) << name.toStdString();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    // "Team" differs from the existing "team" only in case and is accepted.
    dialog.nameEdit()->setText("Team");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "names are case-sensitive";
}

TEST_F(AbookUi, ImportTellsWhatItFound) {
    // `none` has no book file at all, so the import cannot read it.
    test::TempDir full, empty, none;
    writeBook(full.path(), {GroupRecord{"g", ""}, person("a", "a", "1.1.1.1")});
    // A book with a group but no person: the import counts persons, so this reports that nothing
    // was imported.
    writeBook(empty.path(), {GroupRecord{"only a group", ""}});
    auto e = editor();
    struct Case {
        const test::TempDir& folder;
        const char* message;
    } cases[] = {{full, msg::kImported}, {empty, msg::kImportedNothing}, {none, msg::kBookBusyOrMissing}};
    for (const Case& c : cases) {
        chosenFolder = QString::fromStdString(c.folder.path().string());
        e->importFromFolder();
        QString expected = QString::fromUtf8(c.message);
        // Messages that name the folder carry a %1 placeholder, filled with the chosen folder as
        // the editor does.
        if (expected.contains("%1")) expected = expected.arg(chosenFolder);
        EXPECT_EQ(prompter.texts().back(), expected.toStdString());
    }
    EXPECT_EQ(chooserPrompts.front(), msg::kImportPrompt);
    // The groups are "g" and "only a group". Groups are imported even when the book brings no
    // person.
    EXPECT_EQ(e->book().groups().size(), 2u);
    EXPECT_EQ(e->personList()->topLevelItemCount(), 2); // own entry + the imported one
    e->reject();
    // The fixture folder never had a book file. After reject it still reads as empty, so imported
    // records stayed in the model only.
    EXPECT_TRUE(savedRecords(dir.path()).empty()) << "imports reach the file only when saved";
}

// Runs the event loop until `done` or `ms` pass; how many times a 10 ms timer fired meanwhile.
int spinCountingUntil(const std::function<bool()>& done, int ms) {
    // The beat counts 10 ms timer shots. It only advances while processEvents runs, which shows
    // whether the event loop was running.
    int beats = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++beats; });
    beat.start(10);
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return beats;
}

TEST_F(AbookUi, AFailedSaveShowsTheDiskErrorAndKeepsTheBook) {
    auto e = editor();
    // The rename over the book cannot succeed while a folder holds its name.
    fs::create_directories(dir / kBookFileName / "x");
    QSignalSpy finished(e.get(), &QDialog::finished);
    e->accept();
    // accept() returned without finishing: the first replacement was refused and a retry is
    // pending on a timer.
    EXPECT_EQ(finished.count(), 0) << "the refused replacement is tried again later";
    EXPECT_FALSE(e->isEnabled());
    e->reject(); // Esc while it waits changes nothing
    EXPECT_EQ(finished.count(), 0);
    // Five retries 100 ms apart, with the event loop running between them: a blocking retry loop
    // would let the 10 ms beat fire at most once. (A loaded machine may skip beats, so no more
    // than a few are required.)
    EXPECT_GE(spinCountingUntil([&] { return finished.count() > 0; }, 5000), 5);
    // After the retries are used up, exactly one message says the changes were dropped.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{msg::kSaveFailedChangesDropped});
    EXPECT_EQ(e->result(), QDialog::Rejected);
    EXPECT_FALSE(fs::exists(dir / kWorkingCopyName));
    // The blocking directory is left untouched.
    EXPECT_TRUE(fs::is_directory(dir / kBookFileName));
}

TEST_F(AbookUi, ABookThatCanBeReplacedOnARetryIsSaved) {
    writeBook(dir.path(), {person(cp("김철수"), "kim", "10.0.0.7")});
    auto e = editor();
    // The book file read at open is removed and a directory takes its name, so the first
    // replacement is refused.
    fs::remove(dir / kBookFileName);
    fs::create_directories(dir / kBookFileName / "x"); // held for a moment, as a reader on a share does
    QSignalSpy finished(e.get(), &QDialog::finished);
    e->accept();
    ASSERT_EQ(finished.count(), 0);
    // Clears the obstacle after 150 ms, between retries, so a later attempt succeeds.
    QTimer::singleShot(150, [&] { fs::remove_all(dir / kBookFileName); });
    spinCountingUntil([&] { return finished.count() > 0; }, 5000);
    EXPECT_EQ(e->result(), QDialog::Accepted);
    EXPECT_TRUE(prompter.texts().empty());
    EXPECT_EQ(savedRecords(dir.path()).size(), 2u) << "the book read at the start and the own entry";
    EXPECT_FALSE(fs::exists(dir / kWorkingCopyName));
}

// Run as a separate process by the next test: holds an edit until its input closes.
TEST(AbookOtherProcess, HoldsAnEdit) {
    // Without the variable this test is skipped, so a normal run of the suite does nothing here.
    const char* folder = std::getenv("ABOOK_HOLD_FOLDER");
    if (!folder) GTEST_SKIP() << "only as the other process";
    auto session = EditSession::open(folder);
    // Tells the parent process whether the lock was taken. The parent reads this line before going
    // on.
    std::cout << (session ? "editing" : "refused") << std::endl;
    std::string line;
    // Blocks until the parent closes its input, keeping the session and its lock until then.
    std::getline(std::cin, line);
}

TEST_F(AbookUi, WhileAnotherProcessEditsEditingIsRefusedAndTheSavedBookIsStillRead) {
    writeBook(dir.path(), {GroupRecord{"team", ""}, person("kim", "kim", "10.0.0.7", {"team"})});
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ABOOK_HOLD_FOLDER", QString::fromStdString(dir.path().string()));
    other.setProcessEnvironment(env);
    // Runs this same test binary, filtered to the holder test, with the folder in its environment.
    other.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=AbookOtherProcess.HoldsAnEdit"});
    QByteArray out;
    while (!out.contains("editing") && !out.contains("refused") && other.waitForReadyRead(20000)) out += other.readAllStandardOutput();
    ASSERT_TRUE(out.contains("editing")) << out.toStdString();

    // The lock is held by the other process, so no dialog opens and the busy message is shown.
    EXPECT_FALSE(openBookEditor(dir.path(), context));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{msg::kBookBusyOrMissing});
    EXPECT_EQ(dialogsRun, 0);
    EXPECT_EQ(savedRecords(dir.path()).size(), 2u) << "readers still see the saved book";

    // Closing the child's input ends its getline, so it exits and its session ends.
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(20000));
    answerDialog = [](QDialog& d) { d.reject(); };
    openBookEditor(dir.path(), context);
    EXPECT_EQ(dialogsRun, 1) << "editable again once the other edit ended";
}

TEST_F(AbookUi, TheOwnEntryCheckOpensTheFilledOwnEntryDialogWhenTheEntryIsMissing) {
    // Present (by the address test): nothing happens.
    writeBook(dir.path(), {person("me", "me", "myhost")});
    context.sameAddress = [](const std::string& a, const std::string& b) { return a == "myhost" && b == "10.0.0.99"; };
    EXPECT_TRUE(runOwnEntryCheck(dir.path(), context, false));
    EXPECT_TRUE(prompter.texts().empty());
    EXPECT_EQ(dialogsRun, 0);

    // Missing: message 5022 (not when silent) and the dialog, filled; OK saves the entry.
    for (bool silent : {false, true}) {
        test::TempDir folder;
        // A book with a different address only: the own entry is missing.
        writeBook(folder.path(), {person("kim", "kim", "10.0.0.7")});
        prompter.clear();
        answerDialog = [&](QDialog& d) {
            auto& p = dynamic_cast<PersonDialog&>(d);
            EXPECT_EQ(p.nameEdit()->text(), "나");
            EXPECT_EQ(p.addressEdit()->text(), "10.0.0.99");
            EXPECT_EQ(p.emailEdit()->text(), "me@example.com");
            p.accept();
        };
        // Returns true once the filled dialog is accepted and the book is saved.
        EXPECT_TRUE(runOwnEntryCheck(folder.path(), context, silent));
        EXPECT_EQ(prompter.texts(), silent ? std::vector<std::string>{} : std::vector<std::string>{msg::kOwnEntryMissing});
        auto saved = savedRecords(folder.path());
        ASSERT_EQ(saved.size(), 2u);
        // The own entry is appended after kim as record 1.
        EXPECT_EQ(std::get<PersonRecord>(saved[1]).address, "10.0.0.99");
        EXPECT_FALSE(fs::exists(folder / kWorkingCopyName));
    }
}

TEST_F(AbookUi, TheOwnEntryUpdatesAPersonWithTheSameNameAndIdAfterSayingSo) {
    // Same name and an id differing only in case from the own identity, but a different address.
    writeBook(dir.path(), {person(cp("나"), "ME", "oldhost", {"team"}), person("kim", "kim", "10.0.0.7")});
    answerDialog = [](QDialog& d) { dynamic_cast<PersonDialog&>(d).accept(); };
    // Silent, so the only message is the one about the update.
    EXPECT_TRUE(runOwnEntryCheck(dir.path(), context, true));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{msg::kSameAddressUpdated});
    auto saved = savedRecords(dir.path());
    ASSERT_EQ(saved.size(), 2u) << "updated, not added";
    EXPECT_EQ(std::get<PersonRecord>(saved[0]).address, "10.0.0.99");
    // The existing record is replaced, not added, and takes the own id "me".
    EXPECT_EQ(std::get<PersonRecord>(saved[0]).id, "me");
}

TEST(AbookDefaults, AddressesAreCheckedWithTheNetworkComponents) {
    EXPECT_TRUE(EditorContext::defaultAddressUsable("10.1.2.3"));
    EXPECT_TRUE(EditorContext::defaultAddressUsable("localhost"));
    // The reserved .invalid domain never resolves, so the name check fails.
    EXPECT_FALSE(EditorContext::defaultAddressUsable("no-such-host.invalid"));
    EXPECT_TRUE(EditorContext::defaultSameAddress("localhost", "127.0.0.1"));
    EXPECT_FALSE(EditorContext::defaultSameAddress("10.1.2.3", "10.1.2.4"));
}

TEST_F(AbookUi, AtStartUpTheOwnEntryDialogOpensWithoutBlockingAndSavesWhenAnswered) {
    writeBook(dir.path(), {person("kim", "kim", "10.0.0.7")});
    std::optional<bool> saved;
    // Returns at once with the dialog shown; `saved` is set only when the dialog is answered.
    PersonDialog* dialog = startOwnEntryCheck(dir.path(), context, true, nullptr, [&](bool s) { saved = s; });
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(qt::ModalCounter::count(), 1) << "an open dialog for the one-dialog rule";
    // The working copy exists while the dialog is open: the lock is taken before it is shown.
    EXPECT_TRUE(fs::exists(dir / kWorkingCopyName)) << "the book is being edited";
    EXPECT_EQ(dialog->nameEdit()->text(), "나");
    QPointer<PersonDialog> watch(dialog);
    dialog->accept();
    // The replacement succeeds on the first try, so done runs during accept().
    EXPECT_EQ(saved, std::optional<bool>(true));
    EXPECT_EQ(qt::ModalCounter::count(), 0);
    EXPECT_FALSE(fs::exists(dir / kWorkingCopyName));
    EXPECT_EQ(savedRecords(dir.path()).size(), 2u);
    // deleteLater only queues the deletion. Delivering the queued deferred deletes here lets the
    // QPointer see it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull()) << "the dialog goes away once answered";

    // Present now: nothing opens.
    EXPECT_EQ(startOwnEntryCheck(dir.path(), context, true), nullptr);
    EXPECT_TRUE(prompter.texts().empty());
}
