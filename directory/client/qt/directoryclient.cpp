// SPDX-License-Identifier: MIT
#include "directory/client/qt/directoryclient.h"

#include "directory/client/chart.h"
#include "directory/client/communityfiles.h"
#include "directory/client/messages.h"
#include "netcomp/address.h"
#include "netcomp/guid.h"
#include "platform/cp949.h"

#include <QNetworkAccessManager>
#include <QThread>

#include <algorithm>
#include <memory>

namespace dm::dirclient {
namespace {

// Turns the UTF-8 literals of messages.h into QStrings.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}
// Server texts arrive in CP949 and are converted to UTF-8 before they become a QString.
QString fromCp949(const std::string& text) {
    return QString::fromStdString(cp949::toUtf8(text));
}

// The host part of "host", "host:port" or "[v6]:port".
std::string hostOnly(const QString& hostAndPort) {
    // With a scheme in front, QUrl splits off the port and drops the IPv6 brackets, so
    // "[::1]:8080" gives "::1" and "example.org:80" gives "example.org".
    const QUrl url(QStringLiteral("http://") + hostAndPort);
    // When QUrl finds no host, the text is used whole.
    return url.host().isEmpty() ? hostAndPort.toStdString() : url.host().toStdString();
}

} // namespace

// The manager and the exchange are children of this object, so Qt deletes them with it. The
// default check counts a host as up when CfxCheckAddress2 returns zero or more.
DirectoryClient::DirectoryClient(ClientConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_manager(new QNetworkAccessManager(this)),
      m_exchange(new HttpExchange(m_manager, this)),
      m_hostCheck([](const std::string& host) { return CfxCheckAddress2(host.c_str()) >= 0; }) {
    // Registering the types lets both outcome types travel through queued signal connections.
    qRegisterMetaType<Outcome>();
    qRegisterMetaType<ListingOutcome>();
    connect(m_exchange, &HttpExchange::stepChanged, this, [this](HttpExchange::Step step) {
        emit progressText(u(step == HttpExchange::Step::Requesting ? text::kStepRequesting : text::kStepFetching));
    });
}

DirectoryClient::~DirectoryClient() = default;

void DirectoryClient::setPasswordQuestion(HttpExchange::PasswordQuestion question) {
    m_exchange->setPasswordQuestion(std::move(question));
}

void DirectoryClient::setTransferTimeout(int ms) {
    m_exchange->setTransferTimeout(ms);
}

// Does nothing while idle. Otherwise the flag makes a pending host check end as down and stops the
// download loop, and the running exchange is aborted so that it reports a failure.
void DirectoryClient::abandon() {
    if (!m_busy) return;
    m_abandoned = true;
    m_exchange->abort();
}

// The worker gets copies of the check and the host, so it reads no member. Its answer comes back
// through a shared bool that is written before the thread finishes and read in the finished
// handler on this object's thread.
void DirectoryClient::checkHostThen(std::function<void()> next, std::function<void()> down) {
    emit progressText(u(text::kStepConnecting));
    auto answered = std::make_shared<bool>(false);
    QThread* worker =
        QThread::create([check = m_hostCheck, host = hostOnly(m_config.host), answered] { *answered = check(host); });
    // The thread's end is reported to this object's thread; if this object goes first, the
    // connection goes with it and the thread only cleans up after itself.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // An abandoned check ends as down even when the host answered.
    connect(worker, &QThread::finished, this, [this, answered, next = std::move(next), down = std::move(down)] {
        if (m_abandoned || !*answered)
            down();
        else
            next();
    });
    worker->start();
}

// Holds only the user ID and session ID of the current logon; callers add the fields their
// operation needs.
RequestFields DirectoryClient::sessionFields() const {
    RequestFields f;
    f.userId = m_userId;
    f.sessionId = m_sessionId;
    return f;
}

// Each call connects its own handler to finished.
void DirectoryClient::exchange(Operation operation, const RequestFields& fields, Done done) {
    // requestBody gives nullopt for a body that is too long.
    const std::optional<std::string> body = requestBody(operation, fields);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(m_exchange, &HttpExchange::finished, this,
                          [connection, done = std::move(done)](const HttpExchange::Result& result) {
                              // The handler disconnects before it calls done, because done may
                              // start the next exchange (downloadNext does) and must not receive
                              // that exchange's result.
                              QObject::disconnect(*connection);
                              done(result);
                          });
    // The refusal is queued on the exchange, so done runs later from the event loop and never
    // inside this call.
    if (!body) {
        // Longer than any desktop's form buffer: refused before anything is sent.
        QMetaObject::invokeMethod(
            m_exchange,
            [this] {
                emit m_exchange->finished({false, 0, {}, QStringLiteral("request too long")});
            },
            Qt::QueuedConnection);
        return;
    }
    // HttpExchange itself rejects a built URL that is not http or has no host, with its own
    // failure.
    m_exchange->start(QUrl(QString::fromStdString(scriptUrl(operation, m_config.host.toStdString()))),
                      QByteArray::fromStdString(*body));
}

QString DirectoryClient::hostNotReached() const {
    // Abandoned while the host was checked: ended like an abandoned exchange.
    return u(m_abandoned ? text::kCannotConnect : text::kHostDown);
}

// Clearing m_abandoned keeps an earlier abandon from affecting the new operation.
bool DirectoryClient::begin(bool needsSession) {
    if (m_busy || (needsSession && !m_loggedOn)) return false;
    m_busy = true;
    m_abandoned = false;
    return true;
}

void DirectoryClient::afterHostCheck(void (DirectoryClient::*done)(const Outcome&), std::function<void(Finish)> work) {
    // Busy is cleared before the signal, so a slot can start the next operation right away.
    Finish finish = [this, done](Outcome outcome) {
        m_busy = false;
        emit(this->*done)(outcome);
    };
    // Both paths share one Finish, so the operation ends through the same signal whichever way it
    // goes.
    checkHostThen([work = std::move(work), finish] { work(finish); },
                  [this, finish] {
                      finish({false, {hostNotReached()}});
                  });
}

bool DirectoryClient::logon(const std::string& userId, const std::string& password) {
    // begin(false): a logon is allowed even while a session is open.
    if (!begin(false)) return false;
    afterHostCheck(&DirectoryClient::logonFinished, [this, userId, password](const Finish& finish) {
        RequestFields f;
        // A fresh GUID becomes the session ID; the logon counts only if a SUCCESS line echoes it
        // back.
        CfxGetNewGUID(f.sessionId);
        f.userId = userId;
        f.password = password;
        f.ownAddress = m_config.ownAddress;
        exchange(Operation::Logon, f,
                 [this, userId, sessionId = f.sessionId, finish](const HttpExchange::Result& result) {
                     // No reply changes nothing: a session already open keeps its ID and stays usable.
                     if (!result.ok) return finish({false, {u(text::kCannotConnect)}});
                     const KeyValueReply reply = parseKeyValueReply(result.body.toStdString());
                     // A reply that does not confirm the new ID also ends any session held before,
                     // while m_userId and m_sessionId keep their old values.
                     m_loggedOn = reply.confirms(sessionId);
                     if (!m_loggedOn) {
                         const QString why = reply.error ? u(text::kLogonRefused).arg(fromCp949(*reply.error))
                                                         : u(text::kLogonRefusedUnknown);
                         return finish({false, {why}});
                     }
                     // The reply, user ID and session ID are stored only after a confirmed logon.
                     m_logon = reply;
                     m_userId = userId;
                     m_sessionId = sessionId;
                     finish({true, {}});
                 });
    });
    return true;
}

bool DirectoryClient::logoff() {
    if (!begin(true)) return false;
    afterHostCheck(&DirectoryClient::logoffFinished, [this](const Finish& finish) {
        exchange(Operation::Logoff, sessionFields(), [this, finish](const HttpExchange::Result& result) {
            // Any reply ends the session, whatever it says; no reply leaves it.
            if (!result.ok || result.body.isEmpty()) return finish({false, {u(text::kCannotConnect)}});
            m_loggedOn = false;
            finish({true, {}});
        });
    });
    return true;
}

bool DirectoryClient::downloadCommunities() {
    if (!begin(true)) return false;
    // Clears the outcome and the queue, so nothing is left over from an earlier download.
    m_download = {};
    m_pending.clear();
    m_downloadStep = 0;
    // Progress: the host check, the list reply, then three steps per community. With 2 communities
    // the maximum becomes 3+3*2=9 and the value goes 1, 2, 3, then 4, 6, 7, 9.
    m_downloadSteps = 3;
    emit progressRange(0, m_downloadSteps);
    checkHostThen(
        [this] {
            emit progressRange(++m_downloadStep, m_downloadSteps);
            exchange(Operation::Communities, sessionFields(), [this](const HttpExchange::Result& result) {
                emit progressRange(++m_downloadStep, m_downloadSteps);
                if (!result.ok) {
                    m_download.messages << u(text::kCannotConnect);
                    return endDownload();
                }
                const DirectoryReply reply = parseDirectoryReply(result.body.toStdString());
                if (reply.kind != ReplyKind::Directory) {
                    // The files already there stay.
                    m_download.messages << (reply.kind == ReplyKind::Error && !reply.error.empty()
                                                ? u(text::kListRefused).arg(fromCp949(reply.error))
                                                : u(text::kListRefusedUnknown));
                    return endDownload();
                }
                // The list reply only supplies names; each community is then fetched on its own.
                for (const Community& c : reply.communities)
                    m_pending.push_back(c.name);
                // Existing files are deleted only once a usable list has arrived. ok is set here,
                // so later failed fetches only add messages.
                deleteCommunityFiles(m_config.dataFolder);
                m_download.ok = true;
                m_downloadSteps = 3 + 3 * int(m_pending.size());
                emit progressRange(++m_downloadStep, m_downloadSteps);
                downloadNext();
            });
        },
        [this] {
            m_download.messages << hostNotReached();
            endDownload();
        });
    return true;
}

void DirectoryClient::downloadNext() {
    // Both an empty queue and an abandon between fetches end the download; files already written
    // stay.
    if (m_pending.empty() || m_abandoned) return endDownload();
    RequestFields f = sessionFields();
    f.community = m_pending.front();
    m_pending.erase(m_pending.begin());
    emit progressRange(++m_downloadStep, m_downloadSteps);
    exchange(Operation::Community, f, [this](const HttpExchange::Result& result) {
        // One step for the request and two for the reply, so after the last community the value
        // equals the maximum.
        m_downloadStep += 2;
        emit progressRange(m_downloadStep, m_downloadSteps);
        if (!result.ok) {
            m_download.messages << u(text::kCannotConnect);
        } else {
            const DirectoryReply reply = parseDirectoryReply(result.body.toStdString());
            // A fetch reply that is not a directory writes nothing and adds no message. One reply
            // may hold several communities, and each one is written.
            if (reply.kind == ReplyKind::Directory)
                for (const Community& c : reply.communities)
                    writeCommunityFile(m_config.dataFolder, c);
        }
        // The next fetch follows whatever this one brought.
        downloadNext();
    });
}

void DirectoryClient::endDownload() {
    m_busy = false;
    // The bar is set to full even when the download ended early.
    emit progressRange(m_downloadSteps, m_downloadSteps);
    emit downloadFinished(m_download);
}

// In a search, an Error reply falls through to the transfer-failure text; for a group, an Empty
// reply does the same.
ListingOutcome DirectoryClient::listing(const HttpExchange::Result& result, bool search) {
    ListingOutcome out;
    if (!result.ok) {
        // A failed exchange puts the same text on the status line and in the message box.
        out.status = out.message = u(text::kCannotConnect);
        return out;
    }
    emit progressText(u(text::kAnalysing));
    DirectoryReply reply = parseDirectoryReply(result.body.toStdString());
    if (search && reply.kind == ReplyKind::Empty) {
        out.message = u(text::kNoResults);
        out.status = u(text::kNoMatch);
        return out;
    }
    if (!search && reply.kind == ReplyKind::Error) {
        out.status = u(text::kChartError).arg(fromCp949(reply.error));
        return out;
    }
    if (reply.kind != ReplyKind::Directory) {
        out.status = u(text::kTransferFailed);
        return out;
    }
    out.ok = true;
    out.status = u(search ? text::kSearchReceived : text::kChartReceived);
    // The reply is local, so its parts are moved rather than copied.
    out.parentGroup = std::move(reply.parentGroup);
    out.childGroups = std::move(reply.childGroups);
    out.people = std::move(reply.people);
    sortPeople(out.people);
    return out;
}

bool DirectoryClient::listingRequest(Operation operation, const RequestFields& fields,
                                     void (DirectoryClient::*done)(const ListingOutcome&)) {
    // When busy, it returns false with no signal. Without a session it returns true and nothing is
    // sent; the queued signal reaches the caller only after this call returns.
    if (m_busy) return false;
    if (!m_loggedOn) {
        // Nothing is sent; the window asks for a logon.
        QMetaObject::invokeMethod(
            this,
            [this, done] {
                emit(this->*done)({false, u(text::kPleaseLogOn), {}, {}, {}, {}});
            },
            Qt::QueuedConnection);
        return true;
    }
    // begin cannot fail here, because busy and the session were checked above; it only marks the
    // client busy and clears the abandon flag.
    begin(true);
    emit progressText(u(text::kRequesting));
    // A host that does not answer gets no request, as for every other operation.
    checkHostThen(
        [this, operation, fields, done] {
            exchange(operation, fields,
                     [this, done, search = operation != Operation::Group](const HttpExchange::Result& result) {
                         m_busy = false;
                         emit(this->*done)(listing(result, search));
                     });
        },
        [this, done] {
            m_busy = false;
            const QString why = hostNotReached();
            // When the host is not reached, the same text goes to the status line and to the
            // message box.
            emit(this->*done)({false, why, why, {}, {}, {}});
        });
    return true;
}

bool DirectoryClient::requestGroup(const std::string& group) {
    RequestFields f = sessionFields();
    f.group = group;
    return listingRequest(Operation::Group, f, &DirectoryClient::groupFinished);
}

bool DirectoryClient::search(bool byDepartment, const std::string& text) {
    // An empty search text is refused like a busy client: false, and no signal.
    if (text.empty()) return false;
    RequestFields f = sessionFields();
    (byDepartment ? f.department : f.name) = text;
    return listingRequest(byDepartment ? Operation::FindDepart : Operation::FindName, f,
                          &DirectoryClient::searchFinished);
}

} // namespace dm::dirclient
