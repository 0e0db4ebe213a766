// SPDX-License-Identifier: MIT
// The memo manager's folder operations and moving and copying memos between folders.
#include "memo/memostore.h"

#include "memo/messages.h"
#include "platform/cp949.h"
#include "platform/fileutil.h"

#include <algorithm>
#include <fcntl.h>
#include <stdio.h>

namespace fs = std::filesystem;

namespace dm::memo {
namespace {

// Names starting with a dot are hidden. They are never listed as folders, never accepted as new
// names, and are skipped when a folder is emptied.
bool isHiddenName(std::string_view name) { return !name.empty() && name[0] == '.'; }

// A folder name that can stand in the data root here and on a Windows desktop.
bool isAcceptableFolderName(std::string_view name) {
    if (name.empty() || isHiddenName(name)) return false;
    // The limit counts UTF-16 code units, not UTF-8 bytes, so a Korean syllable that takes three
    // bytes counts as one unit.
    if (cp949::utf8ToUtf16(name).size() > kMaxFolderNameLength) return false;
    // Control characters and the characters Windows forbids in names are refused. Bytes from 0x80
    // up pass, so multibyte UTF-8 is allowed.
    for (unsigned char c : name)
        if (c < 0x20 || std::string_view("\\/:*?\"<>|").find(char(c)) != std::string_view::npos) return false;
    return true;
}

bool sortsBefore(const std::string& a, const std::string& b) {
    return lessIgnoreCase(a, b);
}

} // namespace

std::vector<std::string> MemoStore::memoFolders() const {
    std::vector<std::string> names;
    std::error_code ec;
    // Listing stops quietly at the first iteration error and returns what was gathered so far. An
    // entry whose type cannot be read is left out.
    for (fs::directory_iterator it(m_dataRoot, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code typeError;
        if (!isHiddenName(name) && it->is_directory(typeError)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), sortsBefore);
    return names;
}

std::optional<std::string> MemoStore::createFolder() {
    // Tries the plain name, then the name followed by (1) up to (99), 100 names in all. It returns
    // the first name for which makePrivateDirectory succeeds, and nullopt if none does.
    for (int i = 0; i <= 99; ++i) {
        std::string name = text::kNewFolder;
        if (i > 0) {
            name += '(';
            name += std::to_string(i);
            name += ')';
        }
        if (makePrivateDirectory(folderPath(name))) return name;
    }
    return std::nullopt;
}

Status MemoStore::renameFolder(MemoList& list, std::string_view oldName, std::string_view newName) {
    if (oldName.empty()) return {Failure::Refused}; // the root item refuses to be edited
    if (isRecycleBin(oldName)) return {Failure::RecycleBinRename};
    // A name is taken if it is the recycle bin's or equals another folder's name ignoring case.
    // The folder itself does not count, so "work" may be renamed to "Work".
    bool taken = isRecycleBin(newName);
    for (const std::string& existing : memoFolders())
        taken = taken || (equalsIgnoreCase(existing, newName) && !equalsIgnoreCase(existing, oldName));
    const fs::path from = folderPath(oldName), to = m_dataRoot / fs::path(std::string(newName));
    // When the old and new names differ only in case, or not at all, plain rename is used, because
    // RENAME_NOREPLACE fails whenever the target exists. Otherwise RENAME_NOREPLACE keeps an
    // existing folder from being replaced.
    bool renamed = !taken && isAcceptableFolderName(newName) &&
                   (equalsIgnoreCase(oldName, newName)
                        ? ::rename(from.c_str(), to.c_str()) == 0
                        : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0);
    if (!renamed) return {Failure::CannotRename, from};
    // Only when the renamed folder is the shown one are the open memos' paths moved into the new
    // folder and the shown folder reloaded.
    if (equalsIgnoreCase(oldName, m_shownFolder)) {
        // The open memos follow their files, so nothing unsaved is lost by the reload.
        for (size_t i = 0; i < list.count(); ++i) {
            OpenMemo& memo = list.memoAt(i);
            if (!memo.path().empty() && memo.path().parent_path() == from)
                memo.setPath(to / memo.path().filename());
        }
        m_shownFolder = newName;
        reloadShownFolder(list);
    }
    return {};
}

Status MemoStore::deleteFolderContents(const fs::path& dir) {
    std::vector<fs::path> files, folders;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // Symlinks, even those pointing to folders, are gathered with the files, so only the link
        // is removed and nothing it points to is emptied. Hidden subfolders are neither emptied
        // nor removed.
        if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
            if (!isHiddenName(it->path().filename().string())) folders.push_back(it->path());
        } else {
            files.push_back(it->path());
        }
    }
    // Files are removed first. The first file that cannot be removed stops the whole deletion and
    // is named in the Status.
    for (const fs::path& file : files)
        if (!fs::remove(file, ec)) return {Failure::CannotDeleteFile, file};
    for (const fs::path& folder : folders) {
        if (Status emptied = deleteFolderContents(folder); !emptied) return emptied;
        // A failure to remove an emptied subfolder is not reported here. It shows up only when
        // deleteFolder then cannot remove dir itself.
        fs::remove(folder, ec);
    }
    return {};
}

