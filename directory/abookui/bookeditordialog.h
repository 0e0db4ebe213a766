// SPDX-License-Identifier: MIT
// The address-book editor: persons and groups of the book being edited, with add, change,
// delete and import. OK saves the book (groups, then persons); every other way out cancels the
// edit. Also the entry points the program calls: open the editor, and the own-entry check.
#pragma once

#include "directory/abookui/editorcontext.h"
#include "directory/addressbook/editsession.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>

class QTreeWidget;

namespace dm::abookui {

class BookEditorDialog : public QDialog {
    Q_OBJECT
public:
    // Takes over the open edit; the book is read from its working copy and the own entry is
    // appended when missing. `caption` makes the title "caption (folder)".
    BookEditorDialog(std::unique_ptr<abook::EditSession> session, EditorContext context,
                     const QString& caption = QStringLiteral("주소록 수정"), QWidget* parent = nullptr);
    ~BookEditorDialog() override; // cancels an edit still open

    const abook::BookModel& book() const { return m_book; }
    QTreeWidget* personList() const { return m_persons; }
    QTreeWidget* groupList() const { return m_groups; }

public slots:
    void addPerson();
    void editPerson(); // the current person
    void deletePersons(); // the selected persons, after message 5028
    void addGroup();
    void editGroup();
    void deleteGroups(); // the selected groups, after message 5029
    void importFromFolder();
    void accept() override; // save (refused replacements retried on a timer); message 5027 and close on failure
    void reject() override; // cancel; nothing while a save is under way

private:
    void refresh();
    std::vector<size_t> selectedRows(QTreeWidget* list) const;

    std::unique_ptr<abook::EditSession> m_session;
    EditorContext m_context;
    abook::BookModel m_book;
    QTreeWidget* m_persons;
    QTreeWidget* m_groups;
};

// Saves the edit's book without holding up the event loop: the working copy is written and the
// book replaced; a replacement that is refused (a reader on a network share holds the file for
// a moment) is tried again every 100 ms, five times, on a timer. Message 5027 when it fails.
// `done(saved)` follows, before saveBook returns when the first attempt settles it. The save
// belongs to `context`: when that goes first, the edit is cancelled and `done` never runs.
void saveBook(std::unique_ptr<abook::EditSession> session, const abook::BookModel& book, QObject* context,
              std::function<void(bool saved)> done);

// Opens the book of `folder` for editing and runs the editor. Message 5015 when someone else
// edits or the folder cannot take the working copy. True when the book was saved.
bool openBookEditor(const std::filesystem::path& folder, const EditorContext& context, QWidget* parent = nullptr);

// The own-entry check at start-up (`silent`) and after the settings change: when the book of
// `folder` has no person with the own address (or cannot be opened), message 5022 (not when
// silent) and the own-entry dialog, filled with the own identity, which edits the book. True
// when the entry was there or has been saved.
bool runOwnEntryCheck(const std::filesystem::path& folder, const EditorContext& context, bool silent,
                      QWidget* parent = nullptr);

// The same check without waiting for the user, for the program's start-up: when the own entry
// is missing, opens the own-entry dialog (window-modal, counted as an open dialog, deleted when
// closed) and returns it; `done` receives whether the entry was saved. nullptr when the entry
// is there or editing was refused (5015 shown).
class PersonDialog;
PersonDialog* startOwnEntryCheck(const std::filesystem::path& folder, const EditorContext& context, bool silent,
                                 QWidget* parent = nullptr, std::function<void(bool saved)> done = {});

} // namespace dm::abookui
