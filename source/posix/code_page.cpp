#include "code_page.hpp"

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdint>

#include <iconv.h>
#include <langinfo.h>

namespace kestrow {

namespace {

const iconv_t noConverter = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
constexpr std::size_t conversionFailed = static_cast<std::size_t>(-1);

bool askLocaleForUtf8()
{
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    std::string previous = current != nullptr ? current : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr)
        utf8 = std::string_view(::nl_langinfo(CODESET)) == "UTF-8";
    std::setlocale(LC_CTYPE, previous.c_str());
    return utf8;
}

} // namespace

bool localeUsesUtf8()
{
    static const bool utf8 = askLocaleForUtf8();
    return utf8;
}

std::string cp437ToUtf8(std::string_view text)
{
    iconv_t converter = ::iconv_open("UTF-8", "CP437");
    if (converter == noConverter)
        return std::string(text);
    std::string converted;
    converted.reserve(text.size() * 2);
    char* input = const_cast<char*>(text.data()); // iconv only reads it
    std::size_t inputLeft = text.size();
    std::array<char, 1024> chunk{};
    while (inputLeft > 0) {
        char* output = chunk.data();
        std::size_t outputLeft = chunk.size();
        std::size_t result = ::iconv(converter, &input, &inputLeft, &output, &outputLeft);
        int error = errno;
        converted.append(chunk.data(), chunk.size() - outputLeft);
        if (result == conversionFailed && error != E2BIG && inputLeft > 0) {
            converted += *input; // not expected for code page 437; keep the byte rather than lose it
            ++input;
            --inputLeft;
        }
    }
    ::iconv_close(converter);
    return converted;
}

int utf8ToCp437(std::string_view character)
{
    iconv_t converter = ::iconv_open("CP437", "UTF-8");
    if (converter == noConverter)
        return 0;
    char* input = const_cast<char*>(character.data()); // iconv only reads it
    std::size_t inputLeft = character.size();
    char code = 0;
    char* output = &code;
    std::size_t outputLeft = 1;
    std::size_t result = ::iconv(converter, &input, &inputLeft, &output, &outputLeft);
    ::iconv_close(converter);
    if (result == conversionFailed || inputLeft != 0 || outputLeft != 0)
        return 0;
    return static_cast<unsigned char>(code);
}

} // namespace kestrow
