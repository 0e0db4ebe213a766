// SPDX-License-Identifier: MIT
#include "pocket/core/session.h"

#include "device/memoutil/vmcformat.h"
#include "platform/device/deviceroot.h"
#include "platform/fileutil.h"
#include "platform/oledate.h"
#include "platform/prompter.h"
#include "pocket/core/drawingbody.h"
#include "shell/settings/memocolours.h"

#include <algorithm>
#include <cstdlib>

namespace dm::pocket {
namespace {

// These are the bounds used by effectiveZoom; a stored zoom under kMinZoom is taken as unset.
constexpr int kMinZoom = 30;
constexpr int kMaxZoom = 500;
constexpr int kDefaultZoom = 100;
// Fresh temporary names come from a clock-driven counter; a few hundred tries always find one
// that no memo file uses yet.
constexpr int kNameAttempts = 256;

struct BodyDeleter {
    void operator()(uint8_t* body) const { VMF_FreeBody(body); }
};

// The body of the memo file; nullopt when it cannot be read.
std::optional<std::string> readBody(const tagVMCE_HEADER& header) {
    uint32_t length = 0;
    std::unique_ptr<uint8_t, BodyDeleter> body{VMF_ReadBody(&header, length)};
    if (!body) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(body.get()), length);
}

// A memo file name nobody uses yet: a unique temporary name with `prefix`, its extension
// replaced by ".VMC".
std::optional<std::u16string> newMemoPath(const char* prefix) {
    // Reads the device info first when the memo folder path is still empty.
    if (!__szMemoDesktopPath[0]) Sync_InitInfo();
    const std::filesystem::path folder = device::hostPath(__szMemoDesktopPath);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::optional<std::filesystem::path> temp = createUniqueTempFile(folder, prefix);
        if (!temp) return std::nullopt;
        std::error_code ec;
        // Only the unique name is wanted, so the placeholder file is removed at once; a failed
        // removal is ignored.
        std::filesystem::remove(*temp, ec);
        std::filesystem::path memo = *temp;
        memo.replace_extension(".VMC");
        // symlink_status is used, so even a dangling link under the .VMC name counts as taken and
        // another name is tried.
        if (std::filesystem::exists(std::filesystem::symlink_status(memo, ec))) continue;
        std::optional<std::u16string> device = device::devicePath(memo);
        if (!device) return std::nullopt;
        return device;
    }
    return std::nullopt;
}

} // namespace

// Examples: 0 or 20 give 100, 30 gives 30, 150 gives 150, and 800 gives 500.
int effectiveZoom(int32_t stored) {
    if (stored < kMinZoom) return kDefaultZoom;
    return std::min<int32_t>(stored, kMaxZoom);
}

uint32_t memoBackground(uint32_t colour) { return settings::memoFillColour(colour, 24); }

PocketSession::PocketSession(SessionDisplay& display, TextEditor& editor, SessionServices services)
    : m_display(display), m_editor(editor), m_services(std::move(services)) {
    if (!m_services.now) m_services.now = [] { return ole::now(); };
    if (!m_services.random) m_services.random = [] { return std::rand(); };
}

void PocketSession::start() {
    // On an empty list at(0) is null, and the empty screen is shown.
    m_list.build();
    showFirstOrNothing();
}

std::optional<uint8_t> PocketSession::currentKind() const {
    if (!m_current) return std::nullopt;
    return memoKind(*m_current);
}

bool PocketSession::isDrawing() const { return currentKind() == VMCE_KIND_DRAWING; }

bool PocketSession::canStep(Step step) const {
    if (m_list.empty()) return false;
    // indexOf is nullopt when m_current is null or unlisted; then Previous and Next are refused,
    // while First and Last are allowed.
    const std::optional<size_t> at = m_list.indexOf(m_current);
    switch (step) {
    case Step::First: return m_list.at(0) != m_current;
    case Step::Last: return m_list.at(m_list.size() - 1) != m_current;
    case Step::Previous: return at && *at > 0;
    // Example: with three memos and the current one at 2, 3 < 3 fails, so Next is refused.
    case Step::Next: return at && *at + 1 < m_list.size();
    }
    return false;
}

