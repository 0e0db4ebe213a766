// SPDX-License-Identifier: MIT
#include "directory/client/qt/httpexchange.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace dm::dirclient {

// One handler serves every authentication request of the manager; it ignores replies that are not
// this exchange's.
HttpExchange::HttpExchange(QNetworkAccessManager* manager, QObject* parent) : QObject(parent), m_manager(manager) {
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this, &HttpExchange::onAuthenticationRequired);
}

// The reply is disconnected before the abort, so its finished signal cannot reach onFinished of an
// object being destroyed.
HttpExchange::~HttpExchange() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

// The flags are reset only here; post() keeps them, so m_redirected survives the one redirect.
void HttpExchange::start(const QUrl& url, const QByteArray& body) {
    m_redirected = false;
    m_aborted = false;
    m_tooLarge = false;
    // Only plain http with a host is accepted; https and relative URLs are refused.
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
        // Reported from the event loop, as every other outcome is.
        QMetaObject::invokeMethod(
            this,
            [this, url] {
                finish({false, 0, {}, QStringLiteral("not an http URL: ") + url.toString()});
            },
            Qt::QueuedConnection);
        return;
    }
    post(url, body);
}

void HttpExchange::post(const QUrl& url, const QByteArray& body) {
    m_url = url;
    m_body.clear();
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/*");
    request.setRawHeader("User-Agent", "zuvedovedaz");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Manual redirects leave onFinished to apply its own rule: one redirect, and only to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A timeout of 0 means no timeout.
    request.setTransferTimeout(m_timeoutMs);
    emit stepChanged(Step::Requesting);
    // m_reply is a QPointer, so it becomes null if the reply is deleted elsewhere.
    m_reply = m_manager->post(request, body);
    // The first headers to arrive mark the Fetching step.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { emit stepChanged(Step::Fetching); });
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpExchange::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpExchange::onFinished);
}

// Does nothing while idle. The flag makes onFinished report the abort as abandoned instead of as a
// network error.
void HttpExchange::abort() {
    if (!m_reply) return;
    m_aborted = true;
    m_reply->abort(); // finished() follows
}

void HttpExchange::onReadyRead() {
    if (!m_reply) return;
    const QByteArray piece = m_reply->readAll();
    // The piece that would cross the bound is dropped whole. For example, holding the bound minus
    // 10 bytes, a 20-byte piece aborts the reply and the body keeps only what came before.
    if (m_body.size() + piece.size() > kMaxReplyBytes) {
        m_tooLarge = true;
        m_reply->abort();
        return;
    }
    m_body += piece;
}

void HttpExchange::onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator) {
    // Another reply's request, or no password question set, stays unanswered.
    if (reply != m_reply || !m_passwordQuestion) return;
    // The question gets the pre-filled user name and may change it.
    QString user = authenticator->user();
    QString password;
    // Left unanswered, the reply ends with its 401.
    if (m_passwordQuestion(reply->url(), authenticator->realm(), user, password)) {
        authenticator->setUser(user);
        authenticator->setPassword(password);
    }
}

void HttpExchange::onFinished() {
    QNetworkReply* reply = m_reply;
    if (!reply) return;
    // Collects any bytes not yet taken by readyRead.
    onReadyRead();
    // m_reply is cleared before finish, so isRunning is false in the finished handlers and a new
    // start can follow. The reply stays valid until the event loop deletes it.
    m_reply = nullptr;
    reply->deleteLater();
    reply->disconnect(this);
    Result result;
    // The status is 0 when no HTTP response arrived.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = m_body;
    // Both abort cases are checked first; otherwise the reply's abort error would be reported
    // instead.
    if (m_aborted) {
        result.error = QStringLiteral("abandoned");
        return finish(result);
    }
    if (m_tooLarge) {
        result.error = QStringLiteral("reply larger than %1 bytes").arg(kMaxReplyBytes);
        return finish(result);
    }
    // Only these three codes are followed; any other status, 307 and 308 included, ends below as a
    // failure.
    if (result.status == 301 || result.status == 302 || result.status == 303) {
        if (m_redirected) {
            result.error = QStringLiteral("a second redirection");
            return finish(result);
        }
        const QByteArray location = reply->rawHeader("Location").trimmed();
        // The Location header is resolved against the current URL, so relative targets work;
        // strict mode refuses badly encoded ones.
        const QUrl target = m_url.resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
        if (location.isEmpty() || !target.isValid() || target.scheme() != QLatin1String("http") ||
            target.host().isEmpty()) {
            result.error = QStringLiteral("redirected to an unusable place: ") + QString::fromLatin1(location);
            return finish(result);
        }
        m_redirected = true;
        // The redirect is followed with an empty body, and the next onFinished produces the
        // result.
        return post(target, QByteArray());
    }
    // With no status, the network error text is the reason.
    if (result.status == 0) {
        result.error = reply->errorString();
        return finish(result);
    }
    // A 200 whose body broke off is no reply either.
    result.ok = result.status == 200 && reply->error() == QNetworkReply::NoError;
    if (result.status != 200)
        result.error = QStringLiteral("Got status code %1").arg(result.status);
    else if (!result.ok)
        result.error = reply->errorString();
    finish(result);
}

void HttpExchange::finish(Result result) {
    emit finished(result);
}

} // namespace dm::dirclient
