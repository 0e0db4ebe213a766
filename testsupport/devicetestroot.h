// SPDX-License-Identifier: MIT
// A fresh device root for one test: $DESKMEMO_DEVICE_ROOT points into a temporary folder while
// the object lives and is restored afterwards.
#pragma once

#include "testsupport/tempdir.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace dm::test {

class DeviceTestRoot {
public:
    DeviceTestRoot() {
        if (const char* old = std::getenv("DESKMEMO_DEVICE_ROOT")) m_previous = old;
        setenv("DESKMEMO_DEVICE_ROOT", m_dir.path().c_str(), 1);
    }
    ~DeviceTestRoot() {
        if (m_previous)
            setenv("DESKMEMO_DEVICE_ROOT", m_previous->c_str(), 1);
        else
            unsetenv("DESKMEMO_DEVICE_ROOT");
    }
    DeviceTestRoot(const DeviceTestRoot&) = delete;
    DeviceTestRoot& operator=(const DeviceTestRoot&) = delete;

    const std::filesystem::path& path() const { return m_dir.path(); }

private:
    TempDir m_dir;
    std::optional<std::string> m_previous;
};

} // namespace dm::test
