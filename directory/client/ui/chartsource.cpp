// SPDX-License-Identifier: MIT
#include "directory/client/ui/chartsource.h"

#include "directory/client/chart.h"
#include "directory/client/messages.h"
#include "platform/cp949.h"

namespace dm::dirclient {

picker::SourceListing chartListing(const ListingOutcome& outcome) {
    using Kind = picker::SourceRow::Kind;
    picker::SourceListing listing;
    for (ChartEntry& e : chartEntries(outcome.parentGroup, outcome.childGroups, outcome.people)) {
        picker::SourceRow row;
        switch (e.kind) {
        case ChartEntry::Kind::Parent:
        case ChartEntry::Kind::Subgroup:
            row.kind = e.kind == ChartEntry::Kind::Parent ? Kind::ParentGroup : Kind::Subgroup;
            row.name = std::move(e.group);
            break;
        case ChartEntry::Kind::Person:
            row.kind = Kind::Directory;
            row.name = e.person.name;
            row.shown = std::move(e.text);
            row.id = e.person.id;
            row.address = e.person.address;
            row.email = e.person.email;
            row.department = e.person.department;
            row.lastAccess = e.person.lastAccess;
            break;
        }
        listing.rows.push_back(std::move(row));
    }
    return listing;
}

ChartSource::ChartSource(DirectoryClient& client, QObject* parent) : m_client(client) {
    setParent(parent);
    connect(&m_client, &DirectoryClient::progressText, this, [this](const QString& text) {
        if (m_waiting && !m_abandoned) emit reported({std::nullopt, text, {}, false});
    });
    connect(&m_client, &DirectoryClient::groupFinished, this, &ChartSource::answered);
    connect(&m_client, &DirectoryClient::searchFinished, this, &ChartSource::answered);
    // Whatever else the client was doing, its end frees it for a request that waits.
    for (auto done : {&DirectoryClient::logonFinished, &DirectoryClient::logoffFinished,
                      &DirectoryClient::downloadFinished})
        connect(&m_client, done, this, [this] { sendPending(); }, Qt::QueuedConnection);
}

ChartSource::~ChartSource() { abandon(); }

QString ChartSource::label() const { return QStringLiteral("조직도"); }

void ChartSource::load() {
    request([this] { return m_client.requestGroup({}); });
}

void ChartSource::open(const picker::SourceRow& row) {
    if (!picker::opensListing(row)) return;
    request([this, group = row.name] { return m_client.requestGroup(group); });
}

void ChartSource::search(SearchBy by, const QString& text) {
    const std::string wanted = cp949::fromUtf8(text.trimmed().toStdString());
    if (wanted.empty()) return;
    request([this, by, wanted] { return m_client.search(by == SearchBy::Department, wanted); });
}

void ChartSource::abandon() {
    const bool was = busy();
    m_pending = nullptr;
    if (m_waiting && !m_abandoned) {
        m_abandoned = true;
        m_client.abandon(); // its answer, a failure, arrives later and is ignored
    }
    if (was) {
        emit reported({std::nullopt, QString(""), {}, false});
        emit busyChanged(busy());
    }
}

void ChartSource::request(std::function<bool()> send) {
    m_pending = std::move(send);
    emit reported({std::nullopt, QString::fromUtf8(text::kRequesting), {}, false});
    sendPending();
    emit busyChanged(busy());
}

void ChartSource::sendPending() {
    // One of ours at a time: an answer must never land on the rows of a later request.
    if (!m_pending || m_waiting || m_client.isBusy()) return;
    std::function<bool()> send = std::move(m_pending);
    m_pending = nullptr;
    // Without a logon the client answers at once that one is needed, and sends nothing.
    m_waiting = send();
}

void ChartSource::answered(const ListingOutcome& outcome) {
    if (!m_waiting) return; // someone else's request
    const bool ignored = m_abandoned;
    m_waiting = false;
    m_abandoned = false;
    if (!ignored) {
        picker::SourceReport report;
        report.status = outcome.status;
        report.message = outcome.message;
        report.failed = !outcome.ok;
        // A failed request leaves the rows as they were, except that a search without results
        // empties the list.
        if (outcome.ok || outcome.message == QString::fromUtf8(text::kNoResults)) report.listing = chartListing(outcome);
        emit reported(report);
    }
    sendPending(); // a request that came while this one ran
    emit busyChanged(busy());
}

} // namespace dm::dirclient
