// SPDX-License-Identifier: MIT
#include "memo/recyclebin.h"

#include "platform/fileutil.h"
#include "platform/le.h"
#include "platform/richtext/memobody.h"

namespace fs = std::filesystem;

namespace dm::memo {

bool memoHasContent(const Memo& memo) {
    // An ink body shorter than four bytes counts as empty; otherwise the first little-endian int32
    // decides.
    if (memo.bodyKind == BodyKind::Ink) {
        // The ink block's strokes end at the first pen width of 0.
        return memo.body.size() >= 4 && le::getI32(memo.body.data()) != 0;
    }
    return !richtext::readMemoBody(memo.body).document.plainText().empty();
}

bool RecycleBin::holds(const fs::path& file) const {
    // With the error_code overload, folders that cannot be compared yield false, so the file
    // counts as outside the bin.
    std::error_code ec;
    return fs::equivalent(file.parent_path(), m_store.folderPath(kRecycleBinName), ec);
}

bool RecycleBin::writeCopy(OpenMemo& memo) {
    const fs::path oldPath = memo.path();
    const fs::file_time_type oldTime = memo.fileTime();
    const bool wasModified = memo.isModified();
    // Clearing the path makes saveMemo name a new file in RECYCLED. Marking the memo dirty forces
    // the write, because saveMemo skips clean memos.
    memo.setPath({});
    memo.setModified(true);
    m_problem = m_store.saveMemo(memo, kRecycleBinName);
    const bool written = m_problem.ok();
    // Putting back the path and time keeps the memo tied to its own file, and the copy's path is
    // dropped. The dirty mark is restored only on failure.
    memo.setPath(oldPath);
    memo.setFileTime(oldTime);
    if (!written) memo.setModified(wasModified);
    return written;
}

DiscardResult RecycleBin::discard(MemoList& list, OpenMemo& memo, bool useRecycled, Copy copy) {
    m_problem = {};
    if (memo.memo().state.locked) return DiscardResult::Locked;
    // A body still in the file would be missing from the copy.
    if (!(m_problem = m_store.loadDeferredBody(memo)).ok()) return DiscardResult::ReadFailed;
    // Brings the body up to date before the content test and the copy.
    memo.prepareWrite();
    // An unsaved memo is in the bin when the bin is the shown folder, because its first save would
    // name its file there. A memo already in the bin is deleted without a second copy.
    const bool inBin = memo.path().empty() ? MemoStore::isRecycleBin(m_store.shownFolder()) : holds(memo.path());
    const bool wanted = copy == Copy::Always || memoHasContent(memo.memo());
    if (useRecycled && wanted && !inBin && !writeCopy(memo)) return DiscardResult::CopyFailed;
    std::error_code ec;
    if (!memo.path().empty()) fs::remove(memo.path(), ec); // not checked: a file that stays is loaded again
    // closeMemo destroys the memo, so nothing may use it after this call.
    list.closeMemo(memo);
    return DiscardResult::Discarded;
}

DiscardResult RecycleBin::discardFile(const fs::path& file, bool useRecycled) {
    const BodyKind kind = matchesPattern(file.filename().string(), "DRD*") ? BodyKind::Ink : BodyKind::Text;
    OpenMemo memo(kind);
    // A file that cannot be read is kept: deleting it could lose the only copy of a memo.
    if (!(m_problem = m_store.readMemo(memo, file, false)).ok()) return DiscardResult::ReadFailed;
    if (memo.memo().state.locked) return DiscardResult::Locked;
    // Unlike discard, which takes a Copy argument, this copies only a memo with content, so an
    // empty one is simply deleted.
    if (useRecycled && !holds(file) && memoHasContent(memo.memo()) && !writeCopy(memo))
        return DiscardResult::CopyFailed;
    std::error_code ec;
    fs::remove(file, ec);
    return DiscardResult::Discarded;
}

size_t RecycleBin::discardAll(MemoList& list, bool useRecycled) {
    // Pointers are collected first because each discard removes its memo from the list, shifting
    // the indices.
    std::vector<OpenMemo*> memos;
    for (size_t i = 0; i < list.count(); ++i) memos.push_back(&list.memoAt(i));
    size_t discarded = 0;
    Status failure;
    // Locked leaves m_problem ok, so a locked memo is skipped without counting as a failure. Of
    // several failures, only the last is kept.
    for (OpenMemo* memo : memos) {
        if (discard(list, *memo, useRecycled, Copy::Always) == DiscardResult::Discarded) ++discarded;
        else if (!m_problem.ok()) failure = m_problem;
    }
    m_problem = failure;
    return discarded;
}

// The empty folder name is the data root.
bool RecycleBin::restore(MemoList& list, OpenMemo& memo) { return (m_problem = m_store.moveMemoToFolder(list, memo, "")).ok(); }

bool RecycleBin::restoreFile(const fs::path& file) { return (m_problem = m_store.moveMemoFileToFolder(file, "")).ok(); }

size_t RecycleBin::fileCount() const {
    return listMatchingFiles(m_store.folderPath(kRecycleBinName), "*.DRD").size();
}

// Taking the mark clears it even when the count stays at or under kNoticeThreshold. The bin is
// listed only when the mark was set.
bool RecycleBin::noticeDue() { return m_store.takeRecycleBinChanged() && fileCount() > kNoticeThreshold; }

} // namespace dm::memo
