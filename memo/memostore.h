// SPDX-License-Identifier: MIT
// The memo store: the data root "DeskTop" in the app home with its memo folders and the recycle
// bin "RECYCLED", memo file naming (DRP/DRD + hex + ".DRD"), the save procedure, start-up
// recovery, loading and reloading the shown folder, the folder operations of the memo manager,
// moving and copying memos, and the limit of 512 open memos. Messages go through dm::prompter().
#pragma once

#include "memo/memofile.h"
#include "memo/openmemo.h"

#include <filesystem>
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

enum class SlotMode { WithMessage, Silent }; // Silent: a memo arriving from the network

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
    // A new slot in `list` while fewer than 512 memos are open; otherwise nullptr, after the
    // message "더이상 메모를 만들 수 없습니다. ..." unless `mode` is Silent.
    OpenMemo* openSlot(MemoList& list, BodyKind kind, SlotMode mode = SlotMode::WithMessage);
    // A new memo with the defaults of the settings in a new slot (not yet saved).
    OpenMemo* createMemo(MemoList& list, BodyKind kind, SlotMode mode = SlotMode::WithMessage);

    // Reads `path` into `memo` (failures are shown; see readMemoFile). On success the memo takes
    // the path and the file's time, and is clean.
    bool readMemo(OpenMemo& memo, const std::filesystem::path& path, bool allowDeferredBody);
    // Reads the body that loading left in the file (when an iconified memo is first opened).
    bool loadDeferredBody(OpenMemo& memo);

    // The save procedure. Stamps `modified` with OpenMemo::changeTime() when `changed` is set
    // or the memo is dirty; names a file in `folderForNewFile` (default: the shown folder) when
    // the memo has none yet; writes only when dirty (a body never read counts as clean). True
    // when nothing needed writing or the write succeeded; false after a shown failure, the memo
    // still dirty.
    bool saveMemo(OpenMemo& memo);
    bool saveMemo(OpenMemo& memo, std::string_view folderForNewFile);

    // ---- Loading the shown folder ------------------------------------------------------------
    // Start-up recovery: non-empty DR*.TMP files become .DRD, empty ones are deleted.
    void recoverInterruptedSaves(std::string_view folderName);
    // Recovery, then every DRP*.DRD as a text memo and every DRD*.DRD as an ink memo, bodies of
    // iconified memos deferred. A file that fails to load stays on disk and gets no slot.
    void loadShownFolder(MemoList& list);
    // Open memos whose file is gone are closed, those whose file is newer are read again; then
    // the files no open memo has are loaded (ink first, then text).
    void reloadShownFolder(MemoList& list);
    // Closes every open memo (saving each first when `saveFirst`), makes `folderName` the
    // shown folder and loads it.
    void showFolder(MemoList& list, std::string_view folderName, bool saveFirst);

    // ---- Folders (memo manager) --------------------------------------------------------------
    // The user folders and "RECYCLED", sorted by name ignoring case.
    std::vector<std::string> memoFolders() const;
    // Creates "새 폴더", else "새 폴더(1)" ... "새 폴더(99)"; nullopt after "더 이상 폴더를 만들 수
    // 없습니다.".
    std::optional<std::string> createFolder();
    // Renames a user folder. The root refuses silently, "RECYCLED" with its message; a name that
    // is taken (ignoring case), too long, hidden or holds \ / : * ? " < > | is refused with the
    // rename message. Renaming the shown folder keeps its memos open and their unsaved changes.
    bool renameFolder(MemoList& list, std::string_view oldName, std::string_view newName);
    // Asks, then deletes a user folder with its content (files first, then non-hidden
    // subfolders). Stops at the first file that cannot go, with its message.
    bool deleteFolder(std::string_view folderName);

    // Moves a memo into another folder: it is written there first, and only then its old file
    // is deleted and its slot closed. False (memo and old file kept) when the write fails.
    bool moveMemoToFolder(MemoList& list, OpenMemo& memo, std::string_view folderName);
    // Saves the memo in place and writes a copy of it into another folder; it stays where it is.
    bool copyMemoToFolder(OpenMemo& memo, std::string_view folderName);
    // The same for a memo file that is not open (the memo manager's lists of other folders, the
    // recycle bin). The body kind follows the name (DRD: ink). Returns the new file, or nullopt
    // after a shown failure with the old file untouched.
    std::optional<std::filesystem::path> moveMemoFileToFolder(const std::filesystem::path& file,
                                                              std::string_view folderName);
    std::optional<std::filesystem::path> copyMemoFileToFolder(const std::filesystem::path& file,
                                                              std::string_view folderName);

private:
    bool loadMemoFile(MemoList& list, const std::filesystem::path& path, BodyKind kind, bool reloading);
    void loadFolderFiles(MemoList& list, bool reloading);
    bool deleteFolderContents(const std::filesystem::path& dir);
    std::optional<std::filesystem::path> writeCopyOfFile(const std::filesystem::path& file, std::string_view folderName);

    std::filesystem::path m_dataRoot;
    MemoSettings m_settings;
    std::string m_shownFolder;
    bool m_recycleBinChanged = false;
};

} // namespace dm::memo
