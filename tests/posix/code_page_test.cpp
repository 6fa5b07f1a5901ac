#include "code_page.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kestrow {
namespace {

TEST(CodePage, TheLocaleNameSaysUtf8)
{
    struct Case {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        bool utf8;
    };
    const std::vector<Case> cases = {
        {nullptr, nullptr, "de_DE.UTF-8", true},
        {nullptr, nullptr, "de_DE.utf8", true},
        {nullptr, nullptr, "de_DE.UTF8", true},
        {nullptr, nullptr, "de_DE.uTf-8", true},
        {nullptr, nullptr, "C.UTF-8", true},
        {nullptr, nullptr, "de_DE.UTF-8@euro", true},
        {nullptr, nullptr, ".utf8", true},
        {nullptr, nullptr, "de_DE", false},
        {nullptr, nullptr, "de_DE@euro", false},
        {nullptr, nullptr, "de_DE.ISO-8859-15@euro", false},
        {nullptr, nullptr, "de_DE.UTF-16", false},
        {nullptr, nullptr, "de_DE.UTF-8x", false},
        {nullptr, nullptr, "de_DE.UTF", false},
        {nullptr, nullptr, "de_DE@UTF-8", false},
        {nullptr, nullptr, "UTF-8", false},
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, "POSIX", false},
        {nullptr, nullptr, "", false},
        {nullptr, nullptr, nullptr, false},
        // The first that is set and not empty decides, in POSIX's order.
        {"C", "de_DE.UTF-8", "de_DE.UTF-8", false},
        {"de_DE.UTF-8", "C", "C", true},
        {nullptr, "de_DE.UTF-8", "C", true},
        {nullptr, "C", "de_DE.UTF-8", false},
        {"", "", "de_DE.UTF-8", true},
        {"", "de_DE.ISO-8859-1", "de_DE.UTF-8", false},
        {"", nullptr, "de_DE.utf8", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localeNameSaysUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8)
            << (c.lcAll ? c.lcAll : "(unset)") << " " << (c.lcCtype ? c.lcCtype : "(unset)") << " "
            << (c.lang ? c.lang : "(unset)");
    }
}

} // namespace
} // namespace kestrow
