// SPDX-License-Identifier: MIT
#include "platform/inputfile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dm {

const char* describe(ReadFileStatus status) {
    switch (status) {
    case ReadFileStatus::Ok: return "read";
    case ReadFileStatus::CannotOpen: return "cannot open the file";
    case ReadFileStatus::NotRegular: return "not a regular file";
    case ReadFileStatus::TooLarge: return "the file is too large";
    case ReadFileStatus::ReadError: return "cannot read the file";
    }
    return "";
}

InputFile::~InputFile() { close(); }

void InputFile::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_size = m_consumed = 0;
}

ReadFileStatus InputFile::open(const std::filesystem::path& path) {
    close();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return ReadFileStatus::CannotOpen;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return ReadFileStatus::CannotOpen;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadFileStatus::NotRegular;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    m_size = uint64_t(st.st_size);
    return ReadFileStatus::Ok;
}

ReadFileStatus InputFile::read(size_t count, std::string& out) {
    if (m_fd < 0) return ReadFileStatus::ReadError;
    const size_t start = out.size();
    out.resize(start + count);
    size_t got = 0;
    while (got < count) {
        ssize_t n = ::read(m_fd, out.data() + start + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.resize(start);
            return ReadFileStatus::ReadError;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    out.resize(start + got);
    m_consumed += got;
    return ReadFileStatus::Ok;
}

ReadFileStatus InputFile::readRest(std::string& out, uint64_t limit) {
    if (m_fd < 0) return ReadFileStatus::ReadError;
    if (m_size > limit || m_consumed > limit) return ReadFileStatus::TooLarge;
    const size_t start = out.size();
    out.reserve(start + size_t(m_size - std::min(m_size, m_consumed)));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.resize(start);
            return ReadFileStatus::ReadError;
        }
        if (n == 0) return ReadFileStatus::Ok;
        m_consumed += uint64_t(n);
        if (m_consumed > limit) { // the file grew while it was read
            out.resize(start);
            out.shrink_to_fit();
            return ReadFileStatus::TooLarge;
        }
        out.append(buf, size_t(n));
    }
}

ReadFileStatus readFile(const std::filesystem::path& path, std::string& out, uint64_t limit) {
    out.clear();
    InputFile file;
    ReadFileStatus status = file.open(path);
    if (status == ReadFileStatus::Ok) status = file.readRest(out, limit);
    return status;
}

bool readWholeFile(const std::filesystem::path& path, std::string& out) { return readFile(path, out) == ReadFileStatus::Ok; }

} // namespace dm
