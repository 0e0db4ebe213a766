// SPDX-License-Identifier: MIT
#include "update/cfxfile.h"

#include "platform/oledate.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QUuid>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Hours 0 to 11 take the morning marker (오전) and 12 to 23 the afternoon one (오후). Both time
// formatters below use this with clockHour.
const char* halfDay(int hour) { return hour < 12 ? "오전" : "오후"; }
// Maps a 24-hour hour to the 12-hour clock: 0 and 12 give 12, 13 gives 1, and 9 stays 9.
int clockHour(int hour) { return hour % 12 == 0 ? 12 : hour % 12; }

// Shared by the preview and edit folder makers. It returns empty when the temporary folder is
// unknown or the folder cannot be made. An existing folder is reused, because create_directories
// leaves it as it is and the is_directory check still passes.
std::string madeTempFolder(const char* name) {
    std::error_code ec;
    const fs::path folder = fs::temp_directory_path(ec) / name;
    if (ec) return {};
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) return {};
    std::string text = folder.string();
    CfxAppendSlash(text);
    return text;
}

} // namespace

void CfxAppendSlash(std::string& path) {
    if (!path.empty() && path.back() != '/') path += '/';
}

// The slash and the NUL need length + 2 bytes, so the path may be at most size - 2 long. With size
// 8, "abcdef" becomes "abcdef/" while "abcdefg" is left alone. A buffer with no NUL in its first
// size bytes makes strnlen return size and is also left untouched.
void CfxAppendSlash(char* path, size_t size) {
    if (!path || size == 0) return;
    const size_t length = strnlen(path, size);
    if (length == 0 || length >= size - 1 || path[length - 1] == '/') return;
    path[length] = '/';
    path[length + 1] = '\0';
}

void CfxSubtractSlash(std::string& path) {
    if (path.size() > 1 && path.back() == '/') path.pop_back();
}

void CfxSubtractSlash(char* path) {
    if (!path) return;
    const size_t length = std::strlen(path);
    if (length > 1 && path[length - 1] == '/') path[length - 1] = '\0';
}

int CfxFileExist(const char* path) {
    struct stat info;
    // lstat reports a symbolic link itself, so a link whose target is gone still counts as
    // present.
    return path && *path && ::lstat(path, &info) == 0 ? 1 : 0;
}

int CfxFileExistExclusive(const char* path) {
    if (!path || !*path) return 0;
    // O_NOFOLLOW makes a symbolic link fail to open, which gives 0. O_NONBLOCK keeps open from
    // waiting on a FIFO or device before the S_ISREG test can refuse it.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return 0;
    struct stat info;
    // The lock is only a probe: it is taken and dropped inside this function.
    const bool free = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd); // releases the lock
    return free ? 1 : 0;
}

int CfxDirectoryExist(const char* path) {
    std::error_code ec;
    return path && *path && fs::is_directory(path, ec) ? 1 : 0;
}

int CfxCreateDirectory(const char* path) {
    if (!path || !*path) return 0;
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec) ? 1 : 0;
}

int CfxRemoveDirectory(const char* path) {
    if (!path || !*path) return 0;
    std::error_code ec;
    const fs::path folder = fs::absolute(path, ec);
    // symlink_status makes a link to a folder count as no folder, so a link's target is never
    // emptied. An absolute path equal to its own root, such as "/", is refused.
    if (ec || folder == folder.root_path() || !fs::is_directory(fs::symlink_status(folder, ec))) return 0;
    fs::remove_all(folder, ec);
    // Success is judged by the folder being gone afterwards, not only by remove_all reporting no
    // error.
    return !ec && !fs::exists(fs::symlink_status(folder, ec)) ? 1 : 0;
}

int CfxGetPath(const char* title, std::string& path, QWidget* owner) {
    const QString chosen = QFileDialog::getExistingDirectory(owner, QString::fromUtf8(title ? title : ""),
                                                             QString::fromStdString(path));
    if (chosen.isEmpty()) return 0;
    path = chosen.toStdString();
    CfxAppendSlash(path);
    return 1;
}

