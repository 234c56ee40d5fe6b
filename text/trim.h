// Trimming of blanks and control characters.
#pragma once

#include <string_view>

// The text without its leading and trailing characters of codes 0 to 32.
std::string_view Trim(std::string_view text);
