// SPDX-License-Identifier: MIT
#include "directory/abookui/bookeditordialog.h"

#include "directory/abookui/groupdialog.h"
#include "directory/abookui/cp949text.h"
#include "directory/abookui/messages.h"
#include "directory/abookui/persondialog.h"
#include "platform/prompter.h"
#include "platform/qt/modalcounter.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dm::abookui {

namespace {

// Flat lists without tree decoration and with multi-row selection. Each width applies to the
// column at the same index; columns beyond `widths` keep Qt's default width.
QTreeWidget* makeList(const QStringList& columns, const QList<int>& widths, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHeaderLabels(columns);
    for (int i = 0; i < widths.size(); ++i) list->setColumnWidth(i, widths[i]);
    return list;
}

// Creates the button, places it in `layout` and returns it so the caller can connect its click.
QPushButton* button(const QString& text, QWidget* parent, QBoxLayout* layout) {
    auto* b = new QPushButton(text, parent);
    layout->addWidget(b);
    return b;
}

QString folderText(const std::filesystem::path& folder) { return QString::fromStdString(folder.string()); }

// One save of an edit on the event loop: a replacement of the book that is refused is tried again
// on a timer. Owned by its context object: going with it cancels the edit, and `done` is not called.
class BookSave : public QObject {
public:
    // The retry timer is single-shot with the session's retry interval. Each refused try re-arms
    // it once, and the event loop runs in between. Parenting to `context` makes the save end with
    // that object.
    BookSave(std::unique_ptr<abook::EditSession> session, std::function<void(bool)> done, QObject* context)
        : QObject(context), m_session(std::move(session)), m_done(std::move(done)) {
        m_retry.setSingleShot(true);
        m_retry.setInterval(abook::EditSession::kReplaceRetryMs);
        connect(&m_retry, &QTimer::timeout, this, &BookSave::attempt);
    }
    // TryAgain re-arms the timer and returns, leaving the event loop free. Any other step ends the
    // save, and only Replaced counts as saved.
    void attempt() {
        using Step = abook::EditSession::ReplaceStep;
        const Step step = m_session->replaceBook();
        if (step == Step::TryAgain) return m_retry.start();
        finish(step == Step::Replaced);
    }
    // The failure message is shown before `done`, and the session is released before `done` runs.
    void finish(bool saved) {
        if (!saved) showMessage(msg::kSaveFailedChangesDropped, PromptIcon::Stop);
        m_session.reset();
        // `done` is moved into a local first, so it runs at most once. It also stays alive even if
        // its call destroys this object's context and, with it, this object.
        std::function<void(bool)> done = std::move(m_done);
        deleteLater();
        if (done) done(saved);
    }

private:
    std::unique_ptr<abook::EditSession> m_session;
    std::function<void(bool)> m_done;
    QTimer m_retry;

public:
    // Valid only until finish() resets the session.
    abook::EditSession& session() { return *m_session; }
};

} // namespace

// Serializes the model into the session's working copy before the first try. If that fails, the
// save finishes at once with false. If the first replacement succeeds, `done` runs before saveBook
// returns.
void saveBook(std::unique_ptr<abook::EditSession> session, const abook::BookModel& book, QObject* context,
              std::function<void(bool saved)> done) {
    auto* save = new BookSave(std::move(session), std::move(done), context);
    if (!save->session().beginSave(book.serialize())) return save->finish(false);
    save->attempt();
}