bool PocketSession::step(Step step) {
    if (!canStep(step)) return false;
    // value_or(0) only serves First and Last, which ignore at; Previous and Next pass canStep only
    // with a listed current, so at - 1 cannot wrap.
    const size_t at = m_list.indexOf(m_current).value_or(0);
    switch (step) {
    case Step::First: return showMemoAt(0);
    case Step::Last: return showMemoAt(m_list.size() - 1);
    case Step::Previous: return showMemoAt(at - 1);
    case Step::Next: return showMemoAt(at + 1);
    }
    return false;
}

bool PocketSession::showMemoAt(size_t index) {
    tagVMCE_HEADER* target = m_list.at(index);
    // The target is checked before saving, so a bad index saves nothing; a failed save keeps the
    // current memo shown.
    if (!target || !saveCurrent()) return false;
    show(target);
    return true;
}

void PocketSession::loadDrawing(std::vector<Stroke> strokes) {
    m_ink.replace(std::move(strokes));
    // Cleared after replace, so loading a memo never counts as an edit.
    m_ink.setModified(false);
}

void PocketSession::show(tagVMCE_HEADER* header) {
    m_current = header;
    if (!header) {
        loadDrawing({});
        m_display.showNothing();
        updateTitle();
        return;
    }
    const uint32_t background = memoBackground(header->attr.colour);
    switch (memoKind(*header)) {
    case VMCE_KIND_TEXT: {
        m_editor.setZoom(effectiveZoom(header->zoom));
        m_editor.load(readBody(*header).value_or(std::string()));
        m_editor.setSelection({header->selStart, header->selEnd});
        m_editor.setScrollPos(header->scrollPos);
        // Cleared again after the view state is restored, so the memo starts unmodified.
        m_editor.setModified(false);
        storePreview(*header, previewText(m_editor.plainText()));
        m_display.showText(background);
        break;
    }
    case VMCE_KIND_DRAWING: {
        std::vector<Stroke> strokes;
        // A memo not written yet has no body: an empty drawing.
        std::optional<std::string> body = readBody(*header);
        // Only a body that exists and fails to decode counts as damaged; strokes is loaded as
        // decoding left it either way.
        const bool damaged = body && decodeDrawingBody(*body, strokes) != DrawingBodyStatus::Ok;
        loadDrawing(std::move(strokes));
        m_display.showDrawing(background);
        if (damaged) showMessage(kBadDrawing, PromptIcon::Warning);
        break;
    }
    default:
        // m_current still points at a memo of another kind, so it stays listed and counted in the
        // title.
        loadDrawing({});
        m_display.showNothing();
        break;
    }
    updateTitle();
}

void PocketSession::showFirstOrNothing() { show(m_list.at(0)); }

void PocketSession::updateTitle() { m_display.titleChanged(title()); }

bool PocketSession::hasUnsavedEdits() const {
    if (!m_current) return false;
    switch (memoKind(*m_current)) {
    case VMCE_KIND_TEXT: return m_editor.isModified();
    case VMCE_KIND_DRAWING: return m_ink.isModified();
    default: return false;
    }
}

