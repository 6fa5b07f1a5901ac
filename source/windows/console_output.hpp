#pragma once

#include <string_view>

#include <windows.h>

namespace kestrow {

// Writes code page 437 text to a handle, each line feed as CR LF, as Windows ends a line:
// byte for byte to a file or pipe; to a console in UTF-16, the escape sequences left to the
// console where its mode says it processes them (Windows 10 and later, once asked by
// beginRun), else done through the console's own calls (older consoles). False, with the
// system's error code, when a write failed.
// Standard output goes through it; the tests hand it a console screen buffer of their own.
bool writeAsTheHandleTakesIt(HANDLE output, std::string_view text, int& error);

} // namespace kestrow
