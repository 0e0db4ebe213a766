// SPDX-License-Identifier: MIT
// What the directory client sends: the script URL of each operation and its request body, a
// form text whose separators stay as they are and whose values are percent-encoded whole.
// Plain C++; no I/O.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dm::dirclient {

enum class Operation {
    Logon,       // login.php
    Logoff,      // logoff.php
    Communities, // getadb.php: the list of communities
    Community,   // getadbc.php: one community's people
    Group,       // getgrp.php: one group of the organisation chart
    FindName,    // findname.php
    FindDepart,  // finddepart.php
};

// Windows desktops build the form in a 1024-byte buffer, so a form text of 1024 bytes or more
// is refused rather than cut (a cut form would send a wrong field value).
inline constexpr size_t kMaxFormLength = 1023;

// The values a request may carry, CP949 bytes. Each operation takes the fields it needs.
struct RequestFields {
    std::string userId;
    std::string password;
    std::string sessionId;
    std::string ownAddress; // logon: this desktop's address
    std::string community;  // Community
    std::string group;      // Group; empty asks for the top of the chart
    std::string name;       // FindName
    std::string department; // FindDepart
};

// "http://HOST/srvcgi/<script>"; host may carry ":PORT".
std::string scriptUrl(Operation operation, std::string_view host);
// The script's path alone ("/srvcgi/login.php"), for servers.
const char* scriptPath(Operation operation);

// The form text before encoding ("CMD=LOGIN&UID=...&..."); nullopt when it is longer than
// kMaxFormLength.
std::optional<std::string> formText(Operation operation, const RequestFields& fields);
// The body sent: formText passed whole through CfxEncodeTextData. Values holding '&' or '='
// keep them unescaped, as every desktop sends them. nullopt when the form is too long.
std::optional<std::string> requestBody(Operation operation, const RequestFields& fields);

} // namespace dm::dirclient
