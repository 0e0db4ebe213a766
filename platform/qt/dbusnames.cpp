// SPDX-License-Identifier: MIT
#include "platform/qt/dbusnames.h"

#include <QCryptographicHash>

namespace dm::qt {

namespace {

QString folderServiceName(QString prefix, const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path normal = std::filesystem::weakly_canonical(std::filesystem::absolute(folder), ec);
    if (ec) normal = std::filesystem::absolute(folder).lexically_normal();
    std::string text = normal.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256);
    return prefix + QString::fromLatin1(digest.left(8).toHex());
}

} // namespace

QString instanceServiceName(const std::filesystem::path& dataRoot) {
    return folderServiceName(QStringLiteral("org.vantrel.deskmemo.Home_"), dataRoot);
}

QString pocketServiceName(const std::filesystem::path& deviceRoot) {
    return folderServiceName(QStringLiteral("org.vantrel.deskmemo.Pocket_"), deviceRoot);
}

} // namespace dm::qt
