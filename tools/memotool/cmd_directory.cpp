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

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

namespace {

using namespace dm::dirclient;

// memotool::fail shows this text whenever the arguments don't parse or don't fit the chosen
// command.
constexpr const char* kUsage =
    "usage: memotool directory [--server HOST[:PORT]] [--id ID] [--password PW] [--data DIR] [--no-ping]\n"
    "                          logon | communities [FOLDER] | chart [GROUP] | search --name N | --depart D\n"
    "A server that asks for an HTTP password is asked on the terminal, else given the ID and password.";

std::string utf8(const std::string& cp949) {
    return dm::cp949::toUtf8(cp949);
}

// Writes one chart or search result as a JSON object. Text fields are converted from CP949; the
// absence numbers are printed as they are.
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

// A line typed on the terminal after `prompt`, not echoed when `secret`; nullopt without a
// terminal or at its end.
std::optional<std::string> askTerminal(const std::string& prompt, bool secret) {
    // Opens the controlling terminal rather than stdin, so prompting still works when stdin or
    // stdout is redirected. A process with no terminal gets nullopt.
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return std::nullopt;
    termios saved{};
    // Echo is turned off only when the current settings could be read, so they can be put back
    // afterwards.
    const bool hide = secret && tcgetattr(tty, &saved) == 0;
    if (hide) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(tty, TCSANOW, &quiet);
    }
    // The prompt goes to the terminal, not stdout, so it stays out of the JSON output.
    [[maybe_unused]] ssize_t n = ::write(tty, prompt.data(), prompt.size());
    std::string line;
    char c = 0;
    bool ended = false;
    // Bounded: nobody types a password of 4 KB.
    while (line.size() < 4096) {
        // Reads one byte at a time so nothing past the newline is consumed; a read error or end of
        // input ends the loop.
        if (::read(tty, &c, 1) != 1) {
            ended = true;
            break;
        }
        if (c == '\n') break;
        line += c;
    }
    // Restores echo, then writes the newline that Enter did not echo while it was off.
    if (hide) {
        tcsetattr(tty, TCSANOW, &saved);
        n = ::write(tty, "\n", 1);
    }
    ::close(tty);
    // End of input with nothing typed counts as no answer. Text that ended without a newline is
    // still returned.
    if (ended && line.empty()) return std::nullopt;
    // Drops the carriage return left by terminals that send CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The answer to a server that wants an HTTP password (status 401). From a terminal the user is
// asked (up to three times); otherwise the ID and password given or set are offered once.
HttpExchange::PasswordQuestion httpPasswordQuestion(const std::string& id, const std::string& password,
                                                    bool passwordGiven) {
    // Whether stdin is a terminal is checked once, when the question is built, not on each 401.
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    // The lambda's call operator is const, so the round counter lives behind a shared pointer.
    // Each call is one round.
    auto asked = std::make_shared<int>(0);
    return [=](const QUrl& url, const QString& realm, QString& user, QString& secret) {
        const int round = (*asked)++;
        // Without a terminal, the ID and password are offered on round 0 and every later round is
        // refused. With a terminal and --password, round 0 offers them silently and the following
        // rounds ask.
        if (!terminal || (passwordGiven && round == 0)) {
            if (round > 0) return false;
            user = QString::fromStdString(id);
            secret = QString::fromStdString(password);
            return true;
        }
        // This allows three asked rounds. Without --password the limit is 3, so rounds 0-2 ask.
        // With it the limit is 4, so rounds 1-3 ask and round 4 returns false.
        if (round >= 3 + (passwordGiven ? 1 : 0)) return false;
        const std::string where = url.host().toStdString() + (realm.isEmpty() ? "" : " (" + realm.toStdString() + ")");
        // An empty answer keeps the ID shown in brackets.
        const std::optional<std::string> name = askTerminal("user for " + where + " [" + id + "]: ", false);
        // End of input at either prompt gives up the HTTP login.
        if (!name) return false;
        const std::optional<std::string> typed = askTerminal("password: ", true);
        if (!typed) return false;
        user = QString::fromStdString(name->empty() ? id : *name);
        secret = QString::fromStdString(*typed);
        return true;
    };
}

// Prints each message on its own line and returns status 2, the same as a usage failure.
int failWith(const QStringList& messages) {
    for (const QString& m : messages)
        std::cerr << "memotool: " << m.toStdString() << "\n";
    return 2;
}

int run(const std::vector<std::string>& args) {
    std::string server, id, password, dataDir, command, operand, searchKind;
    bool idGiven = false, passwordGiven = false, ping = true;
    // The first bare word is the command and the second its operand; a third bare word is a usage
    // error. --name and --depart fill the operand too and record which search was asked for.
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
        // An option given as the last argument, with no value after it, also ends here.
        if (!ok) return memotool::fail(kUsage);
    }
    // Accepted forms: logon alone; communities or chart with an optional folder or group; search
    // only with --name or --depart and its value. Because --name fills the operand, "search --name
    // X" passes, while "chart --name X" fails on searchKind.
    const bool wellFormed = command == "logon"                               ? operand.empty() && searchKind.empty()
                            : command == "communities" || command == "chart" ? searchKind.empty()
                            : command == "search"                            ? !searchKind.empty() && !operand.empty()
                                                                             : false;
    if (!wellFormed) return memotool::fail(kUsage);

