// SPDX-License-Identifier: MIT
#include "tools/dirserver/directoryservice.h"

#include "netcomp/textencoding.h"
#include "platform/cp949.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace dm::dirserver {
namespace {

// All stored organisation text is UTF-8; the wire uses CP949, so every comparison with a form
// value goes through this conversion.
std::string cp(const std::string& utf8) {
    return cp949::fromUtf8(utf8);
}

// A value inside a reply: percent-encoded, so no markup or line end can come through.
std::string encoded(const std::string& cp949Text) {
    // The encoder's buffer is released by CfxFreeEncodeTextData when `out` goes; a null result
    // becomes an empty value.
    std::unique_ptr<char, void (*)(char*)> out(CfxEncodeTextData(cp949Text.c_str()), CfxFreeEncodeTextData);
    return out ? std::string(out.get()) : std::string();
}

// A text the client reads raw (group names, error reasons): CP949 without markup characters.
std::string markupFree(const std::string& utf8) {
    std::string text = cp(utf8);
    // Only '<' and '>' become spaces, so a name such as "a<b>" reads "a b " while every other byte
    // stays as it is.
    for (char& c : text)
        if (c == '<' || c == '>') c = ' ';
    return text;
}

// Reasons go out unencoded, as markup-free text between ERROR tags.
std::string errorXml(const std::string& utf8Reason) {
    return "<ERROR>" + markupFree(utf8Reason) + "</ERROR>\r\n";
}

// A missing or non-string key gives an empty string, which is what makes absent optional fields
// harmless.
std::string text(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toString().toStdString();
}

} // namespace

std::optional<Organisation> parseOrganisation(std::string_view json, std::string& error) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json.data(), qsizetype(json.size())), &parseError);
    // Any valid JSON that is not an object, such as "[]", is refused with its own message, since
    // the parser reports no error for it.
    if (!doc.isObject()) {
        error = parseError.error != QJsonParseError::NoError ? parseError.errorString().toStdString()
                                                             : "the organisation is not a JSON object";
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    Organisation org;
    // Groups and communities are taken as they are: only users are checked, for a missing ID and
    // for duplicate IDs.
    for (const QJsonValue& v : root.value(QLatin1String("groups")).toArray()) {
        const QJsonObject o = v.toObject();
        org.groups.push_back({text(o, "name"), text(o, "parent")});
    }
    std::map<std::string, bool> seen;
    for (const QJsonValue& v : root.value(QLatin1String("users")).toArray()) {
        const QJsonObject o = v.toObject();
        User u;
        u.id = text(o, "id");
        if (u.id.empty()) {
            error = "a user without \"id\"";
            return std::nullopt;
        }
        if (seen[u.id]) {
            error = "two users with the ID \"" + u.id + "\"";
            return std::nullopt;
        }
        seen[u.id] = true;
        u.password = text(o, "password");
        u.name = text(o, "name");
        u.position = text(o, "position");
        u.company = text(o, "company");
        u.department = text(o, "department");
        u.group = text(o, "group");
        u.address = text(o, "address");
        u.email = text(o, "email");
        u.chat = text(o, "chat");
        // A missing or non-numeric "absent" or "absenceType" reads as 0.
        u.absent = o.value(QLatin1String("absent")).toInt();
        u.absenceMessage = text(o, "absenceMessage");
        u.absenceType = o.value(QLatin1String("absenceType")).toInt();
        u.lastAccess = text(o, "lastAccess");
        org.users.push_back(std::move(u));
    }
    for (const QJsonValue& v : root.value(QLatin1String("communities")).toArray()) {
        const QJsonObject o = v.toObject();
        CommunityDefinition c;
        c.name = text(o, "name");
        for (const QJsonValue& m : o.value(QLatin1String("members")).toArray())
            c.members.push_back(m.toString().toStdString());
        org.communities.push_back(std::move(c));
    }
    return org;
}

// Splits on '&', then on the first '=' of each pair, so "UID=a&b=c&PWD=x=y" gives UID=a, b=c and
// PWD=x=y. Pairs with no '=' or an empty name are skipped; with a repeated name, emplace keeps the
// first value.
std::map<std::string, std::string> parseForm(std::string_view body) {
    std::map<std::string, std::string> fields;
    size_t start = 0;
    // The <= lets the last pair, which has no '&' after it, be read; an empty body runs once with
    // an empty pair and yields nothing.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (eq != std::string_view::npos && eq > 0) {
            const std::string raw(pair.substr(eq + 1));
            std::unique_ptr<char, void (*)(char*)> value(CfxDecodeTextData(raw.c_str()), CfxFreeEncodeTextData);
            fields.emplace(std::string(pair.substr(0, eq)), value ? value.get() : "");
        }
        start = end + 1;
    }
    return fields;
}

