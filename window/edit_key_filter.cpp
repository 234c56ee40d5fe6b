#include "window/edit_key_filter.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>
#include <utility>

#include "window/handler_guard.h"

namespace {

bool TypesNoCharacter(int key) {
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Delete:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return true;
        default:
            return false;
    }
}

// X11 reports Ctrl+letter as its control character; other platforms report the letter with
// Control held. Both are the same keystroke.
QString TypedText(const QKeyEvent& event) {
    QString text = event.text();
    const bool control = event.modifiers().testFlag(Qt::ControlModifier);
    if (control && text.size() == 1) {
        const char16_t letter = text.front().toUpper().unicode();
        if (letter >= u'@' && letter <= u'_') {
            text = QString(QChar(static_cast<char16_t>(letter & 0x1F)));
        }
    }
    return text;
}

// Types text the handler substituted, where a backspace means erasing one character.
void TypeInto(QObject* field, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(field);
    if (edit == nullptr) {
        return;
    }
    for (const QChar character : text) {
        if (character == QChar(kBackspace)) {
            edit->backspace();
        } else {
            edit->insert(QString(character));
        }
    }
}

}  // namespace

EditKeyFilter::EditKeyFilter(KeyPressHandler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {}

QString EditKeyFilter::Filtered(QObject* sender, const QString& text) {
    QByteArray passed;
    bool changed = false;
    for (qsizetype at = 0; at < text.size();) {
        // One character, a surrogate pair counting as one.
        const qsizetype length =
            (text.at(at).isHighSurrogate() && at + 1 < text.size()) ? qsizetype{2} : qsizetype{1};
        const QByteArray bytes = text.mid(at, length).toUtf8();
        at += length;
        QByteArray judged;
        bool discarded = false;
        for (const char byte : bytes) {
            char key = byte;
            if (!CallShowingExceptions([&] { handler_(sender, key); })) {
                key = 0;
            }
            discarded = discarded || key == 0;
            changed = changed || key != byte;
            judged.append(key);
        }
        if (!discarded) {
            passed.append(judged);
        }
    }
    return changed ? QString::fromUtf8(passed) : text;
}

bool EditKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (delivering_) {
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        const QString typed = TypedText(key);
        if (typed.isEmpty() || TypesNoCharacter(key.key())) {
            return false;
        }
        const QString passed = Filtered(watched, typed);
        if (passed == typed) {
            return false;  // the field handles the original keystroke, shortcuts included
        }
        TypeInto(watched, passed);
        return true;
    }
    if (event->type() == QEvent::InputMethod) {
        const auto& input = static_cast<const QInputMethodEvent&>(*event);
        if (input.commitString().isEmpty()) {
            return false;
        }
        const QString passed = Filtered(watched, input.commitString());
        if (passed == input.commitString()) {
            return false;
        }
        QInputMethodEvent replacement(input.preeditString(), input.attributes());
        replacement.setCommitString(passed, input.replacementStart(), input.replacementLength());
        delivering_ = true;
        QCoreApplication::sendEvent(watched, &replacement);
        delivering_ = false;
        return true;
    }
    return false;
}
