// SPDX-License-Identifier: MIT
#include "platform/inputfile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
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
    // Reached only for a value outside the enum.
    return "";
}

InputFile::~InputFile() { close(); }

void InputFile::close() {
    // It can be called more than once: the destructor and open() both call it.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_size = m_consumed = 0;
}

ReadFileStatus InputFile::open(const std::filesystem::path& path) {
    // A reused object closes its previous file first.
    close();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return ReadFileStatus::CannotOpen;
    struct stat st;
    // fstat checks the descriptor that was opened, not the path again.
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
    // As std::filesystem::last_write_time gives it, from the file that is read.
    m_modified = std::chrono::file_clock::from_sys(std::chrono::sys_time<std::chrono::nanoseconds>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    return ReadFileStatus::Ok;
}

ReadFileStatus InputFile::read(size_t count, std::string& out) {
    if (m_fd < 0) return ReadFileStatus::ReadError;
    const size_t start = out.size();
    out.resize(start + count);
    size_t got = 0;
    while (got < count) {
        ssize_t n = ::read(m_fd, out.data() + start + got, count - got);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // On error `out` returns to its length before the call, so no partial bytes stay
            // appended.
            out.resize(start);
            return ReadFileStatus::ReadError;
        }
        // End of file: fewer than `count` bytes are kept, and Ok is returned.
        if (n == 0) break;
        got += size_t(n);
    }
    out.resize(start + got);
    m_consumed += got;
    return ReadFileStatus::Ok;
}

ReadFileStatus InputFile::readRest(std::string& out, uint64_t limit) {
    if (m_fd < 0) return ReadFileStatus::ReadError;
    // A size at opening above the limit is refused before anything is read.
    if (m_size > limit || m_consumed > limit) return ReadFileStatus::TooLarge;
    const size_t start = out.size();
    size_t have = start;
    // Read straight into `out`: the size at opening and one byte more, which tells a file read
    // whole from one that grew since; then on in 64 KB steps.
    size_t want = size_t(m_size - std::min(m_size, m_consumed)) + 1;
    for (;;) {
        if (out.size() < have + want) out.resize(have + want);
        ssize_t n = ::read(m_fd, out.data() + have, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.resize(start);
            return ReadFileStatus::ReadError;
        }
        if (n == 0) {
            out.resize(have);
            return ReadFileStatus::Ok;
        }
        have += size_t(n);
        m_consumed += uint64_t(n);
        // m_consumed counts from the start of the file, including bytes taken by earlier read()
        // calls.
        if (m_consumed > limit) { // the file grew while it was read
            out.resize(start);
            out.shrink_to_fit();
            return ReadFileStatus::TooLarge;
        }
        // While buffer space remains, the rest is requested; once it is full, the next step grows
        // it by 64 KB.
        want = have < out.size() ? out.size() - have : size_t(65536);
    }
}

ReadFileStatus readFile(const std::filesystem::path& path, std::string& out, uint64_t limit) {
    // `out` is cleared first, so it is empty on every failure.
    out.clear();
    InputFile file;
    ReadFileStatus status = file.open(path);
    if (status == ReadFileStatus::Ok) status = file.readRest(out, limit);
    return status;
}

bool readWholeFile(const std::filesystem::path& path, std::string& out) { return readFile(path, out) == ReadFileStatus::Ok; }

} // namespace dm
