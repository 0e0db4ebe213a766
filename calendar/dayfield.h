// SPDX-License-Identifier: MIT
// The day controls without a display: DayField is the date entry field (the segments, typing
// that shifts digits in, stepping, the solar/lunar switch, the empty state and the date's text
// form), DayGrid the 9 x 7 cells of its drop-down month calendar with what a click on each does.
// The Qt widgets in calendar/ui draw them and map keys and clicks onto them.
#pragma once

#include "calendar/calendarlib_export.h"
#include "calendar/ccalendar.h"

#include <array>
#include <string>
#include <string_view>

namespace dm::calendar {

// The field's segments, left to right; the mark exists only while lunar dates are allowed.
enum class Segment { Mark = 1, Year = 2, Month = 3, Day = 4 };

class CALENDARLIB_EXPORT DayField {
public:
    // Today's solar date, a date set (status 1), focus on the day, lunar dates allowed.
    DayField() = default;

    const CCalendar& calendar() const { return m_date; }

    // ---- Options
    // Turning lunar dates off converts a lunar date to solar and drops the mark segment.
    void enableLunar(bool on);
    bool lunarEnabled() const { return m_lunarAllowed; }
    void enableNoDay(bool on) { m_noDayAllowed = on; }
    bool noDayEnabled() const { return m_noDayAllowed; }
    // Extended mode: solar dates of years 100-9999, no lunar dates.
    void setExtendMode(bool on);
    bool extendMode() const { return m_date.GetExtendMode() != 0; }

    // ---- Status: 1 a date is set, 0 the field is empty
    int status() const { return m_status; }
    void setStatus(int status);
    // Empties the field; only where an empty date is allowed. True when it was emptied.
    bool clear();

    // ---- Focus
    Segment focus() const { return m_focus; }
    Segment firstSegment() const { return hasMark() ? Segment::Mark : Segment::Year; }
    bool hasMark() const { return m_lunarAllowed && !extendMode(); }
    // Ends any typing; true when the focus moved.
    bool setFocus(Segment segment);
    enum class Move { Moved, AtStart, AtEnd };
    // One segment forward or back, ending any typing. At the ends the focus stays and AtStart or
    // AtEnd tells that it would leave the field; with `wrap` it goes round instead.
    Move moveFocus(bool forward, bool wrap);

    // ---- Typing: a digit shifts into the focused number from the right (the year keeps its
    // last three digits, month and day their last one). The typed number is only shown until
    // endTyping() sets it with the calendar's range checks.
    bool typeDigit(int digit); // false on the mark segment or for a non-digit
    bool isTyping() const { return m_typing; }
    int typedValue() const { return m_typed; }
    // True when the date changed (a refused number leaves the date as it was).
    bool endTyping();

    // ---- Changing the date (each ends any typing; an empty field first becomes the held date).
    // All return true when the date or status changed.
    // The focused segment by n steps (ChangeYear/Month/Day); on the mark the solar/lunar switch.
    bool step(int n);
    bool canSwitchCalendar() const; // lunar allowed, a date set, and it converts
    bool switchCalendar();
    bool setDate(const CCalendar& date, int status);
    // A solar day, shown as lunar when `lunar` is set (and lunar dates are allowed).
    bool setDateValue(const DateValue& date, bool lunar);
    // The solar day of the shown date with its lunar and leap flags.
    void dateValue(DateValue& date, int& lunar, int& leap) const;
    bool setToday();

    // ---- Texts (UTF-8): "음"/"양", "%04d년", "%02d월" or "윤%02d월", "%02d일"; the typed
    // number while typing; dashes while the field is empty.
    std::string segmentText(Segment segment) const;

    // The date as "양%04d년 %02d월 %02d일", "음%04d년 %02d월 %02d일" or "음%04d년 윤%02d월 %02d일"
    // in CP949 (18 or 20 bytes); empty while the field is empty.
    std::string dateText() const;
    // Takes a text of that form. Anything else (another length, other syllables, non-digits, a
    // date that does not exist, a lunar date where lunar dates are off) is refused whole and
    // leaves the field as it was. A solar date outside the supported range is brought to its
    // nearest end (extended mode excepted). Ends typing; status 1 on success.
    bool setDateText(std::string_view cp949);

private:
    bool fillIfEmpty();
    int shownNumber(Segment segment) const;

    CCalendar m_date;
    Segment m_focus = Segment::Day;
    bool m_lunarAllowed = true;
    bool m_noDayAllowed = false;
    int m_status = 1;
    bool m_typing = false;
    int m_typed = 0;
};

// ---- The drop-down month calendar -------------------------------------------------------

enum class CellType {
    Label = 1, PrevYear = 2, PrevMonth = 3, NextYear = 4, NextMonth = 5, Today = 6, Clear = 7, Day = 8, Switch = 9,
};

struct GridCell {
    CellType type = CellType::Label;
    int number = 0;   // a day cell's day, 0 for an empty one
    std::string text; // UTF-8; items over several cells carry their text in each
};

// Row 0: the solar/lunar switch (where lunar dates are allowed) and the heading; row 1 the
// weekday names; rows 2-7 the days, day 1 in its weekday's column; row 8: previous year, previous
// month, "오늘", "X" (where an empty date is allowed), next month, next year.
struct DayGrid {
    static constexpr int kRows = 9, kColumns = 7;
    std::array<GridCell, kRows * kColumns> cells;
    std::string heading;    // "음2004.2", "음2004.윤2", "2004.3" or "2004년"
    std::string subheading; // "(양2004.3)", "(음2004.2)" or "3월"; may be empty
    int dayCount = 0;       // days of the shown month
    int firstColumn = 0;    // column of day 1 (0 Sunday)

    const GridCell& at(int row, int column) const { return cells[size_t(row * kColumns + column)]; }
    GridCell& at(int row, int column) { return cells[size_t(row * kColumns + column)]; }
};

// The month of `date`, as a lunar month (leap month included) for a lunar date.
CALENDARLIB_EXPORT DayGrid makeDayGrid(const CCalendar& date, bool lunarAllowed, bool noDayAllowed);

enum class CellResult {
    None,           // nothing to do (a label, an empty day cell)
    Changed,        // the calendar's date changed; the grid is refilled and the field told
    ChangedClose,   // as Changed, and the calendar closes (a day chosen, the field cleared)
    NotConvertible, // the switch was refused: "음력 변환이 가능하지 않는 날짜입니다."
};
inline constexpr const char* kNotConvertibleText = "음력 변환이 가능하지 않는 날짜입니다.";

// What a click on `cell` does to the calendar's own date and status.
CALENDARLIB_EXPORT CellResult actOnCell(CCalendar& date, int& status, const GridCell& cell);

} // namespace dm::calendar
