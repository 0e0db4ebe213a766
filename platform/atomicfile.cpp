// SPDX-License-Identifier: MIT
#include "platform/atomicfile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace dm {
namespace {

// Names the file type for resolveWriteTarget's error when a path is neither a regular file nor a
// symbolic link.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "a special file";
}

// Empty on error, and also when the result fills the whole PATH_MAX buffer and may be cut short;
// readlink adds no NUL, hence the resize.
std::string readLink(const std::filesystem::path& link) {
    std::string buf(PATH_MAX, '\0');
    ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size());
    if (n < 0 || size_t(n) >= buf.size()) return {};
    buf.resize(size_t(n));
    return buf;
}

// depth counts nested beginDeferredFlushes calls; while above zero, newly created files skip their
// fsync and their folders wait here.
struct DeferredFlushes {
    std::mutex lock;
    int depth = 0;
    std::set<std::string> folders; // where files were created unflushed
};
DeferredFlushes& deferred() {
    static DeferredFlushes d;
    return d;
}

// Whether a file about to be created in `dir` may skip its flush; the folder is noted for the
// next flushDeferredWrites().
bool deferCreation(const std::filesystem::path& dir) {
    std::lock_guard guard(deferred().lock);
    if (!deferred().depth) return false;
    deferred().folders.insert(dir.empty() ? std::string(".") : dir.string());
    return true;
}

} // namespace

void beginDeferredFlushes() {
    std::lock_guard guard(deferred().lock);
    ++deferred().depth;
}

// The set is swapped out under the lock and flushed after releasing it. Example: three folders on
// one device cost one syncfs.
bool flushDeferredWrites() {
    std::set<std::string> folders;
    {
        std::lock_guard guard(deferred().lock);
        folders.swap(deferred().folders);
    }
    bool ok = true;
    std::set<dev_t> flushed; // syncfs covers a whole file system
    for (const std::string& folder : folders) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            // The folder went away with its files; nothing left there to flush.
            if (fd >= 0) ::close(fd);
            continue;
        }
        // insert().second is false for a device already flushed; a failure makes the result false
        // but later folders are still tried.
        if (flushed.insert(st.st_dev).second && ::syncfs(fd) != 0) ok = false;
        ::close(fd);
    }
    return ok;
}

bool endDeferredFlushes() {
    // Flushes before lowering depth; an unmatched call leaves depth at zero.
    const bool ok = flushDeferredWrites();
    std::lock_guard guard(deferred().lock);
    if (deferred().depth > 0) --deferred().depth;
    return ok;
}

// Follows at most 40 links; a relative target is joined to the link's folder: /a/l pointing to
// ../b/f becomes /a/../b/f. A path lstat cannot see is returned for open() to create or report.
std::filesystem::path resolveWriteTarget(const std::filesystem::path& path, std::string& error) {
    std::filesystem::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0) return current; // a new file (or a folder problem open() reports)
        if (S_ISREG(st.st_mode)) return current;
        if (!S_ISLNK(st.st_mode)) {
            error = std::string("is ") + kindOf(st.st_mode) + ", not a regular file";
            return {};
        }
        std::filesystem::path next = readLink(current);
        if (next.empty()) {
            error = std::string("cannot read the symbolic link: ") + std::strerror(errno);
            return {};
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    error = "too many levels of symbolic links";
    return {};
}

AtomicFile::AtomicFile(std::filesystem::path target, FilePermissions permissions)
    : m_target(std::move(target)), m_permissions(permissions) {}

AtomicFile::AtomicFile(std::filesystem::path target, std::string tempSuffix, FilePermissions permissions)
    : m_target(std::move(target)), m_tempSuffix(std::move(tempSuffix)), m_permissions(permissions) {}

AtomicFile::~AtomicFile() { abandon(); }

bool AtomicFile::open() {
    // Any earlier temporary is dropped; m_failed stays true until every step succeeds, so write()
    // and commit() refuse after a failed open.
    abandon();
    m_failed = true;
    std::string why;
    m_resolved = resolveWriteTarget(m_target, why);
    if (m_resolved.empty()) {
        m_error = why;
        return false;
    }
    std::filesystem::path dir = m_resolved.parent_path();
    std::string hidden = ".";
    hidden += m_resolved.filename().string();
    hidden += ".XXXXXX";
    // The temporary sits in the target's own folder, so the later rename stays within one file
    // system.
    std::string buf = ((dir.empty() ? std::filesystem::path(".") : dir) / hidden).string();
    if (!m_tempSuffix.empty()) buf = m_resolved.string() + m_tempSuffix;
    // mkstemp picks a fresh unique name; a fixed-suffix name is truncated if present, and
    // O_NOFOLLOW refuses to open through a symbolic link there.
    int fd = m_tempSuffix.empty() ? mkstemp(buf.data()) // 0600
                                  : ::open(buf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return false;
    }
    mode_t mode = 0600;
    // LikeTarget copies an existing target's permission bits; a new target gets 0666 less the
    // umask, read by setting it and restoring it. Example: umask 022 gives 0644.
    if (m_permissions == FilePermissions::LikeTarget) {
        struct stat st;
        if (::stat(m_resolved.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            mode_t mask = umask(0);
            umask(mask);
            mode = 0666 & ~mask;
        }
    }
    fchmod(fd, mode);
    m_fd = fd;
    m_temp = buf;
    m_failed = false;
    return true;
}

bool AtomicFile::write(std::string_view bytes) {
    if (m_fd < 0 || m_failed) return false;
    const char* p = bytes.data();
    size_t left = bytes.size();
    // Loops over short writes and retries EINTR; any other error marks the file failed so commit()
    // abandons it.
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
    struct stat st;
    // Only a target that did not exist may defer its flush, and only inside a deferred section.
    const bool created = ::lstat(m_resolved.c_str(), &st) != 0 && errno == ENOENT;
    const bool deferFlush = created && deferCreation(m_resolved.parent_path());
    // Flushed before the rename so the name never points at data not yet on disk.
    if (!deferFlush && ::fsync(m_fd) != 0) {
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
    if (::rename(m_temp.c_str(), m_resolved.c_str()) != 0) {
        m_error = std::string("rename failed: ") + std::strerror(errno);
        abandon();
        return false;
    }
    // Cleared so the destructor's abandon() does not unlink the file now at the target's name.
    m_temp.clear();
    // The folder's fsync makes the rename durable; deferred files get it from the later syncfs.
    if (!deferFlush) syncDirectory(m_resolved.parent_path());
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

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::string* error,
                         FilePermissions permissions) {
    AtomicFile file(target, permissions);
    // Short-circuits: a failed open skips write and commit, and the destructor removes any
    // temporary left behind.
    bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && error) *error = file.error();
    return ok;
}

bool syncDirectory(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace dm
