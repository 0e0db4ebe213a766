// SPDX-License-Identifier: MIT
#include "shell/settings/addressbooksettings.h"

#include "platform/cp949.h"

#include <algorithm>

namespace dm::settings {

// UseAddress1 is clamped to 1000 before it becomes an int, so a huge stored value such as
// 0xFFFFFFFF turns into 1000 rather than a negative number.
abook::BookFolders bookFolders(const Settings& s, const std::filesystem::path& dataRoot) {
    return {int(std::min<uint32_t>(s.useAddress1, 1000)), std::filesystem::path(s.addressBook1),
            std::filesystem::path(s.addressBook2), dataRoot};
}

void storeBookFolders(const abook::BookFolders& folders, Settings& s) {
    s.useAddress1 = uint32_t(folders.useAddress1);
    s.addressBook1 = folders.book1.string();
    s.addressBook2 = folders.book2.string();
}

// Each settings text is UTF-8 and is converted to CP949 here for the address book's records, and
// so is the own address.
abook::OwnIdentity ownIdentity(const Settings& s, const std::string& ownAddress) {
    return {cp949::fromUtf8(s.owner), cp949::fromUtf8(s.id), cp949::fromUtf8(s.eMail), cp949::fromUtf8(ownAddress)};
}

} // namespace dm::settings
