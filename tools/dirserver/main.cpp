// SPDX-License-Identifier: MIT
// deskmemo-dirserver: serves an organisation described in JSON to the desktops' directory
// client over HTTP. See docs/dirserver.md.
#include "tools/dirserver/directoryservice.h"

#include "platform/inputfile.h"

#include <httplib.h>

#include <QByteArray>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

httplib::Server* g_server = nullptr;

// Installed for SIGINT and SIGTERM: stopping the server makes listen_after_bind return, so main
// ends with status 0.
void stop(int) {
    if (g_server) g_server->stop();
}

// Printed to stdout for --help, with exit status 0, and to stderr for bad arguments.
void printUsage(std::ostream& out) {
    out << "usage: deskmemo-dirserver --org FILE [--listen ADDRESS] [--port N] "
                 "[--http-user USER --http-password PASSWORD]\n"
                 "  --port 0 picks a free port; the line \"listening on ADDRESS:PORT\" tells which.\n";
}

// Status 2 marks a usage error, apart from 1 for an unreadable file, bad JSON or a failed bind.
int usage() {
    printUsage(std::cerr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string orgPath, address = "127.0.0.1", httpUser, httpPassword;
    int port = 8080;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and moves i past it; it gives null when the option
        // is the last argument, and the check below turns that into a usage error.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* value = nullptr;
        if (arg == "--help" || arg == "-h") return printUsage(std::cout), 0;
        if ((arg == "--org" || arg == "--listen" || arg == "--port" || arg == "--http-user" ||
             arg == "--http-password") &&
            !(value = next()))
            return usage();
        if (arg == "--org")
            orgPath = value;
        else if (arg == "--listen")
            address = value;
        else if (arg == "--port") {
            const std::string_view text(value);
            // from_chars must consume the whole text, so "80x" is refused because end stops short;
            // "70000" fails the range check; "0" passes and means any free port.
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
            if (error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
                std::cerr << "deskmemo-dirserver: --port takes a number from 0 to 65535, not \"" << text << "\"\n";
                return 2;
            }
        }
        else if (arg == "--http-user")
            httpUser = value;
        else if (arg == "--http-password")
            httpPassword = value;
        else
            return usage();
    }
    // --org is the only required option; every other option has a default.
    if (orgPath.empty()) return usage();
    std::string json;
    if (!dm::readWholeFile(orgPath, json)) {
        std::cerr << "deskmemo-dirserver: cannot read " << orgPath << "\n";
        return 1;
    }
    std::string error;
    auto org = dm::dirserver::parseOrganisation(json, error);
    if (!org) {
        std::cerr << "deskmemo-dirserver: " << orgPath << ": " << error << "\n";
        return 1;
    }
    // The count is taken before the organisation is moved into the service, for the startup line.
    const size_t people = org->users.size();
    dm::dirserver::DirectoryService service(std::move(*org));

    // With --http-user set, each request must carry exactly this header: "Basic " plus the base64
    // of "user:password". For example, user "a" and password "b" give "Basic YTpi". Without
    // --http-user the string stays empty and the check is off, even if --http-password was given.
    const std::string expectedAuth =
        httpUser.empty() ? std::string()
                         : "Basic " + QByteArray::fromStdString(httpUser + ":" + httpPassword).toBase64().toStdString();
    httplib::Server server;
    // Only POSTs to /srvcgi/ with a lowercase .php name reach the service, and handle chooses the
    // action from the full path.
    server.Post(R"(/srvcgi/[a-z]+\.php)", [&](const httplib::Request& request, httplib::Response& response) {
        if (!expectedAuth.empty() && request.get_header_value("Authorization") != expectedAuth) {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"deskmemo directory\"");
            return;
        }
        // httplib may run this on several worker threads at once; the header declares handle fit
        // for that.
        const auto reply = service.handle(request.path, request.body);
        response.status = reply.status;
        response.set_content(reply.body, reply.contentType.c_str());
    });
    // With port 0, bind_to_any_port picks the port and returns it. Otherwise bind_to_port's
    // success becomes the given port, or -1 on failure. Either way, bound ends up as the real port
    // or -1.
    const int bound = port == 0 ? server.bind_to_any_port(address) : (server.bind_to_port(address, port) ? port : -1);
    if (bound < 0) {
        std::cerr << "deskmemo-dirserver: cannot listen on " << address << ":" << port << "\n";
        return 1;
    }
    g_server = &server;
    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);
    // std::endl flushes the line, so a script waiting for it learns the chosen port before the
    // server blocks.
    std::cout << "listening on " << address << ":" << bound << " (" << people << " people)" << std::endl;
    // Blocks, serving requests, until a signal calls stop.
    server.listen_after_bind();
    return 0;
}
