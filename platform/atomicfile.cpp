// SPDX-License-Identifier: MIT
#include "platform/atomicfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dm {

AtomicFile::AtomicFile(std::filesystem::path target) : m_target(std::move(target)) {}

AtomicFile::AtomicFile(std::filesystem::path target, std::filesystem::path temp)
    : m_target(std::move(target)), m_fixedTemp(std::move(temp)) {}

AtomicFile::~AtomicFile() { abandon(); }

bool AtomicFile::open() {
    abandon();
    m_failed = false;
    std::filesystem::path dir = m_target.parent_path();
    std::string pattern = (dir.empty() ? std::filesystem::path(".") : dir) / ("." + m_target.filename().string() + ".XXXXXX");
    std::string buf = m_fixedTemp.empty() ? pattern : m_fixedTemp.string();
    int fd = m_fixedTemp.empty() ? mkstemp(buf.data()) : ::open(buf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = std::string("cannot create a temporary file: ") + std::strerror(errno);
        m_failed = true;
        return false;
    }
    // Keep the target's permissions where it already exists, else the usual 0666 & ~umask.
    struct stat st;
    if (::stat(m_target.c_str(), &st) == 0) {
        fchmod(fd, st.st_mode & 07777);
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    m_fd = fd;
    m_temp = buf;
    return true;
}

bool AtomicFile::write(std::string_view bytes) {
    if (m_fd < 0 || m_failed) return false;
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(m_fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            m_error = std::string("write failed: ") + std::strerror(errno);
            m_failed = true;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

bool AtomicFile::commit() {
    if (m_fd < 0 || m_failed) {
        abandon();
        return false;
    }
    if (::fsync(m_fd) != 0) {
        m_error = std::string("fsync failed: ") + std::strerror(errno);
        abandon();
        return false;
    }
    if (::close(m_fd) != 0) {
        m_fd = -1;
        m_error = std::string("close failed: ") + std::strerror(errno);
        abandon();
        return false;
    }
    m_fd = -1;
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        m_error = std::string("rename failed: ") + std::strerror(errno);
        abandon();
        return false;
    }
    m_temp.clear();
    syncDirectory(m_target.parent_path());
    return true;
}

void AtomicFile::abandon() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::string* error) {
    AtomicFile file(target);
    bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && error) *error = file.error();
    return ok;
}

bool readWholeFile(const std::filesystem::path& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buf, size_t(n));
    }
    ::close(fd);
    return true;
}

bool syncDirectory(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace dm
