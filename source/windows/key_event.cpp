#include "key_event.hpp"

#include "code_page_437.hpp"

#include <windows.h>

namespace kestrow {

namespace {

constexpr int escape = 27;

bool isModifierOrLock(std::uint16_t virtualKey)
{
    switch (virtualKey) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
        return true;
    default:
        return false;
    }
}

// The keypad keys that enter a code while Alt is held: the digits with Num Lock on, and
// with it off the same keys under their cursor names (which the cursor block, an
// "enhanced" key, shares).
bool isKeypadDigit(const ConsoleKeyEvent& event)
{
    if (event.virtualKey >= VK_NUMPAD0 && event.virtualKey <= VK_NUMPAD9)
        return true;
    if ((event.controlKeyState & ENHANCED_KEY) != 0)
        return false;
    switch (event.virtualKey) {
    case VK_INSERT:
    case VK_END:
    case VK_DOWN:
    case VK_NEXT:
    case VK_LEFT:
    case VK_CLEAR:
    case VK_RIGHT:
    case VK_HOME:
    case VK_UP:
    case VK_PRIOR:
        return true;
    default:
        return false;
    }
}

} // namespace

int keyCodeOf(const ConsoleKeyEvent& event)
{
    const bool alt = (event.controlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    const bool ctrl = (event.controlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    const bool shift = (event.controlKeyState & SHIFT_PRESSED) != 0;

    if (!event.keyDown) {
        // A code typed on the keypad with Alt held arrives when Alt is let go.
        if (event.virtualKey == VK_MENU && event.character != 0)
            return utf16ToCp437(event.character);
        return notAKey;
    }
    if (isModifierOrLock(event.virtualKey))
        return notAKey;
    if (alt && !ctrl)
        return isKeypadDigit(event) ? notAKey : 0;
    if (event.virtualKey == VK_TAB && (shift || ctrl))
        return 0;
    if (event.character != 0)
        return utf16ToCp437(event.character);
    // Wine's console on a terminal gives Esc no character.
    if (event.virtualKey == VK_ESCAPE)
        return escape;
    // Some keyboard layouts give Ctrl+letter no character of its own.
    if (ctrl && !alt && event.virtualKey >= 'A' && event.virtualKey <= 'Z')
        return event.virtualKey - 'A' + 1;
    return 0;
}

} // namespace kestrow
