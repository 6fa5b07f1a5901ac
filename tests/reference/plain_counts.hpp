#pragma once

#include "kestrow.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrow::testing {

// Both scans as the columns and keywords say, counted from the plain reading's lines of one
// log: what the program must count, for the tests and the fuzz target.
struct PlainCounts {
    TosserTotals tosser;
    LineTotals line;
    std::uint32_t units = 0;
    std::size_t dots = 0;
};

PlainCounts countPlainly(std::string_view bytes, const DateKey& day, MailerLogVariant variant);

} // namespace kestrow::testing
