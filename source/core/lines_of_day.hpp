#pragma once

#include "kestrow.hpp"
#include "log_reader.hpp"

#include <optional>
#include <span>
#include <string_view>

namespace kestrow {

// The next pieces that isLineOfDay takes, the others passed over by one compare of their
// date columns. Empty at the end; the views live until the next call.
// `sieve`: what every line the caller looks for shows besides its date (see readPieces).
std::span<const std::string_view> readLinesOfDay(LogReader& log, const DateKey& key, const LineSieve* sieve = nullptr);

// The same one at a time.
std::optional<std::string_view> readLineOfDay(LogReader& log, const DateKey& key);

} // namespace kestrow