Status MemoStore::deleteFolder(std::string_view folderName, const std::function<bool()>& confirm) {
    if (folderName.empty()) return {Failure::Refused};
    if (isRecycleBin(folderName)) return {Failure::RecycleBinDelete};
    // A null confirm deletes without asking. A confirm that returns false refuses the deletion.
    if (confirm && !confirm()) return {Failure::Refused};
    const fs::path dir = folderPath(folderName);
    if (Status emptied = deleteFolderContents(dir); !emptied) return emptied;
    std::error_code ec;
    if (!fs::remove(dir, ec)) return {Failure::CannotDeleteFolder, dir};
    return {};
}

Status MemoStore::moveMemoToFolder(MemoList& list, OpenMemo& memo, std::string_view folderName) {
    // An unread body would be lost with the old file.
    if (Status read = loadDeferredBody(memo); !read) return read;
    // The old file is removed only after the save into folderName has succeeded, so a failed save
    // leaves the memo where it was.
    const fs::path oldPath = memo.path();
    memo.setModified(true);
    memo.setPath({});
    if (Status saved = saveMemo(memo, folderName); !saved) {
        memo.setPath(oldPath); // keep the only copy there is
        return saved;
    }
    std::error_code ec;
    if (!oldPath.empty()) fs::remove(oldPath, ec);
    list.closeMemo(memo);
    return {};
}

Status MemoStore::copyMemoToFolder(OpenMemo& memo, std::string_view folderName) {
    if (Status read = loadDeferredBody(memo); !read) return read;
    if (Status saved = saveMemo(memo); !saved) return saved;
    const fs::path oldPath = memo.path();
    const fs::file_time_type oldTime = memo.fileTime();
    // The path and file time are put back after the save, which keeps the open memo tied to its
    // original file rather than to the copy.
    memo.setPath({});
    Status copied = saveMemo(memo, folderName);
    memo.setPath(oldPath);
    memo.setFileTime(oldTime);
    return copied;
}

Status MemoStore::writeCopyOfFile(const fs::path& file, std::string_view folderName, fs::path* newFile) {
    // The kind comes from the file name: "DRD1.DRD" matches DRD* and is read as ink, while
    // "DR5.DRD" does not match and is read as text.
    const BodyKind kind = matchesPattern(file.filename().string(), "DRD*") ? BodyKind::Ink : BodyKind::Text;
    OpenMemo memo(kind);
    if (Status read = readMemo(memo, file, false); !read) return read;
    memo.setPath({});
    if (Status saved = saveMemo(memo, folderName); !saved) return saved;
    if (newFile) *newFile = memo.path();
    return {};
}

Status MemoStore::moveMemoFileToFolder(const fs::path& file, std::string_view folderName, fs::path* newFile) {
    Status moved = writeCopyOfFile(file, folderName, newFile);
    std::error_code ec;
    // The source is removed only after the copy has been written, so a failed copy leaves it
    // untouched.
    if (moved) fs::remove(file, ec);
    return moved;
}

Status MemoStore::copyMemoFileToFolder(const fs::path& file, std::string_view folderName, fs::path* newFile) {
    return writeCopyOfFile(file, folderName, newFile);
}

} // namespace dm::memo
