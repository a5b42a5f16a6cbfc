// Walking the tree overview as a user does: clicks on the nodes and the arrow keys, down the
// five levels and across to other branches. Selecting a node opens it; the node that loses
// the selection closes with those of its parents that are not parents of the new one.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "support/window_fixture.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using qvtest::Record;

Record title(const std::string& genre, const std::string& artist, const std::string& titel, const std::string& name,
             const std::string& pfad) {
    return {{qv::field::kGenre, genre}, {qv::field::kInterpret, artist}, {qv::field::kTitel, titel},
            {qv::field::kName, name},   {qv::field::kPfad, pfad},        {qv::field::kIstschon, "F"}};
}

// Jazz > C > W > c1 > /p/c;  Pop > A > (X > a1 > /p/a, Z > a2 > /p/a), B > Y > b1 > /p/b;
// Rock > D > V > d1 > /p/d
const std::vector<Record> kLibrary = {
    title("Pop", "A", "X", "a1", "/p/a"),  title("Pop", "A", "Z", "a2", "/p/a"),  title("Pop", "B", "Y", "b1", "/p/b"),
    title("Jazz", "C", "W", "c1", "/p/c"), title("Rock", "D", "V", "d1", "/p/d"),
};

QString text(QTreeWidgetItem* item) { return item->text(0).trimmed(); }

// The node's texts from the genre down, e.g. "Pop>A>X".
QString path(QTreeWidgetItem* item) {
    QStringList parts;
    for (; item; item = item->parent()) parts.prepend(text(item));
    return parts.join('>');
}

// The open nodes that have children, depth first; nodes never opened have no items below.
QStringList openNodes(QTreeWidget* tree) {
    QStringList out;
    std::function<void(QTreeWidgetItem*)> visit = [&](QTreeWidgetItem* item) {
        if (item->isExpanded() && item->childCount() > 0) out << path(item);
        for (int i = 0; i < item->childCount(); ++i) visit(item->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) visit(tree->topLevelItem(i));
    return out;
}

// The path to a node and every node above it, as openNodes lists them when the node is open.
QStringList pathOpen(QTreeWidgetItem* item) {
    QStringList out;
    for (QTreeWidgetItem* i = item; i; i = i->parent())
        if (i->childCount() > 0) out.prepend(path(i));
    return out;
}

QTreeWidgetItem* child(QTreeWidgetItem* item, const QString& name) {
    for (int i = 0; i < item->childCount(); ++i)
        if (text(item->child(i)) == name) return item->child(i);
    return nullptr;
}

QTreeWidgetItem* genre(QTreeWidget* tree, const QString& name) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (text(tree->topLevelItem(i)) == name) return tree->topLevelItem(i);
    return nullptr;
}

class TreeNavigation : public ::testing::Test {
protected:
    void SetUp() override {
        fx.library(kLibrary);
        w = fx.start();
        w->Timer1->stop();
        w->menuItem("Baumauswertung")->trigger();
        tree = w->TreeView1;
        ASSERT_EQ(tree->topLevelItemCount(), 3);
    }

    void click(QTreeWidgetItem* item, QPoint at = {}) {
        ASSERT_NE(item, nullptr);
        tree->scrollToItem(item);
        const QRect r = tree->visualItemRect(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          at.isNull() ? r.center() : QPoint(at.x(), r.center().y()));
    }

    // The node is the current one, the only one selected, and open with every node above it;
    // nothing else is open.
    void expectOn(const QString& where) {
        QTreeWidgetItem* current = tree->currentItem();
        ASSERT_NE(current, nullptr) << where.toStdString();
        EXPECT_EQ(path(current), where);
        QStringList selected;
        for (QTreeWidgetItem* s : tree->selectedItems()) selected << path(s);
        EXPECT_EQ(selected, QStringList(path(current))) << where.toStdString();
        EXPECT_TRUE(current->isExpanded() || current->childCount() == 0) << where.toStdString();
        EXPECT_EQ(openNodes(tree), pathOpen(current)) << where.toStdString();
    }

    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;
    QTreeWidget* tree = nullptr;
};

TEST_F(TreeNavigation, ClicksWalkDownTheFiveLevelsAndAcrossToOtherBranches) {
    QTreeWidgetItem* pop = genre(tree, "Pop");
    click(pop);
    expectOn("Pop");
    click(child(pop, "A"));
    expectOn("Pop>A");
    click(child(child(pop, "A"), "X"));
    expectOn("Pop>A>X");
    click(child(child(child(pop, "A"), "X"), "a1"));
    expectOn("Pop>A>X>a1");
    click(child(child(child(child(pop, "A"), "X"), "a1"), "/p/a"));
    expectOn("Pop>A>X>a1>/p/a");

    // Across: the title below the open branch moves up as the branch closes, and is the
    // one selected.
    click(child(child(pop, "A"), "Z"));
    expectOn("Pop>A>Z");
    click(child(pop, "B"));
    expectOn("Pop>B");
    // Up to an open parent: it stays open, the node left closes.
    click(pop);
    expectOn("Pop");
    click(child(pop, "B"));
    click(child(child(pop, "B"), "Y"));
    expectOn("Pop>B>Y");
    // Over to another genre, above and below the open one.
    click(genre(tree, "Rock"));
    expectOn("Rock");
    click(genre(tree, "Jazz"));
    expectOn("Jazz");
    // Only the nodes opened have items below them.
    EXPECT_EQ(child(pop, "A")->childCount(), 2);
    EXPECT_EQ(child(genre(tree, "Rock"), "D")->childCount(), 0);
}

