// SPDX-License-Identifier: MIT
// The organisation chart as a list to choose people from: the group shown with its parent
// "[name]" and subgroups "<name>" (a double click opens them), its people with department, IP
// address and e-mail, a status line, and the search by name or department. The recipient
// dialog's organisation-chart variant hosts it; it asks the shared directory client and reads
// only the answers to its own requests.
#pragma once

#include "directory/client/chart.h"
#include "directory/client/qt/directoryclient.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace dm::dirclient {

class ChartBrowser : public QWidget {
    Q_OBJECT
public:
    explicit ChartBrowser(DirectoryClient& client, QWidget* parent = nullptr);

    // Requests `group` (CP949; empty: the top of the chart). While not logged on the status
    // line asks for a logon and nothing is sent.
    void showGroup(const std::string& group);
    // The search of the text in the search field; an empty field only takes the focus.
    void searchByName();
    void searchByDepartment();

    const std::vector<ChartEntry>& entries() const { return m_entries; }
    // The people of the selected rows, in list order.
    std::vector<DirectoryPerson> selectedPeople() const;
    QString statusText() const;
    bool waiting() const { return m_waiting; }

    QTreeWidget* list() const { return m_list; }
    QLineEdit* searchField() const { return m_search; }

signals:
    // A double click on a person row.
    void personActivated(const dm::dirclient::DirectoryPerson& person);

private:
    void search(bool byDepartment);
    void showListing(const ListingOutcome& outcome);
    void activated(QTreeWidgetItem* item);

    DirectoryClient& m_client;
    QTreeWidget* m_list;
    QLabel* m_status;
    QLineEdit* m_search;
    std::vector<ChartEntry> m_entries;
    bool m_waiting = false;
};

} // namespace dm::dirclient
