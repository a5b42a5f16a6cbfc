// What the tests do with a started main window as its user would, and how they look at it.
#pragma once

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <functional>

#include "ui/Playerlos.h"
#include "xbase/xbase.h"

namespace qvtest {

// A click into a grid's rows area near its bottom edge, below the rows of a short list.
inline void clickInto(QWidget* viewport) {
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(viewport->width() / 2, viewport->height() - 3));
}

// The search as the user runs it: type into the search field, then click into the playlist
// grid, which takes the focus from the field; the search runs and the found grid takes the
// focus.
inline void searchFor(Playerlos* w, const QString& text) {
    w->suchen->setFocus(Qt::MouseFocusReason);
    w->suchen->setText(text);
    clickInto(w->eigeneliste->view()->viewport());
}

// Picks a drive in the drive box, as the user does from its list; root is the drive's folder.
inline void chooseDrive(Playerlos* w, const QString& root) {
    w->playlistenlaufwerk->addItem(root + "\tTEST");
    w->playlistenlaufwerk->setCurrentIndex(w->playlistenlaufwerk->count() - 1);
}

// The control with the focus: "library", "found", "playlist" or "search" for the three grids
// and the search field, else its object name ("none" when no control has it).
inline QString focusName(const Playerlos* w) {
    QWidget* f = QApplication::focusWidget();
    if (f == w->mp3liste->view()) return "library";
    if (f == w->fundliste->view()) return "found";
    if (f == w->eigeneliste->view()) return "playlist";
    if (f == w->suchen) return "search";
    return f ? f->objectName() : "none";
}

// Runs visit with the table standing on each visible record in its controlling order; the
// table's cursor is back where it was afterwards.
inline void eachRecord(xbase::Table& t, const std::function<void()>& visit) {
    const uint32_t cursor = t.eof() ? 0 : t.recno();
    for (uint32_t r : t.visibleRecnos()) {
        t.go(r);
        visit();
    }
    t.go(cursor);
}

}  // namespace qvtest
