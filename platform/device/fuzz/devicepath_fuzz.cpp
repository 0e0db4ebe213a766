// SPDX-License-Identifier: MIT
// Device paths as a sync partner or a handheld program hands them over (UTF-16, any units):
// the host path always lies below the device root, carries no NUL, and maps back to a device
// path; names that exist under another case get their existing spelling.
#include "platform/device/deviceroot.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A small device tree in a folder of its own, made once for the whole run and removed at the
// exit (the path outlives every static, so the exit handler may use it).
const fs::path& deviceRoot() {
    static const fs::path* root = [] {
        char pattern[] = "/tmp/devicepath-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        auto* r = new fs::path(fs::path(made) / "device");
        fs::create_directories(*r / "Program Files" / "PocketMemo");
        fs::create_directories(*r / "My Documents");
        std::ofstream(*r / "Program Files" / "PocketMemo" / "SyncInfo") << "x";
        setenv("DESKMEMO_DEVICE_ROOT", r->c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(root->parent_path(), ec);
        });
        return r;
    }();
    return *root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& root = deviceRoot();
    std::u16string path(size / 2, u'\0');
    for (size_t i = 0; i < path.size(); ++i) path[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);

    const fs::path host = dm::device::hostPath(path);
    const std::string text = host.native();
    if (text.find('\0') != std::string::npos) std::abort();
    const fs::path relative = host.lexically_normal().lexically_relative(root.lexically_normal());
    if (relative.empty() || *relative.begin() == "..") std::abort();
    if (!dm::device::devicePath(host)) std::abort();
    (void)dm::device::exists(path);
    return 0;
}
