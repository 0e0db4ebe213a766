// SPDX-License-Identifier: MIT
// The single-instance lock: "lockfile" in the data root, held with an exclusive OS-level lock
// for the whole run. The kernel releases it when the process ends, however it ends, so a crash
// never leaves a stale lock behind.
//
// The file is only ever opened, never written or emptied, and never through a symbolic link:
// whoever can write the data folder cannot make the program empty or lock another file. A lock
// file that is not a regular file is refused, and a lock held by another user's process is told
// apart from a second start of our own.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace dm::app {

class InstanceLock {
public:
    enum class Result {
        Acquired,
        HeldElsewhere, // another process of ours holds the lock: that instance runs for this folder
        OtherUser,     // another user holds the lock or owns a lock file we cannot open (otherUser())
        NotRegular,    // the lock file is a symbolic link, a folder, a FIFO ...: refused
        Failed,        // the file cannot be created (no folder, no permission)
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Opens `file` (creating it 0600), and takes the lock without waiting.
    Result acquire(const std::filesystem::path& file);
    void release();
    bool held() const { return m_fd >= 0; }
    // After OtherUser: the user who holds the lock (or owns the file).
    uid_t otherUser() const { return m_otherUser; }

    // True when some process holds the lock on `file` now (the restart helper's test).
    static bool isHeld(const std::filesystem::path& file);

private:
    int m_fd = -1;
    uid_t m_otherUser = 0;
};

// The login name of `uid`, or its number when it has none.
std::string userName(uid_t uid);

} // namespace dm::app
