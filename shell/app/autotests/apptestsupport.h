// SPDX-License-Identifier: MIT
// Shared by the program's tests: one QApplication for the test process, an event-loop wait.
#pragma once

#include "testsupport/application.h"
#include "testsupport/eventloop.h"
#include "testsupport/qtapp.h"

#include <QApplication>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dm::test {

// A process of another user ("nobody", 65534) that holds the lock on `file` while this object
// lives. Needs root; held() tells whether it got the lock.
class OtherUsersLock {
public:
    static constexpr uid_t kUser = 65534;

    explicit OtherUsersLock(const std::filesystem::path& file) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        int ready[2];
        if (fd < 0 || ::pipe(ready) != 0) return;
        m_child = ::fork();
        if (m_child == 0) { // takes the lock on the open file it was given, and keeps it until killed
            if (::setgid(kUser) != 0 || ::setuid(kUser) != 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
            [[maybe_unused]] ssize_t n = ::write(ready[1], "x", 1);
            ::pause();
            _exit(0);
        }
        ::close(fd);
        ::close(ready[1]);
        char byte = 0;
        m_held = m_child > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~OtherUsersLock() { letGo(); }
    OtherUsersLock(const OtherUsersLock&) = delete;
    OtherUsersLock& operator=(const OtherUsersLock&) = delete;

    bool held() const { return m_held; }
    void letGo() {
        if (m_child <= 0) return;
        ::kill(m_child, SIGKILL);
        ::waitpid(m_child, nullptr, 0);
        m_child = -1;
        m_held = false;
    }

private:
    pid_t m_child = -1;
    bool m_held = false;
};

} // namespace dm::test
