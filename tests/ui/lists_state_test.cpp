// Which left list is shown, the toggle, "Suchen (S)", the focus handlers with their
// editing buttons and work areas, the column headers and the played mark.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <functional>

#include "support/window_actions.h"
#include "support/window_fixture.h"
#include "logic/tabledefs.h"

namespace {

using qvtest::clickInto;
using qvtest::Record;
using qvtest::searchFor;
using qvtest::title;

// Five records whose order differs in every column.
std::vector<Record> library() {
    // Values a to e are spread so each sorted column puts e.mp3 on its own row; c.mp3 and e.mp3
    // are played.
    return {title("c.mp3", "/e", "b", "d", "a", "c", true), title("a.mp3", "/d", "e", "c", "b", "d"),
            title("e.mp3", "/c", "a", "b", "c", "e", true), title("b.mp3", "/b", "d", "a", "d", "a"),
            title("d.mp3", "/a", "c", "e", "e", "b")};
}

// Every test starts with this five-title library and a two-title playlist, and with the playback
// timer stopped.
class ListsTest : public ::testing::Test {
protected:
    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;

    void SetUp() override {
        fx.library(library());
        fx.playlist({{{qv::field::kName, "p1.mp3"}, {qv::field::kNr, "1"}},
                     {{qv::field::kName, "p2.mp3"}, {qv::field::kNr, "2"}}});
        w = fx.start();
        ASSERT_TRUE(w && !w->loadFailed());
        w->Timer1->stop();
    }

    QString focus() const { return qvtest::focusName(w); }
    // Names the single visible left grid; "both or none" shows a state in which the two grids are
    // not kept apart.
    QString leftGrid() const {
        if (w->mp3liste->isVisible() && !w->fundliste->isVisible()) return "library";
        if (w->fundliste->isVisible() && !w->mp3liste->isVisible()) return "found";
        return "both or none";
    }
    // Visible editing buttons: I A for the left lists, W X Y for the playlist.
    QString buttons() const {
        // One letter per visible editing button, in a fixed order, so a test compares the whole
        // set at once.
        QString s;
        if (w->Button_einfuegen->isVisible()) s += "I";
        if (w->Button_anheangen->isVisible()) s += "A";
        if (w->Button_rechts_raus->isVisible()) s += "W";
        if (w->Button_nach_oben->isVisible()) s += "X";
        if (w->Button_nach_unten->isVisible()) s += "Y";
        return s;
    }
};

// ---------------------------------------------------------------------------------------
// Switching the left list

struct SwitchCase {
    // One event: its name, the steps run on a freshly started window, and the expected left grid,
    // flag, toggle caption and focus.
    const char* what;
    std::function<void(Playerlos*)> steps;
    const char* left;
    bool flag;
    const char* caption;
    const char* focus;
};

// Each case runs on its own ListsTest window, so no state leaks from one case into the next.
class SwitchTest : public ListsTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, StateAfterEvent) {
    const SwitchCase& c = GetParam();
    c.steps(w);
    EXPECT_EQ(leftGrid(), c.left);
    EXPECT_EQ(w->state.fundlisteAktiv, c.flag);
    EXPECT_EQ(w->button_umschalten->text(), c.caption);
    EXPECT_EQ(focus(), c.focus);
}

