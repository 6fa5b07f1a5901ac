#pragma once

#include <string>
#include <string_view>

namespace kestrow {

// The program speaks code page 437, like the PC console it was made for. Its characters are
// converted here, by a table, the same in every home: a C library's converters are not
// everywhere (a static program cannot load glibc's), and code page 437 has not changed since
// 1981. The characters are those glibc's CP437 and Windows' code page 437 give: bytes below
// 128 stay ASCII, control bytes stay control characters (no glyphs for them), so a terminal
// still acts on line feeds, tabs and the escape character.

// The Unicode character of a code page 437 byte.
char16_t cp437Character(unsigned char byte);

// The code page 437 code of a Unicode character; 0 when code page 437 has none.
int cp437Code(char32_t character);

// Code page 437 text in UTF-8.
std::string cp437ToUtf8(std::string_view text);

// The code page 437 code of one UTF-8 encoded character (a key's bytes); 0 when code page
// 437 has none or the bytes are not exactly one whole, well-formed character (overlong
// forms, surrogates and code points beyond U+10FFFF are not).
int utf8ToCp437(std::string_view character);

} // namespace kestrow
