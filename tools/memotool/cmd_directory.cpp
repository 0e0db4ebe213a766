// SPDX-License-Identifier: MIT
// memotool directory: the directory server from the command line, on the program's own client
// code (logon, community download, organisation chart, search), printing JSON.
#include "command.h"
#include "jsonout.h"

#include "directory/client/communityfiles.h"
#include "directory/client/qt/directoryclient.h"
#include "memo/memostore.h"
#include "platform/cp949.h"
#include "platform/fileutil.h"
#include "platform/registry.h"
#include "shell/settings/settings.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdlib>
#include <iostream>

namespace {

using namespace dm::dirclient;

constexpr const char* kUsage =
    "usage: memotool directory [--server HOST[:PORT]] [--id ID] [--password PW] [--data DIR] [--no-ping]\n"
    "                          logon | communities [FOLDER] | chart [GROUP] | search --name N | --depart D";

std::string utf8(const std::string& cp949) {
    return dm::cp949::toUtf8(cp949);
}

void printPerson(memotool::JsonOut& json, const DirectoryPerson& p) {
    json.beginObject();
    json.field("id", utf8(p.id));
    json.field("name", utf8(p.name));
    json.field("position", utf8(p.position));
    json.field("company", utf8(p.company));
    json.field("department", utf8(p.department));
    json.field("address", utf8(p.address));
    json.field("email", utf8(p.email));
    json.field("absent", p.absent);
    json.field("absenceMessage", utf8(p.absenceMessage));
    json.field("absenceType", p.absenceType);
    json.field("lastAccess", utf8(p.lastAccess));
    json.endObject();
}

int failWith(const QStringList& messages) {
    for (const QString& m : messages)
        std::cerr << "memotool: " << m.toStdString() << "\n";
    return 2;
}

int run(const std::vector<std::string>& args) {
    std::string server, id, password, dataDir, command, operand, searchKind;
    bool idGiven = false, passwordGiven = false, ping = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        bool ok = true;
        if (a == "--server")
            ok = value(server);
        else if (a == "--id")
            ok = idGiven = value(id);
        else if (a == "--password")
            ok = passwordGiven = value(password);
        else if (a == "--data")
            ok = value(dataDir);
        else if (a == "--no-ping")
            ping = false;
        else if (a == "--name" || a == "--depart") {
            searchKind = a;
            ok = value(operand);
        } else if (command.empty())
            command = a;
        else if (operand.empty())
            operand = a;
        else
            ok = false;
        if (!ok) return memotool::fail(kUsage);
    }
    const bool wellFormed = command == "logon"                               ? operand.empty() && searchKind.empty()
                            : command == "communities" || command == "chart" ? searchKind.empty()
                            : command == "search"                            ? !searchKind.empty() && !operand.empty()
                                                                             : false;
    if (!wellFormed) return memotool::fail(kUsage);

    // What is not given comes from the user's settings, as the program takes it.
    if (server.empty() || !idGiven || !passwordGiven) {
        dm::reg::Store store(dm::reg::Store::defaultFolder());
        dm::settings::Environment env;
        const dm::settings::Settings s = dm::settings::load(store, env);
        if (server.empty()) server = s.serverAddr;
        if (!idGiven) id = s.srvMyId;
        if (!passwordGiven) password = s.srvMyPwd;
    }
    if (server.empty()) return memotool::fail("no server: give --server or set ServerAddr");
    const std::filesystem::path data = command == "communities" && !operand.empty() ? std::filesystem::path(operand)
                                       : !dataDir.empty()                           ? std::filesystem::path(dataDir)
                                                          : dm::resolveAppHome({}) / dm::memo::kDataRootName;

    int argc = 1;
    char name[] = "memotool";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    DirectoryClient client(ClientConfig{QString::fromStdString(server), "", data});
    if (!ping) client.setHostCheck([](const std::string&) { return true; });
    QEventLoop loop;
    Outcome outcome;
    ListingOutcome listing;
    auto take = [&](const Outcome& o) {
        outcome = o;
        loop.quit();
    };
    auto takeListing = [&](const ListingOutcome& o) {
        listing = o;
        loop.quit();
    };
    QObject::connect(&client, &DirectoryClient::logonFinished, take);
    QObject::connect(&client, &DirectoryClient::logoffFinished, take);
    QObject::connect(&client, &DirectoryClient::downloadFinished, take);
    QObject::connect(&client, &DirectoryClient::groupFinished, takeListing);
    QObject::connect(&client, &DirectoryClient::searchFinished, takeListing);

    client.logon(dm::cp949::fromUtf8(id), dm::cp949::fromUtf8(password));
    loop.exec();
    if (!outcome.ok) return failWith(outcome.messages);

    memotool::JsonOut json(std::cout);
    int rc = 0;
    if (command == "logon") {
        const KeyValueReply& r = client.logonReply();
        json.beginObject();
        json.field("id", id);
        json.field("session", client.sessionId());
        json.field("name", utf8(r.name));
        json.field("email", utf8(r.email));
        json.field("chat", utf8(r.chat));
        json.field("department", utf8(r.department));
        json.endObject();
        json.finish();
    } else if (command == "communities") {
        std::error_code ec;
        std::filesystem::create_directories(data, ec);
        client.downloadCommunities();
        loop.exec();
        if (!outcome.messages.isEmpty()) rc = failWith(outcome.messages);
        json.beginObject();
        json.field("folder", data.string());
        json.beginArray("communities");
        for (const std::string& c : listCommunityFiles(data)) {
            json.beginObject();
            json.field("name", c);
            json.field(
                "people",
                int64_t(readCommunityFile(data, c).value_or(std::vector<dm::abook::DirectoryPersonRecord>{}).size()));
            json.endObject();
        }
        json.endArray();
        json.endObject();
        json.finish();
    } else {
        if (command == "chart")
            client.requestGroup(dm::cp949::fromUtf8(operand));
        else
            client.search(searchKind == "--depart", dm::cp949::fromUtf8(operand));
        loop.exec();
        if (!listing.ok) rc = failWith({listing.message.isEmpty() ? listing.status : listing.message});
        json.beginObject();
        json.field("status", listing.status.toStdString());
        if (command == "chart") {
            json.field("parent", listing.parentGroup ? utf8(*listing.parentGroup) : std::string());
            json.beginArray("groups");
            for (const std::string& g : listing.childGroups)
                json.field(std::string_view(), utf8(g));
            json.endArray();
        }
        json.beginArray("people");
        for (const DirectoryPerson& p : listing.people)
            printPerson(json, p);
        json.endArray();
        json.endObject();
        json.finish();
    }
    client.logoff();
    loop.exec();
    return rc;
}

} // namespace

REGISTER_COMMAND("directory",
                 "directory [--server H[:P]] [--id ID] [--password PW] logon|communities [DIR]|chart [GROUP]|search "
                 "--name N|--depart D  the directory server as JSON",
                 run);