TEST_F(TreeNavigation, AClickWhereAnExpandButtonWouldStandSelectsTheRow) {
    QTreeWidgetItem* pop = genre(tree, "Pop");
    click(pop);
    QTreeWidgetItem* a = child(pop, "A");
    // The branch column of the artist's row, left of its check box.
    click(a, QPoint(tree->indentation() + tree->indentation() / 2, 0));
    expectOn("Pop>A");
    click(genre(tree, "Jazz"), QPoint(tree->indentation() / 2, 0));
    expectOn("Jazz");
}

TEST_F(TreeNavigation, ArrowKeysWalkDownTheFiveLevelsAndAcross) {
    tree->setCurrentItem(genre(tree, "Jazz"));
    expectOn("Jazz");
    const struct {
        Qt::Key key;
        const char* to;
    } steps[] = {
        {Qt::Key_Down, "Jazz>C"},
        {Qt::Key_Down, "Jazz>C>W"},
        {Qt::Key_Down, "Jazz>C>W>c1"},
        {Qt::Key_Down, "Jazz>C>W>c1>/p/c"},
        {Qt::Key_Down, "Pop"},  // the whole Jazz branch closes
        {Qt::Key_Right, "Pop>A"},
        {Qt::Key_Right, "Pop>A>X"},
        {Qt::Key_Right, "Pop>A>X>a1"},
        {Qt::Key_Right, "Pop>A>X>a1>/p/a"},
        {Qt::Key_Left, "Pop>A>X>a1"},
        {Qt::Key_Left, "Pop>A>X"},
        {Qt::Key_Down, "Pop>A>X>a1"},
        {Qt::Key_Down, "Pop>A>X>a1>/p/a"},
        {Qt::Key_Down, "Pop>A>Z"},
        {Qt::Key_Down, "Pop>A>Z>a2"},
        {Qt::Key_Down, "Pop>A>Z>a2>/p/a"},
        {Qt::Key_Down, "Pop>B"},
        {Qt::Key_Up, "Pop>A"},
        {Qt::Key_Up, "Pop"},
        {Qt::Key_Up, "Jazz"},
        {Qt::Key_End, "Rock"},
        {Qt::Key_Home, "Jazz"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.to);
        QTreeWidgetItem* from = tree->currentItem();
        if (step.key == Qt::Key_Left && from->isExpanded()) {
            // Left on an open node closes it, as in any tree view; the next Left goes up.
            QTest::keyClick(tree, step.key);
            EXPECT_EQ(tree->currentItem(), from);
            EXPECT_FALSE(from->isExpanded());
        }
        QTest::keyClick(tree, step.key);
        expectOn(step.to);
    }
}

TEST_F(TreeNavigation, EnterAndDoubleClickLeaveTheWalkAsItIs) {
    w->gefunden.append();
    w->gefunden.set(qv::field::kName, "b1.mp3");
    w->gefunden.set(qv::field::kPfad, "/p/b");
    QSignalSpy defaultButton(w->Button_einfuegen, &QPushButton::clicked);

    QTreeWidgetItem* pop = genre(tree, "Pop");
    click(pop);
    click(child(pop, "B"));
    QTest::keyClick(tree, Qt::Key_Right);
    expectOn("Pop>B>Y");

    // Enter clicks the window's default button and moves nothing in the tree.
    QTest::keyClick(tree, Qt::Key_Return);
    expectOn("Pop>B>Y");
    EXPECT_EQ(defaultButton.count(), 1);

    // A double-click plays the found list's row and leaves the node open.
    tree->setFocus();
    const QRect y = tree->visualItemRect(tree->currentItem());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, y.center());
    EXPECT_EQ(fx.fakes.player->played, QStringList("/p/b/b1.mp3"));
    expectOn("Pop>B>Y");
}

// Two sibling rows' branch columns look alike whether the node is open or closed: lines only,
// no button that tells them apart.
TEST_F(TreeNavigation, NoExpandButtonIsDrawn) {
    QTreeWidgetItem* jazz = genre(tree, "Jazz");
    QTreeWidgetItem* pop = genre(tree, "Pop");
    click(pop);
    click(child(pop, "A"));  // the genre stays open without the selection's colour
    ASSERT_TRUE(pop->isExpanded());
    ASSERT_FALSE(jazz->isExpanded());
    QApplication::processEvents();
    const QImage shot = tree->viewport()->grab().toImage();
    const QRect open = tree->visualItemRect(pop), closed = tree->visualItemRect(jazz);
    ASSERT_EQ(open.height(), closed.height());
    const int column = tree->indentation();
    const QImage openCell = shot.copy(0, open.top(), column, open.height());
    const QImage closedCell = shot.copy(0, closed.top(), column, closed.height());
    EXPECT_EQ(openCell, closedCell);
    // ... and the cells are not blank: a line passes through.
    const QColor base = tree->palette().color(QPalette::Base);
    bool drawn = false;
    for (int y = 0; y < openCell.height() && !drawn; ++y)
        for (int x = 0; x < column && !drawn; ++x) drawn = openCell.pixelColor(x, y) != base;
    EXPECT_TRUE(drawn);
}

}  // namespace
