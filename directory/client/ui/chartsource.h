// SPDX-License-Identifier: MIT
// The organisation chart as a source of the recipient dialogs ("받을 사람 지정-조직도"): the
// top of the chart at first, a group with its parent "[name]" and subgroups "<name>" when such a
// row is opened, and the searches by name and by department, all asked of the shared directory
// client without waiting. It reads only the answers to its own requests; a request made while the
// client is busy with another operation goes out when that one ends.
#pragma once

#include "directory/client/qt/directoryclient.h"
#include "directory/picker/recipientdialog.h"

#include <QPointer>

#include <functional>

namespace dm::dirclient {

// The rows of a group or a search, in the chart's order: parent, subgroups, then people (their
// name column "name [position]", their department, address and e-mail).
picker::SourceListing chartListing(const ListingOutcome& outcome);

class ChartSource : public picker::RecipientSource {
    Q_OBJECT
public:
    // `client` must outlive the source.
    explicit ChartSource(DirectoryClient& client, QObject* parent = nullptr);
    ~ChartSource() override;

    QString label() const override; // "조직도"
    bool showsDepartment() const override { return true; }
    bool searches() const override { return true; }
    void load() override; // the top of the chart
    void open(const picker::SourceRow& row) override;
    void search(SearchBy by, const QString& text) override;
    void abandon() override;
    bool busy() const override { return bool(m_pending) || (m_waiting && !m_abandoned); }

private:
    // Sends now, or once the client's running operation ends; a later request replaces one not
    // yet sent.
    void request(std::function<bool()> send);
    void sendPending();
    void answered(const ListingOutcome& outcome);
    void setBusy(bool pending, bool waiting);

    DirectoryClient& m_client;
    std::function<bool()> m_pending;
    bool m_waiting = false;   // our request is under way
    bool m_abandoned = false; // ... and its answer is to be ignored
};

} // namespace dm::dirclient
