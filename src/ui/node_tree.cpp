/*
 * Sets up a tree view for single expand. A proxy style draws dotted branch lines, gives the
 * disclosure indicator no area and lets the arrow keys step into children. The view opens the new
 * current node and closes the nodes it leaves. A keyboard change acts at once in currentChanged. A
 * mouse change waits until every button is up and then compares the current index with the one
 * saved at the first press. Both paths end in expandSingle.
 */
#include "ui/node_tree.h"

#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionViewItem>

namespace {

// Dotted lines join the nodes, also at the root; no expand buttons are drawn, and their place
// answers a click like the rest of the row. The arrow keys go into a node's children and back
// to its parent; the node under the mouse is drawn underlined in the highlight colour.
class TreeLook : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
        if (pe != PE_IndicatorBranch) {
            QProxyStyle::drawPrimitive(pe, opt, p, w);
            return;
        }
        const QRect r = opt->rect;
        const int midX = r.left() + r.width() / 2;
        const int midY = r.top() + r.height() / 2;
        p->save();
        p->setPen(QPen(opt->palette.color(QPalette::Mid), 1, Qt::DotLine));
        // A horizontal stub from the middle of the cell to its right edge, toward the item.
        if (opt->state & State_Item) p->drawLine(midX, midY, r.right(), midY);
        // With a sibling below, the line runs the full height; for the last child it stops at the
        // middle and forms an L.
        if (opt->state & State_Sibling)
            p->drawLine(midX, r.top(), midX, r.bottom());
        else if (opt->state & State_Item)
            p->drawLine(midX, r.top(), midX, midY);
        p->restore();
    }

    void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(opt);
        // Selected rows keep the style's own look; only a hovered row that is not selected is
        // redrawn with an underline in the highlight colour.
        if (ce == CE_ItemViewItem && item && (item->state & State_MouseOver) && !(item->state & State_Selected)) {
            QStyleOptionViewItem hot(*item);
            hot.font.setUnderline(true);
            hot.palette.setColor(QPalette::Text, item->palette.color(QPalette::Active, QPalette::Highlight));
            QProxyStyle::drawControl(ce, &hot, p, w);
            return;
        }
        QProxyStyle::drawControl(ce, opt, p, w);
    }

    QRect subElementRect(SubElement se, const QStyleOption* opt, const QWidget* w) const override {
        if (se == SE_TreeViewDisclosureItem) return {};
        return QProxyStyle::subElementRect(se, opt, w);
    }

    int styleHint(StyleHint hint, const QStyleOption* opt, const QWidget* w, QStyleHintReturn* ret) const override {
        if (hint == SH_ItemView_ArrowKeysNavigateIntoChildren) return 1;
        return QProxyStyle::styleHint(hint, opt, w, ret);
    }
};

// True when node is `of` itself or one of its ancestors; walks up from `of` until the invalid root
// index.
bool isSelfOrAncestor(const QModelIndex& node, QModelIndex of) {
    for (; of.isValid(); of = of.parent())
        if (of == node) return true;
    return false;
}

}  // namespace

NodeTree::NodeTree(QWidget* parent) : QTreeWidget(parent) {
    auto* look = new TreeLook;
    // Parented to the view, so the style is deleted together with it.
    look->setParent(this);
    setStyle(look);
    // Without hover on the viewport, State_MouseOver never reaches drawControl and no underline is
    // drawn.
    viewport()->setAttribute(Qt::WA_Hover, true);
    setRootIsDecorated(true);
    // A double-click plays a title; it must not close the node it falls on.
    setExpandsOnDoubleClick(false);
}

void NodeTree::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeWidget::currentChanged(current, previous);
    // While a button is held, the change is left to mouseReleaseEvent.
    if (!buttonHeld_) expandSingle(previous, current);
}

void NodeTree::mousePressEvent(QMouseEvent* e) {
    // Only the first press of a click with several buttons records the starting node.
    if (!buttonHeld_) beforePress_ = currentIndex();
    buttonHeld_ = true;
    QTreeWidget::mousePressEvent(e);
}

void NodeTree::mouseReleaseEvent(QMouseEvent* e) {
    QTreeWidget::mouseReleaseEvent(e);
    // Nothing happens until the last button is up; a release with no recorded press is ignored.
    if (!buttonHeld_ || e->buttons() != Qt::NoButton) return;
    buttonHeld_ = false;
    if (currentIndex() != beforePress_) expandSingle(beforePress_, currentIndex());
}

void NodeTree::expandSingle(const QModelIndex& previous, const QModelIndex& current) {
    // Example: moving from A/B/C to A/D collapses C and then B, and stops at A because A is an
    // ancestor of D; D then opens if it has children.
    for (QModelIndex p = previous; p.isValid() && !isSelfOrAncestor(p, current); p = p.parent()) collapse(p);
    if (current.isValid() && model()->hasChildren(current)) expand(current);
}
