// SPDX-License-Identifier: MIT
// The seams between the memo store and whoever shows memos: an open memo (the memo window
// derives from OpenMemo) and the list of open memos (the desktop's memo desk implements MemoList).
// SimpleMemoList serves tools, tests and benchmarks that keep memos without windows.
#pragma once

#include "memo/memo.h"
#include "memo/status.h"
#include "platform/oledate.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace dm::memo {

class OpenMemo {
public:
    explicit OpenMemo(BodyKind kind) { m_memo.bodyKind = kind; }
    virtual ~OpenMemo() = default;
    OpenMemo(const OpenMemo&) = delete;
    OpenMemo& operator=(const OpenMemo&) = delete;

    Memo& memo() { return m_memo; }
    const Memo& memo() const { return m_memo; }
    BodyKind bodyKind() const { return m_memo.bodyKind; }

    // The memo's file; empty until the first save names one.
    const std::filesystem::path& path() const { return m_path; }
    void setPath(std::filesystem::path path) { m_path = std::move(path); }
    // Last-write time of the file, taken right after every load and save (the reload rules).
    std::filesystem::file_time_type fileTime() const { return m_fileTime; }
    void setFileTime(std::filesystem::file_time_type t) { m_fileTime = t; }

    // The dirty mark. Every change of the memo sets it; a successful save clears it. A memo
    // window overrides these to use its editor's (or ink view's) modified mark.
    virtual bool isModified() const { return m_modified; }
    virtual void setModified(bool modified) { m_modified = modified; }
    // When the memo last changed (an OLE date); a save of a changed memo stamps `modified` with
    // it. Without a record of its own that is the moment of the save.
    virtual double changeTime() const { return ole::now(); }

    // Called right before the memo is written: bring memo().body, the caret fields of
    // memo().state (text memos that are not iconified) and memo().parties up to date.
    virtual void prepareWrite() {}
    // Called after memo() was read or re-read from its file, or its deferred body arrived:
    // show the new content. The dirty mark has been cleared.
    virtual void memoRead() {}

private:
    Memo m_memo;
    std::filesystem::path m_path;
    std::filesystem::file_time_type m_fileTime{};
    bool m_modified = false;
};

// The list of open memos (memo windows). The store adds to it only through createMemo and
// removes from it only through closeMemo.
class MemoList {
public:
    virtual ~MemoList() = default;
    virtual size_t count() const = 0;
    virtual OpenMemo& memoAt(size_t index) = 0;
    // Makes a memo (window) of `kind` with empty records, adds it to the list, and returns it,
    // not yet shown. The list owns it.
    virtual OpenMemo& createMemo(BodyKind kind) = 0;
    // Shows a memo just loaded from its file. `reloading`: during a reload of the shown folder
    // (an ink memo then re-applies its stacking order).
    virtual void showLoadedMemo(OpenMemo& memo, bool reloading) = 0;
    // Closes the memo's window, removes it from the list and destroys it; its file stays.
    virtual void closeMemo(OpenMemo& memo) = 0;
    // Something the store could not do while it worked through the list: a file of the shown
    // folder that did not load (it stays on disk), a memo that did not save before its folder
    // changed. Called as it happens, in order; the desktop shows the message there and then.
    virtual void storeProblem(const Status& /*status*/) {}
};

class SimpleMemoList : public MemoList {
public:
    size_t count() const override { return m_memos.size(); }
    OpenMemo& memoAt(size_t index) override { return *m_memos.at(index); }
    OpenMemo& createMemo(BodyKind kind) override {
        m_memos.push_back(std::make_unique<OpenMemo>(kind));
        return *m_memos.back();
    }
    void showLoadedMemo(OpenMemo&, bool) override {}
    void closeMemo(OpenMemo& memo) override {
        std::erase_if(m_memos, [&](const std::unique_ptr<OpenMemo>& p) { return p.get() == &memo; });
    }
    void storeProblem(const Status& status) override { m_problems.push_back(status); }
    // What the store reported through storeProblem(), in order.
    const std::vector<Status>& problems() const { return m_problems; }
    void clearProblems() { m_problems.clear(); }

private:
    std::vector<std::unique_ptr<OpenMemo>> m_memos;
    std::vector<Status> m_problems;
};

} // namespace dm::memo