// The own entry is added right after the book is read, so it appears after the persons from the
// file and is saved with any other change.
BookEditorDialog::BookEditorDialog(std::unique_ptr<abook::EditSession> session, EditorContext context,
                                   const QString& caption, QWidget* parent)
    : QDialog(parent), m_session(std::move(session)), m_context(std::move(context)) {
    setWindowTitle(QStringLiteral("%1 (%2)").arg(caption, folderText(m_session->folder())));
    m_book.mergeRecords(m_session->readRecords(abook::RecordSet::Book).records);
    m_book.ensureOwnEntry(m_context.own);

    m_persons = makeList({QStringLiteral("이름"), QStringLiteral("ID"), QStringLiteral("IP"), QStringLiteral("E-Mail")},
                         {100, 100, 120, 200}, this);
    m_groups = makeList({QStringLiteral("그룹"), QStringLiteral("설명")}, {150, 200}, this);
    connect(m_persons, &QTreeWidget::itemDoubleClicked, this, &BookEditorDialog::editPerson);
    connect(m_groups, &QTreeWidget::itemDoubleClicked, this, &BookEditorDialog::editGroup);

    auto* personButtons = new QHBoxLayout;
    connect(button(QStringLiteral("추가(&A)..."), this, personButtons), &QPushButton::clicked, this, &BookEditorDialog::addPerson);
    connect(button(QStringLiteral("수정(&M)..."), this, personButtons), &QPushButton::clicked, this, &BookEditorDialog::editPerson);
    connect(button(QStringLiteral("삭제(&D)"), this, personButtons), &QPushButton::clicked, this, &BookEditorDialog::deletePersons);
    personButtons->addStretch();
    connect(button(QStringLiteral("불러오기(&I)..."), this, personButtons), &QPushButton::clicked, this,
            &BookEditorDialog::importFromFolder);
    auto* groupButtons = new QHBoxLayout;
    connect(button(QStringLiteral("그룹 추가(&G)..."), this, groupButtons), &QPushButton::clicked, this, &BookEditorDialog::addGroup);
    connect(button(QStringLiteral("그룹 수정(&E)..."), this, groupButtons), &QPushButton::clicked, this, &BookEditorDialog::editGroup);
    connect(button(QStringLiteral("그룹 삭제(&L)"), this, groupButtons), &QPushButton::clicked, this, &BookEditorDialog::deleteGroups);
    groupButtons->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &BookEditorDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &BookEditorDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_persons, 3);
    layout->addLayout(personButtons);
    layout->addWidget(m_groups, 2);
    layout->addLayout(groupButtons);
    layout->addWidget(buttons);
    resize(620, 520);
    refresh();
}

// A dialog destroyed while still holding the session cancels the edit, releasing its lock and
// working copy.
BookEditorDialog::~BookEditorDialog() {
    if (m_session) m_session->cancel();
}

// Rebuilds both lists from the model, so row i is always model person or group i. The
// selectedRows, editPerson and editGroup methods rely on this, and any selection is lost.
void BookEditorDialog::refresh() {
    m_persons->clear();
    for (const abook::PersonRecord& p : m_book.persons())
        new QTreeWidgetItem(m_persons, {fromCp949(p.name), fromCp949(p.id), fromCp949(p.address), fromCp949(p.email)});
    m_groups->clear();
    for (const abook::GroupRecord& g : m_book.groups())
        new QTreeWidgetItem(m_groups, {fromCp949(g.name), fromCp949(g.description)});
}

// Rows are in selection order, not sorted, and are passed to the model as-is.
std::vector<size_t> BookEditorDialog::selectedRows(QTreeWidget* list) const {
    std::vector<size_t> rows;
    for (QTreeWidgetItem* item : list->selectedItems()) rows.push_back(size_t(list->indexOfTopLevelItem(item)));
    return rows;
}

// Merged rather than appended: a new person with an existing person's address replaces that person
// in place.
void BookEditorDialog::addPerson() {
    PersonDialog dialog(m_book, std::nullopt, PersonDialog::Variant::Person, m_context.addressUsable, this);
    if (m_context.execDialog(dialog) != QDialog::Accepted) return;
    m_book.mergePerson(dialog.person());
    refresh();
}

// Works on the current item, not the selection. Row is -1 when nothing is current, and then
// nothing opens.
void BookEditorDialog::editPerson() {
    int row = m_persons->indexOfTopLevelItem(m_persons->currentItem());
    if (row < 0) return;
    PersonDialog dialog(m_book, size_t(row), PersonDialog::Variant::Person, m_context.addressUsable, this);
    dialog.setPerson(m_book.persons()[size_t(row)]);
    if (m_context.execDialog(dialog) != QDialog::Accepted) return;
    // The dialog's answer overwrites exactly the row it was opened on.
    m_book.setPerson(size_t(row), dialog.person());
    refresh();
}

void BookEditorDialog::deletePersons() {
    std::vector<size_t> rows = selectedRows(m_persons);
    // An empty selection asks nothing. A "no" keeps the book unchanged.
    if (rows.empty() || !askYesNo(msg::kConfirmDeletePersons)) return;
    m_book.removePersons(rows);
    refresh();
}