bool PocketSession::saveCurrent() {
    tagVMCE_HEADER* header = m_current;
    if (!header) return true;
    const uint8_t kind = memoKind(*header);
    const bool edited = hasUnsavedEdits();
    std::string body;
    if (edited) {
        // The time is set only when content changed; a view change alone keeps the old one.
        header->attr.modified = m_services.now();
        if (kind == VMCE_KIND_TEXT) {
            body = m_editor.saveBody();
            m_editor.setModified(false);
            storePreview(*header, previewText(m_editor.plainText()));
        } else {
            body = encodeDrawingBody(m_ink.strokes());
            m_ink.setModified(false);
        }
    }
    // Any selection or scroll difference from the header sets dirty, for the status-file write
    // below.
    if (kind == VMCE_KIND_TEXT) {
        const TextSelection selection = m_editor.selection();
        if (selection != TextSelection{header->selStart, header->selEnd}) {
            header->selStart = selection.start;
            header->selEnd = selection.end;
            header->dirty = 1;
        }
        if (const int32_t scroll = m_editor.scrollPos(); scroll != header->scrollPos) {
            header->scrollPos = scroll;
            header->dirty = 1;
        }
    }
    // A body exists only after an edit. dirty is cleared before the full write, which also
    // rewrites the status file; a failed write empties the body so the branch below reports it.
    if (!body.empty()) {
        header->dirty = 0;
        if (!VMF_WriteFile(header, reinterpret_cast<const uint8_t*>(body.data()), uint32_t(body.size()))) body.clear();
    }
    if (edited && body.empty()) {
        // The memo file kept its previous content: keep the edits marked, so the next save
        // tries again, and tell the user rather than losing them quietly.
        if (kind == VMCE_KIND_TEXT) m_editor.setModified(true);
        else m_ink.setModified(true);
        header->dirty = 1;
        showMessage(kNotSaved, PromptIcon::Warning);
        m_display.memoSetChanged();
        return false;
    }
    // A view change alone rewrites only the status file, and only for a memo that has a file:
    // a new memo keeps its view state until it is written.
    if (!edited && header->dirty && canOpen(header->path)) {
        header->dirty = 0;
        Sync_UpdateStatusExPDA(header);
    }
    m_display.memoSetChanged();
    return true;
}

bool PocketSession::newMemo(uint8_t kind) {
    if (!saveCurrent()) return false;
    std::optional<std::u16string> path = newMemoPath(kind == VMCE_KIND_DRAWING ? "VMD" : "VMT");
    if (!path) return false;
    HeaderPtr header{VMF_NewHeader(path->c_str())};
    if (!header) return false;
    // The kind goes in byte 1 of attr.kind, where memoKind reads it; any kind but a drawing is
    // stored as 0.
    header->attr.kind = kind == VMCE_KIND_DRAWING ? uint32_t(VMCE_KIND_DRAWING) << 8 : 0;
    CfxCeCreateGuid(header->attr.guid);
    header->attr.created = header->attr.modified = m_services.now();
    header->ext.extSignature = memoutil::kExtSignature;
    header->ext.extSize = memoutil::kExtensionSize;
    header->zoom = kDefaultZoom;
    // The pointer is taken before the header moves into the list, which owns it from then on; no
    // file exists until a save writes one.
    tagVMCE_HEADER* created = header.get();
    m_list.pushFront(std::move(header));
    show(created);
    return true;
}

bool PocketSession::deleteCurrent() {
    // Refused without a memo or in read-only mode, before any question is asked.
    if (!m_current || m_readOnly) return false;
    if (!askYesNo(kAskDelete)) return false;
    removeCurrent();
    return true;
}

void PocketSession::removeCurrent() {
    // gone keeps the header alive until this method returns, so its file is deleted after the
    // first memo is shown; the removed memo is never saved.
    HeaderPtr gone = m_list.take(m_current);
    m_current = nullptr;
    showFirstOrNothing();
    if (gone) VMF_DeleteFile(gone.get());
    m_display.memoSetChanged();
}

void PocketSession::markEdited() {
    if (isDrawing())
        m_ink.setModified(true);
    else
        m_editor.setModified(true);
}

void PocketSession::setColour(uint32_t colour) {
    if (!m_current || m_readOnly) return;
    const uint8_t kind = memoKind(*m_current);
    // Only text and drawing memos take a colour, and for them the change counts as an edit, so the
    // next save writes the whole file.
    if (kind != VMCE_KIND_TEXT && kind != VMCE_KIND_DRAWING) return;
    m_current->attr.colour = colour;
    markEdited();
    m_display.setBackground(memoBackground(colour));
}

