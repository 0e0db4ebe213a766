// SPDX-License-Identifier: MIT
// Adds or changes one group: its name and description, and which persons belong to it (a
// member list and a non-member list, persons moved between them).
#pragma once

#include "directory/addressbook/bookmodel.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QListWidget;

namespace dm::abookui {

class GroupDialog : public QDialog {
    Q_OBJECT
public:
    // `book` must outlive the dialog; `editing` is the index of the group being changed.
    GroupDialog(const abook::BookModel& book, std::optional<size_t> editing, QWidget* parent = nullptr);

    abook::GroupRecord group() const;                // CP949 texts
    std::vector<std::string> memberAddresses() const; // persons in the member list

    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* descriptionEdit() const { return m_description; }
    QListWidget* memberList() const { return m_members; }
    QListWidget* otherList() const { return m_others; }

    // Shows the entry without letting it change (the pickers' "등록 정보"): fields read-only,
    // only a close button.
    void showReadOnly();

public slots:
    void accept() override;
    void addSelectedToMembers();
    void removeSelectedFromMembers();

private:
    const abook::BookModel& m_book;
    std::optional<size_t> m_editing;
    QLineEdit* m_name;
    QLineEdit* m_description;
    QListWidget* m_members;
    QListWidget* m_others;
};

} // namespace dm::abookui
