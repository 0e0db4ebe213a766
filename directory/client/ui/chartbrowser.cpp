// SPDX-License-Identifier: MIT
#include "directory/client/ui/chartbrowser.h"

#include "directory/client/messages.h"
#include "platform/cp949.h"
#include "platform/prompter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dm::dirclient {
namespace {

// Server text is CP949 bytes. Every cell shown in the list passes through this UTF-8 conversion
// first.
QString shown(const std::string& cp949Text) {
    return QString::fromStdString(cp949::toUtf8(cp949Text));
}
// Each row keeps its index into m_entries under this role. That is how a double click or a
// selection maps back to an entry, and the index is checked against m_entries' size before use.
constexpr int kEntryRole = Qt::UserRole;

} // namespace

// The client is shared with other users, so answers to group and search requests both go to one
// handler. m_waiting lets through only the answer to this browser's own request.
ChartBrowser::ChartBrowser(DirectoryClient& client, QWidget* parent) : QWidget(parent), m_client(client) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels(
        {QStringLiteral("이름"), QStringLiteral("부서"), QStringLiteral("IP"), QStringLiteral("E-Mail")});
    // The widths follow the order of the header labels: name, department, IP, e-mail.
    const int widths[] = {140, 120, 110, 180};
    for (int i = 0; i < 4; ++i)
        m_list->setColumnWidth(i, widths[i]);
    layout->addWidget(m_list);

    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setMaxLength(64);
    auto* byName = new QPushButton(QStringLiteral("이름 찾기(&F)"), this);
    auto* byDepartment = new QPushButton(QStringLiteral("부서 찾기(&G)"), this);
    auto* top = new QPushButton(QStringLiteral("조직도 처음(&T)"), this);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(byName);
    searchRow->addWidget(byDepartment);
    searchRow->addWidget(top);
    layout->addLayout(searchRow);
    m_status = new QLabel(this);
    layout->addWidget(m_status);

    connect(byName, &QPushButton::clicked, this, &ChartBrowser::searchByName);
    connect(byDepartment, &QPushButton::clicked, this, &ChartBrowser::searchByDepartment);
    connect(m_search, &QLineEdit::returnPressed, this, &ChartBrowser::searchByName);
    // An empty group name asks for the top of the chart.
    connect(top, &QPushButton::clicked, this, [this] { showGroup({}); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &ChartBrowser::activated);
    connect(&m_client, &DirectoryClient::progressText, this, [this](const QString& text) {
        if (m_waiting) m_status->setText(text);
    });
    auto answer = [this](const ListingOutcome& outcome) {
        if (!m_waiting) return; // someone else's request
        m_waiting = false;
        showListing(outcome);
    };
    connect(&m_client, &DirectoryClient::groupFinished, this, answer);
    connect(&m_client, &DirectoryClient::searchFinished, this, answer);
}

// m_waiting keeps this browser to one request at a time. It takes requestGroup's result, so a
// request that is not sent leaves the browser free for the next one.
void ChartBrowser::showGroup(const std::string& group) {
    if (m_waiting) return;
    if (!m_client.isLoggedOn()) {
        m_status->setText(QString::fromUtf8(text::kPleaseLogOn));
        return;
    }
    m_waiting = m_client.requestGroup(group);
}

void ChartBrowser::searchByName() {
    search(false);
}
void ChartBrowser::searchByDepartment() {
    search(true);
}

// The trimmed text is converted from UTF-8 to CP949 before it is sent. A blank field only takes
// the focus and sends nothing.
void ChartBrowser::search(bool byDepartment) {
    if (m_waiting) return;
    const QString text = m_search->text().trimmed();
    if (text.isEmpty()) {
        m_search->setFocus();
        return;
    }
    if (!m_client.isLoggedOn()) {
        m_status->setText(QString::fromUtf8(text::kPleaseLogOn));
        return;
    }
    m_waiting = m_client.search(byDepartment, cp949::fromUtf8(text.toStdString()));
}

// On success, or on a search without results, m_entries and the rows are rebuilt together. Row i
// is tied to m_entries[i].
void ChartBrowser::showListing(const ListingOutcome& outcome) {
    m_status->setText(outcome.status);
    if (!outcome.message.isEmpty()) showMessage(outcome.message.toStdString());
    // A failed request leaves the list as it was, except that a search without results
    // clears it.
    if (!outcome.ok && outcome.message != QString::fromUtf8(text::kNoResults)) return;
    m_entries = chartEntries(outcome.parentGroup, outcome.childGroups, outcome.people);
    m_list->clear();
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon reachable = style()->standardIcon(QStyle::SP_ComputerIcon);
    const QIcon unreachable = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const ChartEntry& e = m_entries[i];
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, shown(e.text));
        item->setData(0, kEntryRole, qulonglong(i));
        if (e.kind != ChartEntry::Kind::Person) {
            item->setIcon(0, folder);
            continue;
        }
        // A person without an address gets the warning icon instead of the computer icon.
        item->setIcon(0, e.person.address.empty() ? unreachable : reachable);
        item->setText(1, shown(e.person.department));
        item->setText(2, shown(e.person.address));
        item->setText(3, shown(e.person.email));
    }
}

// An index at or past the end of m_entries is ignored. A group row opens through showGroup, which
// does nothing while a request is still under way.
void ChartBrowser::activated(QTreeWidgetItem* item) {
    const size_t index = item->data(0, kEntryRole).toULongLong();
    if (index >= m_entries.size()) return;
    const ChartEntry& e = m_entries[index];
    if (e.kind == ChartEntry::Kind::Person)
        emit personActivated(e.person);
    else
        showGroup(e.group);
}

// Top-level rows are walked in list order, and selected group rows are skipped.
std::vector<DirectoryPerson> ChartBrowser::selectedPeople() const {
    std::vector<DirectoryPerson> people;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        const size_t index = item->data(0, kEntryRole).toULongLong();
        if (item->isSelected() && index < m_entries.size() && m_entries[index].kind == ChartEntry::Kind::Person)
            people.push_back(m_entries[index].person);
    }
    return people;
}

QString ChartBrowser::statusText() const {
    return m_status->text();
}

} // namespace dm::dirclient
