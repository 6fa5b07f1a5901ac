#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kestrow {

// Today's date the way the logs write it in their date columns: "05 Jan".
struct DateKey {
    std::array<char, 6> text{};

    [[nodiscard]] std::string_view view() const { return {text.data(), text.size()}; }
};

struct TosserTotals {
    std::uint32_t inMessages = 0;
    std::uint32_t outMessages = 0;
};

// Signed 32-bit counters that wrap; always change them through addWrapping.
struct LineTotals {
    std::int32_t inCalls = 0;
    std::int32_t inRequests = 0;
    std::int32_t outCalls = 0;
    std::int32_t inBbs = 0;
    std::int32_t inFax = 0;
    std::int32_t errors = 0;
};

struct DayTotals {
    TosserTotals tosser;
    LineTotals line1;
    LineTotals line2;
    std::int32_t units = 0;
};

enum class MailerLogVariant { line1, line2 };

// Unsigned arithmetic keeps the wrap-around defined.
inline void addWrapping(std::int32_t& counter, std::uint32_t amount)
{
    counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + amount);
}

} // namespace kestrow
