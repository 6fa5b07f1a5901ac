#pragma once

// What the tests of the DOS program share: where KESTROW.COM is, and what it writes.

#include "dosbox.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrow::testing {

// The programs the dos preset built: KESTROW.COM, and KESTFLT.COM, the same with the faults
// that FAULTS.TXT names (fault_dos_calls.cpp).
std::filesystem::path dosProgram();
std::filesystem::path dosProgramWithFaults();

// Text as the DOS program writes it: every line end CR LF.
std::string withCarriageReturns(std::string_view text);

// A drive C for DOSBox with both programs in its root, removed when the test ends.
struct DosDrive {
    DosDrive();
    ~DosDrive();
    DosDrive(const DosDrive&) = delete;
    DosDrive& operator=(const DosDrive&) = delete;

    // A folder of the drive (an 8.3 name in capitals), made empty.
    std::filesystem::path folder(std::string_view name) const;
    void write(std::string_view folder, std::string_view file, std::string_view bytes) const;

    std::filesystem::path scratch;
    std::filesystem::path root; // drive C
};

// Skips the test where DOSBox cannot run.
#define KESTROW_NEEDS_DOSBOX()                                                                      \
    do {                                                                                            \
        if (const std::string why = ::kestrow::testing::whyNoDosbox(); !why.empty())                \
            GTEST_SKIP() << why;                                                                    \
    } while (false)

} // namespace kestrow::testing
