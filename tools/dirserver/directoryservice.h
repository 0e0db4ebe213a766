// SPDX-License-Identifier: MIT
// A directory server for offices that have none, and for our tests: an organisation (groups,
// communities, people with passwords) read from JSON, answering the client's form requests
// under /srvcgi/ with key=value and XML replies in CP949. No sockets here: the program in
// main.cpp puts it on HTTP.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm::dirserver {

// Texts in UTF-8, as the JSON holds them.
struct User {
    std::string id, password, name, position, company, department, group, address, email, chat;
    int absent = 0;
    std::string absenceMessage;
    int absenceType = 0;
    std::string lastAccess;
};

struct Group {
    std::string name;
    std::string parent; // empty: a top-level group
};

struct CommunityDefinition {
    std::string name;
    std::vector<std::string> members; // user IDs, in the order listed
};

struct Organisation {
    std::vector<Group> groups;
    std::vector<User> users;
    std::vector<CommunityDefinition> communities;
};

// Reads the JSON description (see docs/dirserver.md); nullopt with `error` when it is not an
// object of the expected shape, a user has no ID, or two users share one.
std::optional<Organisation> parseOrganisation(std::string_view json, std::string& error);

// The form fields of a request body: "KEY=value&..." with each value percent-decoded. A value
// holding '&' or '=' arrives split, exactly as desktops send it.
std::map<std::string, std::string> parseForm(std::string_view body);

class DirectoryService {
public:
    explicit DirectoryService(Organisation organisation);

    struct Reply {
        int status = 200;
        std::string body; // CP949
        std::string contentType = "text/plain";
    };
    // Answers one request for `path` ("/srvcgi/login.php" ...) with its body. Safe to call from
    // several threads.
    Reply handle(std::string_view path, std::string_view body);

    // The sessions now open (for tests and the log).
    size_t sessionCount() const;

private:
    Reply logon(const std::map<std::string, std::string>& form);
    Reply logoff(const std::map<std::string, std::string>& form);
    Reply communityList(const std::map<std::string, std::string>& form);
    Reply community(const std::map<std::string, std::string>& form);
    Reply group(const std::map<std::string, std::string>& form);
    Reply find(const std::map<std::string, std::string>& form, bool byDepartment);
    bool validSession(const std::map<std::string, std::string>& form, bool userMustMatch) const;
    std::string userXml(const User& user) const;

    mutable std::mutex m_mutex;
    Organisation m_org;
    std::map<std::string, size_t> m_userIndex;     // ID (CP949) -> users index
    std::map<std::string, std::string> m_sessions; // session ID -> user ID (CP949)
};

} // namespace dm::dirserver