INSTANTIATE_TEST_SUITE_P(
    Events, SwitchTest,
    ::testing::Values(SwitchCase{"start", [](Playerlos*) {}, "library", false, "Umschalten (Q)", "library"},
                      SwitchCase{"search with text", [](Playerlos* w) { searchFor(w, "mp3"); }, "found", true,
                                 "Umschalten (Q)", "found"},
                      SwitchCase{"search with empty text", [](Playerlos* w) { searchFor(w, "  "); }, "library", false,
                                 "Umschalten (Q)", "playlist"},
                      SwitchCase{"Suchen (S) after a search",
                                 [](Playerlos* w) {
                                     searchFor(w, "mp3");
                                     // Suchen (S) shows the library and puts the focus into the
                                     // search field but leaves the flag true.
                                     QTest::mouseClick(w->Button_suchen, Qt::LeftButton);
                                 },
                                 "library", true, "Umschalten (Q)", "search"},
                      SwitchCase{"toggle while the flag is false",
                                 [](Playerlos* w) { QTest::mouseClick(w->button_umschalten, Qt::LeftButton); }, "found",
                                 true, "Alle Titel (Q)", "found"},
                      SwitchCase{"toggle while the flag is true",
                                 [](Playerlos* w) {
                                     // The search sets the flag, so the toggle brings the library,
                                     // clears the flag and offers the found list.
                                     searchFor(w, "mp3");
                                     QTest::mouseClick(w->button_umschalten, Qt::LeftButton);
                                 },
                                 "library", false, "Suchliste (Q)", "library"},
                      SwitchCase{"toggle twice",
                                 [](Playerlos* w) {
                                     // With the flag false at start the first click brings the
                                     // found list even without a search; the second brings the
                                     // library back.
                                     QTest::mouseClick(w->button_umschalten, Qt::LeftButton);
                                     QTest::mouseClick(w->button_umschalten, Qt::LeftButton);
                                 },
                                 "library", false, "Suchliste (Q)", "library"},
                      // The toggle follows the flag, not the visible grid.
                      SwitchCase{"search, Suchen (S), empty search, toggle",
                                 [](Playerlos* w) {
                                     // The flag stays true through Suchen (S) and the empty search
                                     // although the library is shown, so the toggle still goes to
                                     // the library and clears it.
                                     searchFor(w, "mp3");
                                     QTest::mouseClick(w->Button_suchen, Qt::LeftButton);
                                     w->suchen->setText("");
                                     // The click into the playlist takes the focus from the search
                                     // field, which runs the search with the empty text.
                                     clickInto(w->eigeneliste->view()->viewport());
                                     QTest::mouseClick(w->button_umschalten, Qt::LeftButton);
                                 },
                                 "library", false, "Suchliste (Q)", "library"},
                      SwitchCase{"click on a found row",
                                 [](Playerlos* w) {
                                     searchFor(w, "mp3");  // the found grid has the focus already
                                     // The flag is cleared by hand; as the grid already has the
                                     // focus, the click on row 1 itself must set it again.
                                     w->state.fundlisteAktiv = false;
                                     QTableView* v = w->fundliste->view();
                                     QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                                                       v->visualRect(v->model()->index(1, 0)).center());
                                 },
                                 "found", true, "Umschalten (Q)", "found"}),
    [](const auto& row) {
        // Test names are built from the case names with every non-alphanumeric character turned
        // into '_', as gtest wants for parameter names.
        std::string n = row.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(ListsTest, SuchenButtonShowsTheLibraryFromItsFirstRecord) {
    searchFor(w, "mp3");
    xbase::Table* liste = w->tables.area(qv::kAreaListe);
    // The library is moved off its first record and the playlist's area selected, so the button
    // has both to undo.
    liste->goBottom();
    w->tables.select(qv::kAreaPlayliste);
    QTest::mouseClick(w->Button_suchen, Qt::LeftButton);
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
    // In order `such`, A.MP3 is record 2 and comes first, shown as row 0 of the grid.
    EXPECT_EQ(liste->recno(), 2u);  // order `such`: A.MP3 first
    EXPECT_EQ(w->mp3liste->currentRowIndex(), 0);
    // The buttons still follow the found grid, which had the focus last.
    EXPECT_EQ(buttons(), "IA");
}

TEST_F(ListsTest, ToggleToTheLibrarySelectsWorkAreaOne) {
    searchFor(w, "mp3");
    w->tables.select(qv::kAreaPlayliste);
    w->button_umschalten_OnClick();
    // The toggle to the library also selects its work area, 1.
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
}

// ---------------------------------------------------------------------------------------
// Focus handlers

TEST_F(ListsTest, FocusHandlersSetButtonsWorkAreaAndFlag) {
    struct Case {
        const char* grid;
        int areaBefore;
        bool flagBefore;
        const char* buttons;
        int areaAfter;
        bool flagAfter;
    };
    const Case cases[] = {
        {"library", 2, true, "IA", 1, true},    // selects area 1, keeps the flag
        {"found", 2, false, "IA", 2, true},     // sets the flag, keeps the area
        {"playlist", 1, true, "WXY", 1, true},  // neither
        {"playlist", 2, false, "WXY", 2, false},
    };
    for (const Case& c : cases) {
        // Start from the other set of buttons, with the focus on no grid.
        w->playname->setFocus(Qt::MouseFocusReason);
        // The focus handler of another grid is called directly to show the other set of buttons,
        // so the click has to change them.
        if (QString(c.grid) == "playlist")
            w->mp3liste_OnSetFocus();
        else
            w->eigeneliste_OnSetFocus();
        w->tables.select(c.areaBefore);
        w->state.fundlisteAktiv = c.flagBefore;
        DataGrid* g = QString(c.grid) == "library" ? w->mp3liste
                      : QString(c.grid) == "found" ? w->fundliste
                                                   : w->eigeneliste;
        // The found grid may be hidden at this point, and a hidden grid takes no click.
        g->show();
        clickInto(g->view()->viewport());
        EXPECT_EQ(focus(), c.grid);
        EXPECT_EQ(buttons(), c.buttons) << c.grid;
        EXPECT_EQ(w->tables.selected(), c.areaAfter) << c.grid;
        EXPECT_EQ(w->state.fundlisteAktiv, c.flagAfter) << c.grid;
    }
}

// After loading, the left lists' buttons are shown and the library's area is selected.
TEST_F(ListsTest, LoadEndsWithTheLeftListButtons) {
    EXPECT_EQ(buttons(), "IA");
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
}

// ---------------------------------------------------------------------------------------
// Column headers of the library grid

void clickHeader(DataGrid* g, int column) {
    QHeaderView* h = g->view()->horizontalHeader();
    // Clicks the middle of the column's header section.
    const int x = h->sectionViewportPosition(column) + h->sectionSize(column) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
}

TEST_F(ListsTest, HeaderClickSortsWithoutMovingTheRecord) {
    QHeaderView* h = w->mp3liste->view()->horizontalHeader();
    // The sections are narrowed so all eight lie inside the header's viewport.
    h->resizeSection(0, 60);  // every header within reach of the click
    for (int c = 1; c < 8; ++c) h->resizeSection(c, 40);
    xbase::Table* liste = w->tables.area(qv::kAreaListe);
    // Record 3 is e.mp3, which has to stay current through every sort.
    liste->go(3);  // e.mp3
    w->mp3liste->refresh();

    // Columns left to right: Name Titel Interpret Album Genre Datum Pfad Istschon.
    // 0 means no handler: the order set before stays.
    struct Case {
        int column;
        int order;
        int row;  // row of e.mp3 in the new order
    };
    // Each case gives the order set by a header and e.mp3's row in it; e.g. Titel sorts e.mp3
    // first, as its title "a" is the smallest, so row 0.
    const Case cases[] = {{0, 1, 4}, {1, 3, 0}, {2, 4, 1}, {3, 5, 2}, {4, 6, 4}, {5, 0, 4}, {6, 2, 2}, {7, 0, 2}};
    int expectedOrder = liste->order();
    int expectedRow = w->mp3liste->currentRowIndex();
    for (const Case& c : cases) {
        // The playlist's area is selected before each click so the handler's switch back to area 1
        // can be seen.
        w->tables.select(qv::kAreaPlayliste);
        clickHeader(w->mp3liste, c.column);
        if (c.order) {
            expectedOrder = c.order;
            expectedRow = c.row;
            EXPECT_EQ(w->tables.selected(), qv::kAreaListe) << c.column;
        }
        EXPECT_EQ(liste->order(), expectedOrder) << c.column;
        // Sorting keeps the record; only its row in the grid changes with the order.
        EXPECT_EQ(liste->recno(), 3u) << c.column;
        EXPECT_EQ(w->mp3liste->currentRowIndex(), expectedRow) << c.column;
    }
    // The grid shows the neighbours in the new order (order `pfad`: /a /b /c ...).
    EXPECT_EQ(w->mp3liste->view()->model()->index(0, 0).data().toString().trimmed(), "d.mp3");
}

TEST_F(ListsTest, HeadersOfTheOtherGridsChangeNothing) {
    searchFor(w, "mp3");
    xbase::Table* liste = w->tables.area(qv::kAreaListe);
    const int order = liste->order();
    const uint32_t rec = liste->recno();
    // Header clicks on the found grid and the playlist sort nothing.
    for (int c = 0; c < 8; ++c) clickHeader(w->fundliste, c);
    for (int c = 0; c < 8; ++c) clickHeader(w->eigeneliste, c);
    EXPECT_EQ(liste->order(), order);
    EXPECT_EQ(liste->recno(), rec);
    // The found list keeps its `such` order, with a.mp3 first.
    EXPECT_EQ(w->gefunden.getAt(1, qv::field::kName).substr(0, 5), "a.mp3");
}

// ---------------------------------------------------------------------------------------
// Played mark

TEST_F(ListsTest, PlayedMarkInTheNameColumns) {
    // The played mark is the icon at index 16, identified by its cache key.
    const qint64 mark = w->ImageList1[16].cacheKey();
    // One character per row: '.' for no icon, '*' for the played mark, '?' for any other icon;
    // every column but the name must be without an icon.
    auto marks = [mark](DataGrid* g) {
        QString s;
        const auto* m = g->view()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QVariant icon = m->index(r, 0).data(Qt::DecorationRole);
            if (!icon.isValid())
                s += ".";
            else
                s += icon.value<QIcon>().cacheKey() == mark ? "*" : "?";
            for (int c = 1; c < m->columnCount(); ++c) EXPECT_FALSE(m->index(r, c).data(Qt::DecorationRole).isValid());
        }
        return s;
    };
    // Order `name`: a b c d e; c and e are played.
    EXPECT_EQ(marks(w->mp3liste), "..*.*");
    searchFor(w, "mp3");
    EXPECT_EQ(marks(w->fundliste), "..*.*");

    // Cleared marks are no longer drawn.
    xbase::Table* liste = w->tables.area(qv::kAreaListe);
    // Record 1 is c.mp3; it is also found record 3, as the found list is in `such` order a b c d
    // e.
    liste->go(1);
    liste->putLogical(qv::field::kIstschon, false);
    w->gefunden.setCurrent(3);
    w->gefunden.setLogical(qv::field::kIstschon, false);
    // The grids draw the changed marks only after a refresh.
    w->mp3liste->refresh();
    w->fundliste->refresh();
    EXPECT_EQ(marks(w->mp3liste), "....*");
    EXPECT_EQ(marks(w->fundliste), "....*");
}

}  // namespace

namespace {

// Enter in the search field clicks the default button and then moves the focus on; the
// field loses the focus on the way, which runs the search.
TEST_F(ListsTest, EnterInTheSearchFieldSearches) {
    w->suchen->setFocus(Qt::MouseFocusReason);
    w->suchen->setText("a.mp3");
    // Return triggers the default button, and the focus then leaves the field, which runs the
    // search for "a.mp3".
    QTest::keyClick(w->suchen, Qt::Key_Return);
    EXPECT_EQ(leftGrid(), "found");
    EXPECT_NE(focus(), "search");
    ASSERT_EQ(w->gefunden.count(), 1);
    EXPECT_EQ(w->gefunden.getAt(1, qv::field::kName).substr(0, 5), "a.mp3");
    EXPECT_TRUE(w->state.fundlisteAktiv);
    // As with every search, the library's order is now `such`.
    EXPECT_EQ(w->tables.area(qv::kAreaListe)->order(), qv::kOrderSuch);
}

}  // namespace
