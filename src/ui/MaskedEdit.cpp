/*
 * Keeps a fixed-length text under every edit. The rules in the masked namespace work on a State
 * holding text, caret and selection. The widget copies its line edit into a State, applies a rule
 * and writes the result back. Every input that could add text (keys, paste, input method, middle
 * click) goes through typeText, which checks each character for Windows-1252 and for a free
 * position. A refusal beeps, emits refused and drops the rest of the input. Cursor movement and
 * copying are left to QLineEdit, and any other key is ignored.
 */
#include "ui/MaskedEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <string>

#include "xbase/cp1252.h"

namespace masked {

namespace {

// Removes the selection: the rest moves left, blanks fill the end.
void removeSelection(State& s) {
    const int len = int(s.text.size());
    const int start = std::clamp(s.selStart, 0, len);
    // Clamped so a selection running past the end removes only what exists: with a text of 5,
    // selStart 3 and selLength 4, two characters go and two blanks are appended, so the length
    // stays 5.
    const int count = std::clamp(s.selLength, 0, len - start);
    s.text.remove(start, count);
    s.text.append(QString(count, QLatin1Char(' ')));
    s.caret = start;
    s.selLength = 0;
}

}  // namespace

bool type(State& s, QChar c, bool insertMode) {
    const int len = int(s.text.size());
    // Without a selection, a caret at or past the end has no position left to fill. A selection is
    // removed first, which moves the caret to its start.
    if (s.selLength <= 0 && s.caret >= len) return false;
    if (s.selLength > 0) removeSelection(s);
    if (insertMode) {
        s.text.insert(s.caret, c);
        // Dropping the last character keeps the length: "abc" with the caret at 1 and 'x' typed
        // becomes "axb".
        s.text.chop(1);
    } else {
        s.text[s.caret] = c;
    }
    ++s.caret;
    return true;
}

void backspace(State& s) {
    if (s.selLength > 0) {
        removeSelection(s);
        return;
    }
    if (s.caret <= 0) return;
    // The character before the caret becomes a one-character selection, so removing it pulls the
    // rest left, adds a blank and leaves the caret on its position.
    s.selStart = s.caret - 1;
    s.selLength = 1;
    removeSelection(s);
}

void del(State& s) {
    if (s.selLength > 0) {
        removeSelection(s);
        return;
    }
    // At the end there is no character under the caret to delete.
    if (s.caret >= int(s.text.size())) return;
    s.selStart = s.caret;
    s.selLength = 1;
    removeSelection(s);
}

}  // namespace masked

namespace {
// One mode for every field of the process, starting in insert mode.
bool gInsertMode = true;
}

MaskedEdit::MaskedEdit(QWidget* parent) : QLineEdit(parent) {
    setDragEnabled(false);
    setAcceptDrops(false);
    // Dragging, dropping and the context menu are all turned off, since each could change the text
    // without passing through the typing rules.
    setContextMenuPolicy(Qt::NoContextMenu);
}

void MaskedEdit::setText(const QString& text) {
    fixedLength_ = int(text.size());
    // An empty text gives a fixed length of 0 but a maxLength of 1.
    setMaxLength(std::max(fixedLength_, 1));
    QLineEdit::setText(text);
}

bool MaskedEdit::insertMode() { return gInsertMode; }
void MaskedEdit::setInsertMode(bool on) { gInsertMode = on; }

bool MaskedEdit::storable(QChar c) {
    // Non-printing characters and surrogate halves are refused outright. Any other character
    // counts only when the Windows-1252 conversion reports no loss.
    if (!c.isPrint() || c.isSurrogate()) return false;
    bool lossless = true;
    cp1252::fromUtf8(QString(c).toStdString(), &lossless);
    return lossless;
}

masked::State MaskedEdit::state() const {
    masked::State s;
    s.text = text();
    s.caret = cursorPosition();
    if (hasSelectedText()) {
        s.selStart = selectionStart();
        // Without a selection, selStart and selLength stay 0.
        s.selLength = int(selectedText().size());
    }
    return s;
}

void MaskedEdit::apply(const masked::State& s) {
    // QLineEdit::setText is called directly, so the fixed length set by MaskedEdit::setText is not
    // changed.
    QLineEdit::setText(s.text);
    setCursorPosition(s.caret);
}

void MaskedEdit::refuse() {
    QApplication::beep();
    emit refused();
}

void MaskedEdit::typeText(const QString& typed) {
    masked::State s = state();
    const masked::State before = s;
    for (QChar c : typed) {
        // The first refused character stops the rest of the string, but the characters placed
        // before it are still applied below.
        if (!storable(c) || !masked::type(s, c, gInsertMode)) {
            refuse();
            break;
        }
    }
    // The widget is written only when text or caret changed, so a refused first character leaves
    // the selection alone.
    if (s.text != before.text || s.caret != before.caret) apply(s);
}

void MaskedEdit::keyPressEvent(QKeyEvent* e) {
    // The keypad flag is masked out, so keypad Enter, Insert and Delete count as unmodified.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool shift = mods & Qt::ShiftModifier;

    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter moves the focus on, Shift+Enter moves it back.
        focusNextPrevChild(!shift);
        e->accept();
        return;
    case Qt::Key_Escape: e->accept(); return;
    case Qt::Key_Insert:
        if (mods == Qt::NoModifier) {
            gInsertMode = !gInsertMode;
            e->accept();
            return;
        }
        break;
    case Qt::Key_Backspace:
        if (mods == Qt::NoModifier) {
            masked::State s = state();
            masked::backspace(s);
            apply(s);
            e->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
        if (mods == Qt::NoModifier) {
            masked::State s = state();
            masked::del(s);
            apply(s);
            e->accept();
            return;
        }
        break;
    default: break;
    }

    // A paste is typed character by character under the same rules, so a paste longer than the
    // room left stops at the last position.
    if (e->matches(QKeySequence::Paste)) {
        typeText(QApplication::clipboard()->text());
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Cut)) {
        if (hasSelectedText()) {
            QApplication::clipboard()->setText(selectedText());
            masked::State s = state();
            // The cut text is removed like Delete: the rest moves left and blanks fill the end.
            masked::del(s);
            apply(s);
        }
        e->accept();
        return;
    }
    // Moving the caret, selecting and copying leave the text alone: the line edit does them.
    if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::SelectAll) || e->key() == Qt::Key_Left ||
        e->key() == Qt::Key_Right || e->key() == Qt::Key_Home || e->key() == Qt::Key_End) {
        QLineEdit::keyPressEvent(e);
        return;
    }

    const QString typed = e->text();
    // Only printable text without Ctrl, Alt or Meta is typed; Shift alone is allowed.
    if (!typed.isEmpty() && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        typed.at(0).isPrint()) {
        typeText(typed);
        e->accept();
        return;
    }
    // Nothing else may change the text (undo, redo, deleting words, ...).
    e->ignore();
}

void MaskedEdit::inputMethodEvent(QInputMethodEvent* e) {
    // Only committed text counts; the preedit text of a composition is ignored.
    if (!e->commitString().isEmpty()) typeText(e->commitString());
    e->accept();
}

void MaskedEdit::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::MiddleButton) {
        // The selection clipboard of X11 goes in by the typing rules, like a paste.
        const QClipboard* cb = QApplication::clipboard();
        if (cb->supportsSelection()) typeText(cb->text(QClipboard::Selection));
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void MaskedEdit::contextMenuEvent(QContextMenuEvent* e) { e->ignore(); }
