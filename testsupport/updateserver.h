// SPDX-License-Identifier: MIT
// A real HTTP server on loopback for the update tests (cpp-httplib on its own thread, on a port
// the system picks): it answers as an update server does, and in the ways one can fail.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace dm::test {

// Serves every route from the handlers the constructor registers, on a thread of its own; tests
// set replies and files through the setters, and both sides share m_mutex. The slow and silent
// handlers block on m_wake until release() or a 10-second timeout.
class UpdateServer {
public:
    UpdateServer() {
        // The reply of a check, per product key in lower case: /<key>/check.php.
        m_server.Get(R"(/(\w+)/check\.php)", [this](const httplib::Request& request, httplib::Response& response) {
            // Handlers run on the server's threads, so every read of the maps and counters takes
            // the same lock as the setters.
            std::lock_guard lock(m_mutex);
            auto it = m_replies.find(request.matches[1]);
            if (it == m_replies.end()) {
                response.status = 404;
                return;
            }
            // Only answered checks are counted: a product with no reply gets 404 and leaves
            // m_checks unchanged.
            ++m_checks;
            m_lastUserAgent = request.get_header_value("User-Agent");
            response.set_content(it->second, "text/xml");
        });
        // Files by path.
        m_server.Get(R"(/files/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            auto it = m_files.find(request.matches[1]);
            if (it == m_files.end()) {
                response.status = 404;
                return;
            }
            response.set_content(it->second, "application/octet-stream");
        });
        // Ends on /files/payload, so the payload has to be set with setFile(\"payload\", ...) for
        // the redirect to lead anywhere.
        m_server.Get("/redirect-once", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/files/payload", 302);
        });
        // Two hops: /redirect-twice to /redirect-once, then on to /files/payload.
        m_server.Get("/redirect-twice", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/redirect-once", 301);
        });
        // A redirect to a scheme other than HTTP.
        m_server.Get("/redirect-ftp", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("ftp://127.0.0.1/payload", 303);
        });
        // A Location header that cannot be parsed as a URL: the bracketed IPv6 host is never
        // closed.
        m_server.Get("/redirect-bad", [](const httplib::Request&, httplib::Response& response) {
            response.status = 302;
            response.set_header("Location", "http://[::1/payload");
        });
        // A redirect status with no Location header at all.
        m_server.Get("/redirect-nowhere", [](const httplib::Request&, httplib::Response& response) {
            response.status = 302;
        });
        // Announces 100000 bytes and breaks off after 1000.
        m_server.Get("/broken", [](const httplib::Request&, httplib::Response& response) {
            // The length announced is 100000, but at offset 1000 the provider returns false, so
            // only the first 1000 bytes ever go out before the connection ends.
            response.set_content_provider(100000, "application/octet-stream",
                                          [](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset >= 1000) return false;
                                              const std::string part(1000, 'b');
                                              sink.write(part.data(), part.size());
                                              return true;
                                          });
        });
        // Sends a first piece, then waits until the test lets it go (or a few seconds pass).
        m_server.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            // The first call, at offset 0, writes 4096 bytes at once; each later call first waits
            // for release(), or up to 10 seconds, then writes another piece.
            response.set_content_provider(200000, "application/octet-stream",
                                          [this](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset > 0) waitForRelease();
                                              const std::string part(4096, 's');
                                              sink.write(part.data(), part.size());
                                              return offset < 200000;
                                          });
        });
        // 100 MB, counting what the client really took before it hung up: a first small piece,
        // a pause, then the rest as fast as it goes.
        m_server.Get("/huge", [this](const httplib::Request&, httplib::Response& response) {
            // Pieces are 1024 bytes at offset 0, then 64 KiB each; the single 200 ms sleep at
            // offset 1024 lets the client react after the first piece. kHugeBytes is 100 << 20 =
            // 104857600 bytes.
            response.set_content_provider(kHugeBytes, "text/xml", [this](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset == 1024) std::this_thread::sleep_for(std::chrono::milliseconds(200));
                const std::string part(offset == 0 ? 1024 : 64 * 1024, 'h');
                // A failed write means the client has hung up, so the piece is not counted and the
                // provider stops.
                if (!sink.write(part.data(), part.size())) return false;
                m_hugeSent += part.size();
                return true;
            });
        });
        // A valid check reply, one byte every 100 ms.
        m_server.Get(R"(/trickle/(\w+)/check\.php)", [](const httplib::Request&, httplib::Response& response) {
            // The same acknowledgement body the silent handler sends, so both routes carry a valid
            // reply once it arrives.
            static const std::string body = "<VELUPDATE RES=\"ACK\"><VER>9.9.9.9</VER></VELUPDATE>";
            // Each provider call sleeps 100 ms and writes just the byte at `offset`, so the body's
            // length in bytes sets how many tenths of a second the reply takes.
            response.set_content_provider(body.size(), "text/xml", [](size_t offset, size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return sink.write(body.data() + offset, 1);
            });
        });
        // Answers nothing until the test lets it go.
        m_server.Get(R"(/silent/(\w+)/check\.php)", [this](const httplib::Request&, httplib::Response& response) {
            // Blocks this server thread until release(), or for at most 10 seconds, before any
            // header is sent.
            waitForRelease();
            response.set_content("<VELUPDATE RES=\"ACK\"><VER>9.9.9.9</VER></VELUPDATE>", "text/xml");
        });
        // The port is bound here, before the thread starts, so url() and port() are usable as soon
        // as the constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }

    ~UpdateServer() {
        // Waking blocked handlers before stop() lets their threads finish; otherwise join() could
        // wait out their 10-second timeouts.
        release();
        m_server.stop();
        m_thread.join();
    }

    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int port() const { return m_port; }

    // Setting the same key twice replaces the earlier reply.
    void setReply(const std::string& productLower, const std::string& xml) {
        std::lock_guard lock(m_mutex);
        m_replies[productLower] = xml;
    }
    void setFile(const std::string& path, const std::string& bytes) {
        std::lock_guard lock(m_mutex);
        m_files[path] = bytes;
    }
    static constexpr size_t kHugeBytes = 100u << 20;
    // Atomic, so it can be read without the lock while the /huge handler is still writing.
    size_t hugeSent() const { return m_hugeSent; }
    int checks() const {
        std::lock_guard lock(m_mutex);
        return m_checks;
    }
    std::string lastUserAgent() const {
        std::lock_guard lock(m_mutex);
        return m_lastUserAgent;
    }
    // Lets the slow and silent handlers finish.
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }

private:
    void waitForRelease() {
        std::unique_lock lock(m_mutex);
        // The predicate covers spurious wakeups and a release() that happened before this wait
        // began.
        m_wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; });
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = -1;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    std::map<std::string, std::string> m_replies;
    std::map<std::string, std::string> m_files;
    int m_checks = 0;
    std::atomic<size_t> m_hugeSent{0};
    std::string m_lastUserAgent;
};

} // namespace dm::test
