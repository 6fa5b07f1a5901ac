#pragma once

#include "system.hpp"

#include <string>
#include <string_view>

namespace kestrow {

// The exact name when it exists, otherwise the first name in byte order that equals it
// ignoring ASCII case, otherwise the name as given.
std::string resolveLogName(int directoryFd, std::string_view name);

// openLog in the folder directoryFd stands for.
bool openLogAt(int directoryFd, std::string_view name, LogHandle& log);

} // namespace kestrow
