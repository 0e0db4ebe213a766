// SPDX-License-Identifier: MIT
#include "platform/device/programs.h"

#include "platform/device/deviceroot.h"

#include <unistd.h>

namespace dm::device {
namespace fs = std::filesystem;

// A missing or unreadable registry value becomes empty here, so the check below falls back to the
// default folder.
std::u16string pocketmemoFolder() {
    std::u16string folder = registryString(reg::Hive::LocalMachine, "Software\\Vantrel\\pocketmemo", "Path").value_or(u"");
    while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
    // Trailing separators of either kind are stripped first, so a value made only of slashes, such
    // as "\\", also gives the default folder.
    return folder.empty() ? std::u16string(u"\\Program Files\\pocketmemo") : folder;
}

std::u16string pocketmemoProgram() { return pocketmemoFolder() + u"\\pocketmemo.exe"; }

bool installPocketmemo(const fs::path& program) {
    const fs::path link = hostPath(pocketmemoProgram());
    // access() follows the link, so a link to a program that still exists and may be run counts as
    // installed; a link whose target is gone fails here and is removed on the next line.
    if (::access(link.c_str(), X_OK) == 0) return true; // a program that runs is there already
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(link, ec))) fs::remove(link, ec); // its target is gone
    fs::create_directories(link.parent_path(), ec);
    // The link stores an absolute target, so it resolves the same whatever the caller's working
    // directory is.
    fs::create_symlink(fs::absolute(program, ec), link, ec);
    return !ec;
}

} // namespace dm::device
