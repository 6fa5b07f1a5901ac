#include "code_page_437.hpp"

#include "code_page_437_characters.hpp"

namespace kestrow {

// The core's table, as on every other system, rather than the system's code page 437: one
// conversion everywhere, whose characters the tests hold against Windows' own.

std::wstring cp437ToUtf16(std::string_view text)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (char byte : text)
        wide.push_back(static_cast<wchar_t>(cp437Character(static_cast<unsigned char>(byte))));
    return wide;
}

int utf16ToCp437(wchar_t character)
{
    return cp437Code(static_cast<char32_t>(character));
}

} // namespace kestrow
