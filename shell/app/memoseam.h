// SPDX-License-Identifier: MIT
// TEMPORARY: what the minimal memo windows need from the memo store (shell/../memo), behind a
// small interface until the store library is on main. NullMemoStore keeps memos in memory only
// and is replaced by the store-backed implementation as soon as that library arrives.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <filesystem>
#include <memory>
#include <vector>

namespace dm::app {

// One memo as the minimal window shows it.
class MemoDocument {
public:
    virtual ~MemoDocument() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0; // marks the memo changed
    virtual QColor colour() const = 0;
    virtual QRect geometry() const = 0;            // empty: let the window choose
    virtual void setGeometry(const QRect& r) = 0;
    virtual bool hidden() const = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual bool changed() const = 0;
    // Saves the memo to its file (naming a new one in its folder when it has none). False when
    // the file could not be written; the store has told the user already.
    virtual bool save() = 0;
    virtual std::filesystem::path path() const = 0;
};

class MemoStore {
public:
    virtual ~MemoStore() = default;
    // Start-up recovery and loading of a folder's memos, text memos first.
    virtual std::vector<std::unique_ptr<MemoDocument>> loadFolder(const std::filesystem::path& folder) = 0;
    virtual std::unique_ptr<MemoDocument> newTextMemo(const std::filesystem::path& folder) = 0;
};

std::unique_ptr<MemoStore> makeMemoStore();

} // namespace dm::app
