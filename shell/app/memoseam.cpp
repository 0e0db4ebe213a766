// SPDX-License-Identifier: MIT
// TEMPORARY: in-memory memos until the memo store library is on main (see memoseam.h).
#include "shell/app/memoseam.h"

namespace dm::app {
namespace {

class InMemoryMemo : public MemoDocument {
public:
    QString text() const override { return m_text; }
    void setText(const QString& text) override {
        // Setting identical text leaves the memo unchanged.
        if (text == m_text) return;
        m_text = text;
        m_changed = true;
    }
    // The same fixed colour for every memo.
    QColor colour() const override { return QColor(0xff, 0xf1, 0x76); }
    QRect geometry() const override { return m_geometry; }
    void setGeometry(const QRect& r) override { m_geometry = r; }
    bool hidden() const override { return m_hidden; }
    void setHidden(bool hidden) override { m_hidden = hidden; }
    bool changed() const override { return m_changed; }
    // Always fails, so once set, m_changed stays true.
    bool save() override { return false; } // nowhere to save until the store arrives
    std::filesystem::path path() const override { return {}; }

private:
    QString m_text;
    QRect m_geometry;
    bool m_hidden = false;
    bool m_changed = false;
};

class InMemoryStore : public MemoStore {
public:
    // The folder is ignored and nothing is loaded, so start-up shows no memos.
    std::vector<std::unique_ptr<MemoDocument>> loadFolder(const std::filesystem::path&) override { return {}; }
    std::unique_ptr<MemoDocument> newTextMemo(const std::filesystem::path&) override {
        return std::make_unique<InMemoryMemo>();
    }
};

} // namespace

std::unique_ptr<MemoStore> makeMemoStore() { return std::make_unique<InMemoryStore>(); }

} // namespace dm::app
