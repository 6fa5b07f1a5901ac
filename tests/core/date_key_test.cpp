/*
 * Checks that formatDateKey turns a day and a month number into two digits, a blank and the
 * English month, so that day 1 of month 3 gives "01 Mar".
 */
#include "date_key.hpp"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

TEST(DateKey, TwoDigitDayBlankAndEnglishMonth)
{
    struct Case {
        int day;
        int month;
        std::string_view key;
    };
    for (Case c : {Case{1, 3, "01 Mar"}, Case{9, 5, "09 May"}, Case{10, 10, "10 Oct"}, Case{5, 1, "05 Jan"},
                   Case{31, 12, "31 Dec"}, Case{29, 2, "29 Feb"}, Case{20, 6, "20 Jun"}})
        EXPECT_EQ(formatDateKey(c.day, c.month).view(), c.key);
}

TEST(DateKey, EveryMonthHasItsSuffix)
{
    // Months count from 1 but the array from 0, hence month - 1.
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(formatDateKey(15, month).view(), std::string("15 ") + months[month - 1]);
}

} // namespace
} // namespace kestrow
