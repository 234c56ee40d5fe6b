// What becomes of an exception that escapes a handler: the user sees it and the program goes on.
#pragma once

#include <functional>

// Runs handler; an exception escaping it is shown in the message box (its message, or an empty
// text when it carries none) instead of ending the program. Returns whether handler completed.
bool CallShowingExceptions(const std::function<void()>& handler);
