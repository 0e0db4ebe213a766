// SPDX-License-Identifier: MIT
// The path and file helpers of the device library.
#include "device/memoutil/internal.h"
#include "device/memoutil/memoutil.h"
#include "platform/cp949.h"
#include "platform/device/deviceroot.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dm::memoutil {

bool copyToPathBuffer(std::u16string_view text, char16_t* out) {
    if (!out) return false;
    size_t n = std::min(text.size(), size_t(VMCE_MAX_PATH - 1));
    std::copy_n(text.data(), n, out);
    out[n] = 0;
    return n == text.size();
}

std::u16string baseName(std::u16string_view path) {
    size_t slash = path.find_last_of(u"\\/");
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind(u'.');
    return std::u16string(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}

namespace {
// Fills `buffer` from the file unless it ends first; the number of bytes read, -1 on error.
ssize_t readFull(int fd, char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

int openForReading(const char16_t* path) {
    if (!path) return -1;
    return ::open(device::hostPath(path).c_str(), O_RDONLY | O_CLOEXEC);
}
} // namespace

bool readFilePrefix(const std::filesystem::path& file, size_t limit, std::string& out) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.assign(limit, '\0');
    ssize_t n = readFull(fd, out.data(), limit);
    ::close(fd);
    if (n < 0) return false;
    out.resize(size_t(n));
    return true;
}

} // namespace dm::memoutil

using namespace dm::memoutil;

int CfxCeFileExist(const char16_t* path) {
    struct stat st;
    return path && ::stat(dm::device::hostPath(path).c_str(), &st) == 0 ? 1 : 0;
}

int CfxCeGetFileName(const char16_t* path, char16_t* out) {
    std::u16string_view text = view(path);
    size_t dot = text.rfind(u'.');
    bool fits = copyToPathBuffer(dot == std::u16string_view::npos ? text : text.substr(0, dot), out);
    return fits && dot != std::u16string_view::npos ? 1 : 0;
}

int CfxCeGetFNameExt(const char16_t* path, char16_t* out) {
    std::u16string_view text = view(path);
    size_t slash = text.find_last_of(u"\\/");
    return copyToPathBuffer(slash == std::u16string_view::npos ? text : text.substr(slash + 1), out) ? 1 : 0;
}

int CfxCeGetFileExt(const char16_t* path, char16_t* out) {
    std::u16string_view text = view(path);
    size_t dot = text.rfind(u'.');
    if (dot == std::u16string_view::npos) {
        copyToPathBuffer(u"", out);
        return 0;
    }
    std::u16string ext(text.substr(dot));
    for (char16_t& c : ext)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return copyToPathBuffer(ext, out) ? 1 : 0;
}

int CfxCeGetFileFolder(const char16_t* path, char16_t* out) {
    std::u16string_view text = view(path);
    size_t slash = text.find_last_of(u"\\/");
    if (slash == std::u16string_view::npos) {
        copyToPathBuffer(u"", out);
        return 0;
    }
    return copyToPathBuffer(text.substr(0, slash + 1), out) ? 1 : 0;
}

void CfxCeAppendSlash(char16_t* path) {
    if (!path) return;
    size_t n = view(path).size();
    if (n < 1 || path[n - 1] == u'\\' || n + 1 >= size_t(VMCE_MAX_PATH)) return;
    path[n] = u'\\';
    path[n + 1] = 0;
}

char* CfxCeGetMultiByte(const char16_t* text) {
    std::u16string_view chars = view(text);
    char* out = static_cast<char*>(std::calloc(chars.size() + 8, 1));
    if (!out) return nullptr;
    // As many bytes as the text has characters, never half a two-byte character.
    std::string bytes = dm::cp949::fromUtf16(chars);
    std::string_view kept = dm::cp949::truncate(bytes, chars.size());
    std::memcpy(out, kept.data(), kept.size());
    return out;
}

void CfxCeCreateGuid(uint8_t (&guid)[16]) {
    // A strong random source: identities made on two devices in the same second must differ.
    if (getrandom(guid, sizeof guid, 0) == ssize_t(sizeof guid)) return;
    std::random_device random;
    for (uint8_t& b : guid) b = uint8_t(random());
}

void CfxCeGetPlatformInfo(int& platform, int& majorVersion) {
    dm::device::PlatformInfo info = dm::device::platformInfo();
    platform = info.type == u"PocketPC" ? 1 : info.type == u"Palm PC2" ? 2 : 0;
    majorVersion = info.majorVersion;
}

int CfxFileContentSame(const char16_t* pathA, const char16_t* pathB) {
    int a = openForReading(pathA);
    int b = openForReading(pathB);
    bool same = a >= 0 && b >= 0;
    char chunkA[4096], chunkB[4096];
    while (same) {
        ssize_t na = readFull(a, chunkA, sizeof chunkA);
        ssize_t nb = readFull(b, chunkB, sizeof chunkB);
        same = na >= 0 && na == nb && std::memcmp(chunkA, chunkB, size_t(na)) == 0;
        if (na < ssize_t(sizeof chunkA)) break;
    }
    if (a >= 0) ::close(a);
    if (b >= 0) ::close(b);
    return same ? 1 : 0;
}