void BookEditorDialog::addGroup() {
    GroupDialog dialog(m_book, std::nullopt, this);
    if (m_context.execDialog(dialog) != QDialog::Accepted) return;
    // The group and its chosen members go to the model together, so memberships are set in the
    // same step.
    m_book.addGroupWithMembers(dialog.group(), dialog.memberAddresses());
    refresh();
}

void BookEditorDialog::editGroup() {
    int row = m_groups->indexOfTopLevelItem(m_groups->currentItem());
    if (row < 0) return;
    GroupDialog dialog(m_book, size_t(row), this);
    if (m_context.execDialog(dialog) != QDialog::Accepted) return;
    // Replaces the group and its member set at the same row; members are given by address.
    m_book.setGroup(size_t(row), dialog.group(), dialog.memberAddresses());
    refresh();
}

void BookEditorDialog::deleteGroups() {
    std::vector<size_t> rows = selectedRows(m_groups);
    // Membership in the deleted groups goes away with them, as the test's saved book shows.
    if (rows.empty() || !askYesNo(msg::kConfirmDeleteGroups)) return;
    m_book.removeGroups(rows);
    refresh();
}

void BookEditorDialog::importFromFolder() {
    QString folder = m_context.chooseFolder(this, QString::fromUtf8(msg::kImportPrompt));
    // An empty answer means the chooser was cancelled: nothing is imported or shown.
    if (folder.isEmpty()) return;
    // Gives the number of persons taken in, or nothing when the folder's book cannot be read.
    std::optional<size_t> persons = abook::importBook(m_book, folder.toStdString());
    if (!persons) {
        showMessage(msg::kBookBusyOrMissing, PromptIcon::Warning);
        return;
    }
    // Zero persons gives the "nothing imported" message even if groups were added. Both messages
    // get the folder for %1.
    showMessage(QString::fromUtf8(*persons > 0 ? msg::kImported : msg::kImportedNothing).arg(folder).toStdString());
    refresh();
}

void BookEditorDialog::accept() {
    // The session moves into the save, so a second accept while a retry waits does nothing.
    if (!m_session) return; // saving already
    setEnabled(false);      // while a refused replacement waits for its next try
    // The callback closes the dialog through QDialog directly, bypassing these overrides, with
    // accept only when the book was replaced.
    saveBook(std::move(m_session), m_book, this, [this](bool saved) {
        setEnabled(true);
        if (saved)
            QDialog::accept();
        else
            QDialog::reject();
    });
}

void BookEditorDialog::reject() {
    // No session and disabled means a save is waiting for a retry. Its callback decides how the
    // dialog ends, so Esc is ignored.
    if (!m_session && !isEnabled()) return; // the save decides how the dialog ends
    if (m_session) m_session->cancel();
    m_session.reset();
    QDialog::reject();
}

// The lock is taken before any dialog is built. When it is refused, a warning is shown and false
// is returned with no dialog run.
bool openBookEditor(const std::filesystem::path& folder, const EditorContext& context, QWidget* parent) {
    auto session = abook::EditSession::open(folder);
    if (!session) {
        showMessage(msg::kBookBusyOrMissing, PromptIcon::Warning);
        return false;
    }
    BookEditorDialog dialog(std::move(session), context, QStringLiteral("주소록 수정"), parent);
    return context.execDialog(dialog) == QDialog::Accepted;
}

namespace {

// One edit of the own entry: the locked book and its model. The dialog over it refers to the
// model, so the edit must outlive the dialog.
struct OwnEntryEdit {
    // Null once the edit is saved or cancelled.
    std::unique_ptr<abook::EditSession> session;
    abook::BookModel book;
    // Index of the person already at the own address, if any; it becomes the row the answer
    // replaces.
    std::optional<size_t> existing;

