// SPDX-License-Identifier: MIT
// The memo window's rules that need no display: frame geometry and hit zones, placement of new
// and iconified memos, stacking values, colours by kind, title and label texts, the secure-state
// password round and the auto-save countdown. The widget in memowindow.h applies them.
#pragma once

#include "memo/records.h"
#include "prodinfo/productinfo.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dm::memowindow {

// ---- Frame --------------------------------------------------------------------------------
inline constexpr int kTitleHeight = 21;  // the title strip, y 0..20
inline constexpr int kStatusHeight = 21; // the status line at the bottom, when shown
inline constexpr int kBorder = 3;
inline constexpr int kCorner = 21;
inline constexpr int kIconSize = 22; // an iconified memo is a 22x22 square
// Title-strip icons: their right edge this many pixels in from the window's right edge.
inline constexpr int kIconClose = 19, kIconIconify = 35, kIconStacking = 51, kIconLock = 67, kIconSecure = 83,
                     kIconReadOnly = 99, kIconSync = 115;

enum class Zone {
    Body, Caption,
    Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight,
    StatusButton1, StatusButton2, StatusButton3, StatusButton4,
    Menu, Close, Iconify, Stacking, Lock, Secure, ReadOnly, SyncMark,
};

struct FrameShape {
    int width = 0, height = 0;
    bool iconified = false;
    bool statusLine = false;
};

// Classifies a point in client coordinates (right and bottom are the width and height).
Zone hitTest(const FrameShape& frame, int x, int y);
bool isSizingZone(Zone z);

// ---- Placement ----------------------------------------------------------------------------
struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
    int x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// The cascade of new memos: offsets 0, 8, ..., 56, 0, ... kept separately for x and y.
class Cascade {
public:
    static constexpr int kSlots = 8; // offsets in one round

    // The rectangle for the next memo of `width` x `height` on a screen of the given size.
    Rect next(int screenWidth, int screenHeight, int width, int height);
    // The same, passing over slots where a memo already sits exactly (`taken`: top-left corners
    // of the visible memos, in the same screen coordinates), so that a new memo never hides one
    // (after a restart the cascade starts again where memos already are). When a whole round is
    // taken, the slot `next` would give.
    Rect nextFree(int screenWidth, int screenHeight, int width, int height, const std::vector<Point>& taken);

private:
    static int advance(int& offset);
    int m_x = 0, m_y = 0;
};

// A memo of `width` x `height` centred on the pointer, then pushed inside the screen.
Rect placeAtPointer(int pointerX, int pointerY, int width, int height, int screenWidth, int screenHeight);

// Icon mode: the 22x22 square near the memo's top-right corner, and the memo rectangle as it
// is kept (moved when the memo touches the screen's right or bottom edge).
struct IconPlacement {
    Rect icon;
    Rect memo;
};
IconPlacement iconPlacement(const Rect& memo, int screenWidth, int screenHeight);

// ---- Stacking -----------------------------------------------------------------------------
enum class Stacking { Normal, Top, Bottom };
Stacking stackingOf(int32_t zOrder);
// The zOrder that choosing `wanted` gives, or nullopt when that stacking is already set.
std::optional<int32_t> chooseStacking(int32_t zOrder, Stacking wanted);

// ---- Tooltips -----------------------------------------------------------------------------
// What a button of the title strip or the status line does ("" for zones that are no button,
// and for the synchronisation mark while neither choice is set). The stacking button names the
// stacking in force, since each click moves on to the next.
std::string zoneToolTip(Zone zone, Stacking stacking, uint32_t flags);
// An iconified memo: its title, its summary lines and how to bring it back.
std::string iconToolTip(const std::string& title, const std::string& summary);

// ---- Colours ------------------------------------------------------------------------------
// Colour kinds of the memo colour table: 0 text, 1 accent, 2 fill, 3 highlight, 4 shade.
// Kinds 0, 1, 3, 4 take their column, kind 2 the fill of the display depth, other kinds the
// true-colour fill. A custom colour code is the fill itself; its shade is the fill at 3/4 (or,
// for a fill with every channel below 64, the fill lighter by 64 per channel), and
// its text colour the table's black unless the fill is too dark for it (a memo in the colour of
// a dark desktop): then white.
uint32_t memoColour(uint32_t colourCode, int kind, int colourDepth);
// `text` (COLORREF) when it reads well on `fill`, else black or white, whichever reads better.
// Only what is drawn changes: the memo keeps its colours.
uint32_t readableTextColour(uint32_t text, uint32_t fill);
inline constexpr int kColourText = 0, kColourAccent = 1, kColourFill = 2, kColourHighlight = 3, kColourShade = 4;
// Swatches offered in the menu: 6 on displays of 256 colours or fewer, else 13.
int swatchCount(int colourDepth);

