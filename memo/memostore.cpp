// SPDX-License-Identifier: MIT
#include "memo/memostore.h"

#include "platform/fileutil.h"
#include "platform/oledate.h"

#include <chrono>
#include <fcntl.h>
#include <set>
#include <utility>
#include <stdio.h>

namespace fs = std::filesystem;

namespace dm::memo {
namespace {

const char* prefixOf(BodyKind kind) { return kind == BodyKind::Ink ? "DRD" : "DRP"; }

fs::file_time_type lastWriteTime(const fs::path& path) {
    std::error_code ec;
    fs::file_time_type t = fs::last_write_time(path, ec);
    return ec ? fs::file_time_type{} : t;
}

// rename() that never replaces an existing file.
bool renameNoReplace(const fs::path& from, const fs::path& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// The regular files of a memo folder that loading it deals with, from one listing.
struct FolderFiles {
    std::vector<std::string> memos;       // DR*.DRD
    std::vector<std::string> interrupted; // DR*.TMP: saves that were cut short
    std::vector<std::string> saveTemps;   // .DR*.DRD.??????: AtomicFile's temporary files
};

FolderFiles listFolderFiles(const fs::path& dir) {
    FolderFiles files;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string name = it->path().filename().string();
        if (name.empty()) continue;
        if (name[0] == '.') {
            if (matchesPattern(name, ".DR*.DRD.??????")) files.saveTemps.push_back(std::move(name));
        } else if (matchesPattern(name, "DR*.DRD")) {
            files.memos.push_back(std::move(name));
        } else if (matchesPattern(name, "DR*.TMP")) {
            files.interrupted.push_back(std::move(name));
        }
    }
    sortFileNames(files.memos);
    sortFileNames(files.interrupted);
    return files;
}

// Non-empty DR*.TMP files become memo files (never over one; each that does joins `files.memos`),
// empty ones go. Temporary files of a save that was killed before its rename (see AtomicFile):
// the old memo file is still whole, so they carry nothing worth keeping. Only old ones go, in
// case another process (the sync service) is saving at this moment.
void recoverFolderFiles(const fs::path& dir, FolderFiles& files) {
    bool recovered = false;
    for (const std::string& name : files.interrupted) {
        fs::path path = dir / name;
        std::error_code ec;
        auto size = fs::file_size(path, ec);
        if (ec) continue;
        if (size == 0) {
            fs::remove(path, ec);
        } else if (renameNoReplace(path, fs::path(path).replace_extension(".DRD"))) {
            files.memos.push_back(fs::path(name).replace_extension(".DRD").string());
            recovered = true;
        }
    }
    if (recovered) sortFileNames(files.memos);
    const auto now = fs::file_time_type::clock::now();
    for (const std::string& name : files.saveTemps) {
        const fs::path path = dir / name;
        std::error_code ec;
        if (now - lastWriteTime(path) > std::chrono::minutes(10)) fs::remove(path, ec);
    }
}

} // namespace

std::optional<fs::path> nameNewMemoFileIn(const fs::path& dir, BodyKind kind) {
    std::vector<fs::path> temps;
    std::optional<fs::path> result;
    for (;;) {
        std::optional<fs::path> temp = createUniqueTempFile(dir, prefixOf(kind));
        if (!temp) break;
        temps.push_back(*temp);
        fs::path candidate = fs::path(*temp).replace_extension(".DRD");
        std::error_code ec;
        if (!fs::exists(candidate, ec) && !ec) {
            result = candidate;
            break;
        }
    }
    for (const fs::path& t : temps) {
        std::error_code ec;
        fs::remove(t, ec);
    }
    return result;
}

MemoStore::MemoStore(fs::path appHome, MemoSettings settings)
    : m_dataRoot(std::move(appHome) / kDataRootName), m_settings(settings) {}

bool MemoStore::prepare() {
    // Memos are private: folders the store makes are the user's alone (existing ones keep the
    // permissions their owner gave them, an office share perhaps).
    if (!createPrivateDirectories(m_dataRoot)) return false;
    createPrivateDirectories(folderPath(kRecycleBinName));
    return true;
}

fs::path MemoStore::folderPath(std::string_view folderName) const {
    if (folderName.empty()) return m_dataRoot;
    fs::path exact = m_dataRoot / fs::path(std::string(folderName));
    std::error_code ec;
    if (fs::exists(exact, ec)) return exact;
    // Folder names ignore case, as on the desktops that share these folders.
    for (fs::directory_iterator it(m_dataRoot, ec), end; !ec && it != end; it.increment(ec))
        if (equalsIgnoreCase(it->path().filename().string(), folderName)) return it->path();
    return exact;
}

bool MemoStore::isRecycleBin(std::string_view folderName) { return equalsIgnoreCase(folderName, kRecycleBinName); }

void MemoStore::chooseShownFolder(std::string_view dataFolderCur) {
    m_shownFolder.clear();
    // Only a direct subfolder of the data root can be shown: the setting is outside input.
    if (dataFolderCur.empty() || dataFolderCur.find('/') != std::string_view::npos || dataFolderCur == "." ||
        dataFolderCur == "..")
        return;
    std::error_code ec;
    fs::directory_iterator probe(folderPath(dataFolderCur), ec); // "trying to enter the folder"
    if (!ec) m_shownFolder = dataFolderCur;
}

bool MemoStore::takeRecycleBinChanged() { return std::exchange(m_recycleBinChanged, false); }

std::optional<fs::path> MemoStore::nameNewMemoFile(std::string_view folderName, BodyKind kind) {
    if (isRecycleBin(folderName)) m_recycleBinChanged = true;
    return nameNewMemoFileIn(folderPath(folderName), kind);
}

namespace {
Status statusOf(const ReadResult& result, const fs::path& path) {
    switch (result.status) {
    case ReadStatus::Ok: return {};
    case ReadStatus::CannotOpen: return {Failure::CannotOpen, path};
    case ReadStatus::BadFile: return {Failure::BadFile, path};
    }
    return {Failure::BadFile, path};
}
} // namespace

OpenMemo* MemoStore::openSlot(MemoList& list, BodyKind kind) {
    if (list.count() >= kMaxOpenMemos) return nullptr;
    return &list.createMemo(kind);
}

OpenMemo* MemoStore::createMemo(MemoList& list, BodyKind kind) {
    OpenMemo* memo = openSlot(list, kind);
    if (memo) memo->memo() = newMemo(kind, m_settings);
    return memo;
}

Status MemoStore::readMemo(OpenMemo& memo, const fs::path& path, bool allowDeferredBody) {
    fs::file_time_type modified{};
    const ReadResult read = readMemoFile(path, memo.bodyKind(), m_settings, allowDeferredBody, memo.memo(), &modified);
    if (!read.ok()) return statusOf(read, path);
    memo.setPath(path);
    memo.setFileTime(modified); // the time of the file that was read, not of one that replaced it since
    memo.setModified(false);
    memo.memoRead();
    return {};
}

Status MemoStore::loadDeferredBody(OpenMemo& memo) {
    if (!memo.memo().bodyDeferred) return {};
    const ReadResult read = readDeferredBody(memo.path(), m_settings, memo.memo());
    if (read.ok()) memo.bodyRead();
    return statusOf(read, memo.path());
}

Status MemoStore::saveMemo(OpenMemo& memo) { return saveMemo(memo, m_shownFolder); }

Status MemoStore::saveMemo(OpenMemo& memo, std::string_view folderForNewFile) {
    Memo& m = memo.memo();
    // Records changed while the body still waits in the file (an iconified memo hidden, moved
    // in the stacking, marked by a circular's receipt) reach the file with the body as it is there.
    if (m.bodyDeferred && memo.isModified())
        if (Status read = loadDeferredBody(memo); !read) return read;
    bool dirty = !m.bodyDeferred && memo.isModified();
    if (m.header.changed || dirty) {
        m.header.changed = 0;
        m.header.modified = memo.changeTime();
    }
    if (memo.path().empty()) {
        std::optional<fs::path> path = nameNewMemoFile(folderForNewFile, memo.bodyKind());
        if (!path) return {Failure::CannotCreate, folderPath(folderForNewFile)};
        memo.setPath(*path);
        dirty = true;
    }
    if (!dirty) return {};
    memo.prepareWrite();
    const WriteStatus written = writeMemoFile(memo.path(), m);
    if (written != WriteStatus::Ok) {
        // The file does not hold what the memo holds (a new memo has no file at all, a received
        // one was never marked changed): the mark keeps the next save, and the exit, writing it.
        memo.setModified(true);
        return {written == WriteStatus::CannotCreate ? Failure::CannotCreate : Failure::WriteFailed, memo.path()};
    }
    m.version = FileVersion::V11;
    memo.setModified(false);
    memo.setFileTime(lastWriteTime(memo.path()));
    return {};
}

void MemoStore::recoverInterruptedSaves(std::string_view folderName) {
    const fs::path dir = folderPath(folderName);
    FolderFiles files = listFolderFiles(dir);
    recoverFolderFiles(dir, files);
}

void MemoStore::loadMemoFile(MemoList& list, const fs::path& path, BodyKind kind, bool reloading) {
    OpenMemo* memo = openSlot(list, kind);
    if (!memo) return list.storeProblem({Failure::TooManyMemos, path});
    if (Status read = readMemo(*memo, path, true); !read) {
        list.storeProblem(read);
        return list.closeMemo(*memo);
    }
    list.showLoadedMemo(*memo, reloading);
}

void MemoStore::loadFolderFiles(MemoList& list, const fs::path& dir, std::vector<std::string> names,
                                bool reloading) {
    std::set<fs::path> open;
    for (size_t i = 0; i < list.count(); ++i) open.insert(list.memoAt(i).path().lexically_normal());
    std::vector<std::string> text, ink; // DRP*.DRD and DRD*.DRD
    for (std::string& name : names) {
        if (matchesPattern(name, "DRP*"))
            text.push_back(std::move(name));
        else if (matchesPattern(name, "DRD*"))
            ink.push_back(std::move(name));
    }
    auto loadAll = [&](const std::vector<std::string>& kindNames, BodyKind kind) {
        for (const std::string& name : kindNames) {
            fs::path path = dir / name;
            if (open.empty() || !open.count(path.lexically_normal())) loadMemoFile(list, path, kind, reloading);
        }
    };
    // Start-up takes text memos first; a reload takes ink memos first, as the desktop always has.
    if (reloading) loadAll(ink, BodyKind::Ink);
    loadAll(text, BodyKind::Text);
    if (!reloading) loadAll(ink, BodyKind::Ink);
}

void MemoStore::loadShownFolder(MemoList& list) {
    const fs::path dir = folderPath(m_shownFolder);
    FolderFiles files = listFolderFiles(dir);
    recoverFolderFiles(dir, files);
    loadFolderFiles(list, dir, std::move(files.memos), false);
}

void MemoStore::reloadShownFolder(MemoList& list) {
    std::vector<OpenMemo*> memos;
    for (size_t i = 0; i < list.count(); ++i) memos.push_back(&list.memoAt(i));
    for (OpenMemo* memo : memos) {
        if (memo->path().empty()) continue; // never saved: nothing on disk to compare with
        std::error_code ec;
        fs::file_time_type t = fs::last_write_time(memo->path(), ec);
        if (ec) {
            if (!fs::exists(memo->path(), ec) && !ec) list.closeMemo(*memo);
        } else if (t > memo->fileTime()) {
            if (Status read = readMemo(*memo, memo->path(), memo->memo().bodyDeferred); !read) {
                list.storeProblem(read);
                list.closeMemo(*memo); // a file that no longer reads is left on disk, as at start-up
            }
        }
    }
    const fs::path dir = folderPath(m_shownFolder);
    loadFolderFiles(list, dir, listMatchingFiles(dir, "DR*.DRD"), true);
}

void MemoStore::showFolder(MemoList& list, std::string_view folderName, bool saveFirst) {
    while (list.count() > 0) {
        OpenMemo& memo = list.memoAt(list.count() - 1);
        if (saveFirst)
            if (Status saved = saveMemo(memo); !saved) list.storeProblem(saved);
        list.closeMemo(memo);
    }
    m_shownFolder = folderName;
    loadShownFolder(list);
}

} // namespace dm::memo
