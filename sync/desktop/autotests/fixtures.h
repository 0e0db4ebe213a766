// SPDX-License-Identifier: MIT
// Small builders for the synchronisation tests: desktop memo files with chosen flags, kinds and
// times, and reading them back.
#pragma once

#include "memo/memofile.h"
#include "platform/atomicfile.h"
#include "sync/desktop/memoconvert.h"

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace dm::test {

inline memo::Memo desktopMemo(memo::BodyKind kind, uint32_t flags, std::string body, int kindByte = 0) {
    memo::Memo m = sync::desktopDefaults(kind);
    m.header.kind = (kind == memo::BodyKind::Ink ? 256 : 0) + kindByte;
    m.header.id = Guid::create();
    m.header.flags = flags;
    m.header.created = 45000.5;
    m.header.modified = 45000.75;
    m.body = std::move(body);
    return m;
}

inline std::string rtfBody(std::string_view text) { return "{\\rtf1\\ansi\\ansicpg949 " + std::string(text) + "\\par}"; }

inline bool writeDesktopMemoFile(const std::filesystem::path& path, const memo::Memo& m) {
    return writeFileAtomically(path, memo::serializeMemo(m));
}

// Sets a file's last-write time `secondsAgo` before now.
inline bool ageFile(const std::filesystem::path& path, int64_t secondsAgo) {
    struct timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    struct timespec times[2] = {now, now};
    times[1].tv_sec -= secondsAgo;
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

} // namespace dm::test
