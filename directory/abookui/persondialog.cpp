// SPDX-License-Identifier: MIT
#include "directory/abookui/persondialog.h"

#include "directory/abookui/bytelimitvalidator.h"
#include "directory/abookui/cp949text.h"
#include "directory/abookui/editorcontext.h"
#include "directory/abookui/messages.h"
#include "platform/prompter.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace dm::abookui {

namespace {

// The validator is a child of the edit and is deleted with it; it caps typed text at the stored
// field's CP949 byte width.
QLineEdit* limitedEdit(size_t limit, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new ByteLimitValidator(limit, edit));
    return edit;
}

} // namespace

PersonDialog::PersonDialog(const abook::BookModel& book, std::optional<size_t> editing, Variant variant,
                           std::function<bool(const std::string&)> addressUsable, QWidget* parent)
    : QDialog(parent), m_book(book), m_editing(editing), m_variant(variant), m_addressUsable(std::move(addressUsable)) {
    setWindowTitle(variant == Variant::OwnEntry ? QStringLiteral("나의 주소록 정보") : QStringLiteral("수신인"));
    m_name = limitedEdit(abook::kNameLimit, this);
    m_id = limitedEdit(abook::kIdLimit, this);
    m_address = limitedEdit(abook::kAddressLimit, this);
    m_email = limitedEdit(abook::kEmailLimit, this);
    m_groups = new QListWidget(this);
    // Each group of the book becomes an unticked, checkable item in book order; setPerson ticks
    // the person's groups.
    for (const abook::GroupRecord& g : book.groups()) {
        auto* item = new QListWidgetItem(fromCp949(g.name), m_groups);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("이름"), m_name);
    form->addRow(QStringLiteral("ID"), m_id);
    form->addRow(QStringLiteral("IP"), m_address);
    form->addRow(QStringLiteral("E-Mail"), m_email);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PersonDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PersonDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("그룹"), this));
    layout->addWidget(m_groups);
    layout->addWidget(buttons);
    m_name->setFocus();
}

void PersonDialog::setPerson(const abook::PersonRecord& person) {
    m_name->setText(fromCp949(person.name));
    m_id->setText(fromCp949(person.id));
    m_address->setText(fromCp949(person.address));
    m_email->setText(fromCp949(person.email));
    for (const std::string& g : person.groups) {
        QString name = fromCp949(g);
        // Groups match on their exact, case-sensitive name after conversion from CP949.
        auto found = m_groups->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        QListWidgetItem* item = found.isEmpty() ? nullptr : found.first();
        if (!item) { // a membership without a group record is kept
            // The added item is ticked below, so person() returns this membership again on save.
            item = new QListWidgetItem(name, m_groups);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        }
        item->setCheckState(Qt::Checked);
    }
}

// The record order is name, id, email, address. Groups are taken in list order: book groups first,
// then memberships without a record, which may differ from the person's own order.
abook::PersonRecord PersonDialog::person() const {
    abook::PersonRecord p{toCp949(m_name->text()), toCp949(m_id->text()), toCp949(m_email->text()),
                          toCp949(m_address->text()), {}};
    for (int i = 0; i < m_groups->count(); ++i)
        if (m_groups->item(i)->checkState() == Qt::Checked) p.groups.push_back(toCp949(m_groups->item(i)->text()));
    return p;
}

QLineEdit* PersonDialog::fieldEdit(abook::PersonField field) const {
    switch (field) {
    case abook::PersonField::Name: return m_name;
    case abook::PersonField::Id: return m_id;
    case abook::PersonField::Address: return m_address;
    case abook::PersonField::Email: return m_email;
    }
    // Reached only by a value outside the four fields; the name field takes the focus.
    return m_name;
}

// Checks run on the converted texts. The edited index lets a person keep its own name, ID and
// address without clashing with itself.
void PersonDialog::accept() {
    using P = abook::PersonProblem;
    const abook::PersonRecord entered = person();
    const abook::PersonCheck check = abook::checkPerson(m_book, entered, m_editing, m_addressUsable);
    QString text;
    switch (check.problem) {
    case P::None: QDialog::accept(); return;
    case P::NameMissing: text = msg::kNameMissingOrInvalid; break;
    case P::NameForbidden: text = msg::kNameForbidden; break;
    case P::IdMissing: text = msg::kIdMissingOrInvalid; break;
    case P::IdForbidden: text = msg::kIdForbidden; break;
    case P::AddressMissing: text = msg::kAddressMissing; break;
    case P::AddressForbidden: text = msg::kAddressForbidden; break;
    case P::AddressUnknown: text = QString::fromUtf8(msg::kAddressUnknown).arg(m_address->text()); break;
    // The name and ID match ignores case, so "kim"/"kim" clashes with "Kim"/"KIM". The own-entry
    // variant then records that person's index for updatedPerson and accepts; the plain variant
    // refuses.
    case P::SameNameAndId:
        if (m_variant == Variant::OwnEntry) {
            showMessage(msg::kSameAddressUpdated);
            m_updates = check.other;
            QDialog::accept();
            return;
        } else {
            // The check reports the clashing person's index with this problem, which the tests
            // confirm, so it is dereferenced directly.
            const abook::PersonRecord& other = m_book.persons()[*check.other];
            text = QString::fromUtf8(msg::kSameNameAndId) +
                   QStringLiteral("\n\n%1 (%2)").arg(fromCp949(other.name), fromCp949(other.id));
        }
        break;
    }
    // Every refusal warns, then focuses and selects the field the check names, so typing replaces
    // the bad value.
    showMessage(text.toStdString(), PromptIcon::Warning);
    QLineEdit* edit = fieldEdit(check.field);
    edit->setFocus();
    edit->selectAll();
}

void PersonDialog::showReadOnly() { showDialogReadOnly(*this); }

} // namespace dm::abookui
