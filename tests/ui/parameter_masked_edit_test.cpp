// The fixed-length period field: key sequences and the texts they leave.
#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/MaskedEdit.h"

namespace parameter_masked_edit_test {

namespace {

// Plays a key script on the field: plain characters are typed, {Name} presses a key,
// {S-Name} with Shift, {C-x} with Ctrl.
void play(QWidget* w, const QString& script) {
    static const QMap<QString, Qt::Key> names = {
        {"Home", Qt::Key_Home},    {"End", Qt::Key_End},    {"Left", Qt::Key_Left},  {"Right", Qt::Key_Right},
        {"BS", Qt::Key_Backspace}, {"Del", Qt::Key_Delete}, {"Ins", Qt::Key_Insert}, {"Esc", Qt::Key_Escape},
        {"Enter", Qt::Key_Return}, {"a", Qt::Key_A},        {"v", Qt::Key_V},        {"x", Qt::Key_X},
        {"z", Qt::Key_Z},
    };
    for (int i = 0; i < script.size(); ++i) {
        if (script[i] != '{') {
            if (script[i].unicode() < 128) {
                QTest::keyClicks(w, QString(script[i]));
            } else {  // QTest knows keys only for ASCII: the character travels as the text
                QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(script[i]), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(script[i]), Qt::NoModifier);
            }
            continue;
        }
        const int end = script.indexOf('}', i);
        QString name = script.mid(i + 1, end - i - 1);
        i = end;
        Qt::KeyboardModifiers mods = Qt::NoModifier;
        if (name.startsWith("S-")) mods = Qt::ShiftModifier, name = name.mid(2);
        if (name.startsWith("C-")) mods = Qt::ControlModifier, name = name.mid(2);
        ASSERT_TRUE(names.contains(name)) << name.toStdString();
        QTest::keyClick(w, names[name], mods);
    }
}

struct KeyCase {
    const char* given;
    bool insertMode;
    const char* keys;
    const char* expected;
    int beeps;
};

class MaskedEditKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MaskedEditKeys, LeavesTheExpectedText) {
    const KeyCase& c = GetParam();
    MaskedEdit::setInsertMode(c.insertMode);
    MaskedEdit edit;
    edit.setText(QString::fromUtf8(c.given));
    QSignalSpy refused(&edit, &MaskedEdit::refused);

    play(&edit, QString::fromUtf8(c.keys));

    EXPECT_EQ(edit.text().toStdString(), std::string(c.expected)) << "keys " << c.keys;
    EXPECT_EQ(edit.text().size(), QString::fromUtf8(c.given).size());
    EXPECT_EQ(refused.count(), c.beeps) << "keys " << c.keys;
    MaskedEdit::setInsertMode(true);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, MaskedEditKeys,
    ::testing::Values(
        // insert mode: the rest moves right, the last character drops off
        KeyCase{"120", true, "{Home}9", "912", 0}, KeyCase{"120", true, "{Home}{Right}5", "152", 0},
        KeyCase{"80 ", true, "{Home}{Right}{Right}5", "805", 0},
        // behind the last position: refused with a beep, the text never grows
        KeyCase{"80 ", true, "5", "80 ", 1}, KeyCase{"80 ", true, "{End}12", "80 ", 2},
        KeyCase{"   ", true, "{Home}9999", "999", 1},
        // overwrite mode: the character at the caret is replaced
        KeyCase{"120", false, "{Home}9", "920", 0}, KeyCase{"120", false, "{Home}{Right}{Right}45", "124", 1},
        // the Insert key switches the mode
        KeyCase{"120", true, "{Ins}{Home}9", "920", 0}, KeyCase{"120", false, "{Ins}{Home}9", "912", 0},
        // Backspace and Delete pull the rest left and fill the end with a blank
        KeyCase{"120", true, "{BS}", "12 ", 0}, KeyCase{"120", true, "{Home}{Right}{BS}", "20 ", 0},
        KeyCase{"120", true, "{Home}{BS}", "120", 0}, KeyCase{"120", true, "{Home}{Del}", "20 ", 0},
        KeyCase{"120", true, "{Home}{Right}{Del}{Del}", "1  ", 0}, KeyCase{"120", true, "{End}{Del}", "120", 0},
        // a selection is removed first, then the character is placed
        KeyCase{"120", true, "{Home}{S-Right}{S-Right}9", "90 ", 0},
        KeyCase{"120", false, "{Home}{S-Right}{S-Right}9", "9  ", 0}, KeyCase{"120", true, "{C-a}7", "7  ", 0},
        KeyCase{"120", true, "{C-a}{Del}", "   ", 0}, KeyCase{"120", true, "{End}{S-Left}{BS}", "12 ", 0},
        // every printable character is accepted, none checked for being a digit
        KeyCase{"120", true, "{Home}abc", "abc", 0}, KeyCase{"120", false, "{Home}x-€", "x-€", 0},
        // a character the table's code page cannot hold is refused like a fourth one
        KeyCase{"120", true, "{Home}Ж", "120", 1},
        // Esc, Enter and shortcuts that would edit otherwise leave the text alone
        KeyCase{"120", true, "{Esc}{Enter}", "120", 0}, KeyCase{"120", true, "{Home}{Del}{C-z}", "20 ", 0},
        // a text given shorter than three keeps its own length
        KeyCase{"8", true, "{Home}9", "9", 0}, KeyCase{"", true, "9", "", 1}));

TEST(MaskedEdit, PasteAndCutFollowTheTypingRules) {
    MaskedEdit::setInsertMode(true);
    MaskedEdit edit;
    edit.setText("120");
    QSignalSpy refused(&edit, &MaskedEdit::refused);

    QApplication::clipboard()->setText("45");
    play(&edit, "{Home}{C-v}");
    EXPECT_EQ(edit.text(), "451");

    QApplication::clipboard()->setText("6789");
    play(&edit, "{Home}{C-v}");
    EXPECT_EQ(edit.text(), "678");  // the fourth character is refused
    EXPECT_EQ(refused.count(), 1);

    play(&edit, "{Home}{S-Right}{C-x}");
    EXPECT_EQ(edit.text(), "78 ");
    EXPECT_EQ(QApplication::clipboard()->text(), "6");
}

TEST(MaskedEdit, InsertModeIsSharedByEveryFieldOfTheRun) {
    MaskedEdit::setInsertMode(true);
    {
        MaskedEdit first;
        first.setText("120");
        play(&first, "{Ins}");
    }
    EXPECT_FALSE(MaskedEdit::insertMode());
    MaskedEdit later;
    later.setText("120");
    play(&later, "{Home}9");
    EXPECT_EQ(later.text(), "920");
    MaskedEdit::setInsertMode(true);
}

TEST(MaskedEdit, GivingANewTextSetsTheLength) {
    MaskedEdit edit;
    edit.setText("MaskEdit1");
    EXPECT_EQ(edit.fixedLength(), 9);
    edit.setText("80 ");
    EXPECT_EQ(edit.fixedLength(), 3);
    EXPECT_EQ(edit.text(), "80 ");
}

}  // namespace

}  // namespace parameter_masked_edit_test
