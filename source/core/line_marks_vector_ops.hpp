// What the marking kernel asks of a GCC vector of bytes (see line_marks_kernel.hpp); no include
// guard, as it is included inside each vector width's namespace, after its `Bytes` and
// KESTROW_WIDTH_TARGET: its ByteMask and equalBytes.

using ByteMask = decltype(Bytes{} == 0);

KESTROW_WIDTH_TARGET inline ByteMask equalBytes(Bytes bytes, char character) { return bytes == character; }
