// SPDX-License-Identifier: MIT
// pocketmemo's rules without a display: the memo list and paging, showing a memo, the saving
// decisions, new memos, deletion, the re-read after a synchronisation, colours, zoom and the
// pen. The program's window implements TextEditor and SessionDisplay with Qt widgets; tests
// implement them with plain objects.
//
// Saving (saveCurrent): an edited memo (text or drawing; a new colour counts as an edit) gets
// `modified` = now and is written whole with VMF_WriteFile, which rewrites its status file and
// sync marker. A memo whose view state alone changed (selection, scroll position, zoom) has
// only its status file rewritten: the marker stays, so a mere change of view never makes the
// memo travel at the next synchronisation. Every save ends with SessionDisplay::memoSetChanged.
#pragma once

#include "memo/ink/stroke.h"
#include "pocket/core/memolist.h"
#include "pocket/core/pen.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dm::pocket {

struct TextSelection {
    int32_t start = 0;
    int32_t end = 0;
    bool operator==(const TextSelection&) const = default;
};

// The text view as the session uses it.
class TextEditor {
public:
    virtual ~TextEditor() = default;
    // Replaces the content with a stored text body (RTF; a body of other writers is read as
    // text, an unreadable one gives an empty text) and clears the modified mark.
    virtual void load(std::string_view body) = 0;
    virtual bool isModified() const = 0;
    virtual void setModified(bool modified) = 0;
    // The content as RTF without objects, at its real font sizes whatever the zoom.
    virtual std::string saveBody() = 0;
    // The plain text, paragraphs separated by "\r\n".
    virtual std::u16string plainText() const = 0;
    virtual TextSelection selection() const = 0;
    virtual void setSelection(TextSelection selection) = 0;
    virtual int32_t scrollPos() const = 0;
    virtual void setScrollPos(int32_t pos) = 0;
    // Display zoom in percent (30 and above).
    virtual void setZoom(int percent) = 0;
};

// What the session shows. Backgrounds are COLORREF values (red in the low byte).
class SessionDisplay {
public:
    virtual ~SessionDisplay() = default;
    virtual void showNothing() = 0;                    // the empty screen with its two icons
    virtual void showText(uint32_t background) = 0;    // the text view to the front
    virtual void showDrawing(uint32_t background) = 0; // the ink view to the front
    virtual void setBackground(uint32_t background) = 0;
    virtual void drawingChanged() = 0; // the strokes changed: repaint
    virtual void titleChanged(const std::string& title) = 0;
    // "deskmemoCountChanged": the memo set may have changed.
    virtual void memoSetChanged() = 0;
};

struct SessionServices {
    std::function<double()> now;  // OLE date, local time; default: the clock
    std::function<int()> random;  // pseudo-random numbers; default: std::rand
};

// Messages of the session (UTF-8), through dm::prompter().
inline constexpr const char* kAskDelete = "현재 메모를 삭제 하시겠습니까?";
inline constexpr const char* kAskClearDrawing = "현재 그림 내용을 지우시겠습니까?";
inline constexpr const char* kBadDrawing = "파일 내용이 잘못 되었습니다.";
inline constexpr const char* kNotSaved = "메모를 저장하지 못했습니다.";

// The zoom a memo opens at: values below 30 count as 100; values above 500 show at 500.
int effectiveZoom(int32_t stored);
// The background of a memo colour code: a palette index, or 0x01000000 plus a COLORREF.
uint32_t memoBackground(uint32_t colour);

class PocketSession {
public:
    PocketSession(SessionDisplay& display, TextEditor& editor, SessionServices services = {});
    PocketSession(const PocketSession&) = delete;
    PocketSession& operator=(const PocketSession&) = delete;

    // Builds the memo list (memos with a sync marker) and shows its first memo.
    void start();

    const MemoList& memos() const { return m_list; }
    tagVMCE_HEADER* current() const { return m_current; }
    // The current memo's kind, nullopt without one.
    std::optional<uint8_t> currentKind() const;
    // The drawing shown (empty for other memos).
    const ink::Picture& ink() const { return m_ink; }
    std::string title() const { return windowTitle(m_list, m_current); }

    enum class Step { First, Previous, Next, Last };
    bool canStep(Step step) const;
    // Saves the current memo and shows another; false (and the current memo stays) when there
    // is no such memo or the save failed.
    bool step(Step step);
    bool showMemoAt(size_t index);

    // False when a write failed: the edits stay marked unsaved, and the user was told.
    bool saveCurrent();
    // Whether the current memo has edits not yet written.
    bool hasUnsavedEdits() const;

    // Saves the current memo, then makes a new text memo (VMCE_KIND_TEXT) or drawing in front of
    // the list and shows it. Nothing is written until it is saved with content.
    bool newMemo(uint8_t kind);
    // Asks kAskDelete; on yes deletes the current memo and shows the list's first.
    bool deleteCurrent();

    // A palette index or 0x01000000 | COLORREF; the memo counts as edited.
    void setColour(uint32_t colour);
    // The current text memo's zoom (percent); only its view state changes.
    void setZoom(int percent);
    int zoom() const;

    // Synchronisation begins: the current memo is saved. Ends: the folder is read again.
    void syncStarted();
    void syncEnded();

    // Read-only mode: pen input and every edit of the drawing are refused.
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    int penWidth() const { return m_penWidth; }
    void setPenWidth(int width);
    int penColourIndex() const { return m_penColour; }
    void setPenColourIndex(int index);
    // A stroke to draw into with the current pen (a new random colour for kRandomPenColour);
    // nullopt in read-only mode or when no drawing is shown.
    std::optional<Stroke> beginStroke();
    // A finished stroke joins the drawing and empties the redo list (ignored in read-only mode,
    // and without points).
    void finishStroke(Stroke stroke);
    bool undoStroke();
    bool redoStroke();
    // Asks kAskClearDrawing; on yes removes every stroke.
    bool clearDrawing();

private:
    void show(tagVMCE_HEADER* header);
    void showFirstOrNothing();
    // Takes the current memo out of the list, shows the first, deletes its files.
    void removeCurrent();
    bool isDrawing() const;
    void markEdited();
    // The drawing of a memo just shown: its strokes, nothing to redo, not modified.
    void loadDrawing(std::vector<Stroke> strokes);
    void updateTitle();

    SessionDisplay& m_display;
    TextEditor& m_editor;
    SessionServices m_services;
    MemoList m_list;
    tagVMCE_HEADER* m_current = nullptr;
    ink::Picture m_ink;
    bool m_readOnly = false;
    int m_penWidth = kDefaultPenWidth;
    int m_penColour = kDefaultPenColour;
};

} // namespace dm::pocket
