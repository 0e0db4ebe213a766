// SPDX-License-Identifier: MIT
// A directory server for the client tests: cpp-httplib on its own thread at a loopback address
// of this process and a free port, answering with the directory server's own service unless a
// test script answers first (the ways a server can misbehave).
#pragma once

#include "tools/dirserver/directoryservice.h"

#include "testsupport/loopback.h"

#include <httplib.h>

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dm::test {

// Three users with the passwords the tests log on with. The community "../x" tests that file names
// stay inside the data folder.
inline const char* const kTestOrganisation = R"({
 "groups": [{"name": "본사"}, {"name": "영업팀", "parent": "본사"}],
 "users": [
  {"id": "kim", "password": "pw1", "name": "김철수", "position": "과장", "company": "A", "group": "영업팀",
   "department": "영업팀", "address": "10.0.0.1"},
  {"id": "lee", "password": "pw2", "name": "이영희", "department": "개발팀", "group": "본사"},
  {"id": "park", "password": "pw3", "name": "박민수", "department": "영업팀", "group": "영업팀", "address": "10.0.0.3"}
 ],
 "communities": [{"name": "영업 모임", "members": ["kim", "park"]}, {"name": "../x", "members": ["lee"]}]
})";

class DirectoryTestServer {
public:
    using Script = std::function<bool(const httplib::Request&, httplib::Response&)>;

    DirectoryTestServer() {
        std::string error;
        m_service = std::make_unique<dm::dirserver::DirectoryService>(
            *dm::dirserver::parseOrganisation(kTestOrganisation, error));
        // The body is recorded and the script copied under the lock, but the script runs outside
        // it, so a script may call hold() without deadlocking on m_mutex.
        m_server.Post(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            Script script;
            {
                std::lock_guard lock(m_mutex);
                m_bodies.push_back(request.body);
                script = m_script;
            }
            // A script that returns true has written the whole response; false falls through to
            // the service.
            if (script && script(request, response)) return;
            const auto reply = m_service->handle(request.path, request.body);
            response.status = reply.status;
            response.set_content(reply.body, reply.contentType.c_str());
        });
        m_address = loopbackAddress(25).toStdString();
        // bind_to_any_port picks a free port on that address.
        m_port = m_server.bind_to_any_port(m_address);
        // listen_after_bind blocks, so it runs on its own thread until stop().
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // The constructor waits until the server runs, so a request sent right after construction
        // finds it listening.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~DirectoryTestServer() {
        // Releasing first lets any handler waiting in hold() return, so stop() and join() are not
        // delayed by up to 20 seconds.
        release();
        m_server.stop();
        m_thread.join();
    }
    // "address:port", the form the tests put into serverAddress.
    QString host() const { return QStringLiteral("%1:%2").arg(QString::fromStdString(m_address)).arg(m_port); }
    void script(Script s) {
        std::lock_guard lock(m_mutex);
        m_script = std::move(s);
    }
    std::vector<std::string> bodies() {
        std::lock_guard lock(m_mutex);
        return m_bodies;
    }
    // Holds a handler until release() (or the server goes).
    void hold() {
        std::unique_lock lock(m_mutex);
        // Waits at most 20 seconds. m_released is never reset, so after one release every later
        // hold returns at once.
        m_cv.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }

private:
    std::unique_ptr<dm::dirserver::DirectoryService> m_service;
    httplib::Server m_server;
    std::string m_address;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
    Script m_script;
    std::vector<std::string> m_bodies;
};

} // namespace dm::test
