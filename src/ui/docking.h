// The docks of a window: each control keeps its design rectangle, and each of its edges may
// hang on the window's client edge or on a neighbour, at a margin. Placing runs at every
// resize and whenever a control is shown or hidden; a hidden neighbour hands on its own dock.
#pragma once

#include <QRect>
#include <deque>

class QWidget;

class Docking {
public:
    struct Edge {
        bool docked = false;
        QWidget* neighbour = nullptr;  // nullptr: the window's client edge
        int margin = 1;
        void dockTo(QWidget* to, int gap = 1) {
            docked = true;
            neighbour = to;
            margin = gap;
        }
    };
    // One control with its design rectangle and the docks of its edges.
    struct Dock {
        QWidget* widget = nullptr;
        QRect design;
        Edge left, top, right, bottom;
    };

    // Adds a control at its design rectangle, undocked; the reference stays valid.
    Dock& add(QWidget* widget, const QRect& design);
    Dock* find(const QWidget* widget);
    void clear() { docks_.clear(); }
    bool empty() const { return docks_.empty(); }
    // In the order the controls were added.
    const std::deque<Dock>& docks() const { return docks_; }

    // Places every control for a client area of the given size.
    void apply(const QSize& client);

private:
    class Pass;
    std::deque<Dock> docks_;
    bool busy_ = false;  // placing moves controls, which must not place again
};
