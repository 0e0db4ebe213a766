// SPDX-License-Identifier: MIT
// File helpers of the updater library that the desktop program uses (CfxAppendSlash,
// CfxFileExist, CfxGetPath) and a few more it exports, with an MD5 digest (RFC 1321). Paths are
// UTF-8 and folders end in '/' where Windows programs put '\'. Texts are UTF-8.
#pragma once

#include "update/updatesvc_export.h"

#include <QImage>

#include <array>
#include <cstddef>
#include <string>

class QWidget;

// Appends '/' to a non-empty path that does not end in one. The buffer form needs room for one
// more byte: `size` is the buffer's size, and a path that would not fit is left as it is.
UPDATESVC_EXPORT void CfxAppendSlash(std::string& path);
UPDATESVC_EXPORT void CfxAppendSlash(char* path, size_t size);
// Removes one trailing '/' (never from "/" itself).
UPDATESVC_EXPORT void CfxSubtractSlash(std::string& path);
UPDATESVC_EXPORT void CfxSubtractSlash(char* path);

// 1 when the file system reports the path (a file, a folder or anything else), else 0.
UPDATESVC_EXPORT int CfxFileExist(const char* path);
// 1 when the path is a regular file that no other process holds locked (an exclusive,
// non-blocking lock on it can be taken), else 0.
UPDATESVC_EXPORT int CfxFileExistExclusive(const char* path);
// 1 when the path is a folder.
UPDATESVC_EXPORT int CfxDirectoryExist(const char* path);
// Makes the folder and its missing parents; 1 when it exists afterwards.
UPDATESVC_EXPORT int CfxCreateDirectory(const char* path);
// Removes the folder with everything in it (links are removed, never followed); 1 when it is
// gone. The root folder and empty paths are refused.
UPDATESVC_EXPORT int CfxRemoveDirectory(const char* path);

// A folder chooser titled `title` over `owner`, opening at `path`. On OK `path` becomes the
// chosen folder with a trailing '/' and the result is 1; on cancel 0 and `path` is unchanged.
UPDATESVC_EXPORT int CfxGetPath(const char* title, std::string& path, QWidget* owner);
// The folder of the running program, with a trailing '/'.
UPDATESVC_EXPORT std::string CfxGetModulePath();
// The picture in the file (BMP, PNG, JPEG …); a null image when it cannot be read.
UPDATESVC_EXPORT QImage CfxLoadBitmap(const char* path);
// Make the folders "~SCRPPRV.DIR" and "~SCRPEDT.DIR" in the temporary folder and return them
// with a trailing '/'; empty when they cannot be made.
UPDATESVC_EXPORT std::string CfxCreatePreviewPath();
UPDATESVC_EXPORT std::string CfxCreateScrpEditPath();

// The file's modification time as "%Y년 %m월 %d일 %p %I:%M:%S" (오전/오후), and its size as
// "%ld바이트"; empty when the file cannot be read.
UPDATESVC_EXPORT std::string CfxGetFileTimeString(const char* path);
UPDATESVC_EXPORT std::string CfxGetFileSizeString(const char* path);
// A size for people: "%lld바이트" below 1 KB, else one decimal with KB, MB or GB (1024 based).
UPDATESVC_EXPORT std::string CfxGetSizeString(long long bytes);
// An OLE date as "%4d-%02d-%02d %s %d:%02d" with 오전/오후 and the hour on the 12-hour clock.
UPDATESVC_EXPORT std::string CfxGetTimeString(double oleDate);
// The scheduling priority (nice value, -20 to 19) of the running program.
UPDATESVC_EXPORT int CfxGetPriority();

// MD5 (RFC 1321) of the bytes: 16 raw bytes, or 32 lower-case hexadecimal digits.
UPDATESVC_EXPORT std::array<unsigned char, 16> MD5_RawDigest(const void* data, size_t size);
UPDATESVC_EXPORT std::string MD5_HexDigest(const void* data, size_t size);
// 32 hexadecimal digits taken from a new GUID: a challenge nobody can guess.
UPDATESVC_EXPORT std::string MD5_Challenge();
