#pragma once

// An X server of a test's own, Xvfb, for DOSBox's window, and xdotool to find that window and
// type at it as a user would.

#include <string>

namespace kestrow::testing {

// Why a test cannot type at DOSBox's window here, or empty where it can.
std::string whyNoXTyping();

// Xvfb, started for one test and ended with it. Xvfb picks the display number itself, the first
// that no other X server holds (-displayfd), so tests run side by side never share one.
struct VirtualDisplay {
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    std::string name;    // ":N", or empty when Xvfb did not start
    std::string failure; // why it did not
    int processId = -1;
};

// DOSBox's window on the display, once it is there; empty when none came in time.
std::string awaitDosboxWindow(const std::string& display, int timeoutSeconds);
// The window's title, in which DOSBox names the program it runs.
std::string windowName(const std::string& display, const std::string& window);
// A key or a combination, as xdotool names it ("shift+a", "Escape"), pressed and released in
// the window.
void typeKey(const std::string& display, const std::string& window, const std::string& key);

} // namespace kestrow::testing