// ---- Texts (UTF-8) ------------------------------------------------------------------------
// The title strip's text from `created` and the sender (`senderIsSelf`: the sender's address
// is this desktop's own).
std::string titleText(const memo::MemoHeader& header, const std::string& senderName, bool senderIsSelf);
// The short kind label of the memo manager and the menus.
std::string kindLabel(int kindByte, const std::string& senderName, bool senderIsSelf);
// The status line: "%d-%d-%d %02d:%02d:%02d (변경)" of `modified`.
std::string statusText(double modified);
// "보낸 사람 정보(&I)..." text.
std::string senderInfoText(const std::string& name, const std::string& id, const std::string& address,
                           const std::string& email);

// The lines inserted at the top of a printout: the title line (12 pt bold italic underlined),
// the time lines (10 pt bold) and the separator.
struct PrintHeader {
    std::string title, times, separator;
};
PrintHeader printHeader(const memo::MemoHeader& header, const std::string& kindLabelText, double now);
std::string printJobTitle();

inline constexpr const char* kProductName = prodinfo::kDisplayName;

// Whole-window opacity shows only where a compositor draws the windows.
inline constexpr const char* kNoCompositorText =
    "투명한 메모는 컴포지터(창을 합성해 그리는 창 관리자)가 실행 중일 때 지원합니다.";

// ---- Device synchronisation choices (flags 0x100 and 0x200 exclude each other) --------------
uint32_t toggleSyncChoice(uint32_t flags, uint32_t choice);

// ---- Secure state -------------------------------------------------------------------------
inline constexpr const char* kNoPasswordText = "현재 보안 암호가 지정되어 있지 않거나 사용 하지 않습니다.\n설정 대화상자에서 보안 암호를 지정한 후 사용 바랍니다.";
inline constexpr const char* kUseKeyQuestion = "현재 보안 암호를 사용하고 있지 않습니다.\n 사용하시겠습니까?";
inline constexpr const char* kThreeTriesText = "암호가 3번이상 틀렸습니다...";
inline constexpr const char* kWrongPasswordText = "암호가 올바르지 않습니다.";
inline constexpr const char* kIdChangedText = "사용자 ID 가 변경되었습니다.\n보안 암호는 사용자 ID에 의해 만들어지게 되어 있으므로 보안을 해제 합니다.\n보안을 다시 지정하시기 바랍니다.";

// True when `entry` scrambled with `id` (both UTF-8; scrambled as CP949) equals `passKey`.
// An empty stored value accepts anything.
bool passwordMatches(const std::string& entry, const std::string& id, const std::string& passKey);

// Entering secure state: with the password feature off, refuses when no password is stored
// (after the message) and otherwise asks to turn it on (`useKey` set on Yes). Messages go
// through dm::prompter(). True when the memo may enter secure state.
bool mayEnterSecure(bool& useKey, const std::string& passKey);

// Leaving secure state: the try counter starts at 4. Each call is one round of questions;
// `askPassword` shows the "암호 확인" dialog and returns nullopt on Cancel.
class SecureGate {
public:
    using PasswordAsker = std::function<std::optional<std::string>()>;
    static constexpr int kTries = 4;

    // True when the memo may leave secure state.
    bool tryLeave(const std::string& id, const std::string& passKey, const PasswordAsker& askPassword);
    int triesLeft() const { return m_tries; }

private:
    int m_tries = kTries;
};

// ---- Auto-save ----------------------------------------------------------------------------
// A changed memo saves itself this long after its last change (typing, moving, a new state),
// whatever dialog is open: a crash or a kill then loses at most the last moments.
inline constexpr int kSaveDelayMs = 1500;

// The shell's tick stamps a change and saves six ticks later (a second chance for a memo
// whose save was put off, for example while it was being sent).
class AutoSave {
public:
    static constexpr int kTicks = 6;
    // One tick. Stamps `modified` (and clears `changed`) when `changed` is set and starts the
    // countdown; returns true when the countdown has just run out and the memo should save.
    bool tick(memo::MemoHeader& header, double now);
    int countdown() const { return m_countdown; }

private:
    int m_countdown = 0;
};

} // namespace dm::memowindow
