// SPDX-License-Identifier: MIT
#include "directory/client/requests.h"

#include "netcomp/textencoding.h"

namespace dm::dirclient {

// Maps each operation to its script path under /srvcgi/. The trailing empty string is reached only
// for a value outside the enum, since every listed operation returns inside the switch.
const char* scriptPath(Operation operation) {
    switch (operation) {
    case Operation::Logon:
        return "/srvcgi/login.php";
    case Operation::Logoff:
        return "/srvcgi/logoff.php";
    case Operation::Communities:
        return "/srvcgi/getadb.php";
    case Operation::Community:
        return "/srvcgi/getadbc.php";
    case Operation::Group:
        return "/srvcgi/getgrp.php";
    case Operation::FindName:
        return "/srvcgi/findname.php";
    case Operation::FindDepart:
        return "/srvcgi/finddepart.php";
    }
    return "";
}

std::string scriptUrl(Operation operation, std::string_view host) {
    return "http://" + std::string(host) + scriptPath(operation);
}

// Values are pasted in raw, so any '&' or '=' they hold stays unescaped; an operation outside the
// enum leaves the form empty and it is returned empty. The limit applies to the whole form: 1023
// bytes pass, 1024 are refused.
std::optional<std::string> formText(Operation operation, const RequestFields& f) {
    std::string form;
    switch (operation) {
    case Operation::Logon:
        form = "CMD=LOGIN&UID=" + f.userId + "&PWD=" + f.password + "&SSID=" + f.sessionId + "&ADDR=" + f.ownAddress;
        break;
    case Operation::Logoff:
        form = "CMD=LOGOFF&SSID=" + f.sessionId + "&UID=" + f.userId;
        break;
    case Operation::Communities:
        form = "CMD=GETADB&SSID=" + f.sessionId + "&UID=" + f.userId;
        break;
    case Operation::Community:
        form = "CMD=GETCOMM&SSID=" + f.sessionId + "&UID=" + f.userId + "&COMM=" + f.community;
        break;
    case Operation::Group:
        form = "CMD=GETGRP&UID=" + f.userId + "&SSID=" + f.sessionId + "&GRP=" + f.group;
        break;
    case Operation::FindName:
        form = "CMD=FNDNAME&UID=" + f.userId + "&SSID=" + f.sessionId + "&NAME=" + f.name;
        break;
    case Operation::FindDepart:
        form = "CMD=FNDDEPT&UID=" + f.userId + "&SSID=" + f.sessionId + "&DEPART=" + f.department;
        break;
    }
    // A NUL inside a value would end the form early on any desktop: refuse it too.
    if (form.size() > kMaxFormLength || form.find('\0') != std::string::npos) return std::nullopt;
    return form;
}

// The form is encoded whole. A null result from the encoder becomes nullopt, like a form refused
// by formText.
std::optional<std::string> requestBody(Operation operation, const RequestFields& fields) {
    std::optional<std::string> form = formText(operation, fields);
    if (!form) return std::nullopt;
    char* encoded = CfxEncodeTextData(form->c_str());
    if (!encoded) return std::nullopt;
    // The encoded text is copied into the string before the encoder's buffer is handed back to
    // CfxFreeEncodeTextData.
    std::string body(encoded);
    CfxFreeEncodeTextData(encoded);
    return body;
}

} // namespace dm::dirclient
