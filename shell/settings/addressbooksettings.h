// SPDX-License-Identifier: MIT
// Between the program's settings (UTF-8 texts) and the address book (CP949 records, folders):
// the book folders of `UseAddress1`, `AddressBook1`, `AddressBook2`, and the own entry made of
// `Owner`, `ID`, `EMail` and the own address.
#pragma once

#include "directory/addressbook/bookfolder.h"
#include "directory/addressbook/bookmodel.h"
#include "shell/settings/settings.h"

namespace dm::settings {

abook::BookFolders bookFolders(const Settings& s, const std::filesystem::path& dataRoot);
// Takes what the folder page chose back into the settings.
void storeBookFolders(const abook::BookFolders& folders, Settings& s);
// `ownAddress` is the address this desktop goes by (numeric or `MyAddress`, per `AddrIsNumber`).
abook::OwnIdentity ownIdentity(const Settings& s, const std::string& ownAddress);

} // namespace dm::settings
