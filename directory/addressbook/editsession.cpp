// SPDX-License-Identifier: MIT
#include "directory/addressbook/editsession.h"

#include "directory/addressbook/bookfolder.h"
#include "platform/atomicfile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace dm::abook {

namespace fs = std::filesystem;

namespace {

enum class LockResult { Locked, Busy, Failed };

// An exclusive lock on the whole file that conflicts between processes and between two opens in
// one process: an open-file-description lock, or flock() where the kernel lacks those.
LockResult lockExclusively(int fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return LockResult::Locked;
    if (errno == EAGAIN || errno == EACCES) return LockResult::Busy;
    if (errno != EINVAL) return LockResult::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockResult::Locked;
    return errno == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
}

// True while `path` still names the file open as `fd` (the previous editor removes the working
// copy just before releasing it; a lock won on that removed file is worth nothing).
bool stillNamed(int fd, const fs::path& path) {
    struct stat open {}, named {};
    if (::fstat(fd, &open) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// The working copy is written into and cut to length: in a folder others can write, a symbolic
// link or a FIFO planted under its name must never lead the edit into another file.
int openWorkingCopy(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool writeAllAt(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(size_t(n));
        offset += n;
    }
    return true;
}

// Temporary files of a save that was killed before its rename. Only a lock holder saves, so
// once we hold the lock nobody else can be writing one.
void removeLeftoverTemporaries(const fs::path& folder) {
    const std::string prefix = std::string(".") + kBookFileName + ".";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            fs::remove(entry.path(), ec);
    }
}

} // namespace

std::unique_ptr<EditSession> EditSession::open(const fs::path& folder, EditOpenError* error) {
    auto refuse = [error](EditOpenError why) {
        if (error) *error = why;
        return std::unique_ptr<EditSession>();
    };
    const fs::path workingCopy = folder / kWorkingCopyName;
    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        int candidate = openWorkingCopy(workingCopy);
        if (candidate < 0) return refuse(EditOpenError::CannotOpen);
        LockResult lock = lockExclusively(candidate);
        if (lock != LockResult::Locked) {
            ::close(candidate);
            return refuse(lock == LockResult::Busy ? EditOpenError::Busy : EditOpenError::CannotOpen);
        }
        if (stillNamed(candidate, workingCopy))
            fd = candidate;
        else
            ::close(candidate); // won the lock on a removed file: try the current one
    }
    if (fd < 0) return refuse(EditOpenError::Busy);

    std::unique_ptr<EditSession> session(new EditSession(folder, fd));
    removeLeftoverTemporaries(folder);
    // The working copy starts as a copy of the saved book (or empty without one).
    std::string book;
    std::error_code ec;
    const fs::path bookFile = folder / kBookFileName;
    bool copied = !fs::exists(bookFile, ec) || readWholeFile(bookFile, book);
    if (!copied || !session->writeWorkingCopy(book, nullptr)) {
        session->cancel();
        return refuse(EditOpenError::CopyFailed);
    }
    if (error) *error = EditOpenError::None;
    return session;
}

EditSession::~EditSession() { cancel(); }

ReadResult EditSession::readRecords(RecordSet set) const {
    std::string bytes;
    if (m_fd >= 0) {
        char buf[8192];
        off_t offset = 0;
        for (;;) {
            ssize_t n = ::pread(m_fd, buf, sizeof buf, offset);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            bytes.append(buf, size_t(n));
            offset += n;
        }
    }
    return abook::readRecords(bytes, set);
}

bool EditSession::writeWorkingCopy(std::string_view bytes, std::string* error) {
    if (writeAllAt(m_fd, bytes, 0) && ::ftruncate(m_fd, off_t(bytes.size())) == 0) return true;
    if (error) *error = std::string("cannot write the working copy: ") + std::strerror(errno);
    return false;
}

bool EditSession::beginSave(std::string_view bookBytes, std::string* error) {
    if (m_fd < 0) {
        if (error) *error = "the edit has already ended";
        return false;
    }
    if (!writeWorkingCopy(bookBytes, error)) {
        cancel();
        return false;
    }
    m_pendingBook.assign(bookBytes);
    m_attempts = 0;
    m_saving = true;
    return true;
}

EditSession::ReplaceStep EditSession::replaceBook(std::string* error) {
    if (!m_saving || m_fd < 0) {
        if (error) *error = "no save has begun";
        cancel(); // a failed step always ends the edit, so the working copy never stays behind
        return ReplaceStep::Failed;
    }
    std::string why;
    // The book is shared: a replaced book keeps the permissions its folder's owners gave it.
    if (writeFileAtomically(m_folder / kBookFileName, m_pendingBook, &why, FilePermissions::LikeTarget)) {
        cancel();
        return ReplaceStep::Replaced;
    }
    if (m_attempts++ < m_replaceRetries) return ReplaceStep::TryAgain;
    if (error) *error = "cannot replace the book: " + why;
    cancel();
    return ReplaceStep::Failed;
}

bool EditSession::save(std::string_view bookBytes, std::string* error) {
    if (!beginSave(bookBytes, error)) return false;
    for (;;) {
        switch (replaceBook(error)) {
        case ReplaceStep::Replaced: return true;
        case ReplaceStep::Failed: return false;
        case ReplaceStep::TryAgain: std::this_thread::sleep_for(std::chrono::milliseconds(kReplaceRetryMs)); break;
        }
    }
}

void EditSession::cancel() {
    m_saving = false;
    m_pendingBook.clear();
    if (m_fd < 0) return;
    // Remove the name while still holding the lock, so that a waiting editor that wins the
    // lock next sees the file is gone and opens a fresh one.
    ::unlink((m_folder / kWorkingCopyName).c_str());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace dm::abook
