// SPDX-License-Identifier: MIT
#include "shell/settings/addressbooksettings.h"

#include <gtest/gtest.h>

#include "platform/cp949.h"

using namespace dm::settings;

// UseAddress1 = 1 makes AddressBook2 the current folder, as the first expectation shows.
TEST(AddressBookSettings, TheSettingsGiveTheFoldersAndTheOwnEntryInCp949) {
    Settings s;
    s.owner = "나";
    s.id = "me";
    s.eMail = "메일";
    s.useAddress1 = 1;
    s.addressBook1 = "/books/one";
    s.addressBook2 = "/books/two";
    dm::abook::BookFolders f = bookFolders(s, "/data");
    EXPECT_EQ(dm::abook::currentBookFolder(f), "/books/two");
    dm::abook::OwnIdentity own = ownIdentity(s, "10.0.0.5");
    EXPECT_EQ(own.name, dm::cp949::fromUtf8("나"));
    EXPECT_EQ(own.email, dm::cp949::fromUtf8("메일"));
    // An ASCII address has the same bytes in CP949 and UTF-8, so it can be compared directly.
    EXPECT_EQ(own.address, "10.0.0.5");
    f.useAddress1 = 2;
    f.book1 = "/elsewhere";
    // The changed number and first folder must come back into the settings as a UInt32 and a path
    // string.
    storeBookFolders(f, s);
    EXPECT_EQ(s.useAddress1, 2u);
    EXPECT_EQ(s.addressBook1, "/elsewhere");
}
