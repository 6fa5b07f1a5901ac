#include "code_page_437.hpp"

#include <climits>

#include <windows.h>

namespace kestrow {

namespace {

constexpr UINT codePage437 = 437;

} // namespace

std::wstring cp437ToUtf16(std::string_view text)
{
    std::wstring wide;
    // Code page 437 gives one UTF-16 unit per byte; the pieces keep the size within an int.
    constexpr std::size_t piece = INT_MAX / 2;
    while (!text.empty()) {
        std::string_view part = text.substr(0, piece);
        int length = static_cast<int>(part.size());
        std::size_t at = wide.size();
        int needed = ::MultiByteToWideChar(codePage437, 0, part.data(), length, nullptr, 0);
        if (needed <= 0) {
            // Not expected for code page 437; keep each byte as the character of its value.
            for (char byte : part)
                wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
        } else {
            wide.resize(at + static_cast<std::size_t>(needed));
            ::MultiByteToWideChar(codePage437, 0, part.data(), length, wide.data() + at, needed);
        }
        text.remove_prefix(part.size());
    }
    return wide;
}

int utf16ToCp437(wchar_t character)
{
    char code = 0;
    BOOL usedDefault = FALSE;
    int written = ::WideCharToMultiByte(codePage437, WC_NO_BEST_FIT_CHARS, &character, 1, &code, 1, nullptr,
                                        &usedDefault);
    if (written != 1 || usedDefault != FALSE)
        return 0;
    return static_cast<unsigned char>(code);
}

} // namespace kestrow
