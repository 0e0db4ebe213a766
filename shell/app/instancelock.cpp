// SPDX-License-Identifier: MIT
#include "shell/app/instancelock.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace dm::app {
namespace {

// Opens the lock file: never through a link, never blocking on a FIFO, regular files only.
// Read access is enough for the lock; -1 with errno (ELOOP, ENOTSUP for a special file).
int openLockFile(const std::filesystem::path& file, int access) {
    int fd = ::open(file.c_str(), access | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = ENOTSUP;
        return -1;
    }
    return fd;
}

// The process that holds a lock on the file (device, inode), from the kernel's lock table.
std::optional<pid_t> lockHolder(dev_t device, ino_t inode) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; waiters carry "->" after the number.
        std::istringstream in(line);
        std::string number, type, mode, access, id;
        long pid = 0;
        in >> number >> type;
        if (type == "->") in >> type;
        if (!(in >> mode >> access >> pid >> id)) continue;
        unsigned major = 0, minor = 0;
        unsigned long long node = 0;
        if (std::sscanf(id.c_str(), "%x:%x:%llu", &major, &minor, &node) != 3) continue;
        if (major == ::major(device) && minor == ::minor(device) && node == inode && pid > 0) return pid_t(pid);
    }
    return std::nullopt;
}

// The effective user of a process, from /proc.
std::optional<uid_t> userOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "Uid:") {
            unsigned long real = 0, effective = 0;
            if (status >> real >> effective) return uid_t(effective);
            return std::nullopt;
        }
        status.ignore(1 << 16, '\n');
    }
    return std::nullopt;
}

} // namespace

std::string userName(uid_t uid) {
    struct passwd entry {}, *found = nullptr;
    char buf[4096];
    if (::getpwuid_r(uid, &entry, buf, sizeof buf, &found) == 0 && found && found->pw_name) return found->pw_name;
    return std::to_string(uid);
}

InstanceLock::~InstanceLock() { release(); }

InstanceLock::Result InstanceLock::acquire(const std::filesystem::path& file) {
    release();
    // Close-on-exec: programs we start (the restart helper above all) must not inherit the lock.
    int fd = openLockFile(file, O_RDWR);
    if (fd < 0 && errno == EACCES) fd = openLockFile(file, O_RDONLY);
    if (fd < 0) {
        const int err = errno;
        struct stat st;
        if (err == ELOOP || err == ENOTSUP || err == EISDIR) return Result::NotRegular;
        if (err == EACCES && ::lstat(file.c_str(), &st) == 0 && st.st_uid != ::geteuid()) {
            m_otherUser = st.st_uid; // another user's lock file we may not even open
            return Result::OtherUser;
        }
        return Result::Failed;
    }
    struct stat st;
    ::fstat(fd, &st);
    // Older versions left the file readable to all, which let anyone hold the lock.
    if (st.st_uid == ::geteuid() && (st.st_mode & 077)) ::fchmod(fd, 0600);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err != EWOULDBLOCK) return Result::Failed;
        std::optional<uid_t> holder;
        if (std::optional<pid_t> pid = lockHolder(st.st_dev, st.st_ino)) holder = userOf(*pid);
        if (!holder && st.st_uid != ::geteuid()) holder = st.st_uid;
        if (holder && *holder != ::geteuid()) {
            m_otherUser = *holder;
            return Result::OtherUser;
        }
        return Result::HeldElsewhere;
    }
    m_fd = fd;
    return Result::Acquired;
}

void InstanceLock::release() {
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

bool InstanceLock::isHeld(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace dm::app
