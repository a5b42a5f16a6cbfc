#include "ui/docking.h"

#include <QWidget>
#include <algorithm>
#include <vector>

Docking::Dock& Docking::add(QWidget* widget, const QRect& design) {
    Dock d;
    d.widget = widget;
    d.design = design;
    docks_.push_back(d);
    return docks_.back();
}

Docking::Dock* Docking::find(const QWidget* widget) {
    for (Dock& d : docks_)
        if (d.widget == widget) return &d;
    return nullptr;
}

namespace {

// One axis of a control: its start and length from the design, moved or stretched to the
// ends that are docked.
struct Span {
    int start, length;
};

Span fit(Span design, bool startDocked, int start, bool endDocked, int end) {
    if (startDocked && endDocked) return {start, std::max(0, end - start)};
    if (startDocked) return {start, design.length};
    if (endDocked) return {end - design.length, design.length};
    return design;
}

}  // namespace

// One placing of every control. Each is placed once, its neighbours first; a cycle of docks
// leaves the control met again where it stands.
class Docking::Pass {
public:
    Pass(std::deque<Dock>& docks, const QSize& client) : docks_(docks), client_(client), state_(docks.size()) {}

    void placeAll() {
        for (size_t i = 0; i < docks_.size(); ++i) placeAt(i);
    }

private:
    enum class State { Open, InWork, Placed };

    int indexOf(const QWidget* w) const {
        for (size_t i = 0; i < docks_.size(); ++i)
            if (docks_[i].widget == w) return int(i);
        return -1;
    }

    // The edge in effect: a hidden neighbour hands on its own dock of the same side.
    Edge resolve(const Edge& edge, Edge Dock::*side) const {
        Edge e = edge;
        for (int guard = 0; e.docked && e.neighbour && e.neighbour->isHidden() && guard < 32; ++guard) {
            const int n = indexOf(e.neighbour);
            if (n < 0) return Edge{};
            e = docks_[size_t(n)].*side;
        }
        return e;
    }

    QRect neighbourRect(QWidget* n) {
        const int i = indexOf(n);
        return i >= 0 ? placeAt(size_t(i)) : n->geometry();
    }

    // Where a docked left or top edge lies: behind its neighbour, or at the client edge.
    int startOf(const Edge& e, bool horizontal) {
        if (!e.neighbour) return e.margin;
        const QRect n = neighbourRect(e.neighbour);
        return (horizontal ? n.x() + n.width() : n.y() + n.height()) + e.margin;
    }

    // Where a docked right or bottom edge lies: before its neighbour, or at the client edge.
    int endOf(const Edge& e, bool horizontal) {
        if (!e.neighbour) return (horizontal ? client_.width() : client_.height()) - e.margin;
        const QRect n = neighbourRect(e.neighbour);
        return (horizontal ? n.x() : n.y()) - e.margin;
    }

    // The control's place on the screen as it stands after placing.
    QRect placeAt(size_t i) {
        Dock& d = docks_[i];
        if (state_[i] != State::Open) return d.widget->geometry();
        state_[i] = State::InWork;
        const Edge l = resolve(d.left, &Dock::left);
        const Edge r = resolve(d.right, &Dock::right);
        const Edge t = resolve(d.top, &Dock::top);
        const Edge b = resolve(d.bottom, &Dock::bottom);
        const int x1 = l.docked ? startOf(l, true) : 0;
        const int x2 = r.docked ? endOf(r, true) : 0;
        const int y1 = t.docked ? startOf(t, false) : 0;
        const int y2 = b.docked ? endOf(b, false) : 0;
        const Span x = fit({d.design.x(), d.design.width()}, l.docked, x1, r.docked, x2);
        const Span y = fit({d.design.y(), d.design.height()}, t.docked, y1, b.docked, y2);
        const QRect g(x.start, y.start, x.length, y.length);
        if (d.widget->geometry() != g) d.widget->setGeometry(g);
        state_[i] = State::Placed;
        return d.widget->geometry();
    }

    std::deque<Dock>& docks_;
    const QSize client_;
    std::vector<State> state_;
};

void Docking::apply(const QSize& client) {
    if (docks_.empty() || busy_) return;
    busy_ = true;
    Pass(docks_, client).placeAll();
    busy_ = false;
}
