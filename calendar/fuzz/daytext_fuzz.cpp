// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the day field's text form, then drives the field with the same bytes
// as a sequence of edits: a taken text must come back unchanged once it is inside the range, and
// every edit and month grid must stay within the calendar.
#include "calendar/dayfield.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace dm::calendar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t options = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    DayField field;
    field.enableLunar(!(options & 1));
    field.enableNoDay(options & 2);
    field.setExtendMode(options & 4);
    if (field.setDateText(text)) {
        const std::string again = field.dateText();
        DayField second;
        second.enableLunar(!(options & 1));
        second.setExtendMode(options & 4);
        if (!second.setDateText(again) || second.dateText() != again) std::abort();
    } else if (field.status() != 1) {
        std::abort(); // a refused text leaves the field as it was
    }

    // The same bytes as edits, as keys would make them.
    for (size_t i = 1; i < size && i < 8192; ++i) {
        const uint8_t b = data[i];
        switch (b % 8) {
        case 0: field.typeDigit(b / 8 % 10); break;
        case 1: field.moveFocus(b & 8, b & 16); break;
        case 2: field.step(int(b / 8) - 16); break;
        case 3: field.switchCalendar(); break;
        case 4: field.clear(); break;
        case 5: field.endTyping(); break;
        case 6: field.setFocus(Segment(1 + b / 8 % 4)); break;
        case 7: {
            CCalendar date = field.calendar();
            int status = field.status();
            const DayGrid grid = makeDayGrid(date, field.lunarEnabled(), field.noDayEnabled());
            if (grid.dayCount < 0 || grid.dayCount > 31 || grid.firstColumn < 0 || grid.firstColumn > 6) std::abort();
            actOnCell(date, status, grid.cells[b / 8 % grid.cells.size()]);
            field.setDate(date, status);
            break;
        }
        }
        for (Segment s : {Segment::Mark, Segment::Year, Segment::Month, Segment::Day}) (void)field.segmentText(s);
        (void)field.dateText();
    }
    return 0;
}
