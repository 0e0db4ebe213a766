// SPDX-License-Identifier: MIT
#include "calendar/dayfield.h"

#include "platform/cp949.h"

#include <cstdio>

namespace dm::calendar {
namespace {

std::string format(const char* pattern, int a, int b = 0) {
    char text[48];
    // Both numbers are always passed, and a pattern with one conversion simply ignores the second.
    // Text longer than 47 bytes is cut.
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// The caller must make sure at + count does not pass the end of `text`; setDateText checks the
// length before calling.
bool readDigits(std::string_view text, size_t at, size_t count, int& value) {
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// The CP949 bytes of one syllable.
std::string syllable(const char* utf8) { return cp949::fromUtf8(utf8); }

} // namespace

// ---- Options and status

void DayField::enableLunar(bool on) {
    // Pending digits are committed before the option changes, so they are read under the old
    // setting.
    endTyping();
    m_lunarAllowed = on;
    if (!on) {
        // Turning lunar off converts a lunar date to solar and moves focus off the mark segment.
        m_date.ConvertToSolar();
        if (m_focus == Segment::Mark) m_focus = Segment::Year;
    }
}

void DayField::setExtendMode(bool on) {
    endTyping();
    m_date.SetExtendMode(on ? 1 : 0);
    // Leaving extended mode runs ValidateDateValue, so the date is checked again under the normal
    // mode.
    if (!on) m_date.ValidateDateValue();
    if (on && m_focus == Segment::Mark) m_focus = Segment::Year;
}

void DayField::setStatus(int status) {
    m_typing = false;
    m_status = status ? 1 : 0;
}

bool DayField::clear() {
    m_typing = false;
    // Emptying is possible only when an empty field is allowed. The result says whether the status
    // actually changed.
    if (!m_noDayAllowed || m_status == 0) return false;
    m_status = 0;
    return true;
}

bool DayField::fillIfEmpty() {
    if (m_status) return false;
    m_status = 1;
    return true;
}

// ---- Focus

bool DayField::setFocus(Segment segment) {
    endTyping();
    // A field without a mark sends Mark focus to Year. The result is false when the focus does not
    // move.
    if (segment == Segment::Mark && !hasMark()) segment = Segment::Year;
    if (segment == m_focus) return false;
    m_focus = segment;
    return true;
}

DayField::Move DayField::moveFocus(bool forward, bool wrap) {
    endTyping();
    const int first = int(firstSegment()), last = int(Segment::Day);
    int next = int(m_focus) + (forward ? 1 : -1);
    if (next < first || next > last) {
        // Without wrapping, focus stays put and the caller learns which end was hit.
        if (!wrap) return forward ? Move::AtEnd : Move::AtStart;
        next = forward ? first : last;
    }
    m_focus = Segment(next);
    return Move::Moved;
}

// ---- Typing

int DayField::shownNumber(Segment segment) const {
    // The focused segment shows the digits being typed rather than the stored date.
    if (m_typing && segment == m_focus) return m_typed;
    switch (segment) {
    case Segment::Year: return m_date.GetYear();
    case Segment::Month: return m_date.GetMonth();
    case Segment::Day: return m_date.GetDay();
    case Segment::Mark: break;
    }
    return 0;
}

bool DayField::typeDigit(int digit) {
    if (m_focus == Segment::Mark || digit < 0 || digit > 9) return false;
    const int shown = shownNumber(m_focus);
    // Typing shifts digits in from the right of the shown value. A year keeps its last three
    // digits, while month and day keep one. Example: year 2024 and digit 1 give 241; month 12 and
    // digit 3 give 23.
    m_typed = m_focus == Segment::Year ? shown % 1000 * 10 + digit : shown % 10 * 10 + digit;
    m_typing = true;
    return true;
}

bool DayField::endTyping() {
    if (!m_typing) return false;
    m_typing = false;
    // A copy is taken before the commit so the result can report any change. This includes an
    // empty field becoming filled, even when the SetCheck call leaves the date as it was.
    const CCalendar before = m_date;
    const int wasStatus = m_status;
    m_status = 1;
    switch (m_focus) {
    case Segment::Year: m_date.SetCheckYear(m_typed); break;
    case Segment::Month: m_date.SetCheckMonth(m_typed); break;
    case Segment::Day: m_date.SetCheckDay(m_typed); break;
    case Segment::Mark: break;
    }
    int y0, m0, d0, l0, k0, y1, m1, d1, l1, k1;
    before.GetDate(y0, m0, d0, l0, k0);
    m_date.GetDate(y1, m1, d1, l1, k1);
    return wasStatus != m_status || y0 != y1 || m0 != m1 || d0 != d1 || l0 != l1 || k0 != k1;
}

// ---- Changing the date

bool DayField::canSwitchCalendar() const {
    // This needs a mark and a filled field. Lunar to solar always passes, while solar to lunar
    // needs IsLunarDateConvertable.
    if (!hasMark() || m_status == 0) return false;
    return m_date.GetLunar() || m_date.IsLunarDateConvertable();
}

bool DayField::switchCalendar() {
    endTyping();
    if (!canSwitchCalendar()) return false;
    return m_date.GetLunar() ? m_date.ConvertToSolar() : m_date.ConvertToLunar();
}

bool DayField::step(int n) {
    endTyping();
    // Stepping an empty field fills it first, so n == 0 only fills.
    const bool filled = fillIfEmpty();
    if (n == 0) return filled;
    switch (m_focus) {
    // On the mark segment any nonzero step switches the calendar. The result is true if either the
    // fill or the switch changed something.
    case Segment::Mark: return switchCalendar() || filled;
    case Segment::Year: m_date.ChangeYear(n); break;
    case Segment::Month: m_date.ChangeMonth(n); break;
    case Segment::Day: m_date.ChangeDay(n); break;
    }
    return true;
}

bool DayField::setDate(const CCalendar& date, int status) {
    m_typing = false;
    // The field's own extended mode wins over the incoming date's, and lunar form is dropped when
    // lunar is not allowed.
    const bool extend = extendMode();
    m_date = date;
    m_date.SetExtendMode(extend ? 1 : 0);
    if (!m_lunarAllowed) m_date.ConvertToSolar();
    m_status = status ? 1 : 0;
    return true;
}

bool DayField::setDateValue(const DateValue& date, bool lunar) {
    m_typing = false;
    if (!date.isValid()) return false;
    // The work is done on a copy; m_date and status change together only at the end.
    CCalendar c = m_date;
    c.SetDate(date);
    if (!extendMode()) c.ValidateDateValue();
    if (lunar && m_lunarAllowed) c.ConvertToLunar();
    m_date = c;
    m_status = 1;
    return true;
}

void DayField::dateValue(DateValue& date, int& lunar, int& leap) const {
    // The form flags are read before conversion, so the caller gets the solar date plus the form
    // the field showed.
    CCalendar solar = m_date;
    lunar = m_date.GetLunar();
    leap = m_date.GetYoon();
    solar.ConvertToSolar();
    date = solar.GetDate();
}

bool DayField::setToday() {
    m_typing = false;
    m_date.SetToday();
    m_status = 1;
    return true;
}

// ---- Texts

std::string DayField::segmentText(Segment segment) const {
    // A segment is shown as empty only while the field is empty and that segment is not being
    // typed.
    const bool empty = m_status == 0 && !(m_typing && segment == m_focus);
    switch (segment) {
    case Segment::Mark: return empty ? "--" : m_date.GetLunar() ? "음" : "양";
    case Segment::Year: return empty ? "----년" : format("%04d년", shownNumber(segment));
    case Segment::Month:
        if (empty) return "--월";
        return format(m_date.GetYoon() ? "윤%02d월" : "%02d월", shownNumber(segment));
    case Segment::Day: return empty ? "--일" : format("%02d일", shownNumber(segment));
    }
    return {};
}

std::string DayField::dateText() const {
    if (m_status == 0) return {};
    const int y = m_date.GetYear(), m = m_date.GetMonth(), d = m_date.GetDay();
    char text[64];
    if (!m_date.GetLunar()) std::snprintf(text, sizeof text, "양%04d년 %02d월 %02d일", y, m, d);
    else if (!m_date.GetYoon()) std::snprintf(text, sizeof text, "음%04d년 %02d월 %02d일", y, m, d);
    else std::snprintf(text, sizeof text, "음%04d년 윤%02d월 %02d일", y, m, d);
    // Converted to CP949 so the bytes match what setDateText reads.
    return cp949::fromUtf8(text);
}

bool DayField::setDateText(std::string_view text) {
    // Byte positions: mark 0-1, year 2-5, "년" 6-7, space 8, then [month, "월", space, day, "일"]
    // at 9 or, after "윤" at 9-10, at 11.
    if (text.size() != 18 && text.size() != 20) return false;
    const bool leap = text.size() == 20;
    const std::string_view mark = text.substr(0, 2);
    const bool lunar = mark == syllable("음");
    if (!lunar && mark != syllable("양")) return false;
    // `m` is where the month digits start. The month unit follows at m + 2, a space at m + 4, the
    // day at m + 5 and its unit at m + 7; with leap (m = 11) that ends exactly at byte 20.
    const size_t m = leap ? 11 : 9;
    if (text.substr(6, 2) != syllable("년") || text[8] != ' ' || (leap && text.substr(9, 2) != syllable("윤")) ||
        text.substr(m + 2, 2) != syllable("월") || text[m + 4] != ' ' || text.substr(m + 7, 2) != syllable("일"))
        return false;
    int year = 0, month = 0, day = 0;
    if (!readDigits(text, 2, 4, year) || !readDigits(text, m, 2, month) || !readDigits(text, m + 5, 2, day))
        return false;
    // A leap marker is only valid with a lunar date, and lunar text is refused for a field without
    // a mark.
    if (leap && !lunar) return false;
    if (lunar && !hasMark()) return false;
    if (!CCalendar::ValidateDate(year, month, day, lunar, leap)) return false;
    // The date is set on a copy and committed only if every check passes.
    CCalendar c = m_date;
    if (!c.SetDate(year, month, day, lunar, leap)) return false;
    if (!extendMode()) c.ValidateDateValue();
    m_typing = false;
    m_date = c;
    m_status = 1;
    return true;
}

// ---- The month calendar

namespace {

void place(DayGrid& g, int row, int column, CellType type, std::string text) {
    // Only type and text are overwritten; the cell's number is left as it was.
    GridCell& c = g.at(row, column);
    c.type = type;
    c.text = std::move(text);
}

} // namespace

DayGrid makeDayGrid(const CCalendar& date, bool lunarAllowed, bool noDayAllowed) {
    DayGrid g;
    const int y = date.GetYear(), m = date.GetMonth(), leap = date.GetYoon();
    const bool lunar = date.GetLunar() != 0;
    const bool showSwitch = lunarAllowed && !date.GetExtendMode();

    // Heading: the shown month, and the same moment in the other calendar.
    CCalendar other = date;
    // The calendar switch cell and the other-calendar subheading appear only when lunar is allowed
    // and the date is not in extended mode.
    if (!showSwitch) {
        g.heading = format("%04d년", y);
        g.subheading = format("%d월", m);
    } else if (lunar) {
        g.heading = format(leap ? "음%d.윤%d" : "음%d.%d", y, m);
        // The subheading stays empty when the conversion fails.
        if (other.ConvertToSolar()) g.subheading = format("(양%d.%d)", other.GetYear(), other.GetMonth());
    } else {
        g.heading = format("%d.%d", y, m);
        if (other.ConvertToLunar())
            g.subheading = format(other.GetYoon() ? "(음%d.윤%d)" : "(음%d.%d)", other.GetYear(), other.GetMonth());
    }
    if (showSwitch) place(g, 0, 0, CellType::Switch, lunar ? "음" : "양");
    // The heading text fills every label cell of row 0 after the switch.
    for (int c = showSwitch ? 1 : 0; c < DayGrid::kColumns; ++c) place(g, 0, c, CellType::Label, g.heading);

    for (int c = 0; c < DayGrid::kColumns; ++c) {
        std::string name;
        CCalendar::GeyDayOfWeekName(c, name);
        place(g, 1, c, CellType::Label, name);
    }

    int firstWeekday = 0;
    if (lunar) {
        g.dayCount = CCalendar::GetLunarMaxDay(y, m, leap);
        firstWeekday = CCalendar::GetLunarDayOfWeek(y, m, 1, leap);
    } else {
        g.dayCount = CCalendar::GetMaxDay(y, m, 0, 0);
        firstWeekday = DateValue::fromYmd(y, m, 1).dayOfWeek();
    }
    // A lunar month the table cannot place on a weekday starts in the first column.
    g.firstColumn = firstWeekday >= 1 ? firstWeekday - 1 : 0;
    // Rows 2 to 7 hold the days row-major. Only cells whose day falls in 1..dayCount get a number
    // and text; actOnCell ignores cells with number 0. Example: a month starting on Wednesday (4)
    // has firstColumn 3, so cell i = 3 is day 1.
    for (int i = 0; i < 6 * DayGrid::kColumns; ++i) {
        GridCell& c = g.cells[size_t(2 * DayGrid::kColumns + i)];
        c.type = CellType::Day;
        const int day = i - g.firstColumn + 1;
        if (day >= 1 && day <= g.dayCount) {
            c.number = day;
            c.text = std::to_string(day);
        }
    }

    place(g, 8, 0, CellType::PrevYear, "«");
    place(g, 8, 1, CellType::PrevMonth, "‹");
    place(g, 8, 2, CellType::Today, "오늘");
    place(g, 8, 3, CellType::Today, "오늘");
    // Columns 2 to 4 all go to today, unless an empty field is allowed; then column 4 clears it
    // instead.
    if (noDayAllowed) place(g, 8, 4, CellType::Clear, "X");
    else place(g, 8, 4, CellType::Today, "오늘");
    place(g, 8, 5, CellType::NextMonth, "›");
    place(g, 8, 6, CellType::NextYear, "»");
    return g;
}

CellResult actOnCell(CCalendar& date, int& status, const GridCell& cell) {
    switch (cell.type) {
    case CellType::Label: return CellResult::None;
    // Paging through months leaves an empty field empty; choosing a date fills it.
    case CellType::PrevYear: date.ChangeYear(-1); return CellResult::Changed;
    case CellType::NextYear: date.ChangeYear(1); return CellResult::Changed;
    case CellType::PrevMonth: date.ChangeMonth(-1); return CellResult::Changed;
    case CellType::NextMonth: date.ChangeMonth(1); return CellResult::Changed;
    // Breaking out of the switch reaches the status = 1 below, so choosing today also fills the
    // field.
    case CellType::Today: date.SetToday(); break;
    case CellType::Clear:
        status = 0;
        return CellResult::ChangedClose;
    case CellType::Day:
        // A failed SetDay leaves status alone and keeps the calendar open.
        if (cell.number == 0 || !date.SetDay(cell.number)) return CellResult::None;
        status = 1;
        return CellResult::ChangedClose;
    case CellType::Switch:
        // The result of converting to solar is not checked. Only a solar date that cannot be
        // converted to lunar reports NotConvertible.
        if (date.GetLunar()) date.ConvertToSolar();
        else if (!date.IsLunarDateConvertable() || !date.ConvertToLunar()) return CellResult::NotConvertible;
        return CellResult::Changed;
    }
    status = 1;
    return CellResult::Changed;
}

} // namespace dm::calendar
