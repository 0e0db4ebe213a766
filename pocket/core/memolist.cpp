// SPDX-License-Identifier: MIT
#include "pocket/core/memolist.h"

#include "platform/cp949.h"
#include "platform/device/deviceroot.h"
#include "platform/fileutil.h"
#include "platform/inputfile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace dm::pocket {
namespace {

// previewText looks at no more than the first 200 UTF-16 units and shows at most 16 of them.
constexpr size_t kPreviewExamined = 200;
constexpr size_t kPreviewLength = 16;
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull; // 1970-01-01 in FILETIME

std::u16string_view memoFolder() {
    // Sync_InitInfo is called only while the path is still empty, so later calls reuse the stored
    // folder.
    if (!__szMemoDesktopPath[0]) Sync_InitInfo();
    return __szMemoDesktopPath;
}

// 0x3000 is the ideographic space, which is trimmed along with the ASCII space and the tab.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000; }

std::string lastChangeText(const char16_t* devicePath) {
    if (!devicePath) return "(미확인)";
    std::optional<uint64_t> fileTime = device::lastWriteTime(device::hostPath(devicePath));
    if (!fileTime) return "(미확인)";
    // FILETIME counts 100-nanosecond units from 1601; subtracting the 1970 offset and dividing by
    // 10^7 gives Unix seconds, so 116444736010000000 becomes 1, one second after the epoch in
    // local time.
    const std::time_t seconds = std::time_t((int64_t(*fileTime) - int64_t(kFileTimeUnixEpoch)) / 10000000);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return "(미확인)";
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

} // namespace

std::vector<std::u16string> listMemoFiles() {
    const std::u16string folder(memoFolder());
    std::vector<std::u16string> paths;
    for (const std::string& name : listMatchingFiles(device::hostPath(folder), "VM*.VMC"))
        paths.push_back(folder + cp949::utf8ToUtf16(name));
    return paths;
}

bool canOpen(const char16_t* devicePath) {
    if (!devicePath) return false;
    InputFile file;
    return file.open(device::hostPath(devicePath)) == ReadFileStatus::Ok;
}

std::optional<size_t> MemoList::indexOf(const tagVMCE_HEADER* header) const {
    for (size_t i = 0; i < m_memos.size(); ++i)
        if (m_memos[i].get() == header) return i;
    return std::nullopt;
}

bool MemoList::containsPath(std::u16string_view devicePath) const {
    return std::any_of(m_memos.begin(), m_memos.end(),
                       [&](const HeaderPtr& h) { return h->path && devicePath == std::u16string_view(h->path); });
}

void MemoList::build() {
    m_memos.clear();
    for (const std::u16string& path : listMemoFiles()) {
        char16_t marker[VMCE_MAX_PATH];
        // At build time, only memo files whose sync marker path can be formed and exists are
        // listed.
        if (!Sync_GetSyncFile(path.c_str(), marker) || !CfxCeFileExist(marker)) continue;
        if (HeaderPtr header{VMF_ReadHeader(path.c_str())}) m_memos.push_back(std::move(header));
    }
}

bool MemoList::refreshAfterSync(const tagVMCE_HEADER* keep) {
    const size_t before = m_memos.size();
    // Headers whose file can no longer be opened are dropped, except `keep`, which stays even if
    // its file is gone.
    std::erase_if(m_memos, [&](const HeaderPtr& h) { return h.get() != keep && !canOpen(h->path); });
    bool changed = m_memos.size() != before;
    std::vector<HeaderPtr> arrived;
    for (const std::u16string& path : listMemoFiles()) {
        // Known files are matched by device path, so each one is read only once; containsPath
        // passes over headers without a path.
        if (containsPath(path)) continue;
        if (HeaderPtr header{VMF_ReadHeader(path.c_str())}) arrived.push_back(std::move(header));
    }
    if (!arrived.empty()) changed = true;
    // New arrivals go in front, in the order listMemoFiles gave them.
    m_memos.insert(m_memos.begin(), std::make_move_iterator(arrived.begin()), std::make_move_iterator(arrived.end()));
    return changed;
}

void MemoList::pushFront(HeaderPtr header) {
    if (header) m_memos.insert(m_memos.begin(), std::move(header));
}

HeaderPtr MemoList::take(const tagVMCE_HEADER* header) {
    std::optional<size_t> index = indexOf(header);
    if (!index) return nullptr;
    HeaderPtr out = std::move(m_memos[*index]);
    // The header is moved out before the erase, so the caller owns it; an unknown pointer leaves
    // the list unchanged and returns null.
    m_memos.erase(m_memos.begin() + std::ptrdiff_t(*index));
    return out;
}

bool MemoList::replace(const tagVMCE_HEADER* old, HeaderPtr fresh) {
    std::optional<size_t> index = indexOf(old);
    // A null replacement is refused, so the entry for `old` keeps its header.
    if (!index || !fresh) return false;
    m_memos[*index] = std::move(fresh);
    return true;
}

std::u16string previewText(std::u16string_view text) {
    text = text.substr(0, kPreviewExamined);
    size_t start = 0;
    while (start < text.size()) {
        // Lines end at CR or LF; a CRLF pair leaves an empty line between them, which trimming
        // then passes over.
        size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string_view::npos) end = text.size();
        std::u16string_view line = text.substr(start, end - start);
        while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
        while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
        if (!line.empty()) {
            size_t cut = std::min(line.size(), kPreviewLength);
            // A cut just after a high surrogate would split a pair, so it moves back one unit; a
            // 20-unit line whose 16th unit is a high surrogate gives 15 units.
            if (cut < line.size() && cut > 0 && line[cut - 1] >= 0xD800 && line[cut - 1] <= 0xDBFF) --cut;
            return std::u16string(line.substr(0, cut));
        }
        start = end + 1;
    }
    return u"(내용 없음)";
}

