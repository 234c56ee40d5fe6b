// Hands each character typed into an entry field to a key handler before the field sees it.
#pragma once

#include <QObject>
#include <functional>

// The character a backspace keystroke types, which the key handler sees like any other.
inline constexpr char kBackspace = 8;

// Watches entry fields (QLineEdit) and calls the handler once for each typed character: the text
// of a key press, control characters included (backspace is 8, Ctrl+V is 22, also where the
// platform reports Ctrl+V as "v" with Control held), and each character an input method commits.
// Keys that type no character never reach the handler and keep working: arrows, Home, End,
// Delete, Tab, Shift+Tab, Return, Enter and Escape. Text that arrives otherwise (pasting from the
// context menu or by Shift+Insert, middle-click, dropping) is not seen.
//
// The handler judges 8-bit characters, and text on this system is UTF-8: a character beyond
// ASCII reaches it as its UTF-8 bytes, one call for each, every one 0x80 or above (as a
// double-byte character arrives as two 8-bit characters); the character is typed only if every
// one of its bytes passes. Setting the key to 0 discards the character; setting it to another
// character types that one in its place. An exception escaping the handler is shown, and the
// character is discarded.
class EditKeyFilter : public QObject {
public:
    using KeyPressHandler = std::function<void(QObject* sender, char& key)>;

    EditKeyFilter(KeyPressHandler handler, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the handler lets through of text, or text itself when it passes unchanged.
    QString Filtered(QObject* sender, const QString& text);

    KeyPressHandler handler_;
    bool delivering_ = false;
};
