#include "ui/window_frame.h"

#include <QWidget>
#include <QWindow>

void placeFrameAt(QWidget* window, const QPoint& topLeft) {
    // Before the window exists Qt takes a move as the frame's position; once it exists, its
    // native window is told so itself, since the frame may not be known yet.
    window->move(topLeft);
    if (QWindow* native = window->windowHandle()) native->setFramePosition(topLeft);
}

void setFrameGeometry(QWidget* window, const QRect& outer) {
    window->resize(outer.size());
    placeFrameAt(window, outer.topLeft());
}
