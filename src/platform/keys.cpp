/*
 * Translates a Qt key press into the Windows virtual-key and character codes that the key handlers
 * expect. virtualKeyCode names only a few keys and gives 0 for the rest; charCode gives the single
 * Windows-1252 byte of the typed character. A null event gives the "no key" value of each: 0 and
 * -1.
 */
#include "platform/keys.h"

#include <QKeyEvent>

#include "xbase/cp1252.h"

namespace qv {

int virtualKeyCode(const QKeyEvent* e) {
    if (!e) return 0;
    // Keypad digits return 0, so they are never taken for the main-row digits.
    const bool keypad = e->modifiers().testFlag(Qt::KeypadModifier);
    switch (e->key()) {
    case Qt::Key_0: return keypad ? 0 : VK_0;
    case Qt::Key_1: return keypad ? 0 : VK_1;
    case Qt::Key_2: return keypad ? 0 : VK_2;
    // The keypad's decimal key types "." or "," depending on the layout.
    case Qt::Key_Period:
    // Outside the keypad, "." and "," return 0.
    case Qt::Key_Comma: return keypad ? VK_DECIMAL : 0;
    case Qt::Key_Back: return VK_BROWSER_BACK;
    case Qt::Key_MediaNext: return VK_MEDIA_NEXT;
    case Qt::Key_MediaPrevious: return VK_MEDIA_PREV;
    case Qt::Key_MediaStop: return VK_MEDIA_STOP;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    default: return 0;
    }
}

int charCode(const QKeyEvent* e) {
    if (!e) return -1;
    // Enter gives 13 whatever text the event carries.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return 13;
    const QString text = e->text();
    const QList<uint> points = text.toUcs4();
    // Empty text, or text of several characters, types no single character.
    if (points.size() != 1) return -1;
    bool lossless = true;
    const std::string bytes = cp1252::fromUtf8(text.toStdString(), &lossless);
    // A character with no Windows-1252 byte, such as most non-Latin letters, gives -1. The cast
    // keeps bytes above 127 positive: "ä" gives 228, not -28.
    if (!lossless || bytes.size() != 1) return -1;
    return static_cast<unsigned char>(bytes[0]);
}

}  // namespace qv
