// The program's message box: every message the handlers show goes through here.
#pragma once

#include <QString>
#include <functional>

// Shows text in a modal box with a single OK button, no icon and the application's title as
// caption, centred on the screen, and returns once the user has dismissed it.
void ShowMessageBox(const QString& text);

using MessageBoxFunction = std::function<void(const QString& text)>;

// Puts function in the box's place (tests record the messages instead of blocking on them) and
// returns what was there; an empty function brings the real box back.
MessageBoxFunction ReplaceMessageBox(MessageBoxFunction function);
