#include "ui/docking.h"

#include <QWidget>
#include <functional>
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

void Docking::apply(const QSize& client) {
    if (docks_.empty() || busy_) return;
    busy_ = true;
    const int W = client.width(), H = client.height();
    std::vector<int> done(docks_.size(), 0);  // 0 open, 1 in work, 2 placed

    auto indexOf = [&](const QWidget* w) -> int {
        for (size_t i = 0; i < docks_.size(); ++i)
            if (docks_[i].widget == w) return int(i);
        return -1;
    };
    std::function<QRect(int)> placeAt;
    // The edge in effect: a hidden neighbour hands on its own dock of the same side.
    auto resolve = [&](const Edge& edge, Edge Dock::*side) -> Edge {
        Edge e = edge;
        for (int guard = 0; e.docked && e.neighbour && e.neighbour->isHidden() && guard < 32; ++guard) {
            const int n = indexOf(e.neighbour);
            if (n < 0) return Edge{};
            e = docks_[size_t(n)].*side;
        }
        return e;
    };
    auto neighbourRect = [&](QWidget* n) -> QRect {
        const int i = indexOf(n);
        return i >= 0 ? placeAt(i) : n->geometry();
    };
    placeAt = [&](int i) -> QRect {
        Dock& d = docks_[size_t(i)];
        if (done[size_t(i)] != 0) return d.widget->geometry();  // placed, or a cycle: as it stands
        done[size_t(i)] = 1;
        const Edge l = resolve(d.left, &Dock::left);
        const Edge r = resolve(d.right, &Dock::right);
        const Edge t = resolve(d.top, &Dock::top);
        const Edge b = resolve(d.bottom, &Dock::bottom);
        int x = d.design.x(), w = d.design.width(), y = d.design.y(), h = d.design.height();
        int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        if (l.docked)
            x1 = l.neighbour ? neighbourRect(l.neighbour).x() + neighbourRect(l.neighbour).width() + l.margin
                             : l.margin;
        if (r.docked) x2 = r.neighbour ? neighbourRect(r.neighbour).x() - r.margin : W - r.margin;
        if (t.docked)
            y1 = t.neighbour ? neighbourRect(t.neighbour).y() + neighbourRect(t.neighbour).height() + t.margin
                             : t.margin;
        if (b.docked) y2 = b.neighbour ? neighbourRect(b.neighbour).y() - b.margin : H - b.margin;
        if (l.docked && r.docked) {
            x = x1;
            w = std::max(0, x2 - x1);
        } else if (l.docked) {
            x = x1;
        } else if (r.docked) {
            x = x2 - w;
        }
        if (t.docked && b.docked) {
            y = y1;
            h = std::max(0, y2 - y1);
        } else if (t.docked) {
            y = y1;
        } else if (b.docked) {
            y = y2 - h;
        }
        const QRect g(x, y, w, h);
        if (d.widget->geometry() != g) d.widget->setGeometry(g);
        done[size_t(i)] = 2;
        return g;
    };
    for (size_t i = 0; i < docks_.size(); ++i) placeAt(int(i));
    busy_ = false;
}
