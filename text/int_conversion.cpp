#include "text/int_conversion.h"

// Placeholder until the conversion lands: nothing converts.
std::int32_t StrToIntDef(std::string_view, std::int32_t defaultValue) { return defaultValue; }
