// SPDX-License-Identifier: MIT
#include "update/httptransfer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace dm::update {

namespace {
// What Qt Network may read ahead of us: a body over its limit is cut off near the limit instead
// of being taken whole into memory first.
constexpr qint64 kReadAheadBytes = 256 * 1024;
} // namespace

// The network manager is a child of this object and is deleted with it. The single-shot deadline
// ends the whole transfer with NetworkError when it fires, however much data is still coming.
HttpTransfer::HttpTransfer(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { finish(NetworkError); });
}

// Disconnecting before the abort keeps the signals abort() raises from reaching onFinished on an
// object being destroyed. m_reply is a QPointer, so a reply Qt already deleted reads as null here.
HttpTransfer::~HttpTransfer() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
}

// A URL without a host, such as http:/x, is refused just as any other scheme is.
bool HttpTransfer::httpUrl(const QUrl& url) const {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Every piece of per-transfer state is reset, so one object can run several transfers in turn.
void HttpTransfer::start(const QUrl& url, const Options& options) {
    m_options = options;
    m_url = url;
    m_body.clear();
    m_received = 0;
    m_redirects = 0;
    m_result = OtherFailure;
    m_cancelled = false;
    m_done = false;
    m_fileStarted = false;
    if (!httpUrl(url)) {
        // Failing through a zero-delay timer makes finished() arrive after start() returns, once
        // the event loop runs, as it does for every other result.
        QTimer::singleShot(0, this, [this] { finish(NotHttp); });
        return;
    }
    // The silence time-out alone never ends a server that sends a byte now and then.
    if (options.deadlineMs > 0) m_deadline.start(options.deadlineMs);
    get(url);
}

// Each call makes a new reply. Before a redirection calls this again, onFinished has already
// released the previous reply.
void HttpTransfer::get(const QUrl& url) {
    QNetworkRequest request(url);
    // Redirections are ours to judge: exactly one, and never from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Accept", "text/*");
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("VelUpdate2"));
    // The bytes as the server holds them: their length and hash are checked as sent.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setTransferTimeout(m_options.timeoutMs);
    m_reply = m_network->get(request);
    m_reply->setReadBufferSize(kReadAheadBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpTransfer::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpTransfer::onFinished);
}

void HttpTransfer::onReadyRead() {
    if (!m_reply || m_done) return;
    const QByteArray data = m_reply->readAll();
    // Bodies of redirections and error pages are dropped.
    if (m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200 || data.isEmpty()) return;
    long long failure = 0;
    // The limit is checked before anything is stored. With maxBytes 1,048,576, 1,000,000 bytes
    // received and a 100,000-byte chunk, the sum 1,100,000 is over the limit, so the transfer ends
    // without writing that chunk.
    if (m_options.maxBytes >= 0 && m_received + data.size() > m_options.maxBytes) {
        failure = OtherFailure;
    } else if (!m_options.localPath.isEmpty()) {
        // The file is opened only on the first body byte of a 200 answer. A redirection, or a
        // failure before that, leaves an existing file at the path untouched.
        if (!m_file.isOpen()) {
            m_file.setFileName(m_options.localPath);
            if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                m_fileStarted = true;
            else
                failure = CannotCreateFile;
        }
        if (!failure && m_file.write(data) != data.size()) failure = OtherFailure;
    } else {
        m_body += data;
    }
    if (failure) {
        finish(failure);
        return;
    }
    // m_received counts only bytes already stored. progress gets -1 as the total when the server
    // sent no Content-Length.
    m_received += data.size();
    const QVariant total = m_reply->header(QNetworkRequest::ContentLengthHeader);
    emit progress(m_received, total.isValid() ? total.toLongLong() : -1);
}

void HttpTransfer::onFinished() {
    // A local copy is kept because draining the buffer below can call finish(), which clears
    // m_reply.
    QNetworkReply* reply = m_reply;
    if (!reply || m_done) return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.toInt() == 200) onReadyRead(); // whatever is still buffered
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    // The drain may already have ended the transfer, through the size limit or a write failure.
    if (m_done) return;

    if (!status.isValid()) {
        finish(NetworkError); // no answer at all: refused, unresolved, timed out
        return;
    }
    const int code = status.toInt();
    // Only these three codes are followed. 307, 308 and every other 3xx code end as BadStatus
    // further down.
    if (code == 301 || code == 302 || code == 303) {
        if (m_redirects >= 1) {
            finish(BadStatus);
            return;
        }
        const QByteArray location = reply->rawHeader("Location").trimmed();
        if (location.isEmpty()) {
            finish(NoLocation);
            return;
        }
        // StrictMode rejects a Location holding characters a URL may not contain. Resolving
        // against the current URL lets a relative Location such as /files/x work.
        const QUrl relative(QString::fromLatin1(location), QUrl::StrictMode);
        const QUrl target = m_url.resolved(relative);
        if (!relative.isValid() || !target.isValid()) {
            finish(BadRedirectTarget);
            return;
        }
        const bool downgrade = m_url.scheme().toLower() == QLatin1String("https") &&
                               target.scheme().toLower() == QLatin1String("http");
        if (!httpUrl(target) || downgrade) {
            finish(RedirectNotHttp);
            return;
        }
        // The new request runs under the deadline timer started in start(), so the deadline covers
        // both requests together.
        ++m_redirects;
        m_url = target;
        get(target);
        return;
    }
    if (code != 200) {
        finish(BadStatus);
        return;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // A Content-Length that differs from the bytes stored means the body ended early.
    if (reply->error() != QNetworkReply::NoError || (length.isValid() && length.toLongLong() != m_received)) {
        finish(BrokenTransfer);
        return;
    }
    if (!m_options.localPath.isEmpty() && !m_file.isOpen()) {
        m_file.setFileName(m_options.localPath); // an empty body still makes the file
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            finish(CannotCreateFile);
            return;
        }
        m_fileStarted = true;
    }
    // Flushing here turns a late write error into OtherFailure before the byte count is reported.
    if (m_file.isOpen() && !m_file.flush()) {
        finish(OtherFailure);
        return;
    }
    // When no length is known, the received count stands in for the total, so a progress display
    // reaches its end.
    emit progress(m_received, length.isValid() ? length.toLongLong() : m_received);
    finish(m_received);
}

void HttpTransfer::cancel() {
    if (m_done) return;
    m_cancelled = true;
    // The result is the byte count so far, not an error code. Callers tell a cancel apart through
    // cancelled().
    finish(m_received);
}

void HttpTransfer::finish(long long result) {
    // Every ending passes through here, and only the first call counts. Later signals, cancels or
    // time-outs change nothing.
    if (m_done) return;
    m_done = true;
    m_result = result;
    m_deadline.stop();
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        // deleteLater is used because finish() may run inside one of this reply's own signals.
        reply->deleteLater();
    }
    // The file is closed but not removed; deleting a partial file is up to the caller.
    if (m_file.isOpen()) m_file.close();
    emit finished(result);
}

long long HttpTransfer::runToEnd(const QUrl& url, const Options& options) {
    QEventLoop loop;
    // The connection is made before start(), so a finished() sent later is not missed. m_done
    // covers one that came before exec().
    connect(this, &HttpTransfer::finished, &loop, &QEventLoop::quit);
    start(url, options);
    if (!m_done) loop.exec();
    // The event loop can also end because the program is ending: the transfer ends with it.
    if (!m_done) cancel();
    return m_result;
}

} // namespace dm::update
