// SPDX-License-Identifier: MIT
#include "directory/abookui/editorcontext.h"

#include <QDialog>
#include <QFileDialog>

#include <arpa/inet.h>
#include <netdb.h>

namespace dm::abookui {

bool EditorContext::defaultAddressUsable(const std::string& address) {
    in_addr dotted{};
    if (inet_pton(AF_INET, address.c_str(), &dotted) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0) return false;
    freeaddrinfo(found);
    return true;
}

QString EditorContext::defaultChooseFolder(QWidget* parent, const QString& prompt) {
    return QFileDialog::getExistingDirectory(parent, prompt);
}

int EditorContext::defaultExec(QDialog& dialog) { return dialog.exec(); }

} // namespace dm::abookui
