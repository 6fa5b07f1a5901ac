/*
 * Makes the status that runDay returns the process exit status.
 */
#include "run_day.hpp"

int main() { return kestrow::runDay(); }
