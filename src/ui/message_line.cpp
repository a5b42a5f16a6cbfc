/*
 * Keeps a label in one of two looks: a one-line look in lineFont_, and a whole look started by
 * showWhole, in which fit() picks either one line or wrapped text in a shrinking font. whole_
 * marks the whole look; setText leaves it, and resizeEvent refits only while it is on.
 */
#include "ui/message_line.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace {

// Floor for fit(): shrinking stops here even when the text still does not fit.
constexpr qreal kLeastPointSize = 7;

}  // namespace

MessageLine::MessageLine(QWidget* parent) : QLabel(parent) {}

void MessageLine::setLineFont(const QFont& font) {
    lineFont_ = font;
    setFont(font);
}

void MessageLine::setText(const QString& text) {
    if (whole_) {
        whole_ = false;
        setWordWrap(false);
        setFont(lineFont_);
        setToolTip(QString());
    }
    QLabel::setText(text);
}

void MessageLine::showWhole(const QString& text) {
    setText(text);
    // Set only after setText, since setText turns the whole look off when it finds it on.
    whole_ = true;
    // Whatever the size turns out to be, the pointer over the line shows all of it.
    setToolTip(text);
    fit();
}

bool MessageLine::fitsIn(const QFont& font, bool wrap) const {
    const QRect room = contentsRect();
    const QFontMetrics fm(font);
    if (!wrap) return fm.horizontalAdvance(text()) <= room.width() && fm.height() <= room.height();
    const QRect needed = fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text());
    return needed.width() <= room.width() && needed.height() <= room.height();
}

bool MessageLine::textFits() const { return fitsIn(font(), wordWrap()); }

void MessageLine::fit() {
    if (fitsIn(lineFont_, false)) {
        setWordWrap(false);
        setFont(lineFont_);
        return;
    }
    setWordWrap(true);
    QFont f = lineFont_;
    // A font set in pixels reports a point size of -1, so 12 points is the start then. Example:
    // from 12 the loop tries 11.5, 11 and so on down to 7, at most ten steps.
    qreal size = lineFont_.pointSizeF() > 0 ? lineFont_.pointSizeF() : 12;
    f.setPointSizeF(size);
    while (size > kLeastPointSize && !fitsIn(f, true)) {
        size -= 0.5;
        f.setPointSizeF(size);
    }
    setFont(f);
}

void MessageLine::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    if (whole_) fit();
}
