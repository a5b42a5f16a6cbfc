// Window positions are outer positions: the frame with its title bar starts there, so that
// the title bar and its buttons lie on the screen.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

// Puts the window's frame (not its inside) at topLeft, before or after it is shown.
void placeFrameAt(QWidget* window, const QPoint& topLeft);

// Gives the window the inside size of `outer` and puts its frame at outer's top left.
void setFrameGeometry(QWidget* window, const QRect& outer);
