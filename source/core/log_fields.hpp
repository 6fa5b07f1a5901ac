#pragma once

#include "kestrow.hpp"

#include <cstddef>
#include <string_view>

namespace kestrow {

// A line of this many characters, its line feed counted, is cut; shorter ones are skipped.
constexpr std::size_t shortestCutLine = 11;

LogLine cutLogLine(std::string_view line);

// The cheap test that rejects most lines before they are cut.
bool isLineOfDay(std::string_view line, const DateKey& key);

} // namespace kestrow
