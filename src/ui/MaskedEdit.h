// The settings window's period field: an edit of a text with a fixed length, the length of the
// text it was last given. Typing never makes the text longer or shorter: in insert mode the
// characters behind the caret move right and the last one drops off, in overwrite mode the
// character at the caret is replaced; Backspace and Delete pull the rest left and fill the end
// with a blank. A character typed behind the last position is refused with a beep. The Insert
// key switches the mode for the rest of the run, in every such field. Enter and Tab move the
// focus on (with Shift back); Esc does nothing.
#pragma once

#include <QLineEdit>
#include <QString>

namespace masked {

// The text with its caret and selection, and the rules that change it.
struct State {
    QString text;
    int caret = 0;
    int selStart = 0;  // meaningful while selLength > 0
    int selLength = 0;
};

// Places one character; false (and nothing changed) when it must be refused.
bool type(State& s, QChar c, bool insertMode);
// Backspace: the selection, else the character before the caret.
void backspace(State& s);
// Delete: the selection, else the character at the caret.
void del(State& s);

}  // namespace masked

class MaskedEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MaskedEdit(QWidget* parent = nullptr);

    // Sets the text and with it the fixed length. Hides QLineEdit::setText on purpose: the
    // field is only ever given its text through this.
    void setText(const QString& text);
    int fixedLength() const { return fixedLength_; }

    // Insert mode (true, the mode at start) or overwrite mode, shared by every field of the run.
    static bool insertMode();
    static void setInsertMode(bool on);

    // Whether a character can be stored: the field's text goes into a Windows-1252 table.
    static bool storable(QChar c);

signals:
    // A typed character was refused (the beep has sounded).
    void refused();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    masked::State state() const;
    void apply(const masked::State& s);
    void typeText(const QString& text);
    void refuse();

    int fixedLength_ = 0;
};