    // What is not given comes from the user's settings, as the program takes it.
    if (server.empty() || !idGiven || !passwordGiven) {
        // Settings are loaded only when something is missing, and options given on the command
        // line override them.
        dm::reg::Store store(dm::reg::Store::defaultFolder());
        dm::settings::Environment env;
        const dm::settings::Settings s = dm::settings::load(store, env);
        if (server.empty()) server = s.serverAddr;
        if (!idGiven) id = s.srvMyId;
        if (!passwordGiven) password = s.srvMyPwd;
    }
    if (server.empty()) return memotool::fail("no server: give --server or set ServerAddr");
    // The community folder comes from the communities operand first, then --data, then the data
    // root under the application home.
    const std::filesystem::path data = command == "communities" && !operand.empty() ? std::filesystem::path(operand)
                                       : !dataDir.empty()                           ? std::filesystem::path(dataDir)
                                                          : dm::resolveAppHome({}) / dm::memo::kDataRootName;

    // QCoreApplication needs an argc and argv that outlive it; a writable local array supplies
    // argv[0].
    int argc = 1;
    char name[] = "memotool";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    DirectoryClient client(ClientConfig{QString::fromStdString(server), "", data});
    // --no-ping replaces the client's host check with one that accepts every host.
    if (!ping) client.setHostCheck([](const std::string&) { return true; });
    client.setPasswordQuestion(httpPasswordQuestion(id, password, passwordGiven));
    // Each request runs asynchronously. Its finished signal stores the result and quits this loop,
    // so each loop.exec() below waits for one reply.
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
    // Logon, logoff and download report into the shared Outcome; chart and search report into
    // ListingOutcome.
    QObject::connect(&client, &DirectoryClient::logonFinished, take);
    QObject::connect(&client, &DirectoryClient::logoffFinished, take);
    QObject::connect(&client, &DirectoryClient::downloadFinished, take);
    QObject::connect(&client, &DirectoryClient::groupFinished, takeListing);
    QObject::connect(&client, &DirectoryClient::searchFinished, takeListing);

    // The ID and password arrive in UTF-8 and are sent as CP949.
    client.logon(dm::cp949::fromUtf8(id), dm::cp949::fromUtf8(password));
    loop.exec();
    // Every command needs the logon. A failed logon returns status 2 before any JSON is written.
    if (!outcome.ok) return failWith(outcome.messages);

    memotool::JsonOut json(std::cout);
    int rc = 0;
    if (command == "logon") {
        // The ID is printed as given in UTF-8; the other fields come from the server's CP949
        // reply.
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
        // The folder is created before the download; any error is left in ec and not reported.
        std::filesystem::create_directories(data, ec);
        client.downloadCommunities();
        loop.exec();
        // Download messages set status 2, but the listing of what is on disk is still printed.
        if (!outcome.messages.isEmpty()) rc = failWith(outcome.messages);
        json.beginObject();
        json.field("folder", data.string());
        json.beginArray("communities");
        // People counts come from reading each file back; a file that cannot be read counts as 0.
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
        // Without an operand, chart asks for the empty group name.
        if (command == "chart")
            client.requestGroup(dm::cp949::fromUtf8(operand));
        else
            client.search(searchKind == "--depart", dm::cp949::fromUtf8(operand));
        loop.exec();
        // A failed listing sets status 2 but still prints the JSON. The error line is the message,
        // or the status text when the message is empty.
        if (!listing.ok) rc = failWith({listing.message.isEmpty() ? listing.status : listing.message});
        json.beginObject();
        json.field("status", listing.status.toStdString());
        if (command == "chart") {
            // When there is no parent group, an empty string is printed.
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
    // Logoff runs after the output whatever rc holds; its outcome replaces the stored one but is
    // not checked.
    client.logoff();
    loop.exec();
    return rc;
}

} // namespace

REGISTER_COMMAND("directory",
                 "directory [--server H[:P]] [--id ID] [--password PW] logon|communities [DIR]|chart [GROUP]|search "
                 "--name N|--depart D  the directory server as JSON",
                 run);
