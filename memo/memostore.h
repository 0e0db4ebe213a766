// SPDX-License-Identifier: MIT
// The memo store: the data root "DeskTop" in the app home with its memo folders and the recycle
// bin "RECYCLED", memo file naming (DRP/DRD + hex + ".DRD"), the save procedure, start-up
// recovery, loading and reloading the shown folder, the folder operations of the memo manager,
// moving and copying memos, and the limit of 512 open memos. It shows nothing: what went wrong
// comes back as a Status (memo/status.h), and failures met while working through the shown
// folder go to the memo list's storeProblem().
#pragma once

#include "memo/memofile.h"
#include "memo/openmemo.h"
#include "memo/status.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm::memo {

inline constexpr size_t kMaxOpenMemos = 512;
inline constexpr const char* kDataRootName = "DeskTop";
inline constexpr const char* kRecycleBinName = "RECYCLED";
inline constexpr size_t kMaxFolderNameLength = 32; // characters

// Names a new memo file in `dir`: "DRP" (text) or "DRD" (ink), 1-4 hex digits, ".DRD", not yet
// taken. The ".TMP" files used to find the name are removed again. nullopt when the folder
// cannot take a file.
std::optional<std::filesystem::path> nameNewMemoFileIn(const std::filesystem::path& dir, BodyKind kind);

class MemoStore {
public:
    explicit MemoStore(std::filesystem::path appHome, MemoSettings settings = {});

    // Creates the data root and the recycle bin when missing; false when the data root cannot
    // be made.
    bool prepare();

    const MemoSettings& settings() const { return m_settings; }
    void setSettings(const MemoSettings& settings) { m_settings = settings; }
    const std::filesystem::path& dataRoot() const { return m_dataRoot; }
    // The folder of a memo folder name; the empty name is the data root itself.
    std::filesystem::path folderPath(std::string_view folderName) const;
    static bool isRecycleBin(std::string_view folderName);

    // The shown folder (DataFolderCur): its name relative to the data root, "" for the root.
    const std::string& shownFolder() const { return m_shownFolder; }
    // Takes DataFolderCur at start-up; a name that cannot be entered falls back to "".
    void chooseShownFolder(std::string_view dataFolderCur);

    // The recycle-bin changed mark: set whenever a memo file is named in "RECYCLED". Returns
    // the mark and clears it.
    bool takeRecycleBinChanged();

    // Names a new memo file in a memo folder (and sets the recycle-bin mark for "RECYCLED").
    std::optional<std::filesystem::path> nameNewMemoFile(std::string_view folderName, BodyKind kind);

    // ---- Open memos --------------------------------------------------------------------------
    // A new slot in `list` while fewer than 512 memos are open; otherwise nullptr (the one
    // reason: Failure::TooManyMemos).
    OpenMemo* openSlot(MemoList& list, BodyKind kind);
    // A new memo with the defaults of the settings in a new slot (not yet saved); nullptr as
    // openSlot.
    OpenMemo* createMemo(MemoList& list, BodyKind kind);

    // Reads `path` into `memo` (CannotOpen or BadFile as readMemoFile has them). On success the
    // memo takes the path and the file's time, and is clean.
    Status readMemo(OpenMemo& memo, const std::filesystem::path& path, bool allowDeferredBody);
    // Reads the body that loading left in the file (when an iconified memo is first opened).
    Status loadDeferredBody(OpenMemo& memo);

    // The save procedure. Stamps `modified` with OpenMemo::changeTime() when `changed` is set
    // or the memo is dirty; names a file in `folderForNewFile` (default: the shown folder) when
    // the memo has none yet; writes only when dirty (a body never read counts as clean). Ok
    // when nothing needed writing or the write succeeded; otherwise CannotCreate or WriteFailed
    // with the memo still dirty.
    Status saveMemo(OpenMemo& memo);
    Status saveMemo(OpenMemo& memo, std::string_view folderForNewFile);

    // ---- Loading the shown folder ------------------------------------------------------------
    // Start-up recovery: non-empty DR*.TMP files become .DRD, empty ones are deleted.
    void recoverInterruptedSaves(std::string_view folderName);
    // Recovery, then every DRP*.DRD as a text memo and every DRD*.DRD as an ink memo, bodies of
    // iconified memos deferred. A file that fails to load stays on disk and gets no slot; each
    // such file goes to list.storeProblem() as it happens (TooManyMemos, CannotOpen, BadFile).
    void loadShownFolder(MemoList& list);
    // Open memos whose file is gone are closed, those whose file is newer are read again; then
    // the files no open memo has are loaded (ink first, then text). Failures as loadShownFolder.
    void reloadShownFolder(MemoList& list);
    // Closes every open memo (saving each first when `saveFirst`; a failed save goes to
    // list.storeProblem()), makes `folderName` the shown folder and loads it.
    void showFolder(MemoList& list, std::string_view folderName, bool saveFirst);

    // ---- Folders (memo manager) --------------------------------------------------------------
    // The user folders and "RECYCLED", sorted by name ignoring case.
    std::vector<std::string> memoFolders() const;
    // Creates "새 폴더", else "새 폴더(1)" ... "새 폴더(99)"; nullopt when all are taken
    // (Failure::NoFolderName).
    std::optional<std::string> createFolder();
    // Renames a user folder. The root is Refused, "RECYCLED" is RecycleBinRename; a name that is
    // taken (ignoring case), too long, hidden or holds \ / : * ? " < > | is CannotRename.
    // Renaming the shown folder keeps its memos open and their unsaved changes.
    Status renameFolder(MemoList& list, std::string_view oldName, std::string_view newName);
    // Deletes a user folder with its content (files first, then non-hidden subfolders) once
    // `confirm` agrees (the desktop asks the user there; without it nothing is asked). The root
    // is Refused, "RECYCLED" is RecycleBinDelete, a No from `confirm` is Refused; stops at the
    // first file that cannot go (CannotDeleteFile with that file).
    Status deleteFolder(std::string_view folderName, const std::function<bool()>& confirm = {});

    // Moves a memo into another folder: it is written there first, and only then its old file
    // is deleted and its slot closed. A failure keeps the memo and its old file.
    Status moveMemoToFolder(MemoList& list, OpenMemo& memo, std::string_view folderName);
    // Saves the memo in place and writes a copy of it into another folder; it stays where it is.
    Status copyMemoToFolder(OpenMemo& memo, std::string_view folderName);
    // The same for a memo file that is not open (the memo manager's lists of other folders, the
    // recycle bin). The body kind follows the name (DRD: ink). On success `newFile` (when given)
    // receives the new file; a failure leaves the old file untouched.
    Status moveMemoFileToFolder(const std::filesystem::path& file, std::string_view folderName,
                                std::filesystem::path* newFile = nullptr);
    Status copyMemoFileToFolder(const std::filesystem::path& file, std::string_view folderName,
                                std::filesystem::path* newFile = nullptr);

private:
    void loadMemoFile(MemoList& list, const std::filesystem::path& path, BodyKind kind, bool reloading);
    // Loads the memo files among `names` (DR*.DRD, sorted) that no open memo has.
    void loadFolderFiles(MemoList& list, const std::filesystem::path& dir, std::vector<std::string> names,
                         bool reloading);
    Status deleteFolderContents(const std::filesystem::path& dir);
    Status writeCopyOfFile(const std::filesystem::path& file, std::string_view folderName,
                           std::filesystem::path* newFile);

    std::filesystem::path m_dataRoot;
    MemoSettings m_settings;
    std::string m_shownFolder;
    bool m_recycleBinChanged = false;
};

} // namespace dm::memo