    // The answer of the dialog: saves (on the event loop) when accepted, else cancels;
    // `done(saved)` follows.
    void finish(int result, const PersonDialog& dialog, QObject* context, std::function<void(bool)> done) {
        if (result != QDialog::Accepted) { // the session cancels
            session.reset();
            return done(false);
        }
        // A person the dialog matched by name and id takes precedence over the address match. With
        // neither, the own entry is merged as a new person.
        std::optional<size_t> replaced = dialog.updatedPerson() ? dialog.updatedPerson() : existing;
        if (replaced)
            book.setPerson(*replaced, dialog.person());
        else
            book.mergePerson(dialog.person());
        saveBook(std::move(session), book, context, std::move(done));
    }
};

// The check itself and, when the entry is missing, the locked edit (nullptr when the entry is
// there or editing is refused; `present` tells which).
std::unique_ptr<OwnEntryEdit> prepareOwnEntry(const std::filesystem::path& folder, const EditorContext& context, bool silent,
                                              bool* present) {
    *present = abook::bookHasOwnEntry(folder, context.own.address, context.sameAddress);
    // An existing entry ends the check at once: no lock, message or dialog.
    if (*present) return nullptr;
    // The missing-entry message comes before the lock attempt, so a refused lock shows both
    // messages.
    if (!silent) showMessage(msg::kOwnEntryMissing);
    auto edit = std::make_unique<OwnEntryEdit>();
    edit->session = abook::EditSession::open(folder);
    // Refused lock: `present` stays false, so the callers report no save and open nothing.
    if (!edit->session) {
        showMessage(msg::kBookBusyOrMissing, PromptIcon::Warning);
        return nullptr;
    }
    edit->book.mergeRecords(edit->session->readRecords(abook::RecordSet::Book).records);
    edit->existing = edit->book.findPersonByAddress(context.own.address);
    return edit;
}

// The own-entry dialog, filled with the own identity (and the groups the entry already has).
std::unique_ptr<PersonDialog> ownEntryDialog(const OwnEntryEdit& edit, const EditorContext& context, QWidget* parent) {
    auto dialog = std::make_unique<PersonDialog>(edit.book, edit.existing, PersonDialog::Variant::OwnEntry,
                                                 context.addressUsable, parent);
    // Field order is name, id, email, address, groups. Groups start empty and are taken from the
    // person already at the own address, so that person keeps its groups.
    abook::PersonRecord own{context.own.name, context.own.id, context.own.email, context.own.address, {}};
    if (edit.existing) own.groups = edit.book.persons()[*edit.existing].groups;
    dialog->setPerson(own);
    return dialog;
}

} // namespace

bool runOwnEntryCheck(const std::filesystem::path& folder, const EditorContext& context, bool silent, QWidget* parent) {
    bool present = false;
    std::unique_ptr<OwnEntryEdit> edit = prepareOwnEntry(folder, context, silent, &present);
    // Null edit: either the entry exists (true) or the lock was refused (false).
    if (!edit) return present;
    std::unique_ptr<PersonDialog> dialog = ownEntryDialog(*edit, context, parent);
    const int result = context.execDialog(*dialog);
    std::optional<bool> saved;
    // Serves as the save's context, so a pending save and its timer end with this function.
    QEventLoop wait; // only while a refused replacement waits for its next try
    edit->finish(result, *dialog, &wait, [&](bool s) {
        saved = s;
        wait.quit();
    });
    // Skipped when the save ended during finish; otherwise runs until the callback quits the loop.
    if (!saved) wait.exec();
    return saved.value_or(false);
}

PersonDialog* startOwnEntryCheck(const std::filesystem::path& folder, const EditorContext& context, bool silent,
                                 QWidget* parent, std::function<void(bool saved)> done) {
    bool present = false;
    // Shared so that the connection and the save's callback both keep the edit, and the model the
    // dialog reads, alive.
    std::shared_ptr<OwnEntryEdit> edit = prepareOwnEntry(folder, context, silent, &present);
    if (!edit) return nullptr;
    PersonDialog* dialog = ownEntryDialog(*edit, context, parent).release();
    // The connection keeps the edit (and the open-dialog count) until the dialog is gone; a
    // dialog destroyed unanswered (the program ends) cancels the edit with it.
    auto counted = std::make_shared<qt::ModalScope>();
    // The connection belongs to the dialog and holds the edit, the dialog pointer, the open-dialog
    // scope and `done`.
    QObject::connect(dialog, &QDialog::finished, dialog, [edit, dialog, counted, done](int result) mutable {
        // The save belongs to the application: the dialog goes at once.
        edit->finish(result, *dialog, QCoreApplication::instance(), [edit, done](bool saved) {
            if (done) done(saved);
        });
        // Releasing the scope here lowers the open-dialog count as soon as the dialog is answered,
        // before any save retry ends.
        counted.reset();
        dialog->deleteLater();
    });
    // Blocks only its parent window when there is one, else the whole application.
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->show();
    return dialog;
}

} // namespace dm::abookui
