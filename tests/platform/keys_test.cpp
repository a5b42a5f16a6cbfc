// The translation of Qt key events into the codes the grids' key handlers speak.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "platform/keys.h"

namespace keys_test {

namespace {

// name labels the generated test. The last two fields are the expected results, with -1 meaning no
// character.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;  // UTF-8
    int virtualKey;
    int charCode;
};

class KeysTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeysTest, TranslatesTheEvent) {
    const KeyCase& c = GetParam();
    // The event carries only key, modifiers and text, so the translation can use nothing else.
    QKeyEvent e(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.text));
    EXPECT_EQ(qv::virtualKeyCode(&e), c.virtualKey);
    EXPECT_EQ(qv::charCode(&e), c.charCode);
}

// Short aliases keep each table row on one line.
const Qt::KeyboardModifiers none = Qt::NoModifier;
const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
const Qt::KeyboardModifiers shift = Qt::ShiftModifier;

// Keypad digits give virtual key 0 yet still a character, while both keypad separators give 110. A
// character outside the code page, text of two characters and a lone modifier each give -1. The
// final lambda names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeysTest,
    ::testing::Values(
        KeyCase{"digit0", Qt::Key_0, none, "0", 48, 48}, KeyCase{"digit1", Qt::Key_1, none, "1", 49, 49},
        KeyCase{"digit2", Qt::Key_2, none, "2", 50, 50}, KeyCase{"digit3", Qt::Key_3, none, "3", 0, 51},
        // The keypad's digits type characters but are no digit keys.
        KeyCase{"pad0", Qt::Key_0, pad, "0", 0, 48}, KeyCase{"pad1", Qt::Key_1, pad, "1", 0, 49},
        KeyCase{"padDecimalPoint", Qt::Key_Period, pad, ".", 110, 46},
        KeyCase{"padDecimalComma", Qt::Key_Comma, pad, ",", 110, 44},
        KeyCase{"mainPeriod", Qt::Key_Period, none, ".", 0, 46}, KeyCase{"back", Qt::Key_Back, none, "", 166, -1},
        KeyCase{"next", Qt::Key_MediaNext, none, "", 176, -1},
        KeyCase{"previous", Qt::Key_MediaPrevious, none, "", 177, -1},
        KeyCase{"stop", Qt::Key_MediaStop, none, "", 178, -1}, KeyCase{"return", Qt::Key_Return, none, "\r", 13, 13},
        KeyCase{"enter", Qt::Key_Enter, pad, "\r", 13, 13}, KeyCase{"escape", Qt::Key_Escape, none, "\x1b", 27, 27},
        KeyCase{"letter", Qt::Key_N, none, "n", 0, 110}, KeyCase{"capital", Qt::Key_W, shift, "W", 0, 87},
        KeyCase{"plus", Qt::Key_Plus, none, "+", 0, 43},
        // Characters above ASCII are Windows-1252 bytes.
        KeyCase{"umlaut", Qt::Key_Udiaeresis, none, "ü", 0, 0xFC},
        KeyCase{"degree", Qt::Key_degree, shift, "°", 0, 0xB0},
        KeyCase{"euro", Qt::Key_E, Qt::AltModifier, "€", 0, 0x80},
        KeyCase{"notInCodePage", Qt::Key_unknown, none, "ж", 0, -1},
        KeyCase{"twoCharacters", Qt::Key_A, none, "^a", 0, -1}, KeyCase{"shiftAlone", Qt::Key_Shift, shift, "", 0, -1}),
    [](const auto& row) { return std::string(row.param.name); });

// A null event gives the same "nothing" values the table uses: 0 and -1.
TEST(Keys, NoEventNoCode) {
    EXPECT_EQ(qv::virtualKeyCode(nullptr), 0);
    EXPECT_EQ(qv::charCode(nullptr), -1);
}

}  // namespace

}  // namespace keys_test
