// SPDX-License-Identifier: MIT
// One POST to the directory server on Qt Network, never blocking: the form body with the
// headers desktops send, a 401 answered through a password question, exactly one redirect
// (301/302/303, followed as a POST without body that must answer 200), the body read whole
// up to a bound, and any other status a failure.
#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QAuthenticator;

namespace dm::dirclient {

class HttpExchange : public QObject {
    Q_OBJECT
public:
    enum class Step { Connecting, Requesting, Fetching };

    struct Result {
        bool ok = false; // status 200 in the end
        int status = 0;  // the last HTTP status, 0 when there was none
        QByteArray body; // the reply body (also on failure)
        QString error;   // why it failed, for logs and tools (English)
    };

    // Asked on a 401 for the user name and password of `realm` at `url`; false gives up.
    using PasswordQuestion =
        std::function<bool(const QUrl& url, const QString& realm, QString& user, QString& password)>;

    // Replies beyond this size are abandoned: no directory reply comes near it.
    static constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;

    explicit HttpExchange(QNetworkAccessManager* manager, QObject* parent = nullptr);
    ~HttpExchange() override;

    void setPasswordQuestion(PasswordQuestion question) { m_passwordQuestion = std::move(question); }
    // Gives up when no byte moves for this long (0: never).
    void setTransferTimeout(int ms) { m_timeoutMs = ms; }

    // Starts the POST; finished() follows exactly once (also after abort()).
    void start(const QUrl& url, const QByteArray& body);
    void abort();
    bool isRunning() const { return m_reply != nullptr; }

signals:
    void stepChanged(dm::dirclient::HttpExchange::Step step);
    void finished(const dm::dirclient::HttpExchange::Result& result);

private:
    void post(const QUrl& url, const QByteArray& body);
    void onReadyRead();
    void onFinished();
    void onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    void finish(Result result);

    QNetworkAccessManager* m_manager;
    QPointer<QNetworkReply> m_reply;
    PasswordQuestion m_passwordQuestion;
    QUrl m_url;
    QByteArray m_body;
    bool m_redirected = false;
    bool m_tooLarge = false;
    bool m_aborted = false;
    int m_timeoutMs = 60000;
};

} // namespace dm::dirclient
