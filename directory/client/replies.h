// SPDX-License-Identifier: MIT
// What the directory server answers, read without trusting it: the key=value replies of logon
// and logoff, and the XML replies of the other operations (through the XML component). Every
// text stays CP949 bytes. A reply is read up to its first NUL byte; nothing in it is taken as a
// length or count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm::dirclient {

// A logon or logoff reply: lines "KEY=percent-encoded value", "\n" or "\r\n" line ends, keys
// ignoring case, other keys and lines without '=' ignored.
struct KeyValueReply {
    std::vector<std::string> successValues; // every SUCCESS line's value
    std::optional<std::string> error;       // the last ERROR line's value
    std::string name, email, chat, department;

    // True when one SUCCESS line carries exactly the session ID that was sent: a stale or
    // foreign session ID is a refusal.
    bool confirms(std::string_view sessionId) const;
};
KeyValueReply parseKeyValueReply(std::string_view reply);

// One person of a USER element; every field decoded and trimmed.
struct DirectoryPerson {
    std::string id;
    std::string name;
    std::string position;
    std::string company;
    std::string department;
    std::string address; // IPADDR: the desktop to send memos to; may be empty
    std::string email;
    int32_t absent = 0;
    std::string absenceMessage;
    int32_t absenceType = 0;
    std::string lastAccess;
    bool operator==(const DirectoryPerson&) const = default;
};

struct Community {
    std::string name; // decoded
    std::vector<DirectoryPerson> people;
};

enum class ReplyKind {
    Empty,     // no node at all
    Directory, // a first node DESKMEMOADDR or VELPADADDR
    Error,     // a first node ERROR
    Other,     // a first node of any other name, or text
};

struct DirectoryReply {
    ReplyKind kind = ReplyKind::Empty;
    std::string error;                      // ERROR: its first child's text
    std::vector<Community> communities;     // COMM elements with a non-empty NAME, people inside
    std::vector<DirectoryPerson> people;    // USER elements directly under the root
    std::optional<std::string> parentGroup; // GRPPAR: its last non-empty text
    std::vector<std::string> childGroups;   // each non-empty GRPCHILD text
};
DirectoryReply parseDirectoryReply(std::string_view reply);

// "name[position](company-department)": position in brackets when set, then company and
// department in parentheses, joined by '-' when both are set. The display name of a
// community's person.
std::string communityDisplayName(const DirectoryPerson& person);
// "name [position]": a person row of the organisation chart and search.
std::string chartDisplayName(const DirectoryPerson& person);

} // namespace dm::dirclient
