// SPDX-License-Identifier: MIT
// The directory client's operations on Qt Network, for the program and for memotool alike:
// logon, logoff, the download of the communities into ".srv" files, one group of the
// organisation chart, and the searches by name and by department. One operation runs at a
// time; each ends with a signal that carries the texts to show, so that callers decide how
// (message boxes, a status line, standard error). Every operation first checks that the host
// answers an echo (message 5114 and nothing sent when it does not). Nothing blocks: the host check runs on a
// worker thread and the exchanges on the event loop.
#pragma once

#include "directory/client/qt/httpexchange.h"
#include "directory/client/replies.h"
#include "directory/client/requests.h"

#include <QObject>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QNetworkAccessManager;

namespace dm::dirclient {

struct ClientConfig {
    QString host;                     // where requests go: host name or address, ":PORT" allowed
    std::string ownAddress;           // this desktop's address, sent with the logon (CP949)
    std::filesystem::path dataFolder; // where the ".srv" files live
};

// The end of an operation: whether it did what it was asked, and the texts to show in
// message boxes (in order; often none).
struct Outcome {
    bool ok = false;
    QStringList messages;
};

// A group of the chart or a search result, with the status-line text of the window.
struct ListingOutcome {
    bool ok = false;
    QString status;                         // the window's status line
    QString message;                        // a message box to show, or empty
    std::optional<std::string> parentGroup; // CP949
    std::vector<std::string> childGroups;   // CP949
    std::vector<DirectoryPerson> people;    // sorted: with an address first, then by name
};

class DirectoryClient : public QObject {
    Q_OBJECT
public:
    // Answers whether the host is up; called on a worker thread (it may block), so it must not
    // touch Qt objects. The default is one ICMP echo.
    using HostCheck = std::function<bool(const std::string& host)>;

    explicit DirectoryClient(ClientConfig config, QObject* parent = nullptr);
    ~DirectoryClient() override;

    void setConfig(ClientConfig config) { m_config = std::move(config); }
    const ClientConfig& config() const { return m_config; }
    void setHostCheck(HostCheck check) { m_hostCheck = std::move(check); }
    void setPasswordQuestion(HttpExchange::PasswordQuestion question);
    void setTransferTimeout(int ms);

    bool isLoggedOn() const { return m_loggedOn; }
    bool isBusy() const { return m_busy; }
    const std::string& sessionId() const { return m_sessionId; }
    const std::string& userId() const { return m_userId; }
    // What the last successful logon reported (CP949).
    const KeyValueReply& logonReply() const { return m_logon; }

    // Each returns false (and does nothing) while another operation runs; otherwise its
    // signal follows. User ID and password are CP949.
    bool logon(const std::string& userId, const std::string& password);
    bool logoff();
    bool downloadCommunities();
    bool requestGroup(const std::string& group);
    bool search(bool byDepartment, const std::string& text);
    // Abandons the running operation; it ends with its failure.
    void abandon();

signals:
    void progressText(const QString& text);
    void progressRange(int value, int maximum);
    void logonFinished(const dm::dirclient::Outcome& outcome);
    void logoffFinished(const dm::dirclient::Outcome& outcome);
    void downloadFinished(const dm::dirclient::Outcome& outcome);
    void groupFinished(const dm::dirclient::ListingOutcome& outcome);
    void searchFinished(const dm::dirclient::ListingOutcome& outcome);

private:
    using Done = std::function<void(const HttpExchange::Result&)>;
    using Finish = std::function<void(Outcome)>;
    // Marks the client busy; false when it is, or when the operation needs a session and there
    // is none.
    bool begin(bool needsSession);
    // Checks the host, then runs `work`, whose Finish ends the operation with signal `done`;
    // a host that does not answer ends it with message 5114.
    void afterHostCheck(void (DirectoryClient::*done)(const Outcome&), std::function<void(Finish)> work);
    // Message 5114, or the connection message when the user abandoned the check.
    QString hostNotReached() const;
    void checkHostThen(std::function<void()> next, std::function<void()> down);
    void exchange(Operation operation, const RequestFields& fields, Done done);
    RequestFields sessionFields() const;
    void downloadNext();
    void endDownload();
    ListingOutcome listing(const HttpExchange::Result& result, bool search);
    // The chart and the searches: the host check, then the reply read as a listing.
    bool listingRequest(Operation operation, const RequestFields& fields,
                        void (DirectoryClient::*done)(const ListingOutcome&));

    ClientConfig m_config;
    QNetworkAccessManager* m_manager;
    HttpExchange* m_exchange;
    HostCheck m_hostCheck;
    bool m_busy = false;
    bool m_abandoned = false;
    bool m_loggedOn = false;
    std::string m_sessionId, m_userId;
    KeyValueReply m_logon;
    std::vector<std::string> m_pending; // communities still to download
    int m_downloadStep = 0, m_downloadSteps = 0;
    Outcome m_download;
};

} // namespace dm::dirclient

Q_DECLARE_METATYPE(dm::dirclient::Outcome)
Q_DECLARE_METATYPE(dm::dirclient::ListingOutcome)
