// SPDX-License-Identifier: MIT
// Adds or changes one person of the address book. Its checks run in a fixed order and the first
// failure keeps the dialog open with the focus on the field concerned. The own-entry variant
// accepts an entry whose name and ID another person already has (message 5095).
#pragma once

#include "directory/addressbook/bookmodel.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QListWidget;

namespace dm::abookui {

class PersonDialog : public QDialog {
    Q_OBJECT
public:
    enum class Variant { Person, OwnEntry };

    // `book` must outlive the dialog; `editing` is the index of the person being changed.
    PersonDialog(const abook::BookModel& book, std::optional<size_t> editing, Variant variant,
                 std::function<bool(const std::string&)> addressUsable, QWidget* parent = nullptr);

    void setPerson(const abook::PersonRecord& person); // CP949 texts
    abook::PersonRecord person() const;                // the entered person, groups = ticked ones

    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* idEdit() const { return m_id; }
    QLineEdit* addressEdit() const { return m_address; }
    QLineEdit* emailEdit() const { return m_email; }
    QListWidget* groupList() const { return m_groups; }
    // Own-entry variant: the person with the same name and ID that the entry updates (5095).
    std::optional<size_t> updatedPerson() const { return m_updates; }

    // Shows the entry without letting it change (the pickers' "등록 정보"): fields read-only,
    // only a close button.
    void showReadOnly();

public slots:
    void accept() override;

private:
    QLineEdit* fieldEdit(abook::PersonField field) const;

    const abook::BookModel& m_book;
    std::optional<size_t> m_editing;
    std::optional<size_t> m_updates;
    Variant m_variant;
    std::function<bool(const std::string&)> m_addressUsable;
    QLineEdit* m_name;
    QLineEdit* m_id;
    QLineEdit* m_address;
    QLineEdit* m_email;
    QListWidget* m_groups;
};

} // namespace dm::abookui