// Users are indexed by the CP949 form of their IDs, because logon compares the UID field as it
// arrives from the form.
DirectoryService::DirectoryService(Organisation organisation) : m_org(std::move(organisation)) {
    for (size_t i = 0; i < m_org.users.size(); ++i)
        m_userIndex[cp(m_org.users[i].id)] = i;
}

size_t DirectoryService::sessionCount() const {
    std::lock_guard lock(m_mutex);
    return m_sessions.size();
}

DirectoryService::Reply DirectoryService::handle(std::string_view path, std::string_view body) {
    // The form is parsed before the lock is taken, so only the lookups and session changes are
    // serialised.
    const std::map<std::string, std::string> form = parseForm(body);
    std::lock_guard lock(m_mutex);
    auto field = [&](const char* key) {
        auto it = form.find(key);
        return it == form.end() ? std::string() : it->second;
    };
    const std::string command = field("CMD");
    // A request is handled only when both the script path and its CMD match; anything else is 404
    // with an empty body.
    if (path == "/srvcgi/login.php" && command == "LOGIN") return logon(form);
    if (path == "/srvcgi/logoff.php" && command == "LOGOFF") return logoff(form);
    if (path == "/srvcgi/getadb.php" && command == "GETADB") return communityList(form);
    if (path == "/srvcgi/getadbc.php" && command == "GETCOMM") return community(form);
    if (path == "/srvcgi/getgrp.php" && command == "GETGRP") return group(form);
    if (path == "/srvcgi/findname.php" && command == "FNDNAME") return find(form, false);
    if (path == "/srvcgi/finddepart.php" && command == "FNDDEPT") return find(form, true);
    return {404, "", "text/plain"};
}

// An unknown ID and a wrong password give the same refusal. Credentials are checked before the
// session ID, so a correct logon without SSID gets the missing-session error instead.
DirectoryService::Reply DirectoryService::logon(const std::map<std::string, std::string>& form) {
    auto get = [&](const char* key) {
        auto it = form.find(key);
        return it == form.end() ? std::string() : it->second;
    };
    const std::string ssid = get("SSID");
    auto it = m_userIndex.find(get("UID"));
    if (it == m_userIndex.end() || cp(m_org.users[it->second].password) != get("PWD")) {
        return {200, "ERROR=" + encoded(cp("아이디 또는 비밀번호가 맞지 않습니다.")) + "\r\n"};
    }
    if (ssid.empty()) return {200, "ERROR=" + encoded(cp("세션 ID가 없습니다.")) + "\r\n"};
    User& user = m_org.users[it->second];
    // The desktop's address as it logs on is where colleagues send it memos.
    if (!get("ADDR").empty()) user.address = cp949::toUtf8(get("ADDR"));
    user.lastAccess = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    // The session maps to the CP949 user ID, which validSession compares against the UID field;
    // reusing an SSID replaces its entry.
    m_sessions[ssid] = it->first;
    std::string reply = "SUCCESS=" + encoded(ssid) + "\r\n";
    reply += "NAME=" + encoded(cp(user.name)) + "\r\n";
    reply += "EMAIL=" + encoded(cp(user.email)) + "\r\n";
    reply += "CHAT=" + encoded(cp(user.chat)) + "\r\n";
    reply += "DEPART=" + encoded(cp(user.department)) + "\r\n";
    reply += "OEMVER=1\r\n";
    return {200, reply};
}

// A session is valid when its SSID is known; with userMustMatch, the form's UID also has to be the
// user that session logged on as.
bool DirectoryService::validSession(const std::map<std::string, std::string>& form, bool userMustMatch) const {
    auto ssid = form.find("SSID");
    if (ssid == form.end()) return false;
    auto session = m_sessions.find(ssid->second);
    if (session == m_sessions.end()) return false;
    if (!userMustMatch) return true;
    auto uid = form.find("UID");
    return uid != form.end() && uid->second == session->second;
}

DirectoryService::Reply DirectoryService::logoff(const std::map<std::string, std::string>& form) {
    if (!validSession(form, true)) return {200, "ERROR=" + encoded(cp("로그온 되어 있지 않습니다.")) + "\r\n"};
    // at() cannot throw here: validSession has just found SSID in the form.
    const std::string ssid = form.at("SSID");
    m_sessions.erase(ssid);
    return {200, "SUCCESS=" + encoded(ssid) + "\r\n"};
}

std::string DirectoryService::userXml(const User& u) const {
    // Every value, the ID attribute included, is percent-encoded, so names with quotes or markup
    // characters cannot break the element.
    std::string x = "<USER ID=\"" + encoded(cp(u.id)) + "\">";
    auto add = [&](const char* tag, const std::string& utf8) {
        x += std::string("<") + tag + ">" + encoded(cp(utf8)) + "</" + tag + ">";
    };
    add("NAME", u.name);
    add("POSITION", u.position);
    add("COMPANY", u.company);
    add("DEPART", u.department);
    add("IPADDR", u.address);
    add("EMAIL", u.email);
    add("ABSENT", std::to_string(u.absent));
    add("ABSMSG", u.absenceMessage);
    add("ABSTYPE", std::to_string(u.absenceType));
    add("LASTACCESS", u.lastAccess);
    return x + "</USER>\r\n";
}

