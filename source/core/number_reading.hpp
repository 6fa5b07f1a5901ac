#pragma once

#include <cstdint>
#include <string_view>

namespace kestrow {

// Skips white space, takes one sign, then decimal digits; wraps in 32 bits.
std::uint32_t readNumber(std::string_view text);

} // namespace kestrow
