// One translation from Qt key events to the Windows codes the key handlers speak.
#pragma once

#include <string>

class QKeyEvent;

namespace qv {

enum VirtualKey {
    VK_0 = 48,
    VK_1 = 49,
    VK_2 = 50,
    VK_DECIMAL = 110,  // decimal point of the numeric keypad
    VK_BROWSER_BACK = 166,
    VK_MEDIA_NEXT = 176,
    VK_MEDIA_PREV = 177,
    VK_MEDIA_STOP = 178,
    VK_ESCAPE = 27,
    VK_RETURN = 13,
};

// The virtual-key code of a key press (digits 0-2 only from the main block, not the keypad),
// or 0 for a key the program does not name.
int virtualKeyCode(const QKeyEvent* e);

// The Windows-1252 code of the typed character (Enter 13), or -1 when the event types none.
int charCode(const QKeyEvent* e);

}  // namespace qv
