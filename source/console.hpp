#pragma once

#include "output.hpp"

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

// One byte from fd, waited for even when fd was left non-blocking; -1 at the end of input
// or on a read error.
int waitForByte(int fd);

// Reads one key from fd when fd is a terminal, the way the PC console delivers it: no line
// editing, no echo by the terminal, codes as the PC keyboard gives them, 0 for keys without
// a character. The key's character is echoed to out. The terminal's settings are restored
// before returning and when a terminating signal arrives during the wait.
// Returns false, having read nothing, when fd is not a terminal.
bool readConsoleKey(int fd, Output& out, int& key);

} // namespace kestrow