namespace {
const char* const kSessionLost = "로그온 정보가 없습니다. 다시 로그온 하십시오.";
const std::string kRootOpen = "<DESKMEMOADDR>\r\n";
const std::string kRootClose = "</DESKMEMOADDR>\r\n";
} // namespace

DirectoryService::Reply DirectoryService::communityList(const std::map<std::string, std::string>& form) {
    // Communities are listed to any logged-on user, in file order, by name only.
    if (!validSession(form, true)) return {200, errorXml(kSessionLost), "text/xml"};
    std::string x = kRootOpen;
    for (const CommunityDefinition& c : m_org.communities)
        x += "<COMM NAME=\"" + encoded(cp(c.name)) + "\"></COMM>\r\n";
    return {200, x + kRootClose, "text/xml"};
}

DirectoryService::Reply DirectoryService::community(const std::map<std::string, std::string>& form) {
    if (!validSession(form, true)) return {200, errorXml(kSessionLost), "text/xml"};
    auto wanted = form.find("COMM");
    for (const CommunityDefinition& c : m_org.communities) {
        // The requested name arrives in CP949 and is compared with each community's converted
        // name; a request with no COMM field matches none and gets the error below.
        if (wanted == form.end() || cp(c.name) != wanted->second) continue;
        std::string x = kRootOpen + "<COMM NAME=\"" + encoded(cp(c.name)) + "\">\r\n";
        for (const std::string& id : c.members) {
            // Members are looked up by ID in listed order; an ID with no user is skipped without
            // an error.
            auto it = m_userIndex.find(cp(id));
            if (it != m_userIndex.end()) x += userXml(m_org.users[it->second]);
        }
        return {200, x + "</COMM>\r\n" + kRootClose, "text/xml"};
    }
    return {200, errorXml("없는 커뮤니티입니다."), "text/xml"};
}

DirectoryService::Reply DirectoryService::group(const std::map<std::string, std::string>& form) {
    // Group and search requests need a known session but not a matching UID.
    if (!validSession(form, false)) return {200, errorXml(kSessionLost), "text/xml"};
    auto grp = form.find("GRP");
    const std::string wanted = grp == form.end() ? std::string() : grp->second;
    const Group* self = nullptr;
    for (const Group& g : m_org.groups)
        if (!wanted.empty() && markupFree(g.name) == wanted) self = &g;
    if (!wanted.empty() && !self) return {200, errorXml("없는 그룹입니다."), "text/xml"};
    std::string x = kRootOpen;
    if (self && !self->parent.empty()) x += "<GRPPAR>" + markupFree(self->parent) + "</GRPPAR>\r\n";
    // With no group asked for, the parent name is empty, so the children below are the groups that
    // have no parent.
    const std::string parentName = self ? self->name : std::string();
    // Each subgroup is a text of its own: the comments between them keep the tree builder from
    // joining them into one text.
    std::string children;
    for (const Group& g : m_org.groups) {
        if (g.parent != parentName || g.name.empty()) continue;
        if (!children.empty()) children += "<!-- -->";
        children += markupFree(g.name);
    }
    if (!children.empty()) x += "<GRPCHILD>" + children + "</GRPCHILD>\r\n";
    // Users are listed only for a named group, and only those whose group is exactly that one.
    if (self)
        for (const User& u : m_org.users)
            if (u.group == self->name) x += userXml(u);
    return {200, x + kRootClose, "text/xml"};
}

DirectoryService::Reply DirectoryService::find(const std::map<std::string, std::string>& form, bool byDepartment) {
    if (!validSession(form, false)) return {200, errorXml(kSessionLost), "text/xml"};
    auto key = form.find(byDepartment ? "DEPART" : "NAME");
    // The wanted text is converted to UTF-8 and matched as a substring, so for example "영업"
    // matches the department "영업팀".
    const std::string wanted = key == form.end() ? std::string() : cp949::toUtf8(key->second);
    std::string people;
    // An empty search string matches nobody, instead of everyone.
    if (!wanted.empty())
        for (const User& u : m_org.users)
            if ((byDepartment ? u.department : u.name).find(wanted) != std::string::npos) people += userXml(u);
    // Nothing found: an empty reply, which desktops report as "no results".
    if (people.empty()) return {200, "", "text/xml"};
    // Matches come in organisation order, wrapped in the same root element as the other listings.
    return {200, kRootOpen + people + kRootClose, "text/xml"};
}

} // namespace dm::dirserver
