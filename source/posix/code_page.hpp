#pragma once

namespace kestrow {

// A terminal is spoken to in the user's encoding: UTF-8 when the locale says so (the
// conversions are the core's, code_page_437_characters.hpp), otherwise the program's code
// page 437 bytes pass as they are.

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8. Asked once; the program's
// own locale is left as it was. Where the C library cannot load the locale (a static program
// on a system whose locale files are another glibc release's, or none generated for it), the
// locale's name decides, as localeNameSaysUtf8 reads it.
bool localeUsesUtf8();

// Whether the locale named by the environment uses UTF-8 by its name alone: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty decides (null when unset), and its
// codeset, between "." and "@" (as in de_DE.UTF-8@euro), must read UTF-8 or utf8 in any
// letter case.
bool localeNameSaysUtf8(const char* lcAll, const char* lcCtype, const char* lang);

} // namespace kestrow
