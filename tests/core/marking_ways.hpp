#pragma once

// Tests run once for each marking way compiled into this build (ways of other processors, as
// NEON on x86, are not compiled and not named), each named after its way, so that the results
// say which ways were held against the plain loop; one this processor cannot run is skipped
// with the reason.

#include "reading/line_marks.hpp"
#include "reading_support.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace kestrow::testing {

using ForEveryMarkingWay = ::testing::TestWithParam<MarkingWay>;

inline std::string testNameOf(const ::testing::TestParamInfo<MarkingWay>& info)
{
    std::string name = nameOf(info.param);
    std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
    return name;
}

} // namespace kestrow::testing

namespace kestrow {
// Names the way in GoogleTest's messages and test lists.
inline void PrintTo(MarkingWay way, std::ostream* out) { *out << testing::nameOf(way); }
} // namespace kestrow

// The way of a test of ForEveryMarkingWay, which it skips where this processor cannot run it.
#define KESTROW_MARKING_WAY_OR_SKIP(way)                                                            \
    const ::kestrow::MarkingWay way = GetParam();                                                   \
    if (!::kestrow::canMarkWith(way))                                                               \
    GTEST_SKIP() << ::kestrow::testing::whyNot(way)

// Instantiates the tests of a suite (an alias of ForEveryMarkingWay) for every compiled way.
#define KESTROW_FOR_EVERY_COMPILED_MARKING_WAY(Suite)                                               \
    INSTANTIATE_TEST_SUITE_P(Compiled, Suite,                                                       \
                             ::testing::ValuesIn(::kestrow::compiledMarkingWays().begin(),          \
                                                 ::kestrow::compiledMarkingWays().end()),           \
                             ::kestrow::testing::testNameOf)
