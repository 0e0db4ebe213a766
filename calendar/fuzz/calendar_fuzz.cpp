// SPDX-License-Identifier: MIT
// Drives the calendar with arbitrary dates and operation sequences: every entry point must answer
// without reading past the lunar table, and conversions that succeed must round-trip.
#include "calendar/ccalendar.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// A read cursor over the fuzz input. Every byte is handed out once. After the last byte, byte()
// returns 0 instead of failing, so arguments beyond the end of the input are simply zeros.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_size == 0; }
    // The operation loop stops on empty(), not here. One operation can ask for more bytes than
    // remain, and the missing ones read as 0.
    uint8_t byte() {
        if (m_size == 0) return 0;
        --m_size;
        return *m_data++;
    }
    // Mostly plausible calendar numbers, sometimes anything.
    int number() {
        // The top bit of the first byte picks the form. When it is set, the next four bytes make a
        // big-endian 32-bit value of any sign. When it is clear, the result is the low seven bits,
        // plus 1850 when bit 6 is set, plus 0, 60, 120 or 180 from the next byte. Example: 0x45
        // then 7 gives 69 + 1850 + 3 * 60 = 2099.
        uint8_t kind = byte();
        if (kind & 0x80) {
            int32_t v = 0;
            // The shift is done on uint32_t so that shifting a value whose top bit is set stays
            // defined; the result is then reinterpreted as int32_t.
            for (int i = 0; i < 4; ++i) v = int32_t(uint32_t(v) << 8 | byte());
            return v;
        }
        // With bit 6 set the result lies in 1914-2157, which covers the lunar table's years. With
        // bit 6 clear it lies in 0-243.
        return int(kind & 0x7f) + (kind & 0x40 ? 1850 : 0) + byte() % 4 * 60;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

} // namespace

// Each input is used twice. First, its first bytes are read as a date text. Then all of its bytes,
// from the start again, drive one CCalendar object as a series of operations.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first line, when it reads as a date, also goes through the text parser.
    std::string_view text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 16));
    int ty, tm, td;
    // The parser sees at most the first 10 bytes. Any triple it accepts must have a month of 1-12
    // and a day of 1-31; otherwise the run traps, so the fuzzer reports the input.
    if (dm::calendar::parseDateText(text.substr(0, 10), ty, tm, td) && (tm < 1 || tm > 12 || td < 1 || td > 31))
        __builtin_trap();

    Input in(data, size);
    CCalendar c;
    std::string out;
    // Every pass consumes at least the operation byte while input remains, so the loop always
    // ends.
    while (!in.empty()) {
        // The remainder gives 24 operations: cases 0-22 and the default, which only operation 23
        // reaches.
        int op = in.byte() % 24;
        // The remainder keeps the sign, so m can be -15 to 15 and d -39 to 39. Negative months and
        // days reach every entry point.
        int y = in.number(), m = in.number() % 16, d = in.number() % 40, flag = in.byte() & 1;
        switch (op) {
        // When CdtGetLunarDate accepts the triple, CdtGetSolarDate, given the result and the leap
        // flag it set, must return 1 and give back exactly the original triple.
        case 0: {
            int ly = y, lm = m, ld = d, leap = 0;
            if (CdtGetLunarDate(ly, lm, ld, leap)) {
                if (CdtGetSolarDate(ly, lm, ld, leap) != 1 || ly != y || lm != m || ld != d) __builtin_trap();
            }
            break;
        }
        // The reverse round trip. When CdtGetSolarDate accepts the triple with the given leap
        // flag, CdtGetLunarDate must return 1, restore the triple and report the same leap flag.
        case 1: {
            int sy = y, sm = m, sd = d, leap = flag;
            if (CdtGetSolarDate(sy, sm, sd, leap)) {
                int back = 0;
                if (CdtGetLunarDate(sy, sm, sd, back) != 1 || sy != y || sm != m || sd != d || back != flag)
                    __builtin_trap();
            }
            break;
        }
        case 2: c.SetDate(y, m, d, flag, in.byte() & 1); break;
        case 3: c.ConvertToLunar(); break;
        case 4: c.ConvertToSolar(); break;
        case 5: c.ChangeDay(y); break;
        // y can be any 32-bit value. Here the remainder bounds month steps to ±4999, and on the
        // next line year steps to ±499; ChangeDay and ChangeDayEx get y unbounded.
        case 6: c.ChangeMonth(y % 5000); break;
        case 7: c.ChangeYear(y % 500); break;
        case 8: c.ChangeDayEx(y); break;
        case 9: c.SetYear(y); break;
        case 10: c.SetMonth(m); break;
        case 11: c.SetDay(d); break;
        case 12: c.SetCheckYear(y); c.SetCheckMonth(m); c.SetCheckDay(d); break;
        case 13: c.SetLunar(flag); c.SetYoon(in.byte() & 1); break;
        case 14: c.SetExtendMode(flag); break;
        case 15: c.ValidateDateValue(); break;
        case 16: CCalendar::Format(out, y, m, d, flag); break;
        case 17: {
            int fy = y, fm = m, fd = d, lunar = flag;
            CdtFormatDateStringAuto(out, fy, fm, fd, lunar);
            break;
        }
        case 18: CCalendar::ResetLunarMonthInfo(y); CCalendar::GetLunarMonthInfo(m); break;
        case 19:
            CCalendar::GetLunarMaxDay(y, m, flag);
            CCalendar::GetMaxDay(y, m, flag, 1);
            CCalendar::GetLunarTotalDay(y, m, d, flag);
            CCalendar::CalcLunarDays(y, m, d, flag);
            CCalendar::ValidateDate(y, m, d, flag, 1);
            break;
        case 20: {
            int wd, wm, wy;
            c.GetDayFromWeekNum(y, d, wd, wm, wy);
            c.SetDayFromWeekNum(d);
            CCalendar::GetWeekNumber(y, m, d);
            break;
        }
        case 21: c.GetDayOfWeekName(out); CCalendar::GetDayOfWeekName(y, m, d, out); CCalendar::GeyDayOfWeekName(d, out); break;
        case 22: c.GetDayOfYear(); c.GetDayOfWeek(); c.GetDayOfWeekABS(); c.GetWeekNumber(); c.GetWeekNumberMonday(); break;
        default: {
            int gy, gm, gd, lunar, leap;
            // The outputs are not inspected. What is checked is the object's state after
            // GetConvValidDate.
            c.GetConvValidDate(gy, gm, gd, lunar, leap);
            // Outside extended mode a validated object is always inside the range.
            if (!c.GetExtendMode() && !c.IsLunarDateConvertable()) __builtin_trap();
            break;
        }
        }
        // Whatever happened, a lunar object holds a date its table knows.
        if (c.GetLunar() && CCalendar::GetLunarTotalDay(c.GetYear(), c.GetMonth(), c.GetDay(), c.GetYoon()) == 0)
            __builtin_trap();
    }
    return 0;
}
