// SPDX-License-Identifier: MIT
// One HTTP GET of the update check through Qt Network: the headers the update server expects,
// exactly one redirection (301, 302 or 303) followed by our own code, the body written to a file
// or kept in memory, progress reports, cancelling and a time-out for a server that does not
// answer. Runs on the caller's thread's event loop and never blocks it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;

namespace dm::update {

// Results of a download besides the byte count (a count of 0 or more).
enum DownloadResult : long long {
    NotHttp = 0,             // the URL is neither http nor https
    NoLocation = -1,         // a redirection without a Location header
    BadRedirectTarget = -2,  // a Location that is not a URL
    RedirectNotHttp = -3,    // a Location that is neither http nor https, or leaves https for http
    BadStatus = -4,          // a final status other than 200 (a second redirection included)
    CannotCreateFile = -5,   // the local file cannot be created
    NetworkError = -6,       // no connection, no answer in time, a name that does not resolve
    BrokenTransfer = -7,     // the body ended early or the connection broke while it came
    OtherFailure = -8,       // the file could not be written, the body was over its limit
};

class HttpTransfer : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString localPath;      // empty: the body is kept in memory (body())
        qint64 maxBytes = -1;   // a larger body ends the transfer with OtherFailure; -1 no limit
        int timeoutMs = 15000;  // no byte for this long ends it with NetworkError
        int deadlineMs = -1;    // the whole transfer not done in this time ends it with NetworkError; -1 none
    };

    explicit HttpTransfer(QObject* parent = nullptr);
    ~HttpTransfer() override;

    // Starts the GET; finished() follows, also for a URL that cannot be fetched at all.
    void start(const QUrl& url, const Options& options);
    // Stops the transfer; finished() reports the bytes received so far and cancelled() is true.
    void cancel();
    bool cancelled() const { return m_cancelled; }
    bool running() const { return m_reply != nullptr; }
    // The byte count, or a DownloadResult; valid after finished().
    long long result() const { return m_result; }
    // The body, when no local path was given.
    const QByteArray& body() const { return m_body; }
    // True once the local file was created (or emptied).
    bool fileStarted() const { return m_fileStarted; }

    // start() and a local event loop until finished(): the program's events go on being handled
    // while it waits (cancel() may come from one of them). Returns result().
    long long runToEnd(const QUrl& url, const Options& options);

signals:
    void progress(qint64 received, qint64 total);
    void finished(long long result);

private:
    void get(const QUrl& url);
    void onReadyRead();
    void onFinished();
    void finish(long long result);
    bool httpUrl(const QUrl& url) const;

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    Options m_options;
    QUrl m_url;
    QFile m_file;
    QTimer m_deadline;
    QByteArray m_body;
    qint64 m_received = 0;
    int m_redirects = 0;
    long long m_result = OtherFailure;
    bool m_cancelled = false;
    bool m_done = false;
    bool m_fileStarted = false;
};

} // namespace dm::update
