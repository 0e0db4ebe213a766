// SPDX-License-Identifier: MIT
// The single-instance lock: "lockfile" in the data root, created (emptied) and held with an
// exclusive OS-level lock for the whole run. The kernel releases it when the process ends,
// however it ends, so a crash never leaves a stale lock behind.
#pragma once

#include <filesystem>

namespace dm::app {

class InstanceLock {
public:
    enum class Result {
        Acquired,
        HeldElsewhere, // another process holds the lock: that instance runs for this folder
        Failed,        // the file cannot be created (no folder, no permission)
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Opens `file` (creating it), takes the lock without waiting and empties the file.
    Result acquire(const std::filesystem::path& file);
    void release();
    bool held() const { return m_fd >= 0; }

    // True when some process holds the lock on `file` now (the restart helper's test).
    static bool isHeld(const std::filesystem::path& file);

private:
    int m_fd = -1;
};

} // namespace dm::app
