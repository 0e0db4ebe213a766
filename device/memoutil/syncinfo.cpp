// SPDX-License-Identifier: MIT
// The memo and SyncInfo folders and the two companion files of every memo.
#include "device/memoutil/memoutil.h"

#include "device/memoutil/internal.h"
#include "device/memoutil/vmcformat.h"
#include "platform/device/deviceroot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

char16_t __szSyncInfoPath[VMCE_MAX_PATH];
char16_t __szMemoDesktopPath[VMCE_MAX_PATH];

using namespace dm::memoutil;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kKey = "Software\\Vantrel\\pocketmemo";
constexpr std::u16string_view kDefaultSyncInfo = u"\\Program Files\\pocketmemo\\SyncInfo";
constexpr std::u16string_view kDefaultDesktop = u"\\Program Files\\pocketmemo\\Desktop";

// A folder from the registry is used when it is not empty and still fits the buffer with its
// backslash; otherwise the default.
std::u16string_view usable(const std::u16string& folder, std::u16string_view fallback) {
    return !folder.empty() && folder.size() + 2 <= size_t(VMCE_MAX_PATH) ? std::u16string_view(folder) : fallback;
}

void setUpFolder(std::u16string_view folder, char16_t* buffer) {
    std::error_code ec;
    fs::create_directories(dm::device::hostPath(folder), ec); // an existing one is fine
    copyToPathBuffer(folder, buffer);
    CfxCeAppendSlash(buffer);
}

void initWhenEmpty(const char16_t* buffer) {
    if (!buffer[0]) Sync_InitInfo();
}

int companionPath(const char16_t* anyPath, const char16_t* folder, std::u16string_view extension, char16_t* out) {
    if (!anyPath || !out) return 0;
    initWhenEmpty(folder);
    std::u16string path(view(folder));
    path += baseName(view(anyPath));
    path += extension;
    return copyToPathBuffer(path, out) ? 1 : 0;
}

// The folders are ready as soon as the library is loaded into a process.
[[maybe_unused]] const int kFoldersReady = Sync_InitInfo();

} // namespace

int Sync_InitInfo() {
    using dm::reg::Hive;
    std::u16string syncInfo = dm::device::registryString(Hive::LocalMachine, kKey, "Sync").value_or(u"");
    setUpFolder(usable(syncInfo, kDefaultSyncInfo), __szSyncInfoPath);

    std::u16string desktop = dm::device::registryString(Hive::LocalMachine, kKey, "Path").value_or(u"");
    if (!desktop.empty()) {
        if (desktop.back() != u'\\') desktop += u'\\';
        desktop += u"DeskTop";
    }
    setUpFolder(usable(desktop, kDefaultDesktop), __szMemoDesktopPath);
    return 1;
}

int Sync_GetMemoFile(const char16_t* anyPath, char16_t* out) {
    return companionPath(anyPath, __szMemoDesktopPath, u".VMC", out);
}

int Sync_GetSyncFile(const char16_t* anyPath, char16_t* out) {
    return companionPath(anyPath, __szSyncInfoPath, u".SYN", out);
}

int Sync_GetStatusPDAFile(const char16_t* anyPath, char16_t* out) {
    return companionPath(anyPath, __szSyncInfoPath, u".VMS", out);
}

int Sync_UpdateSyncFile(const tagVMCE_HEADER* header) {
    char16_t marker[VMCE_MAX_PATH];
    if (!header || !Sync_GetSyncFile(header->path, marker)) return 0;
    // Rewritten in place, never replaced: the marker's identity is what the sync provider
    // tracks, and its changing last-write time is the message.
    int fd = ::open(dm::device::hostPath(marker).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return 0;
    static const char kMark[4] = {char(0x81), 0, 0, 0};
    bool written = ::pwrite(fd, kMark, sizeof kMark, 0) == ssize_t(sizeof kMark);
    ::close(fd);
    return written ? 1 : 0;
}

int Sync_UpdateStatusExPDA(const tagVMCE_HEADER* header) {
    char16_t status[VMCE_MAX_PATH];
    if (!header || !Sync_GetStatusPDAFile(header->path, status)) return 0;
    // Rewritten in place, like the marker: it is a view state of 20 bytes, which a crash can at
    // worst leave short (missing bytes read as 0, the memo opens at its start), and replacing it
    // would cost a new file at every save.
    const std::string bytes = encodeStatus(*header);
    int fd = ::open(dm::device::hostPath(status).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    bool written = ::pwrite(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
    struct stat st;
    if (written && (::fstat(fd, &st) != 0 || (st.st_size > off_t(bytes.size()) && ::ftruncate(fd, off_t(bytes.size())) != 0)))
        written = false;
    ::close(fd);
    return written ? 1 : 0;
}

int Sync_LoadStatusExPDA(tagVMCE_HEADER* header) {
    char16_t status[VMCE_MAX_PATH];
    if (!header || !Sync_GetStatusPDAFile(header->path, status)) return 0;
    std::string bytes;
    if (!readFilePrefix(dm::device::hostPath(status), kStatusFileSize, bytes)) return 0;
    decodeStatus(bytes, *header);
    return 1;
}
