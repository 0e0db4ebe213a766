// SPDX-License-Identifier: MIT
#include "directory/abookui/groupdialog.h"

#include "directory/abookui/cp949text.h"
#include "directory/abookui/editorcontext.h"
#include "directory/abookui/messages.h"
#include "platform/prompter.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::abookui {

namespace {

// Each person item carries the person's address as raw CP949 bytes under this role;
// memberAddresses reads it back.
constexpr int kAddressRole = Qt::UserRole;

// The row is looked up again for each item, because taking an item shifts the rows after it. Moved
// items go to the end of the target list, which takes ownership of them.
void moveSelected(QListWidget* from, QListWidget* to) {
    for (QListWidgetItem* item : from->selectedItems()) to->addItem(from->takeItem(from->row(item)));
}

} // namespace

GroupDialog::GroupDialog(const abook::BookModel& book, std::optional<size_t> editing, QWidget* parent)
    : QDialog(parent), m_book(book), m_editing(editing) {
    setWindowTitle(QStringLiteral("그룹"));
    m_name = new QLineEdit(this);
    m_description = new QLineEdit(this);
    m_members = new QListWidget(this);
    m_others = new QListWidget(this);
    m_members->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_others->setSelectionMode(QAbstractItemView::ExtendedSelection);

    std::string groupName;
    // A group is prefilled only for an index inside the book. The group name stays empty for a new
    // group and is used below to test membership.
    if (editing && *editing < book.groups().size()) {
        groupName = book.groups()[*editing].name;
        m_name->setText(fromCp949(groupName));
        m_description->setText(fromCp949(book.groups()[*editing].description));
    }
    for (const abook::PersonRecord& p : book.persons()) {
        // Membership is an exact byte match of the group name in the person's list. When adding a
        // group, every person starts among the non-members.
        bool member = editing && std::find(p.groups.begin(), p.groups.end(), groupName) != p.groups.end();
        // The label is "name (id)", for example "kim (k)"; only the item's data is used to
        // identify the person.
        auto* item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(fromCp949(p.name), fromCp949(p.id)));
        item->setData(kAddressRole, QByteArray::fromStdString(p.address));
        (member ? m_members : m_others)->addItem(item);
    }

    auto* add = new QPushButton(QStringLiteral("< 추가"), this);
    auto* remove = new QPushButton(QStringLiteral("제거 >"), this);
    connect(add, &QPushButton::clicked, this, &GroupDialog::addSelectedToMembers);
    connect(remove, &QPushButton::clicked, this, &GroupDialog::removeSelectedFromMembers);
    auto* moveButtons = new QVBoxLayout;
    moveButtons->addStretch();
    moveButtons->addWidget(add);
    moveButtons->addWidget(remove);
    moveButtons->addStretch();
    auto* lists = new QHBoxLayout;
    auto* memberColumn = new QVBoxLayout;
    memberColumn->addWidget(new QLabel(QStringLiteral("그룹 구성원"), this));
    memberColumn->addWidget(m_members);
    auto* otherColumn = new QVBoxLayout;
    otherColumn->addWidget(new QLabel(QStringLiteral("그룹에 속하지 않은 사람"), this));
    otherColumn->addWidget(m_others);
    lists->addLayout(memberColumn);
    lists->addLayout(moveButtons);
    lists->addLayout(otherColumn);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("그룹"), m_name);
    form->addRow(QStringLiteral("설명"), m_description);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &GroupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GroupDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(lists);
    layout->addWidget(buttons);
    m_name->setFocus();
}

// Holds only the name and description in CP949; membership is read separately through
// memberAddresses.
abook::GroupRecord GroupDialog::group() const { return {toCp949(m_name->text()), toCp949(m_description->text())}; }

// Addresses come back in the member list's current order, including persons moved in with the add
// button.
std::vector<std::string> GroupDialog::memberAddresses() const {
    std::vector<std::string> out;
    for (int i = 0; i < m_members->count(); ++i) out.push_back(m_members->item(i)->data(kAddressRole).toByteArray().toStdString());
    return out;
}

void GroupDialog::addSelectedToMembers() { moveSelected(m_others, m_members); }
void GroupDialog::removeSelectedFromMembers() { moveSelected(m_members, m_others); }

// Only the group name is checked; the description is taken as typed. Passing the edited index lets
// a group keep its own name, and the name check is case-sensitive (per the tests, "sales" is free
// beside "Sales").
void GroupDialog::accept() {
    const char* text = nullptr;
    switch (abook::checkGroup(m_book, toCp949(m_name->text()), m_editing)) {
    // Only a clean check closes the dialog. Every problem shows its warning and leaves the dialog
    // open with the name selected for retyping.
    case abook::GroupProblem::None: QDialog::accept(); return;
    case abook::GroupProblem::NameMissing: text = msg::kGroupNameMissing; break;
    case abook::GroupProblem::NameForbidden: text = msg::kGroupNameForbidden; break;
    case abook::GroupProblem::NameTaken: text = msg::kGroupNameTaken; break;
    }
    showMessage(text, PromptIcon::Warning);
    m_name->setFocus();
    m_name->selectAll();
}

void GroupDialog::showReadOnly() { showDialogReadOnly(*this); }

} // namespace dm::abookui
