#include "code_page.hpp"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

#include <langinfo.h>

namespace kestrow {

namespace {

bool sameLettersIgnoringCase(std::string_view text, std::string_view wanted)
{
    return std::ranges::equal(text, wanted, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

bool askLocaleForUtf8()
{
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    std::string previous = current != nullptr ? current : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr)
        utf8 = std::string_view(::nl_langinfo(CODESET)) == "UTF-8";
    else
        utf8 = localeNameSaysUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    std::setlocale(LC_CTYPE, previous.c_str());
    return utf8;
}

} // namespace

bool localeNameSaysUtf8(const char* lcAll, const char* lcCtype, const char* lang)
{
    std::string_view name;
    for (const char* variable : {lcAll, lcCtype, lang}) {
        if (variable != nullptr && *variable != '\0') {
            name = variable;
            break;
        }
    }
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return false;
    std::string_view codeset = name.substr(dot + 1);
    codeset = codeset.substr(0, codeset.find('@'));
    return sameLettersIgnoringCase(codeset, "UTF-8") || sameLettersIgnoringCase(codeset, "utf8");
}

bool localeUsesUtf8()
{
    static const bool utf8 = askLocaleForUtf8();
    return utf8;
}

} // namespace kestrow
