#include "system.hpp"

namespace kestrow {

// A terminal needs nothing for the whole run: the key wait sets its own mode and puts it back.
void beginRun() {}
void endRun() {}

} // namespace kestrow
