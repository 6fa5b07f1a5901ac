/*
 * Builds the six-character date key from a day and month, either given or read from the local
 * clock.
 */
#include "date_key.hpp"

#include "system.hpp"

namespace kestrow {

namespace {

constexpr std::array<std::string_view, 12> monthSuffixes{
    " Jan", " Feb", " Mar", " Apr", " May", " Jun", " Jul", " Aug", " Sep", " Oct", " Nov", " Dec",
};

char decimalDigit(int value) { return static_cast<char>('0' + value % 10); }

} // namespace

DateKey formatDateKey(int day, int month)
{
    DateKey key;
    key.text[0] = decimalDigit(day / 10);
    key.text[1] = decimalDigit(day);
    // Turns months 1 to 12 into indexes 0 to 11: 1 gives 12 % 12 = 0, and 12 gives 23 % 12 = 11.
    std::string_view suffix = monthSuffixes[static_cast<std::size_t>((month + 11) % 12)];
    for (std::size_t i = 0; i < suffix.size(); ++i)
        key.text[2 + i] = suffix[i];
    return key;
}

DateKey buildDateKey()
{
    LocalTime now = readLocalTime();
    return formatDateKey(now.day, now.month);
}

} // namespace kestrow
