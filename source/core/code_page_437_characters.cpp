/*
 * Converts between code page 437 bytes and Unicode through one 128-entry table, with ASCII mapping
 * to itself. Toward UTF-8, each byte is looked up in the table and its code point is then encoded
 * in one to three bytes. The way back first decodes and checks the whole sequence, then searches
 * the same table for the code point. Nothing is kept between calls, so they may come in any order.
 */
#include "code_page_437_characters.hpp"

#include <array>
#include <cstddef>

namespace kestrow {

namespace {

// The characters of bytes 0x80 to 0xFF; each byte below is its own ASCII character.
constexpr std::array<char16_t, 128> upperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // 0xF8
};

constexpr unsigned char firstUpper = 0x80;

// The code point of a UTF-8 sequence that is exactly one well-formed character, or
// noCharacter. The second byte's range rules out overlong forms, surrogates and code points
// beyond U+10FFFF, as the Unicode standard's table of well-formed sequences does.
constexpr char32_t noCharacter = 0xFFFFFFFF;

char32_t decodeOneCharacter(std::string_view bytes)
{
    if (bytes.empty())
        return noCharacter;
    const auto byteAt = [bytes](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    const unsigned char lead = byteAt(0);
    std::size_t length = 0;
    // The range allowed for the second byte. Only the leads 0xE0, 0xED, 0xF0 and 0xF4 narrow it;
    // later bytes always use 0x80 to 0xBF.
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    char32_t value = 0;
    if (lead < 0x80) {
        length = 1;
        value = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        if (lead == 0xE0)
            secondLow = 0xA0;
        else if (lead == 0xED)
            secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        if (lead == 0xF0)
            secondLow = 0x90;
        else if (lead == 0xF4)
            secondHigh = 0x8F;
    } else {
        // Reached by the continuation bytes 0x80 to 0xBF, by 0xC0 and 0xC1, which could only start
        // overlong forms, and by leads above 0xF4.
        return noCharacter;
    }
    // Compared before the loop, so byteAt never reads past the end of a cut-off sequence; bytes
    // after the first character are refused too.
    if (bytes.size() != length)
        return noCharacter;
    for (std::size_t at = 1; at < length; ++at) {
        const unsigned char byte = byteAt(at);
        const unsigned char low = at == 1 ? secondLow : 0x80;
        const unsigned char high = at == 1 ? secondHigh : 0xBF;
        if (byte < low || byte > high)
            return noCharacter;
        // Each continuation byte adds six bits: for E2 96 88 the value goes from 0x2 to 0x96 to
        // 0x2588.
        value = (value << 6) | (byte & 0x3Fu);
    }
    return value;
}

// Three bytes are enough for a char16_t. The table holds no surrogates, so no pairs need joining.
// 0x00E9 takes the middle branch and becomes C3 A9.
void appendUtf8(std::string& text, char16_t character)
{
    if (character < 0x80) {
        text += static_cast<char>(character);
    } else if (character < 0x800) {
        text += static_cast<char>(0xC0 | (character >> 6));
        text += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (character >> 12));
        text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (character & 0x3F));
    }
}

} // namespace

char16_t cp437Character(unsigned char byte)
{
    return byte < firstUpper ? char16_t{byte} : upperHalf[byte - firstUpper];
}

// Searches the upper half from its start, so 0x2588, at index 0x5B, gives 0xDB. U+0000 also gives
// 0, the same result as a character without a code.
int cp437Code(char32_t character)
{
    if (character < firstUpper)
        return static_cast<int>(character);
    for (std::size_t at = 0; at < upperHalf.size(); ++at) {
        if (static_cast<char32_t>(upperHalf[at]) == character)
            return static_cast<int>(firstUpper + at);
    }
    return 0;
}

std::string cp437ToUtf8(std::string_view text)
{
    std::string converted;
    // A starting size only: characters from 0x800 up, such as the box-drawing ones, take three
    // bytes, and the string grows if they outnumber the ASCII ones.
    converted.reserve(text.size() * 2);
    for (char byte : text)
        appendUtf8(converted, cp437Character(static_cast<unsigned char>(byte)));
    return converted;
}

int utf8ToCp437(std::string_view character)
{
    const char32_t decoded = decodeOneCharacter(character);
    return decoded == noCharacter ? 0 : cp437Code(decoded);
}

} // namespace kestrow
