// SPDX-License-Identifier: MIT
// What the address-book dialogs need from the program around them: the user's own entry, the
// address check, a folder chooser and the way a dialog is run (tests answer in place of users).
#pragma once

#include "directory/addressbook/bookmodel.h"

#include <QString>

#include <functional>
#include <string>

class QDialog;
class QWidget;

namespace dm::abookui {

struct EditorContext {
    abook::OwnIdentity own; // CP949
    // True when an address is a dotted IPv4 address or a host name that resolves.
    std::function<bool(const std::string&)> addressUsable = defaultAddressUsable;
    // True when two addresses name the same machine (own-entry check).
    std::function<bool(const std::string&, const std::string&)> sameAddress = defaultSameAddress;
    // Asks for a folder with `prompt`; an empty result means the user cancelled.
    std::function<QString(QWidget* parent, const QString& prompt)> chooseFolder = defaultChooseFolder;
    // Runs a modal dialog and returns its result code (by default counted as an open dialog).
    std::function<int(QDialog&)> execDialog = defaultExec;

    static bool defaultAddressUsable(const std::string& address); // CfxGetIPAddrByStr, CfxGetHostAddress
    static bool defaultSameAddress(const std::string& first, const std::string& second); // CfxIsSameIpAddress
    static QString defaultChooseFolder(QWidget* parent, const QString& prompt);
    static int defaultExec(QDialog& dialog);
};

// Turns a person or group dialog into a view: every field read-only, every button off but one
// that closes it ("닫기").
void showDialogReadOnly(QDialog& dialog);

} // namespace dm::abookui
