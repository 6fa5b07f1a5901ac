#include "dos_calls.hpp"

namespace kestrow::dos {

void callDos(Registers& registers) { callInterrupt<0x21>(registers); }

void callMultiplex(Registers& registers) { callInterrupt<0x2f>(registers); }

} // namespace kestrow::dos
