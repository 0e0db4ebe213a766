// SPDX-License-Identifier: MIT
#include "platform/oledate.h"

#include <gtest/gtest.h>

using namespace dm::ole;

TEST(OleDate, KnownValues) {
    // OLE dates count days from 1899-12-30, and the fraction is the time of day, running forward
    // even for negative values: -1.25 is 29 December at 06:00. The last field is the weekday, with
    // 0 for Sunday, so 1899-12-30 is 6.
    struct Case { double ole; DateTime dt; } cases[] = {
        {0.0, {1899, 12, 30, 0, 0, 0, 6}},
        {2.0, {1900, 1, 1, 0, 0, 0, 1}},
        {38000.5, {2004, 1, 14, 12, 0, 0, 3}},
        {-1.25, {1899, 12, 29, 6, 0, 0, 5}},
        {45000.75, {2023, 3, 15, 18, 0, 0, 3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toDateTime(c.ole), c.dt) << c.ole;
        EXPECT_DOUBLE_EQ(fromDateTime(c.dt), c.ole);
    }
}

TEST(OleDate, LocalTimeRoundTrip) {
    std::time_t t = 1700000000;
    EXPECT_EQ(toTimeT(fromTimeT(t)), t);
    double n = now();
    EXPECT_GT(n, 45000.0);
    // At 1e300 days the value is no longer finite once scaled, so the result stays at the zero
    // date's year.
    EXPECT_EQ(toDateTime(1e300).year, 1899); // not finite after scaling: ignored, never UB
}
