#include "code_page_437_characters.hpp"
#include "core_support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {
namespace {

// Code page 437's upper half, bytes 0x80 to 0xFF in order, as the characters the PC shows for
// them (0xE1 is the German sharp s, 0xE6 the micro sign, 0xFF the no-break space), written out
// apart from the table the program converts with. Bytes below 0x80 are ASCII.
constexpr std::string_view upperHalfListing = "ÇüéâäàåçêëèïîìÄÅ" // 0x80
                                              "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ" // 0x90
                                              "áíóúñÑªº¿⌐¬½¼¡«»" // 0xA0
                                              "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐" // 0xB0
                                              "└┴┬├─┼╞╟╚╔╩╦╠═╬╧" // 0xC0
                                              "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀" // 0xD0
                                              "αßΓπΣσµτΦΘΩδ∞φε∩" // 0xE0
                                              "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"; // 0xF0

// The UTF-8 bytes of each of the 256 codes' characters, from the listing.
std::vector<std::string> listedCharacters()
{
    std::vector<std::string> characters;
    for (int code = 0; code < 0x80; ++code)
        characters.emplace_back(1, static_cast<char>(code));
    for (std::size_t at = 0; at < upperHalfListing.size();) {
        const auto lead = static_cast<unsigned char>(upperHalfListing[at]);
        const std::size_t length = lead < 0xE0 ? 2 : 3; // the listing has nothing beyond U+FFFF
        characters.emplace_back(upperHalfListing.substr(at, length));
        at += length;
    }
    return characters;
}

// The code point of one well-formed UTF-8 character of the listing.
char32_t codePointOf(std::string_view utf8)
{
    const auto byteAt = [utf8](std::size_t at) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[at])); };
    if (utf8.size() == 1)
        return byteAt(0);
    if (utf8.size() == 2)
        return ((byteAt(0) & 0x1F) << 6) | (byteAt(1) & 0x3F);
    return ((byteAt(0) & 0x0F) << 12) | ((byteAt(1) & 0x3F) << 6) | (byteAt(2) & 0x3F);
}

TEST(CodePage437, EveryByteIsItsCharacter)
{
    const std::vector<std::string> listed = listedCharacters();
    ASSERT_EQ(listed.size(), 256u);
    std::string everyByte;
    std::string everyCharacter;
    for (std::size_t code = 0; code < 256; ++code) {
        const std::string byte(1, static_cast<char>(code));
        EXPECT_EQ(cp437ToUtf8(byte), listed[code]) << "byte " << code;
        EXPECT_EQ(static_cast<std::uint32_t>(cp437Character(static_cast<unsigned char>(code))),
                  static_cast<std::uint32_t>(codePointOf(listed[code])))
            << "byte " << code;
        everyByte += byte;
        everyCharacter += listed[code];
    }
    EXPECT_EQ(cp437ToUtf8(everyByte), everyCharacter);
    // What the screen shows: control bytes stay, the banner's 0xE1 is ß.
    EXPECT_EQ(cp437ToUtf8("Kestrow 0.60\xE1\n\033[2J"), "Kestrow 0.60\xC3\x9F\n\033[2J");
    EXPECT_EQ(cp437ToUtf8("v0.60\xE1 \x84\x94\x81"), "v0.60ß äöü");
    EXPECT_EQ(cp437ToUtf8(""), "");
}

TEST(CodePage437, EachCharacterGoesBackToItsCode)
{
    const std::vector<std::string> listed = listedCharacters();
    ASSERT_EQ(listed.size(), 256u);
    for (std::size_t code = 1; code < 256; ++code) {
        EXPECT_EQ(utf8ToCp437(listed[code]), static_cast<int>(code)) << listed[code];
        EXPECT_EQ(cp437Code(codePointOf(listed[code])), static_cast<int>(code)) << listed[code];
    }
    // NUL's code is 0, which also means none.
    EXPECT_EQ(utf8ToCp437(std::string(1, '\0')), 0);
}

// Every Unicode character that the listing does not hold has no code, without stand-ins (no 'a'
// for 'ā', no β for ß, no ☺ for byte 1).
TEST(CodePage437, EveryOtherCharacterHasNoCode)
{
    const std::vector<std::string> listed = listedCharacters();
    std::map<char32_t, int> codeOf;
    for (std::size_t code = 0; code < 256; ++code)
        codeOf[codePointOf(listed[code])] = static_cast<int>(code);
    std::size_t differences = 0;
    for (char32_t character = 0; character <= 0x10FFFF; ++character) {
        if (character >= 0xD800 && character <= 0xDFFF) {
            EXPECT_EQ(cp437Code(character), 0) << "surrogate " << static_cast<std::uint32_t>(character);
            continue;
        }
        const auto found = codeOf.find(character);
        const int expected = found == codeOf.end() ? 0 : found->second;
        const int fromUtf8 = utf8ToCp437(testing::utf8Of(character));
        const int fromCodePoint = cp437Code(character);
        if ((fromUtf8 != expected || fromCodePoint != expected) && ++differences <= 20) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(character) << std::dec << " gives "
                          << fromUtf8 << " from UTF-8 and " << fromCodePoint << " as a code point, not " << expected;
        }
    }
    EXPECT_EQ(differences, 0u);
    EXPECT_EQ(cp437Code(0x110000), 0);
    EXPECT_EQ(cp437Code(0xFFFFFFFF), 0);
}

TEST(CodePage437, BytesThatAreNotOneWholeCharacterHaveNoCode)
{
    const std::vector<std::string_view> cases = {
        "",                     // nothing
        "ab",                   // two characters
        "\xC3\xA4\xC3\xA4",     // two characters beyond ASCII
        "\xC3\xA4z",            // a character and more
        "\xC3",                 // cut short
        "\xE2\x96",             // ░ cut short
        "\xF0\x9F\x98",         // cut short, and beyond code page 437 anyway
        "\xA4",                 // a continuation byte alone
        "\xC3\x41",             // a lead byte without its continuation
        "\xE2\x41\x91",         // the same in the middle
        "\xC0\x80",             // NUL, overlong
        "\xC1\x81",             // 'A', overlong
        "\xE0\x83\x9F",         // ß in three bytes
        "\xF0\x80\x83\x9F",     // ß in four bytes
        "\xF0\x82\x96\x91",     // ░ in four bytes
        "\xED\xA0\x80",         // a surrogate
        "\xED\xBF\xBF",         // a surrogate
        "\xF4\x90\x80\x80",     // beyond U+10FFFF
        "\xF5\x80\x80\x80",     // no such lead byte
        "\xF8\x88\x80\x80\x80", // five bytes
        "\xFE",                 // never in UTF-8
        "\xFF",                 // never in UTF-8
        "\x84",                 // ä in code page 437, not in UTF-8
    };
    for (std::string_view bytes : cases)
        EXPECT_EQ(utf8ToCp437(bytes), 0) << ::testing::PrintToString(std::string(bytes));
    // Next to the same characters whole.
    EXPECT_EQ(utf8ToCp437("\xC3\xA4"), 0x84);
    EXPECT_EQ(utf8ToCp437("\xC3\x9F"), 0xE1);
    EXPECT_EQ(utf8ToCp437("\xE2\x96\x91"), 0xB0);
    EXPECT_EQ(utf8ToCp437("A"), 'A');
}

} // namespace
} // namespace kestrow
