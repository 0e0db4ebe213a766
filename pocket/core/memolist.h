// SPDX-License-Identifier: MIT
// The memos of the handheld's memo folder as pocketmemo pages through them: an ordered list of
// device memo headers (memoutil.h), owned here. The list order is the paging order and the
// position shown in the title. Each header's `extra` may hold the memo's preview text for the
// memo list dialog (a NUL-terminated UTF-16 string from malloc, which VMF_FreeHeader frees).
#pragma once

#include "device/memoutil/memoutil.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm::pocket {

struct HeaderDeleter {
    void operator()(tagVMCE_HEADER* header) const { VMF_FreeHeader(header); }
};
using HeaderPtr = std::unique_ptr<tagVMCE_HEADER, HeaderDeleter>;

// Device paths of the memo files ("VM*.VMC", folders and hidden files skipped) in the memo
// folder, in listing order.
std::vector<std::u16string> listMemoFiles();
// True when the device file can be opened for reading.
bool canOpen(const char16_t* devicePath);

// Memo kind of a header (byte 1 of `kind`).
inline uint8_t memoKind(const tagVMCE_HEADER& header) { return uint8_t(header.attr.kind >> 8); }

class MemoList {
public:
    size_t size() const { return m_memos.size(); }
    bool empty() const { return m_memos.empty(); }
    tagVMCE_HEADER* at(size_t index) const { return index < m_memos.size() ? m_memos[index].get() : nullptr; }
    std::optional<size_t> indexOf(const tagVMCE_HEADER* header) const;
    bool containsPath(std::u16string_view devicePath) const;

    // At start-up: every memo file that has a sync marker and whose header reads, in listing
    // order (a memo without a marker is one the device has not finished receiving).
    void build();
    // After a synchronisation: drops every memo other than `keep` whose file can no longer be
    // opened, then puts in front, in listing order, every memo file not yet listed whose header
    // reads (a marker is not required here). Returns whether the list changed.
    bool refreshAfterSync(const tagVMCE_HEADER* keep);

    void pushFront(HeaderPtr header);
    // Takes the header out of the list and hands it over; null when it is not listed.
    HeaderPtr take(const tagVMCE_HEADER* header);
    // Puts `fresh` in the place of `old` and frees `old`; false when `old` is not listed.
    bool replace(const tagVMCE_HEADER* old, HeaderPtr fresh);

private:
    std::vector<HeaderPtr> m_memos;
};

// The preview of a text memo: its first non-empty line among the first 200 characters (lines
// end at CR, LF or CR LF), trimmed of blanks on both sides and cut to 16 characters (never
// inside a surrogate pair); "(내용 없음)" when there is no such line.
std::u16string previewText(std::u16string_view text);
// The preview kept with the header; nullopt when none was made.
std::optional<std::u16string_view> storedPreview(const tagVMCE_HEADER& header);
// Keeps `preview` with the header, replacing any earlier one. False when no memory is left.
bool storePreview(tagVMCE_HEADER& header, std::u16string_view preview);

// The window title: "deskmemo", and with memos " (i/n)" (i the 1-based position of `current`,
// 1 when it is not listed).
std::string windowTitle(const MemoList& list, const tagVMCE_HEADER* current);

// One row of the memo list dialog (UTF-8 texts).
struct MemoRow {
    std::string text; // "[k]" + "(그림 메모)", the preview, or "(내용 미확인)"
    std::string time; // the file's last change, local time, "YYYY-MM-DD hh:mm:ss"; "(미확인)" without a file
    uint8_t kind = 0;
};
std::vector<MemoRow> memoRows(const MemoList& list);

} // namespace dm::pocket
