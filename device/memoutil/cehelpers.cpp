// SPDX-License-Identifier: MIT
// The path and file helpers of the device library.
#include "device/memoutil/internal.h"
#include "device/memoutil/memoutil.h"
#include "platform/cp949.h"
#include "platform/guid.h"
#include "platform/device/deviceroot.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dm::memoutil {

// At most VMCE_MAX_PATH - 1 = 259 characters are copied and a NUL always follows. A 300-character
// text leaves 259 and returns false, and a null buffer returns false with nothing written.
bool copyToPathBuffer(std::u16string_view text, char16_t* out) {
    if (!out) return false;
    size_t n = std::min(text.size(), size_t(VMCE_MAX_PATH - 1));
    std::copy_n(text.data(), n, out);
    out[n] = 0;
    return n == text.size();
}

std::u16string_view fileNamePart(std::u16string_view path) {
    // Both separators count, so `\a/b.txt` gives `b.txt`.
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

std::u16string baseName(std::u16string_view path) {
    std::u16string_view name = fileNamePart(path);
    // Only the last dot of the file name itself is used, so "x.tar.gz" gives "x.tar"; with no dot,
    // substr up to npos keeps the whole name.
    return std::u16string(name.substr(0, name.rfind(u'.')));
}

namespace {
// Fills `buffer` from the file unless it ends first; the number of bytes read, -1 on error.
ssize_t readFull(int fd, char* buffer, size_t size) {
    // read may return fewer bytes than asked, so it loops. EINTR is retried, and a zero return
    // (end of file) stops early with the short count.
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
    // The buffer is sized to the limit and then shrunk to what was read, so a 10-byte file with
    // limit 20 leaves 10 bytes.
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
    // Any successful stat counts, so a folder also gives 1.
    return path && ::stat(dm::device::hostPath(path).c_str(), &st) == 0 ? 1 : 0;
}

namespace {
constexpr auto npos = std::u16string_view::npos;

// Copies a part of a path into `out`; no part copies an empty string and gives 0.
int copyPart(std::optional<std::u16string_view> part, char16_t* out) {
    // `out` is written even when there is no part, so it ends up empty rather than untouched.
    bool fits = copyToPathBuffer(part.value_or(u""), out);
    return part && fits ? 1 : 0;
}
} // namespace

int CfxCeGetFileName(const char16_t* path, char16_t* out) {
    std::u16string_view text = view(path);
    size_t dot = text.rfind(u'.');
    // `\M\a.VMC` gives `\M\a` and 1.
    bool fits = copyToPathBuffer(text.substr(0, dot), out); // the whole path when there is no "."
    return fits && dot != npos ? 1 : 0;
}

int CfxCeGetFNameExt(const char16_t* path, char16_t* out) {
    return copyPart(fileNamePart(view(path)), out);
}

int CfxCeGetFileExt(const char16_t* path, char16_t* out) {
    std::u16string_view text = view(path);
    size_t dot = text.rfind(u'.');
    std::u16string ext(dot == npos ? u"" : text.substr(dot));
    // Only ASCII a to z are upper-cased, so ".vmc" becomes ".VMC".
    for (char16_t& c : ext)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return copyPart(dot == npos ? std::nullopt : std::optional<std::u16string_view>(ext), out);
}

int CfxCeGetFileFolder(const char16_t* path, char16_t* out) {
    std::u16string_view text = view(path);
    size_t slash = text.find_last_of(u"\\/");
    // slash + 1 keeps the separator: `\M\a.VMC` gives `\M\`.
    return copyPart(slash == npos ? std::nullopt : std::optional(text.substr(0, slash + 1)), out);
}

void CfxCeAppendSlash(char16_t* path) {
    if (!path) return;
    size_t n = view(path).size();
    // Index n takes the slash and n + 1 the NUL, so both must stay below 260; a 258-character path
    // is the longest that is extended.
    if (n < 1 || path[n - 1] == u'\\' || n + 1 >= size_t(VMCE_MAX_PATH)) return;
    path[n] = u'\\';
    path[n + 1] = 0;
}

char* CfxCeGetMultiByte(const char16_t* text) {
    std::u16string_view chars = view(text);
    // calloc zeroes the buffer, so the spare bytes after the copied text terminate it.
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
    dm::Guid fresh = dm::Guid::create();
    std::copy(fresh.bytes.begin(), fresh.bytes.end(), guid);
}

void CfxCeGetPlatformInfo(int& platform, int& majorVersion) {
    dm::device::PlatformInfo info = dm::device::platformInfo();
    platform = info.type == u"PocketPC" ? 1 : info.type == u"Palm PC2" ? 2 : 0;
    majorVersion = info.majorVersion;
}

int CfxFileContentSame(const char16_t* pathA, const char16_t* pathB) {
    int a = openForReading(pathA);
    int b = openForReading(pathB);
    // If either file fails to open the result is 0 without reading, and only the descriptors that
    // opened are closed.
    bool same = a >= 0 && b >= 0;
    char chunkA[4096], chunkB[4096];
    while (same) {
        ssize_t na = readFull(a, chunkA, sizeof chunkA);
        ssize_t nb = readFull(b, chunkB, sizeof chunkB);
        // Chunks must match in length and bytes. A short chunk from `a` marks its end, and when
        // `a`'s size is a multiple of 4096 the next round reads 0 from both only if `b` ends too.
        same = na >= 0 && na == nb && std::memcmp(chunkA, chunkB, size_t(na)) == 0;
        if (na < ssize_t(sizeof chunkA)) break;
    }
    if (a >= 0) ::close(a);
    if (b >= 0) ::close(b);
    return same ? 1 : 0;
}
