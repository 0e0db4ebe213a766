// SPDX-License-Identifier: MIT
#include "directory/client/requests.h"

#include "platform/cp949.h"

#include <gtest/gtest.h>

using namespace dm::dirclient;

// Each operation has its own field order, for example SSID before UID for Logoff but UID first for
// Group. Each also has its own script path under srvcgi on the given host.
TEST(DirectoryRequests, FormsCarryTheirFieldsInOrder) {
    const RequestFields f{.userId = "kim",
                          .password = "pw",
                          .sessionId = "{AB-CD}",
                          .ownAddress = "10.1.2.3",
                          .community = "c",
                          .group = "g",
                          .name = "n",
                          .department = "d"};
    const struct {
        Operation op;
        const char* form;
        const char* url;
    } cases[] = {
        {Operation::Logon, "CMD=LOGIN&UID=kim&PWD=pw&SSID={AB-CD}&ADDR=10.1.2.3", "http://h:81/srvcgi/login.php"},
        {Operation::Logoff, "CMD=LOGOFF&SSID={AB-CD}&UID=kim", "http://h:81/srvcgi/logoff.php"},
        {Operation::Communities, "CMD=GETADB&SSID={AB-CD}&UID=kim", "http://h:81/srvcgi/getadb.php"},
        {Operation::Community, "CMD=GETCOMM&SSID={AB-CD}&UID=kim&COMM=c", "http://h:81/srvcgi/getadbc.php"},
        {Operation::Group, "CMD=GETGRP&UID=kim&SSID={AB-CD}&GRP=g", "http://h:81/srvcgi/getgrp.php"},
        {Operation::FindName, "CMD=FNDNAME&UID=kim&SSID={AB-CD}&NAME=n", "http://h:81/srvcgi/findname.php"},
        {Operation::FindDepart, "CMD=FNDDEPT&UID=kim&SSID={AB-CD}&DEPART=d", "http://h:81/srvcgi/finddepart.php"},
    };
    for (const auto& c : cases) {
        // value_or turns a refused form into a visible mismatch instead of an exception.
        EXPECT_EQ(formText(c.op, f).value_or("<refused>"), c.form);
        EXPECT_EQ(scriptUrl(c.op, "h:81"), c.url);
    }
}

TEST(DirectoryRequests, BodyEncodesValuesButNotSeparators) {
    RequestFields f;
    f.userId = "a&b=c"; // reaches the server unescaped and splits its fields
    f.sessionId = "{1A-2B}";
    f.community = dm::cp949::fromUtf8("영업 부"); // BF B5 BE F7 20 BA CE
    // Encoding covers COMM here: lowercase hex, and the space becomes %20, not '+'.
    EXPECT_EQ(requestBody(Operation::Community, f).value_or(""),
              "CMD=GETCOMM&SSID={1A-2B}&UID=a&b=c&COMM=%bf%b5%be%f7%20%ba%ce");
}

// A form of exactly kMaxFormLength characters is accepted; one more is refused.
TEST(DirectoryRequests, FormOfTheBufferSizeOrMoreIsRefused) {
    RequestFields f;
    f.sessionId = "S";
    f.userId = "U";
    const std::string prefix = "CMD=FNDNAME&UID=U&SSID=S&NAME=";
    // Sized so that the prefix plus the name is exactly kMaxFormLength.
    f.name.assign(kMaxFormLength - prefix.size(), 'x');
    ASSERT_TRUE(formText(Operation::FindName, f));
    EXPECT_EQ(formText(Operation::FindName, f)->size(), kMaxFormLength);
    f.name += 'x';
    EXPECT_FALSE(formText(Operation::FindName, f));
    // requestBody refuses whenever formText does.
    EXPECT_FALSE(requestBody(Operation::FindName, f));
    f.name = std::string("a\0b", 3); // a NUL would end the form early
    EXPECT_FALSE(requestBody(Operation::FindName, f));
}