std::optional<std::u16string_view> storedPreview(const tagVMCE_HEADER& header) {
    if (!header.extra) return std::nullopt;
    // extra is read as a zero-terminated UTF-16 string, the form storePreview writes.
    return std::u16string_view(static_cast<const char16_t*>(header.extra));
}

bool storePreview(tagVMCE_HEADER& header, std::u16string_view preview) {
    // calloc zeroes the extra unit, which terminates the copy; on failure the old preview stays as
    // it was.
    auto* copy = static_cast<char16_t*>(std::calloc(preview.size() + 1, sizeof(char16_t)));
    if (!copy) return false;
    std::copy(preview.begin(), preview.end(), copy);
    std::free(header.extra);
    header.extra = copy;
    return true;
}

std::string windowTitle(const MemoList& list, const tagVMCE_HEADER* current) {
    std::string title = "deskmemo";
    if (list.empty()) return title;
    // A `current` that is not in the list shows as position 1; the third of five memos gives
    // "deskmemo (3/5)".
    const size_t position = list.indexOf(current).value_or(0) + 1;
    return title + " (" + std::to_string(position) + "/" + std::to_string(list.size()) + ")";
}

std::vector<MemoRow> memoRows(const MemoList& list) {
    std::vector<MemoRow> rows;
    rows.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const tagVMCE_HEADER& header = *list.at(i);
        MemoRow row;
        row.kind = memoKind(header);
        std::string label;
        if (row.kind == VMCE_KIND_DRAWING)
            label = "(그림 메모)";
        else if (std::optional<std::u16string_view> preview = storedPreview(header); preview && row.kind == VMCE_KIND_TEXT)
            label = cp949::utf16ToUtf8(*preview);
        else
            label = "(내용 미확인)";
        row.text = "[" + std::to_string(i + 1) + "]" + label;
        row.time = lastChangeText(header.path);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace dm::pocket
