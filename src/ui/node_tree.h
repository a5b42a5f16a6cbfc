// The tree view of the tree overview.
//
// Dotted lines join the nodes, also at the root, and there are no expand buttons: a node
// opens when it is selected, and the node that loses the selection closes together with
// those of its parents that are not parents of the new one (single expand). So a walk down
// the levels, by mouse or by keys, keeps every node above the selection open.
#pragma once

#include <QPersistentModelIndex>
#include <QTreeWidget>

class NodeTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit NodeTree(QWidget* parent = nullptr);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void expandSingle(const QModelIndex& previous, const QModelIndex& current);

    // A click opens and closes nodes only when the button is released: rows that move while
    // it is held would change the node the click selects.
    bool buttonHeld_ = false;
    QPersistentModelIndex beforePress_;
};
