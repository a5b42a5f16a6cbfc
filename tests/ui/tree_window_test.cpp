// The tree overview in the real window: the menu item, the tree's keys and its double-click.
#include <gtest/gtest.h>

#include <QFile>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <functional>
#include <chrono>
#include <random>
#include <thread>

#include "logic/tabledefs.h"
#include "platform/keys.h"
#include "support/text.h"
#include "support/window_fixture.h"
#include "ui/tree_reference.h"

namespace {

using qvtest::Record;

// Builds one library record for these tests. The folder defaults to "/m", and kIstschon is always
// "F", so e.g. title("Pop", "A", "X", "a1") lands in folder "/m".
Record title(const std::string& genre, const std::string& artist, const std::string& titel, const std::string& name,
             const std::string& pfad = "/m") {
    return {{qv::field::kGenre, genre}, {qv::field::kInterpret, artist}, {qv::field::kTitel, titel},
            {qv::field::kName, name},   {qv::field::kPfad, pfad},        {qv::field::kIstschon, "F"}};
}

using qvtest::rtrim;

// Every node opened, depth first, as the user would see it after opening them all.
std::vector<treeref::Node> treeNodes(QTreeWidget* tree) {
    std::vector<treeref::Node> out;
    std::function<void(QTreeWidgetItem*, int)> visit = [&](QTreeWidgetItem* item, int depth) {
        out.push_back({depth, Playerlos::toTable(item->text(0))});
        // The item is opened before its children are counted. Children become items only when a
        // node opens, so without this step the walk would stop at the genres.
        item->setExpanded(true);
        for (int i = 0; i < item->childCount(); ++i) visit(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) visit(tree->topLevelItem(i), 0);
    return out;
}

std::vector<std::string> outline(const std::vector<treeref::Node>& nodes) {
    std::vector<std::string> lines;
    // Two spaces per depth, and the text is right-trimmed so that padded stored widths (30 for
    // artists) compare equal. A depth-4 "/p/a" becomes eight spaces then "/p/a".
    for (const auto& n : nodes) lines.push_back(std::string(size_t(2 * n.depth), ' ') + rtrim(n.text));
    return lines;
}

std::vector<std::string> topLevel(QTreeWidget* tree) {
    std::vector<std::string> out;
    // The texts are taken untrimmed, so the exact comparisons with "Pop" also check that genre
    // nodes carry no padding.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) out.push_back(tree->topLevelItem(i)->text(0).toStdString());
    return out;
}

// start stops Timer1 so that no tick starts a title while a test runs. liste is the library table
// the tree is built from.
class TreeWindow : public ::testing::Test {
protected:
    Playerlos* start(const std::vector<Record>& library) {
        fx.library(library);
        w = fx.start();
        w->Timer1->stop();
        return w;
    }
    void openTree() { w->menuItem("Baumauswertung")->trigger(); }
    xbase::Table& liste() { return *w->tables.area(qv::kAreaListe); }

    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;
};

TEST_F(TreeWindow, MenuItemBuildsShowsAndFocusesTheTree) {
    start({title("Pop", "A", "X", "a1", "/p/a"), title("Pop", "B", "Y", "b1", "/p/b"),
           title("Pop", "A", "Z", "a2", "/p/a"), title("Jazz", "C", "W", "c1", "/p/c")});
    EXPECT_FALSE(w->TreeView1->isVisible());
    w->playname->setFocus();
    openTree();

    EXPECT_TRUE(w->TreeView1->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w->TreeView1);
    // Pop's artist A appears twice. A node is skipped only while the last node of its level begins
    // with its text, and B's record stands between the two A records, so the second A is new
    // again.
    EXPECT_EQ(
        outline(treeNodes(w->TreeView1)),
        (std::vector<std::string>{
            "Jazz",         "  C",          "    W", "      c1", "        /p/c", "Pop",   "  A",      "    X",
            "      a1",     "        /p/a", "    Z", "      a2", "        /p/a", "  B",   "    Y",    "      b1",
            "        /p/b", "  A",          "    X", "      a1", "        /p/a", "    Z", "      a2", "        /p/a"}));
    // The artist and title nodes keep the stored width.
    EXPECT_EQ(w->TreeView1->topLevelItem(1)->child(0)->text(0), QString("A").leftJustified(30));
    EXPECT_EQ(w->TreeView1->topLevelItem(1)->child(0)->checkState(0), Qt::Unchecked);

    // Six file nodes are counted from zero (c1, a1, a2, b1, a1, a2), so the last is 5,
    // right-aligned in ten characters.
    EXPECT_EQ(w->anzeige->text(), "         5");
    // Holds the last genre node added, here Pop at index 1. With the Jazz rebuild further down it
    // is Rock, and with an empty library it is null.
    EXPECT_EQ(w->state.baumGenreKnoten, w->TreeView1->topLevelItem(1));
    // The library is left in `genre` order, selected, past its last record.
    EXPECT_EQ(w->tables.selected(), 1);
    EXPECT_EQ(liste().order(), 6);
    EXPECT_TRUE(liste().eof());
}

TEST_F(TreeWindow, TheTreeEqualsThePlainWalksOnRandomLibraries) {
    // These values are prefixes of one another ("A"/"AB", "X"/"XY"), differ only in case or a
    // leading space, or are empty. They all probe present(): a text is skipped when the last one
    // starts with it, and an empty text is skipped whenever a last exists.
    const std::array<std::string, 5> genres = {"Pop", "POP", "Rock", "", " Pop"};
    const std::array<std::string, 5> artists = {"A", "B", "AB", "", " A"};
    const std::array<std::string, 4> titles = {"X", "XY", "", "Y"};
    const std::array<std::string, 4> names = {"a1", "a", "b", ""};
    // A fixed seed keeps every round's library the same from run to run.
    std::mt19937 rng(77);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<Record> lib;
        for (int i = 0, n = 8 + int(rng() % 14); i < n; ++i)
            lib.push_back(title(genres[rng() % 5], artists[rng() % 5], titles[rng() % 4], names[rng() % 4],
                                "/m/" + std::to_string(rng() % 3)));
        // Each round gets its own window, so no built tree carries over from the round before.
        qvtest::WindowFixture own;
        own.library(lib);
        Playerlos* win = own.start();
        win->Timer1->stop();
        win->menuItem("Baumauswertung")->trigger();
        const std::vector<treeref::Node> shown = treeNodes(win->TreeView1);
        const std::string shownCounter = win->anzeige->text().toStdString();
        // build starts with goTop, so the position the window left does not matter. The order the
        // window set is the one the reference walks.
        const treeref::Result want = treeref::build(*win->tables.area(qv::kAreaListe));
        EXPECT_EQ(shown, want.nodes);
        // lastShown stays -1 when no file node was added, and then the counter is not compared.
        if (want.lastShown >= 0) {
            EXPECT_EQ(shownCounter, Playerlos::countText(want.lastShown).toStdString());
        }
    }
}

TEST_F(TreeWindow, TheMenuItemShowsTheBuiltTreeAgainAndTheKeypadPointRebuildsIt) {
    start({title("Pop", "A", "X", "a1"), title("Rock", "B", "Y", "b1")});
    openTree();
    QTreeWidgetItem* pop = w->TreeView1->topLevelItem(0);
    // Calling the handler directly hides the tree without going through the key path, which the
    // Esc test below covers.
    w->TreeView1_OnGetDlgCode(qv::VK_ESCAPE);
    EXPECT_FALSE(w->TreeView1->isVisible());

    // A title added meanwhile does not show until the tree is rebuilt.
    liste().append();
    liste().putString(qv::field::kGenre, "Jazz");
    liste().putString(qv::field::kInterpret, "C");
    liste().putString(qv::field::kTitel, "Z");
    liste().putString(qv::field::kName, "c1");
    // A build leaves the library in order 6, so switching to name order lets the check below show
    // that reopening walked nothing.
    liste().setOrder(qv::kOrderName);
    openTree();
    EXPECT_TRUE(w->TreeView1->isVisible());
    EXPECT_EQ(w->TreeView1->topLevelItem(0), pop);
    EXPECT_EQ(topLevel(w->TreeView1), (std::vector<std::string>{"Pop", "Rock"}));
    EXPECT_EQ(liste().order(), 1);  // nothing was walked

    // The keypad point rebuilds from the library as it stands now, including the appended Jazz
    // record.
    QTest::keyClick(w->TreeView1, Qt::Key_Period, Qt::KeypadModifier);
    EXPECT_EQ(topLevel(w->TreeView1), (std::vector<std::string>{"Jazz", "Pop", "Rock"}));
    EXPECT_EQ(w->state.baumGenreKnoten, w->TreeView1->topLevelItem(2));
    EXPECT_TRUE(w->TreeView1->isVisible());
    EXPECT_EQ(liste().order(), 6);
    // The Jazz record was appended without a folder, so its folder node is empty and shows as
    // indentation only.
    EXPECT_EQ(outline(treeNodes(w->TreeView1)),
              (std::vector<std::string>{"Jazz", "  C", "    Z", "      c1", "        ", "Pop", "  A", "    X",
                                        "      a1", "        /m", "Rock", "  B", "    Y", "      b1", "        /m"}));
}

TEST_F(TreeWindow, EscInTheTreeHidesItAndThenAsksTheCloseQuestion) {
    start({title("Pop", "A", "X", "a1")});
    openTree();
    fx.fakes.dialogs->asked.clear();
    // Esc through a real key event hides the tree and then asks the close question. The fake
    // dialog answers No.
    QTest::keyClick(w->TreeView1, Qt::Key_Escape);
    EXPECT_FALSE(w->TreeView1->isVisible());
    EXPECT_EQ(fx.fakes.dialogs->asked, QStringList("QV Player Beenden ?"));
    EXPECT_TRUE(w->isVisible());  // answered No
    // Other keys leave the tree as it is.
    openTree();
    QTest::keyClick(w->TreeView1, Qt::Key_Down);
    QTest::keyClick(w->TreeView1, Qt::Key_Return);
    EXPECT_TRUE(w->TreeView1->isVisible());
    EXPECT_EQ(w->TreeView1->topLevelItemCount(), 1);
}

TEST_F(TreeWindow, EscPressedDuringTheBuildEndsItAfterTheRecordInHand) {
    start({title("Rock", "C", "Z", "c1"), title("Jazz", "A", "X", "a1"), title("Pop", "B", "Y", "b1"),
           title("Jazz", "D", "W", "d1")});
    fx.fakes.dialogs->asked.clear();
    // The key waits in the queue while the build starts: the build takes it.
    QCoreApplication::postEvent(w->TreeView1, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    // The queued Esc is read during the build after the first outer record. In genre order that
    // record is Jazz 2, whose inner walks also take Jazz 4, so the whole Jazz branch is built
    // before the walk ends.
    openTree();

    EXPECT_EQ(topLevel(w->TreeView1), (std::vector<std::string>{"Jazz"}));
    EXPECT_EQ(outline(treeNodes(w->TreeView1)),
              (std::vector<std::string>{"Jazz", "  A", "    X", "      a1", "        /m", "  D", "    W", "      d1",
                                        "        /m"}));
    EXPECT_TRUE(w->TreeView1->isVisible());
    // The Esc was taken by the build, so it neither hid the tree nor asked the close question.
    EXPECT_TRUE(fx.fakes.dialogs->asked.isEmpty());
    // The library stands on the record after the one taken (genre order: Jazz 2, Jazz 4, Pop 3, Rock 1).
    EXPECT_EQ(liste().recno(), 4u);
    // The part built counts as the tree: the menu item only shows it again.
    w->TreeView1->hide();
    // The part built counts as a tree, so the menu item only shows it again.
    openTree();
    EXPECT_EQ(topLevel(w->TreeView1), (std::vector<std::string>{"Jazz"}));
}

TEST_F(TreeWindow, NothingElseRunsWhileTheTreeIsBuilt) {
    // Only a title whose file is there is played.
    QFile next(fx.folder() + "/c1");
    // The file must exist because only a title whose file is there is played.
    ASSERT_TRUE(next.open(QIODevice::WriteOnly));
    start({title("Rock", "C", "Z", "c1", fx.folder().toStdString()), title("Jazz", "A", "X", "a1")});
    // A tick now would start the library's next title: the one before has ended.
    fx.fakes.player->state = qv::PlayState::Stopped;
    w->state.abspielquelle = Abspielquelle::Liste;
    w->state.abspielposition = 2;  // Jazz: Rock follows in `genre` order
    w->Timer1->setPeriod(20);
    w->Timer1->start();
    // Sleeping blocks the event loop, so timer ticks are already due when the build starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // A key other than Esc is taken by the build and ends nothing.
    QCoreApplication::postEvent(w->TreeView1, new QKeyEvent(QEvent::KeyPress, Qt::Key_R, Qt::NoModifier, "r"));
    // The build processes events for Esc, yet neither the due ticks nor the 'r' reach anything
    // else. Without this, the tick would play Rock and the tree's keyboard search would move to
    // it.
    openTree();
    EXPECT_TRUE(fx.fakes.player->played.isEmpty());
    EXPECT_EQ(topLevel(w->TreeView1), (std::vector<std::string>{"Jazz", "Rock"}));
    EXPECT_EQ(w->TreeView1->currentItem(), w->TreeView1->topLevelItem(0));  // the 'r' did not move it

    // Once the event loop runs again, the pending tick plays the next title.
    QTest::qWait(200);  // afterwards the timer goes on
    EXPECT_FALSE(fx.fakes.player->played.isEmpty());
}

TEST_F(TreeWindow, AnEmptyLibraryGivesAnEmptyTreeAndTheNextClickTriesAgain) {
    start({});
    openTree();
    EXPECT_TRUE(w->TreeView1->isVisible());
    EXPECT_EQ(w->TreeView1->topLevelItemCount(), 0);
    // An empty build leaves no tree, unlike the partial build after Esc, so the next menu click
    // builds again.
    EXPECT_EQ(w->state.baumGenreKnoten, nullptr);

    liste().append();
    liste().putString(qv::field::kGenre, "Pop");
    openTree();
    EXPECT_EQ(topLevel(w->TreeView1), (std::vector<std::string>{"Pop"}));
}

TEST_F(TreeWindow, TheCounterShowsTheLastFileNodeCountedFromZero) {
    std::vector<Record> lib;
    // The names all have the same length, so none begins with another and all 250 file nodes
    // appear. Counted from zero, the last is 249.
    for (int i = 0; i < 250; ++i) lib.push_back(title("Pop", "A", "X", "song" + std::to_string(1000 + i)));
    start(lib);
    openTree();
    EXPECT_EQ(w->anzeige->text(), "       249");
}

TEST_F(TreeWindow, SelectingANodeOpensItWithItsChildren) {
    start({title("Jazz", "C", "Z", "c1"), title("Pop", "A", "X", "a1"), title("Pop", "B", "Y", "b1")});
    openTree();
    QTreeWidgetItem* pop = w->TreeView1->topLevelItem(1);
    // Children are created lazily on opening, so a genre has none until it is selected.
    EXPECT_EQ(pop->childCount(), 0);  // children become items when the node is opened
    w->TreeView1->setCurrentItem(pop);
    EXPECT_TRUE(pop->isExpanded());
    ASSERT_EQ(pop->childCount(), 2);
    EXPECT_EQ(rtrim(pop->child(1)->text(0).toStdString()), "B");
    EXPECT_EQ(pop->child(1)->checkState(0), Qt::Unchecked);
    w->TreeView1->setCurrentItem(pop->child(1));
    // Selecting the artist creates just its one title node, Y.
    EXPECT_EQ(pop->child(1)->childCount(), 1);
    EXPECT_TRUE(pop->child(1)->isExpanded());
}

TEST_F(TreeWindow, LinesJoinTheNodesAndTheNodeUnderTheMouseStandsOut) {
    start({title("Pop", "A", "X", "a1"), title("Rock", "B", "Y", "b1"), title("Soul", "C", "Z", "c1")});
    openTree();
    QTreeWidget* tree = w->TreeView1;
    QApplication::processEvents();
    const QRect first = tree->visualItemRect(tree->topLevelItem(0));
    const QRect third = tree->visualItemRect(tree->topLevelItem(2));
    const QRect second = tree->visualItemRect(tree->topLevelItem(1));

    // A line runs down the root's column from the first genre to the last.
    const QImage plain = tree->viewport()->grab().toImage();
    const QColor base = tree->palette().color(QPalette::Base);
    int drawn = 0;
    // Each row from the first genre to the last counts when any pixel in the root column differs
    // from the base colour. More than a third of the rows must count, which also lets a dotted
    // line pass.
    for (int y = first.center().y(); y <= third.center().y(); ++y)
        for (int x = 0; x < tree->indentation(); ++x)
            if (plain.pixelColor(x, y) != base) {
                ++drawn;
                break;
            }
    EXPECT_GT(drawn, (third.center().y() - first.center().y()) / 3);

    QTest::mouseMove(tree->viewport(), second.center());
    QApplication::processEvents();
    const QImage hot = tree->viewport()->grab().toImage();
    // Only the hovered row changes, and the row below it is drawn as before.
    EXPECT_NE(hot.copy(second), plain.copy(second));
    EXPECT_EQ(hot.copy(third), plain.copy(third));
}

TEST_F(TreeWindow, StarOpensAllNodesBelowUnlessThereAreFarTooMany) {
    // Soul: small. Pop: two artists taking turns over 600 titles, so that every artist node
    // repeats its artist's 300 titles: 360,000 title nodes and twice as many below them.
    std::vector<Record> lib{title("Soul", "C", "Z", "c1")};
    for (int i = 0; i < 600; ++i)
        lib.push_back(title("Pop", i % 2 ? "B" : "A", "T" + std::to_string(i), "f" + std::to_string(i)));
    start(lib);
    openTree();
    QTreeWidget* tree = w->TreeView1;
    QTreeWidgetItem* soul = tree->topLevelItem(1);
    tree->setCurrentItem(soul);
    QTest::keyClick(tree, Qt::Key_Asterisk);
    // Star on the small genre opens every level, one node each, down to the folder.
    ASSERT_EQ(soul->childCount(), 1);
    ASSERT_EQ(soul->child(0)->childCount(), 1);
    ASSERT_EQ(soul->child(0)->child(0)->childCount(), 1);
    EXPECT_EQ(soul->child(0)->child(0)->child(0)->childCount(), 1);  // down to the folder

    QTreeWidgetItem* pop = tree->topLevelItem(0);
    tree->setCurrentItem(pop);
    QTest::keyClick(tree, Qt::Key_Asterisk);
    EXPECT_TRUE(pop->isExpanded());
    // The artists alternate on every record, so each record starts a new artist node, 600 in all.
    // Star then opens only the genre and leaves these nodes closed and empty.
    ASSERT_EQ(pop->childCount(), 600);
    EXPECT_EQ(pop->child(0)->childCount(), 0);
    EXPECT_FALSE(pop->child(0)->isExpanded());
}

TEST_F(TreeWindow, DoubleClickPlaysTheFoundListsCurrentRowAndChangesNothingElse) {
    start({title("Pop", "A", "X", "a1.mp3", "/m/a"), title("Pop", "B", "Y", "b1.mp3", "/m/b")});
    openTree();
    w->gefunden.append();
    w->gefunden.set(qv::field::kTitel, "Y   ");
    w->gefunden.set(qv::field::kInterpret, " B ");
    w->gefunden.set(qv::field::kGenre, "Pop");
    w->gefunden.set(qv::field::kName, "b1.mp3  ");
    w->gefunden.set(qv::field::kPfad, "/m/b ");
    w->gefunden.append();
    w->gefunden.set(qv::field::kTitel, "Bl\xe4ue");  // Windows-1252
    w->gefunden.set(qv::field::kInterpret, "C");
    w->gefunden.set(qv::field::kGenre, "Jazz");
    w->gefunden.set(qv::field::kName, "c\xe4.mp3");
    w->gefunden.set(qv::field::kPfad, "/m/c");
    // Found-list rows are numbered from 1, so row 1 is the B title. It plays although the node
    // clicked is Pop.
    w->gefunden.setCurrent(1);
    const QString folder = QDir::currentPath();
    w->state.abspielquelle = Abspielquelle::Playliste;
    w->state.abspielposition = 7;

    // The node under the mouse shows another title; the found list's row plays.
    w->TreeView1->setCurrentItem(w->TreeView1->topLevelItem(0));
    const QRect node = w->TreeView1->visualItemRect(w->TreeView1->topLevelItem(0));
    QTest::mouseDClick(w->TreeView1->viewport(), Qt::LeftButton, {}, node.center());
    // The path is the trimmed folder, a slash and the trimmed name. The display joins trimmed
    // title, artist and genre with single spaces.
    ASSERT_EQ(fx.fakes.player->played, QStringList("/m/b/b1.mp3"));
    EXPECT_EQ(w->anzeige->text(), "Y B Pop");

    w->gefunden.setCurrent(2);
    w->TreeView1_OnLButtonDblClk();
    // Bytes stored as Windows-1252 reach both the player path and the display as the same
    // characters.
    EXPECT_EQ(fx.fakes.player->played.last(), QString::fromUtf8("/m/c/cä.mp3"));
    EXPECT_EQ(w->anzeige->text(), QString::fromUtf8("Bläue C Jazz"));

    // The play source and position, the found-list flag, the working folder and the kIstschon
    // flags in both tables are all left as they were.
    EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Playliste);
    EXPECT_EQ(w->state.abspielposition, 7);
    EXPECT_FALSE(w->state.fundlisteAktiv);
    EXPECT_EQ(QDir::currentPath(), folder);
    EXPECT_FALSE(w->gefunden.getLogicalAt(1, qv::field::kIstschon));
    for (uint32_t r = 1; r <= 2; ++r) EXPECT_EQ(liste().peekRaw(r, qv::field::kIstschon), "F");
}

TEST_F(TreeWindow, DoubleClickWithAnEmptyFoundListPlaysNothing) {
    start({title("Pop", "A", "X", "a1.mp3")});
    openTree();
    w->anzeige->setText("vorher");
    // With no found-list row there is nothing to play, and the display keeps its old text.
    w->TreeView1_OnLButtonDblClk();
    EXPECT_TRUE(fx.fakes.player->played.isEmpty());
    EXPECT_EQ(w->anzeige->text(), "vorher");
}

}  // namespace
