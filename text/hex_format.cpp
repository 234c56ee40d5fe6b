#include "text/hex_format.h"

// Placeholder until formatting lands.
std::string IntToHex(std::int32_t, int) { return {}; }
