// SPDX-License-Identifier: MIT
#include "shell/memowindow/memorules.h"

#include "platform/cp949.h"
#include "platform/hangul.h"
#include "platform/oledate.h"
#include "platform/prompter.h"
#include "shell/settings/memocolours.h"
#include "support/cfxencrypt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dm::memowindow {
namespace {

// Plain rules behind the memo window: hit-testing its frame into zones, cascading and clamping
// placements, mapping z-order to stacking, choosing colours from a colour code, building tooltip,
// title, status and print texts, and checking the secure state's password. Most functions take
// values and return results. The stateful pieces are Cascade, whose offsets advance with each
// placement; SecureGate, which counts password tries across calls; and AutoSave, which must be
// ticked repeatedly to count down after a change. format writes through a 256-byte buffer and cuts
// longer output to 255 characters, and the two date helpers feed OLE dates through it.
std::string format(const char* pattern, auto... args) {
    char buf[256];
    const int n = std::snprintf(buf, sizeof buf, pattern, args...);
    return std::string(buf, size_t(std::clamp(n, 0, int(sizeof buf) - 1)));
}

// Year, month and day are unpadded, while hour and minute always take two digits.
std::string dateMinutes(double oleDate) {
    const ole::DateTime t = ole::toDateTime(oleDate);
    return format("%d-%d-%d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
}

// The pattern must take six ints in the order year, month, day, hour, minute, second.
std::string dateSeconds(const char* pattern, double oleDate) {
    const ole::DateTime t = ole::toDateTime(oleDate);
    return format(pattern, t.year, t.month, t.day, t.hour, t.minute, t.second);
}

} // namespace

// ---- Frame --------------------------------------------------------------------------------

Zone hitTest(const FrameShape& f, int x, int y) {
    // An iconified memo is all caption, so it can be dragged but neither sized nor given button
    // clicks.
    if (f.iconified) return Zone::Caption;
    const int right = f.width, bottom = f.height;
    // Edges are tested before anything else, so sizing wins over buttons; left and top edges are
    // pixels 0 to 2 while right and bottom use kBorder, and on an edge the other coordinate picks
    // a corner when it is within kCorner of either end.
    if (x <= 2) return y <= kCorner - 1 ? Zone::TopLeft : y >= bottom - kCorner ? Zone::BottomLeft : Zone::Left;
    if (x >= right - kBorder) return y <= kCorner - 1 ? Zone::TopRight : y >= bottom - kCorner ? Zone::BottomRight : Zone::Right;
    if (y <= 2) return x <= kCorner - 1 ? Zone::TopLeft : x >= right - kCorner ? Zone::TopRight : Zone::Top;
    if (y >= bottom - kBorder) return x <= kCorner - 1 ? Zone::BottomLeft : x >= right - kCorner ? Zone::BottomRight : Zone::Bottom;
    // The status strip counts only when shown and below the title band; its four buttons have
    // fixed x ranges, gaps between them count as body, and its right end resizes like the
    // bottom-right corner.
    if (f.statusLine && y >= bottom - kStatusHeight && y >= kTitleHeight) {
        if (x >= 4 && x <= 18) return Zone::StatusButton1;
        if (x >= 22 && x <= 38) return Zone::StatusButton2;
        if (x >= 40 && x <= 56) return Zone::StatusButton3;
        if (x >= 58 && x <= 74) return Zone::StatusButton4;
        if (x >= right - kCorner) return Zone::BottomRight;
        return Zone::Body;
    }
    if (y >= kTitleHeight) return Zone::Body;
    // On the title band, x 4 to 18 opens the menu; the icons are found by distance from the right
    // edge and tested nearest first, so each kIcon limit only counts beyond the previous ones and
    // the constants must increase in this order.
    if (x >= 4 && x <= 18) return Zone::Menu;
    const int fromRight = right - x; // 1 at the last pixel column
    if (fromRight <= kIconClose) return Zone::Close;
    if (fromRight <= kIconIconify) return Zone::Iconify;
    if (fromRight <= kIconStacking) return Zone::Stacking;
    if (fromRight <= kIconLock) return Zone::Lock;
    if (fromRight <= kIconSecure) return Zone::Secure;
    if (fromRight <= kIconReadOnly) return Zone::ReadOnly;
    if (fromRight <= kIconSync) return Zone::SyncMark;
    return Zone::Caption;
}

// The eight edge and corner zones are the ones that resize.
bool isSizingZone(Zone z) {
    switch (z) {
    case Zone::Left: case Zone::Right: case Zone::Top: case Zone::Bottom:
    case Zone::TopLeft: case Zone::TopRight: case Zone::BottomLeft: case Zone::BottomRight: return true;
    default: return false;
    }
}

// ---- Placement ----------------------------------------------------------------------------

int Cascade::advance(int& offset) {
    // Returns the current offset and steps it by 8, wrapping to 0 once it passes 50: 0, 8, and so
    // on up to 56, then 0 again, eight values in all.
    const int used = offset;
    offset = offset <= 50 ? offset + 8 : 0;
    return used;
}

Rect Cascade::next(int screenWidth, int screenHeight, int width, int height) {
    const int dx = advance(m_x), dy = advance(m_y);
    // The memo sits 50 pixels in from the right and 30 up from the bottom, moved up-left by the
    // offsets; a 200x150 memo on a 1920x1080 screen goes to (1670, 900), then (1662, 892).
    return {screenWidth - dx - width - 50, screenHeight - dy - height - 30, width, height};
}

// Tries up to kSlots positions and returns the first whose top-left is not in taken; if all are
// taken it restores the offsets and returns the first position again, advancing the cascade by
// only one step.
Rect Cascade::nextFree(int screenWidth, int screenHeight, int width, int height, const std::vector<Point>& taken) {
    const Cascade start = *this;
    for (int i = 0; i < kSlots; ++i) {
        const Rect r = next(screenWidth, screenHeight, width, height);
        if (std::find(taken.begin(), taken.end(), Point{r.left, r.top}) == taken.end()) return r;
    }
    *this = start;
    return next(screenWidth, screenHeight, width, height);
}

// Centres on the pointer, then clamps into the screen; for a memo wider than the screen the max
// wins and left becomes 0.
Rect placeAtPointer(int pointerX, int pointerY, int width, int height, int screenWidth, int screenHeight) {
    Rect r{pointerX - width / 2, pointerY - height / 2, width, height};
    r.left = std::max(0, std::min(r.left, screenWidth - width));
    r.top = std::max(0, std::min(r.top, screenHeight - height));
    return r;
}

IconPlacement iconPlacement(const Rect& memo, int screenWidth, int screenHeight) {
    // The icon sits 38 pixels left of the memo's right edge, at its top. If the memo reaches the
    // screen's right edge, the icon moves to 38 from the edge and the memo so its right edge is 22
    // from it; a memo touching the bottom is lifted so an icon's height fits below it.
    IconPlacement p{{memo.left + memo.width - 38, memo.top, kIconSize, kIconSize}, memo};
    if (memo.left + memo.width >= screenWidth) {
        p.icon.left = screenWidth - 38;
        p.memo.left = screenWidth - 22 - memo.width;
    }
    if (memo.top + kIconSize >= screenHeight) {
        p.icon.top = screenHeight - kIconSize;
        p.memo.top = screenHeight - memo.height - kIconSize;
    }
    return p;
}

// ---- Stacking -----------------------------------------------------------------------------

Stacking stackingOf(int32_t zOrder) {
    // The bottom bit wins over any other value; only an exact kZOrderTop is Top and anything else
    // is Normal.
    if (zOrder & memo::kZOrderBottom) return Stacking::Bottom;
    return zOrder == memo::kZOrderTop ? Stacking::Top : Stacking::Normal;
}

// Returns nothing when already in the wanted mode; Bottom keeps the other bits and adds the bottom
// bit, while Top and Normal replace the whole value.
std::optional<int32_t> chooseStacking(int32_t zOrder, Stacking wanted) {
    if (stackingOf(zOrder) == wanted) return std::nullopt;
    switch (wanted) {
    case Stacking::Top: return memo::kZOrderTop;
    case Stacking::Bottom: return zOrder | memo::kZOrderBottom;
    case Stacking::Normal: break;
    }
    return 0;
}

// ---- Colours ------------------------------------------------------------------------------

namespace {
// Relative luminance of a COLORREF (0x00BBGGRR) as the contrast guidelines for the web define it.
double luminance(uint32_t colorRef) {
    // Each channel is linearised with the sRGB curve before weighting; red sits in the low byte,
    // so shift 0 is red and shift 16 is blue.
    const auto channel = [&](int shift) {
        const double c = double(colorRef >> shift & 0xFF) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(0) + 0.7152 * channel(8) + 0.0722 * channel(16);
}

double contrast(uint32_t a, uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    // The lighter luminance over the darker, each plus 0.05, ranging from 1 for equal colours to
    // 21 for black on white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

uint32_t readableTextColour(uint32_t text, uint32_t fill) {
    // 3:1 is the least contrast large text needs; the table's colours all have far more.
    constexpr double kEnough = 3.0;
    constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;
    // Only the low 24 bits are compared, so flag bits in either argument are ignored.
    text &= 0xFFFFFF;
    fill &= 0xFFFFFF;
    if (contrast(text, fill) >= kEnough) return text;
    // Falls back to whichever of black or white contrasts more with the fill; a tie goes to black.
    return contrast(kBlack, fill) >= contrast(kWhite, fill) ? kBlack : kWhite;
}

// Custom codes and out-of-range indices read table entry 0, so only the text and shade kinds adapt
// to a custom fill, while accent and highlight come from entry 0.
uint32_t memoColour(uint32_t code, int kind, int colourDepth) {
    using namespace dm::settings;
    const bool custom = code & memo::kColourIsRgb;
    const MemoColourEntry& e = kMemoColours[!custom && code < uint32_t(kMemoColourCount) ? code : 0];
    switch (kind) {
    case kColourText: return custom ? readableTextColour(e.kind0, code & 0xFFFFFF) : e.kind0;
    case kColourAccent: return e.kind1;
    case kColourHighlight: return e.kind3;
    case kColourShade:
        if (custom) {
            const uint32_t rgb = code & 0xFFFFFF;
            // A fill too dark to darken visibly (a black desktop's colour) would hide the frame
            // and an iconified memo's bar: its shade is lighter instead.
            const bool nearBlack = (rgb & 0xC0C0C0) == 0;
            auto part = [&](int shift) {
                const uint32_t c = rgb >> shift & 0xFF;
                return (nearBlack ? c + 0x40 : c * 3 / 4) << shift;
            };
            return part(0) | part(8) | part(16);
        }
        return e.kind4;
    case kColourFill: return memoFillColour(code, colourDepth);
    // Any other kind gets the fill at 32-bit depth.
    default: return memoFillColour(code, 32);
    }
}

// At a colour depth of 8 bits or less only six swatches are offered.
int swatchCount(int colourDepth) { return colourDepth > 8 ? dm::settings::kMemoColourCount : 6; }

// ---- Tooltips -----------------------------------------------------------------------------

std::string zoneToolTip(Zone zone, Stacking stacking, uint32_t flags) {
    // The stacking tip names the current mode; the sync mark's tip prefers the always flag if both
    // are set and is empty when neither is.
    switch (zone) {
    case Zone::Menu: return "메모 메뉴";
    case Zone::Close: return "버리기 (Alt+F4)";
    case Zone::Iconify: return "아이콘 표시";
    case Zone::Stacking: {
        const char* now = stacking == Stacking::Top ? "항상 위" : stacking == Stacking::Bottom ? "항상 아래" : "보통";
        return std::string("항상 위 / 항상 아래 / 보통 (지금: ") + now + ")";
    }
    case Zone::Lock: return "잠그기";
    case Zone::Secure: return "보안 상태";
    case Zone::ReadOnly: return "읽기 전용";
    case Zone::SyncMark:
        if (flags & memo::kFlagSyncAlways) return "무조건 ActiveSync";
        if (flags & memo::kFlagSyncBySettings) return "설정에 따른 ActiveSync";
        return {};
    case Zone::StatusButton1: return "굵게 (Ctrl+B)";
    case Zone::StatusButton2: return "기울임꼴 (Ctrl+I)";
    case Zone::StatusButton3: return "밑줄 (Ctrl+U)";
    case Zone::StatusButton4: return "글자 색";
    default: return {};
    }
}

std::string iconToolTip(const std::string& title, const std::string& summary) {
    std::string tip = title;
    // The summary line is added only when non-empty, and the restore hint always ends the tip.
    if (!summary.empty()) tip += "\n" + summary;
    return tip + "\n(두 번 누르면 화면 복귀)";
}

// ---- Texts --------------------------------------------------------------------------------

std::string titleText(const memo::MemoHeader& h, const std::string& sender, bool senderIsSelf) {
    // subjectParticle picks the particle that follows the sender's name; unknown kinds fall back
    // to kindLabel's text, with no date.
    const std::string when = dateMinutes(h.created);
    switch (h.kindByte()) {
    case memo::OwnMemo: return std::string(kProductName) + ", " + when + " (시작)";
    case memo::ReceivedMemo: return "'" + sender + "'" + hangul::subjectParticle(sender) + " 보낸 메모, " + when + " (받음)";
    case memo::CircularMaster: return "회람원본, " + when + " (시작)";
    case memo::ReceivedCircular:
        return senderIsSelf ? "회람 결과," + when + " (받음)" : "'" + sender + "'" + hangul::subjectParticle(sender) + " 보낸 회람, " + when + " (받음)";
    default: return kindLabel(h.kindByte(), sender, senderIsSelf);
    }
}

// For a received circular, senderIsSelf chooses the result label over naming the sender.
std::string kindLabel(int kindByte, const std::string& sender, bool senderIsSelf) {
    switch (kindByte) {
    case memo::OwnMemo: return "내 메모";
    case memo::ReceivedMemo: return sender + hangul::subjectParticle(sender) + " 보낸 메모";
    case memo::CircularMaster: return "회람 원본";
    case memo::ReceivedCircular: return senderIsSelf ? "회람 결과" : sender + hangul::subjectParticle(sender) + " 보낸 회람";
    default: return "알수 없음";
    }
}

std::string statusText(double modified) { return dateSeconds("%d-%d-%d %02d:%02d:%02d (변경)", modified); }

std::string senderInfoText(const std::string& name, const std::string& id, const std::string& address,
                           const std::string& email) {
    return "이 메모를 보낸 사람의 정보는 다음과 같습니다.\n\n이름 : " + name + "\nID : " + id + "\nIP : " + address +
           "\nE-Mail : " + email;
}

PrintHeader printHeader(const memo::MemoHeader& h, const std::string& label, double now) {
    PrintHeader p;
    // The title ends in a blank line, each time line is tab-indented, and the second time line is
    // labelled as created for one's own memo and as received otherwise.
    p.title = label + "(" + kProductName + ") ,\n\n";
    const char* createdPattern = h.kindByte() == memo::OwnMemo ? "생성시간 : %d-%d-%d, %02d:%02d:%02d"
                                                               : "받은시간 : %d-%d-%d, %02d:%02d:%02d";
    p.times = "\t" + dateSeconds("인쇄시간 : %d-%d-%d, %02d:%02d:%02d", now) + " ,\n\t" +
              dateSeconds(createdPattern, h.created) + " ,\n\t" +
              dateSeconds("최종편집 : %d-%d-%d, %02d:%02d:%02d", h.modified) + " ,\n\n";
    p.separator = "*********************************************\n\n\n";
    return p;
}

std::string printJobTitle() { return std::string(kProductName) + " 인쇄"; }

// Picking the choice that is set clears it; picking the other clears both sync flags and sets only
// the new one, so choosing never leaves both on.
uint32_t toggleSyncChoice(uint32_t flags, uint32_t choice) {
    const uint32_t both = memo::kFlagSyncBySettings | memo::kFlagSyncAlways;
    if (flags & choice) return flags & ~choice;
    return (flags & ~both) | (choice & both);
}

// ---- Secure state -------------------------------------------------------------------------

bool passwordMatches(const std::string& entry, const std::string& id, const std::string& passKey) {
    // With no stored key any entry passes; otherwise the id and entry, both converted to CP949, go
    // through CfxEncrypt and the result must equal the stored key.
    if (passKey.empty()) return true;
    std::string scrambled;
    CfxEncrypt(cp949::fromUtf8(id), cp949::fromUtf8(entry), scrambled);
    return scrambled == passKey;
}

// useKey is set in the caller once the user agrees, so later calls skip the question; without a
// stored key the memo cannot enter the secure state.
bool mayEnterSecure(bool& useKey, const std::string& passKey) {
    if (useKey) return true;
    if (passKey.empty()) {
        showMessage(kNoPasswordText, PromptIcon::Warning);
        return false;
    }
    if (!askYesNo(kUseKeyQuestion)) return false;
    useKey = true;
    return true;
}

// m_tries carries remaining chances across calls; each prompt costs one, and when one is left the
// gate refuses and resets to kTries, so starting at 3 gives two prompts and then a refusal. A
// cancelled prompt returns false without restoring the count; a match restores it.
bool SecureGate::tryLeave(const std::string& id, const std::string& passKey, const PasswordAsker& askPassword) {
    if (passKey.empty()) return true;
    for (;;) {
        if (m_tries == 1) {
            showMessage(kThreeTriesText, PromptIcon::Warning);
            m_tries = kTries;
            return false;
        }
        --m_tries;
        const std::optional<std::string> entry = askPassword();
        if (!entry) return false;
        if (passwordMatches(*entry, id, passKey)) {
            m_tries = kTries;
            return true;
        }
        showMessage(kWrongPasswordText, PromptIcon::Warning);
    }
}

// ---- Auto-save ----------------------------------------------------------------------------

bool AutoSave::tick(memo::MemoHeader& header, double now) {
    // A change is stamped with now and restarts the countdown, so saving waits for kTicks ticks
    // with no further change; the tick that reaches zero returns true once, and later ticks return
    // false until the next change.
    if (header.changed) {
        header.changed = 0;
        header.modified = now;
        m_countdown = kTicks;
        return false;
    }
    if (m_countdown == 0) return false;
    return --m_countdown == 0;
}

} // namespace dm::memowindow
