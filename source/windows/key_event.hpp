#pragma once

#include <cstdint>

namespace kestrow {

// The fields of a console key event (KEY_EVENT_RECORD) that decide the key's code.
struct ConsoleKeyEvent {
    bool keyDown = true;
    std::uint16_t virtualKey = 0;
    wchar_t character = 0;
    std::uint32_t controlKeyState = 0;
};

// Given for events that are no key of their own: Shift, Ctrl, Alt or a lock key pressed
// alone, key releases, and the keypad digits typed while Alt is held to enter a code.
constexpr int notAKey = -1;

// The code the PC keyboard gives for the key: a character its code page 437 code (0 where
// there is none), Enter 13, Esc 27, Backspace 8, Tab 9, Ctrl+letter 1 to 26; cursor and
// function keys, Home, End, Insert, Delete, Page Up/Down, Shift+Tab and Alt+key 0.
// Ctrl+Alt is AltGr: its characters count.
int keyCodeOf(const ConsoleKeyEvent& event);

} // namespace kestrow
