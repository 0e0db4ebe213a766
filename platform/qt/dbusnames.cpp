// SPDX-License-Identifier: MIT
#include "platform/qt/dbusnames.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <cstdlib>

namespace dm::qt {

namespace {

// Made absolute first so a relative path resolves against the current directory. weakly_canonical
// resolves links, "." and ".." for the part of the path that exists.
QString folderServiceName(QString prefix, const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path normal = std::filesystem::weakly_canonical(std::filesystem::absolute(folder), ec);
    // On error, falls back to lexical normalisation, which resolves no links.
    if (ec) normal = std::filesystem::absolute(folder).lexically_normal();
    // A normal path such as "a/DeskTop/" keeps its trailing separator, which the next line trims
    // so both spellings hash alike. The size>1 check keeps "/" itself.
    std::string text = normal.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256);
    // Eight bytes of the digest give 16 lowercase hex digits, which are always legal in a bus name
    // whatever the path contains.
    return prefix + QString::fromLatin1(digest.left(8).toHex());
}

} // namespace

bool sessionBusKnown() {
    // Any non-empty address counts as a known bus.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Otherwise the bus is known only if the user's socket file exists at $XDG_RUNTIME_DIR/bus.
    return runtime && *runtime && QFileInfo::exists(QString::fromLocal8Bit(runtime) + QStringLiteral("/bus"));
}

QString instanceServiceName(const std::filesystem::path& dataRoot) {
    return folderServiceName(QStringLiteral("org.vantrel.deskmemo.Home_"), dataRoot);
}

QString pocketServiceName(const std::filesystem::path& deviceRoot) {
    return folderServiceName(QStringLiteral("org.vantrel.deskmemo.Pocket_"), deviceRoot);
}

} // namespace dm::qt