void PocketSession::setZoom(int percent) {
    if (currentKind() != VMCE_KIND_TEXT) return;
    // The raw percent is stored and only dirty is set, so the next save rewrites just the status
    // file; the editor gets the bounded value, so 20 shows at 100.
    m_current->zoom = percent;
    m_current->dirty = 1;
    m_editor.setZoom(effectiveZoom(percent));
}

int PocketSession::zoom() const { return m_current ? effectiveZoom(m_current->zoom) : kDefaultZoom; }

void PocketSession::syncStarted() { saveCurrent(); }

void PocketSession::syncEnded() {
    // Edits made while the synchronisation ran are written rather than dropped with the view.
    if (hasUnsavedEdits()) saveCurrent();
    // The current memo is spared from refreshAfterSync's removal even when its file is gone; the
    // check below removes it instead.
    m_list.refreshAfterSync(m_current);
    if (m_current && !canOpen(m_current->path)) {
        removeCurrent(); // deleted by the synchronisation (or never written): no question
    } else if (m_current) {
        // A last-write time that differs from the header's means the file changed, so the header
        // is read again and the memo shown afresh; if it cannot be read, the old header stays.
        const std::optional<uint64_t> lastWrite = device::lastWriteTime(device::hostPath(m_current->path));
        if (lastWrite != m_current->lastWrite) {
            if (HeaderPtr fresh{VMF_ReadHeader(m_current->path)}) {
                tagVMCE_HEADER* shown = fresh.get();
                m_list.replace(m_current, std::move(fresh));
                // fresh was moved into the list, which freed the old header, so the new one is
                // shown through shown.
                show(shown);
            }
        }
    }
    // Covers the empty screen before the sync: memos the sync put in front are now shown.
    if (!m_current) showFirstOrNothing();
    updateTitle();
    m_display.memoSetChanged();
}

void PocketSession::setPenWidth(int width) { m_penWidth = std::clamp(width, kMinPenWidth, kMaxPenWidth); }

// Index kRandomPenColour picks random colours; 20 becomes 16 and -1 becomes 0.
void PocketSession::setPenColourIndex(int index) { m_penColour = std::clamp(index, 0, kRandomPenColour); }

std::optional<Stroke> PocketSession::beginStroke() {
    if (m_readOnly || !isDrawing()) return std::nullopt;
    Stroke stroke;
    stroke.width = m_penWidth;
    stroke.colour = m_penColour == kRandomPenColour ? randomPenColour(m_services.random) : penColour(m_penColour);
    return stroke;
}

void PocketSession::finishStroke(Stroke stroke) {
    if (m_readOnly || !isDrawing() || stroke.points.empty()) return;
    // The stroke is replayed into the picture: the first point begins it and each later point
    // extends it.
    m_ink.beginStroke(stroke.width, stroke.colour, stroke.points.front());
    for (size_t i = 1; i < stroke.points.size(); ++i) m_ink.extendStroke(stroke.points[i]);
    m_display.drawingChanged();
}

bool PocketSession::undoStroke() {
    // Also false when there is nothing to undo; only a change repaints.
    if (m_readOnly || !isDrawing() || !m_ink.undo()) return false;
    m_display.drawingChanged();
    return true;
}

bool PocketSession::redoStroke() {
    if (m_readOnly || !isDrawing() || !m_ink.redo()) return false;
    m_display.drawingChanged();
    return true;
}

bool PocketSession::clearDrawing() {
    if (m_readOnly || !isDrawing()) return false;
    if (!askYesNo(kAskClearDrawing)) return false;
    m_ink.clear();
    m_display.drawingChanged();
    return true;
}

} // namespace dm::pocket
