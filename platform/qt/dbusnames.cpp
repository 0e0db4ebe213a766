// SPDX-License-Identifier: MIT
#include "platform/qt/dbusnames.h"

#include <QCryptographicHash>

namespace dm::qt {

QString instanceServiceName(const std::filesystem::path& dataRoot) {
    std::error_code ec;
    std::filesystem::path normal = std::filesystem::weakly_canonical(std::filesystem::absolute(dataRoot), ec);
    if (ec) normal = std::filesystem::absolute(dataRoot).lexically_normal();
    std::string text = normal.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256);
    return QStringLiteral("org.vantrel.deskmemo.Home_") + QString::fromLatin1(digest.left(8).toHex());
}

} // namespace dm::qt
