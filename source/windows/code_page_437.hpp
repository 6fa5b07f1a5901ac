#pragma once

#include <string>
#include <string_view>

namespace kestrow {

// The program speaks code page 437; the console is spoken to in UTF-16, so the text shows
// right whatever code page the console is set to.

// Control bytes stay control characters (no glyphs for them), so the console still acts on
// line feeds, tabs and the escape character.
std::wstring cp437ToUtf16(std::string_view text);

// The code page 437 code of one UTF-16 character; 0 when code page 437 has none (no
// best-fit stand-ins such as 'a' for 'ā').
int utf16ToCp437(wchar_t character);

} // namespace kestrow
