// SPDX-License-Identifier: MIT
// memotool lunar / solar: the lunisolar conversions of calendarlib from the command line.
#include "command.h"

#include "calendar/ccalendar.h"

#include <iostream>

namespace {

// Both ranges are used only in the error messages. The real bounds come from IsRealSolarDay and
// CdtGetSolarDate, so these texts must be kept in step with them.
const char kSolarRange[] = "1901-04-19 .. 2045-12-31";
const char kLunarRange[] = "1901-03-01 .. 2045-11-24";

// Takes exactly one YYYY-MM-DD argument. It rejects any date that is not a real solar day in the
// supported range, then lets CdtFormatDateStringAuto write the lunar form into text, as in the
// registered example.
int lunarCommand(const std::vector<std::string>& args) {
    int y, m, d;
    if (args.size() != 1) return memotool::fail("usage: memotool lunar YYYY-MM-DD");
    if (!dm::calendar::parseDateText(args[0], y, m, d)) return memotool::fail("not a date YYYY-MM-DD: " + args[0]);
    if (!CCalendar::IsRealSolarDay(y, m, d))
        return memotool::fail("no solar date in the supported range " + std::string(kSolarRange) + ": " + args[0]);
    std::string text;
    int lunar = 1;
    CdtFormatDateStringAuto(text, y, m, d, lunar);
    std::cout << text << "\n";
    return 0;
}

// --leap is accepted only after the date. For "--leap 2004-02-01" the size is 2 but args[1] is not
// "--leap", so leap stays false and the usage message is printed.
int solarCommand(const std::vector<std::string>& args) {
    int y, m, d;
    bool leap = args.size() == 2 && args[1] == "--leap";
    if (args.size() != 1 && !leap) return memotool::fail("usage: memotool solar YYYY-MM-DD [--leap]");
    if (!dm::calendar::parseDateText(args[0], y, m, d)) return memotool::fail("not a date YYYY-MM-DD: " + args[0]);
    // The message quotes the argument's first seven characters, e.g. "2004-02-01" gives "lunar
    // month 2004-02 has no leap month".
    if (leap && !CCalendar::GetYoonMonth(y, m))
        return memotool::fail("lunar month " + args[0].substr(0, 7) + " has no leap month");
    // After this call y, m and d are printed as the solar date, so the conversion rewrites them in
    // place.
    int leapFlag = leap;
    if (!CdtGetSolarDate(y, m, d, leapFlag))
        return memotool::fail("no lunar date in the supported range " + std::string(kLunarRange) + ": " + args[0] +
                              (leap ? " (leap month)" : ""));
    std::string text;
    CCalendar::Format(text, y, m, d, 0);
    std::cout << text << "\n";
    return 0;
}

} // namespace

REGISTER_COMMAND("lunar", "lunar YYYY-MM-DD  the lunar date of a solar date (\"2004-윤02-01(음)\")", lunarCommand);
REGISTER_COMMAND("solar", "solar YYYY-MM-DD [--leap]  the solar date of a lunar date (of its leap month with --leap)", solarCommand);