std::string CfxGetModulePath() {
    std::error_code ec;
    std::string folder = fs::read_symlink("/proc/self/exe", ec).parent_path().string();
    // Qt's application folder is used only when /proc/self/exe cannot be read and an application
    // object exists. With neither, the result is empty, since CfxAppendSlash leaves an empty text
    // as it is.
    if (ec && QCoreApplication::instance()) folder = QCoreApplication::applicationDirPath().toStdString();
    CfxAppendSlash(folder);
    return folder;
}

QImage CfxLoadBitmap(const char* path) { return path ? QImage(QString::fromStdString(path)) : QImage(); }

std::string CfxCreatePreviewPath() { return madeTempFolder("~SCRPPRV.DIR"); }
std::string CfxCreateScrpEditPath() { return madeTempFolder("~SCRPEDT.DIR"); }

std::string CfxGetFileTimeString(const char* path) {
    struct stat info;
    // stat follows links, so a link shows its target's time, unlike CfxFileExist, which looks at
    // the link itself.
    if (!path || ::stat(path, &info) != 0) return {};
    struct tm local;
    if (!localtime_r(&info.st_mtime, &local)) return {};
    char text[96];
    // The hour is on the 12-hour clock and zero-padded, so 13:05:09 becomes 오후 01:05:09.
    std::snprintf(text, sizeof text, "%04d년 %02d월 %02d일 %s %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, halfDay(local.tm_hour), clockHour(local.tm_hour), local.tm_min, local.tm_sec);
    return text;
}

std::string CfxGetFileSizeString(const char* path) {
    struct stat info;
    if (!path || ::stat(path, &info) != 0) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%lld바이트", static_cast<long long>(info.st_size));
    return text;
}

std::string CfxGetSizeString(long long bytes) {
    char text[64];
    if (bytes < 1024) {
        std::snprintf(text, sizeof text, "%lld바이트", bytes);
        return text;
    }
    static const char* const kUnits[] = {"KB", "MB", "GB"};
    // Worked cases: 1536 bytes gives 1.5KB, and 5 GiB divides down to 5.0GB. Anything past GB
    // stays in GB, so 2 TiB prints as 2048.0GB.
    double value = double(bytes) / 1024;
    size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    std::snprintf(text, sizeof text, "%.1f%s", value, kUnits[unit]);
    return text;
}

std::string CfxGetTimeString(double oleDate) {
    const dm::ole::DateTime t = dm::ole::toDateTime(oleDate);
    char text[64];
    // Unlike the file time, the hour here is not zero-padded and there are no seconds: hour 0,
    // minute 5 gives 오전 12:05.
    std::snprintf(text, sizeof text, "%4d-%02d-%02d %s %d:%02d", t.year, t.month, t.day, halfDay(t.hour),
                  clockHour(t.hour), t.minute);
    return text;
}

int CfxGetPriority() { return ::getpriority(PRIO_PROCESS, 0); }

std::array<unsigned char, 16> MD5_RawDigest(const void* data, size_t size) {
    std::array<unsigned char, 16> digest{};
    QCryptographicHash hash(QCryptographicHash::Md5);
    // A null pointer hashes as no bytes, whatever size says.
    hash.addData(QByteArrayView(static_cast<const char*>(data), qsizetype(data ? size : 0)));
    const QByteArray result = hash.result();
    // Copies the 16 bytes of the MD5 result into the fixed array.
    std::memcpy(digest.data(), result.constData(), digest.size());
    return digest;
}

std::string MD5_HexDigest(const void* data, size_t size) {
    const std::array<unsigned char, 16> digest = MD5_RawDigest(data, size);
    // toHex gives two lower-case digits per byte.
    return QByteArray(reinterpret_cast<const char*>(digest.data()), 16).toHex().toStdString();
}

// Id128 gives the digits with no braces or dashes. toUpper makes them upper case, unlike
// MD5_HexDigest.
std::string MD5_Challenge() { return QUuid::createUuid().toString(QUuid::Id128).toUpper().toStdString(); }
