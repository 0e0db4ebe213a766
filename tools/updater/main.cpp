// SPDX-License-Identifier: MIT
// deskmemo-updater PRODUCT: the updater program the update check starts (with the product key,
// "DESKMEMO", as its only argument) once the user agreed to update. It asks the update server
// for the product's latest version, fetches the package the reply names (PACKAGE), checks it
// against the SHA-256 the reply publishes (SHA256) and hands it to the system's package tool
// (pkexec apt-get install, which asks for the administrator's password). Where it cannot, for
// want of a package, a matching hash or the tool, it opens the download page (PAGE) for the user.
// Afterwards it starts the product again. Exit codes: 0 installed, 3 the download page was
// opened, 1 nothing could be done, 2 wrong arguments or no update server configured.
#include "platform/registry.h"
#include "update/velupdate.h"
#include "update/updateservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

using dm::reg::Hive;

void say(const std::string& line) { std::fprintf(stderr, "deskmemo-updater: %s\n", line.c_str()); }

// Fetches the package into `folder` and checks its hash; the path, or empty.
QString fetchPackage(const dm::update::CheckReply& reply, const QString& folder) {
    const QUrl url(QString::fromStdString(reply.package));
    QString name = QFileInfo(url.path()).fileName();
    if (!url.isValid() || name.isEmpty() || name.startsWith(QLatin1Char('.'))) name = QStringLiteral("package.deb");
    const QString path = folder + QLatin1Char('/') + name;
    CVelUpdateHttp http;
    if (!http.GetHttpFile(reply.package.c_str(), path.toStdString().c_str(), nullptr)) {
        say("the package could not be fetched: " + reply.package);
        return {};
    }
    if (dm::update::fileSha256(path.toStdString()) != reply.sha256) {
        QFile::remove(path);
        say("the package does not match the SHA-256 the server published; it was deleted");
        return {};
    }
    return path;
}

// Hands the package to the package tool and waits for it; true when it installed it.
bool install(const QString& package) {
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    const QString aptGet = QStandardPaths::findExecutable(QStringLiteral("apt-get"));
    if (pkexec.isEmpty() || aptGet.isEmpty() || !package.endsWith(QLatin1String(".deb"), Qt::CaseInsensitive)) {
        say("no package tool for this package here");
        return false;
    }
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(pkexec, {aptGet, QStringLiteral("install"), QStringLiteral("--yes"), package});
    if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        say("the package tool did not install the package");
        return false;
    }
    return true;
}

bool openPage(const std::string& page) {
    const QUrl url(QString::fromStdString(page));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString()});
}

constexpr const char* kUsage =
    "usage: deskmemo-updater PRODUCT\n"
    "Asks the update server for PRODUCT's latest version (deskmemo starts it with DESKMEMO),\n"
    "installs the package the server names once its SHA-256 matches, else opens the download page.\n"
    "Exit status: 0 installed, 3 download page opened, 1 nothing could be done, 2 wrong arguments\n"
    "or no update server configured.\n";

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Product keys are registry key names: an argument that looks like an option is a mistake.
    if (argc != 2 || !*argv[1] || argv[1][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string product = argv[1];
    const dm::reg::Store store(dm::reg::Store::defaultFolder());
    CVelUpdateHttp http;
    const std::optional<dm::update::CheckReply> reply =
        dm::update::askServer(http, product, QDir::tempPath().toStdString());
    if (!reply) {
        say("no answer from the update server for " + product);
        return 2;
    }
    say("the server offers " + product + " " + reply->version);

    if (!reply->package.empty() && !reply->sha256.empty()) {
        QTemporaryDir folder;
        const QString package = folder.isValid() ? fetchPackage(*reply, folder.path()) : QString();
        if (!package.isEmpty() && install(package)) {
            std::string path;
            if (store.getString(Hive::LocalMachine, dm::update::productKeyPath(product), "Path", path) ==
                    dm::reg::Result::Ok &&
                !path.empty())
                QProcess::startDetached(QString::fromStdString(path), {});
            say("installed " + product + " " + reply->version);
            return 0;
        }
    } else if (!reply->package.empty()) {
        say("the server published no SHA-256 for the package; it is not fetched");
    }
    if (openPage(reply->page)) {
        say("opened the download page " + reply->page);
        return 3;
    }
    say("nothing could be done: no package to install and no download page");
    return 1;
}
