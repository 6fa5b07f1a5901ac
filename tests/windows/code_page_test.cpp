#include "code_page_437.hpp"

#include <gtest/gtest.h>

#include <windows.h>

namespace kestrow {
namespace {

TEST(CodePage437, EveryByteGoesToOneUtf16CharacterAndBack)
{
    std::string everyByte;
    for (int byte = 1; byte < 256; ++byte)
        everyByte += static_cast<char>(byte);
    std::wstring wide = cp437ToUtf16(everyByte);
    ASSERT_EQ(wide.size(), everyByte.size());
    for (std::size_t at = 0; at < wide.size(); ++at)
        EXPECT_EQ(utf16ToCp437(wide[at]), static_cast<unsigned char>(everyByte[at])) << "byte " << at + 1;
}

// The program converts by the core's table (tests/core holds it against a listing of the code
// page); here it must give what Windows' own code page 437 gives, byte for byte and character
// for character, with no best-fit stand-ins.
TEST(CodePage437, EveryByteIsTheCharacterWindowsGivesIt)
{
    for (int code = 0; code < 256; ++code) {
        const char byte = static_cast<char>(code);
        wchar_t character = 0;
        ASSERT_EQ(::MultiByteToWideChar(437, 0, &byte, 1, &character, 1), 1) << code;
        EXPECT_EQ(cp437ToUtf16(std::string(1, byte)), std::wstring(1, character)) << "byte " << code;
    }
}

TEST(CodePage437, EveryCharacterIsTheCodeWindowsGivesIt)
{
    std::size_t differences = 0;
    for (int unit = 0; unit <= 0xFFFF; ++unit) {
        const auto character = static_cast<wchar_t>(unit);
        char code = 0;
        BOOL usedDefault = FALSE;
        const int written =
            ::WideCharToMultiByte(437, WC_NO_BEST_FIT_CHARS, &character, 1, &code, 1, nullptr, &usedDefault);
        const int expected = written == 1 && usedDefault == FALSE ? static_cast<unsigned char>(code) : 0;
        if (utf16ToCp437(character) != expected && ++differences <= 20)
            ADD_FAILURE() << "U+" << std::hex << unit << std::dec << " gives " << utf16ToCp437(character)
                          << ", Windows " << expected;
    }
    EXPECT_EQ(differences, 0u);
}

TEST(CodePage437, ControlBytesStayControlsAndTheRestAreTheirCharacters)
{
    struct Case {
        char byte;
        wchar_t character;
    };
    for (Case c : {Case{'\n', L'\n'}, Case{'\t', L'\t'}, Case{'\x1b', L'\x1b'}, Case{'\r', L'\r'}, Case{'A', L'A'},
                   Case{'\x84', L'\u00E4'}, Case{'\x81', L'\u00FC'}, Case{'\xE1', L'\u00DF'},
                   Case{'\xB0', L'\u2591'}, Case{'\xC4', L'\u2500'}, Case{'\xFF', L'\u00A0'}}) {
        EXPECT_EQ(cp437ToUtf16(std::string(1, c.byte)), std::wstring(1, c.character))
            << static_cast<int>(static_cast<unsigned char>(c.byte));
    }
    EXPECT_EQ(cp437ToUtf16("Kestrow 0.60\xE1\n"), L"Kestrow 0.60\u00DF\n");
    EXPECT_EQ(cp437ToUtf16(""), L"");
}

TEST(CodePage437, CharactersItLacksGiveZero)
{
    for (wchar_t character : {L'\u20AC', L'\u0101', L'\u4E00', L'\u00C0', L'\u2018'})
        EXPECT_EQ(utf16ToCp437(character), 0) << static_cast<int>(character);
}

} // namespace
} // namespace kestrow
