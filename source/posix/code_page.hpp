#pragma once

#include <string>
#include <string_view>

namespace kestrow {

// The program speaks code page 437, like the PC console it was made for. A terminal is
// spoken to in the user's encoding instead: UTF-8 when the locale says so, otherwise the
// bytes pass as they are.

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8. Asked once; the program's
// own locale is left as it was.
bool localeUsesUtf8();

// Code page 437 text in UTF-8. A byte the C library cannot convert is kept as it is.
std::string cp437ToUtf8(std::string_view text);

// The code page 437 code of one UTF-8 encoded character; 0 when code page 437 has none
// or the bytes are not one whole character.
int utf8ToCp437(std::string_view character);

} // namespace kestrow
