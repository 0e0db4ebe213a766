// SPDX-License-Identifier: MIT
// Discarding memos and the recycle bin "RECYCLED": a discarded memo with content is first
// written into the recycle bin (when the user keeps discarded memos) and only then removed from
// its folder, so that a crash in between leaves it in one place or both, never in none. Restoring
// moves memos back into the data root the same way; emptying deletes them for good. Locked
// memos are never discarded. Plain C++ that shows nothing: the questions, the sound, the animation
// and the messages belong to the desktop, which asks before it calls in here and words problem().
#pragma once

#include "memo/memostore.h"

#include <filesystem>
#include <string_view>

namespace dm::memo {

// Whether a memo has content: a text memo whose text is not empty, an ink memo with a stroke.
// A body left unread in its file (bodyDeferred) is read by the callers below before they ask.
bool memoHasContent(const Memo& memo);

enum class DiscardResult {
    Discarded, // the file is gone (a copy in the recycle bin when one was wanted) and the slot closed
    Locked,    // a locked memo: nothing happened
    CopyFailed, // the copy into the recycle bin could not be written: the memo and its file stay
    ReadFailed, // a memo file that could not be read is not deleted
};

class RecycleBin {
public:
    // More memo files than this in the recycle bin bring up the notice.
    static constexpr size_t kNoticeThreshold = 200;

    explicit RecycleBin(MemoStore& store) : m_store(store) {}

    // When a discarded memo is copied into the recycle bin.
    enum class Copy {
        IfContent, // "버리기", deleting from the memo manager: an empty memo is never kept
        Always,    // "모두 버리기": every memo, empty ones too
    };

    // Discards an open memo: unless it is locked, writes its copy into the recycle bin when
    // `useRecycled` is on and the memo does not already live there, then deletes its file and
    // closes its slot through `list`. A memo never saved has no file to delete.
    DiscardResult discard(MemoList& list, OpenMemo& memo, bool useRecycled, Copy copy = Copy::IfContent);

    // The same for a memo file that is not open (the memo manager's lists of other folders).
    DiscardResult discardFile(const std::filesystem::path& file, bool useRecycled);

    // "모두 버리기": every open memo that is not locked, copied as Copy::Always. Returns how many
    // were discarded; locked memos and those whose copy failed stay open (problem(): the last
    // such failure).
    size_t discardAll(MemoList& list, bool useRecycled);

    // Moves a memo of the recycle bin back into the data root (written there first, then removed
    // from the bin). The open form is for a recycle bin that is the shown folder. False, with
    // everything left where it was, when the write fails.
    bool restore(MemoList& list, OpenMemo& memo);
    bool restoreFile(const std::filesystem::path& file);

    // Memo files (*.DRD, regular, not hidden) in the recycle bin.
    size_t fileCount() const;
    // The periodic check: when a memo file was named in the recycle bin since the last check
    // (the store's mark, cleared here), whether it now holds more than kNoticeThreshold files.
    bool noticeDue();

    // Whether `file` lies in the recycle bin.
    bool holds(const std::filesystem::path& file) const;

    // The store's status behind the last CopyFailed, ReadFailed or failed restore (for the
    // desktop's message); Ok after a success.
    const Status& problem() const { return m_problem; }

private:
    bool writeCopy(OpenMemo& memo);

    MemoStore& m_store;
    Status m_problem;
};

} // namespace dm::memo
