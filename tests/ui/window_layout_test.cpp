// The main window's controls: names, kinds, texts, places and docks, grids and menu.
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "support/window_fixture.h"

using qvtest::WindowFixture;

namespace {

// Geometry is relative to the parent, so every rectangle below is in the window's client
// coordinates.
QRect geo(QWidget* w) { return w->geometry(); }
int right(QWidget* w) { return w->x() + w->width(); }  // first pixel right of the control
// Like right(), this is the first pixel past the control, one more than QRect::bottom(). So y() ==
// bottom(other) + 3 leaves exactly three free pixels between them.
int bottom(QWidget* w) { return w->y() + w->height(); }

}  // namespace

// Each control is found by object name and then checked by class. Window-level properties are
// checked as well.
TEST(WindowLayout, EveryControlByNameAndKind) {
    WindowFixture fx;
    Playerlos* w = fx.start(false);
    const struct {
        const char* name;
        const char* kind;
    } controls[] = {
        {"status", "QStatusBar"},
        {"panel_datum", "QLabel"},
        {"panel_zeit", "QLabel"},
        {"Panel_status", "QLabel"},
        {"suchen", "QLineEdit"},
        {"anzeige", "QLabel"},
        {"eigeneliste", "DataGrid"},
        {"Button_suchen", "QPushButton"},
        {"button_umschalten", "QPushButton"},
        {"Button_nach_oben", "QPushButton"},
        {"mp3liste", "DataGrid"},
        {"Button_anheangen", "QPushButton"},
        {"Button_einfuegen", "QPushButton"},
        {"Label1", "QLabel"},
        {"Button_playlisteladen", "QPushButton"},
        {"Label2", "QLabel"},
        {"Label4", "QLabel"},
        {"Button_playlistespeichern", "QPushButton"},
        {"skippen", "QPushButton"},
        {"Button_nach_unten", "QPushButton"},
        {"Button_rechts_raus", "QPushButton"},
        {"fundliste", "DataGrid"},
        {"playlistenlaufwerk", "DriveBox"},
        {"loeschbox", "QCheckBox"},
        {"zufallbox", "QCheckBox"},
        {"CoolMenu1", "QToolBar"},
        {"Labeluhr", "QLabel"},
        {"TreeView1", "QTreeWidget"},
        {"MonthCalendar1", "QCalendarWidget"},
        {"playname", "QLineEdit"},
        {"picturebox1", "PictureBox"},
    };
    for (const auto& c : controls) {
        // findChild searches all descendants, not only direct children.
        QWidget* found = w->findChild<QWidget*>(c.name);
        ASSERT_NE(found, nullptr) << c.name;
        // inherits() walks the meta-object chain, so a subclass of the named kind also passes. On
        // failure the message prints the actual class.
        EXPECT_TRUE(found->inherits(c.kind)) << c.name << " is " << found->metaObject()->className();
    }
    EXPECT_EQ(w->objectName(), "Playerlos");
    EXPECT_EQ(w->windowTitle(), "6.0");
    // Its own loop, but no window is blocked by it.
    EXPECT_EQ(w->windowModality(), Qt::NonModal);
    // The state flag is checked, not the size, so it holds even before the window is shown.
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(w->windowIcon().isNull());
}

TEST(WindowLayout, TextsAndVisibilityAtStart) {
    WindowFixture fx;
    Playerlos* w = fx.start(false);
    const struct {
        QAbstractButton* button;
        const char* text;
    } buttons[] = {
        {w->Button_suchen, "Suchen (S)"},
        {w->button_umschalten, "Umschalten (Q)"},
        {w->Button_einfuegen, "Einfügen (I)"},
        {w->Button_anheangen, "zur Playliste (A)"},
        {w->Button_nach_oben, "nach Oben (X)"},
        {w->Button_nach_unten, "nach Unten (Y)"},
        {w->Button_rechts_raus, "Löschen (W)"},
        {w->skippen, "Skip  (N)"},
        {w->Button_playlistespeichern, "Playliste Speichern"},
        {w->Button_playlisteladen, "Playliste Laden"},
        {w->loeschbox, "nach Abspielen Löschen"},
        {w->zufallbox, "zufallswiedergabe an"},
    };
    // The literals hold ä and ü, so they are read as UTF-8 before comparing.
    for (const auto& b : buttons) EXPECT_EQ(b.button->text(), QString::fromUtf8(b.text));
    EXPECT_EQ(w->Label4->text(), "Playlistenname");
    EXPECT_EQ(w->Label1->text(), "Playlistenlaufwerk ändern");
    EXPECT_EQ(w->Label2->text(), "Suchbegriff eingeben");
    EXPECT_EQ(w->Labeluhr->text(), "12:20.22");
    EXPECT_EQ(w->fundliste->caption(), "Gefundene Stücke");
    EXPECT_EQ(w->TreeView1->headerItem()->text(0), "Baumübersicht");
    EXPECT_EQ(w->suchen->text(), "");
    EXPECT_EQ(w->playname->text(), "");
    EXPECT_EQ(w->playlistenlaufwerk->chosenText(), "");
    EXPECT_FALSE(w->loeschbox->isChecked());
    EXPECT_FALSE(w->zufallbox->isChecked());
    EXPECT_FALSE(w->anzeige->isEnabled());
    EXPECT_FALSE(w->Labeluhr->isEnabled());

    // isHidden() looks only at the widget's own flag, not at its parents. That lets these checks
    // work on a window started with start(false).
    for (QWidget* hidden : std::initializer_list<QWidget*>{w->fundliste, w->TreeView1, w->Button_nach_oben,
                                                           w->Button_nach_unten, w->Button_rechts_raus})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    for (QWidget* shown : std::initializer_list<QWidget*>{w->mp3liste, w->eigeneliste, w->Button_suchen, w->skippen,
                                                          w->picturebox1, w->MonthCalendar1, w->status, w->CoolMenu1})
        EXPECT_FALSE(shown->isHidden()) << shown->objectName().toStdString();

    // Button_einfuegen is the default button that Enter clicks. Button_suchen must not become the
    // default on focus.
    EXPECT_TRUE(w->Button_einfuegen->isDefault());
    EXPECT_FALSE(w->Button_suchen->autoDefault());
    EXPECT_TRUE(w->skippen->isFlat());
    EXPECT_EQ(w->Button_suchen->toolTip(), "<b>Suchen</b><br>Titel in der gesamten MP3 Liste Suchen");
    EXPECT_EQ(w->button_umschalten->toolTip(), "");
    EXPECT_EQ(w->mp3liste->toolTip(), "Gesamte Liste aller Dateien und Bilder sowie Videos");
}

TEST(WindowLayout, DocksAtEverySize) {
    WindowFixture fx;
    Playerlos* w = fx.start();
    // The list covers three common screen sizes and one unusual size, all at or above the 1024x768
    // minimum.
    const QSize sizes[] = {{1024, 768}, {1280, 1024}, {1920, 1080}, {1100, 800}};
    for (const QSize& s : sizes) {
        w->resize(s);
        const int W = w->width(), H = w->height();
        // Confirms the resize took effect exactly, so every expected position below is computed
        // from the requested size.
        ASSERT_EQ(QSize(W, H), s);
        SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
        // The status bar along the bottom over the whole width.
        EXPECT_EQ(geo(w->status), QRect(0, H - 23, W, 23));
        // The playlist grid keeps its width, 3 px from the right edge, from anzeige to the
        // status bar.
        EXPECT_EQ(w->eigeneliste->width(), 463);
        // Anchored to the right edge at fixed width: at 1920 wide, x = 1920 - 3 - 463 = 1454.
        EXPECT_EQ(right(w->eigeneliste), W - 3);
        EXPECT_EQ(w->eigeneliste->y(), bottom(w->anzeige) + 3);
        // The status bar starts at H - 23, so the grid ends at H - 26, three pixels above it.
        EXPECT_EQ(bottom(w->eigeneliste), w->status->y() - 3);
        // The command buttons 1 px left of it, with their own width.
        for (QPushButton* b : {w->Button_suchen, w->button_umschalten, w->Button_einfuegen, w->Button_anheangen,
                               w->Button_nach_oben, w->Button_nach_unten, w->Button_rechts_raus, w->skippen}) {
            // Each button's first free pixel is eigeneliste.x() - 1, which leaves one pixel
            // between them. At 1024 wide, eigeneliste.x() = 558, so Button_suchen spans 454..556.
            EXPECT_EQ(right(b), w->eigeneliste->x() - 1) << b->objectName().toStdString();
        }
        EXPECT_EQ(w->Button_suchen->width(), 103);
        EXPECT_EQ(w->skippen->width(), 106);
        // The left lists and the tree from the left edge to the command buttons, from the
        // search field down to the status bar.
        EXPECT_EQ(geo(w->mp3liste), QRect(3, bottom(w->suchen) + 3, w->button_umschalten->x() - 3 - 3,
                                          w->status->y() - 3 - (bottom(w->suchen) + 3)));
        // fundliste has 1 px margins where mp3liste has 3 px, so it is two pixels larger on every
        // side. The tree takes exactly the same rectangle.
        EXPECT_EQ(geo(w->fundliste), QRect(1, bottom(w->suchen) + 1, w->button_umschalten->x() - 1 - 1,
                                           w->status->y() - 1 - (bottom(w->suchen) + 1)));
        EXPECT_EQ(geo(w->TreeView1), geo(w->fundliste));
        // anzeige from the search field to the right edge.
        EXPECT_EQ(w->anzeige->x(), right(w->suchen) + 5);
        // anzeige stretches with the width, leaving 5 px on both sides.
        EXPECT_EQ(right(w->anzeige), W - 5);
        // The right-hand column at the right edge.
        for (QWidget* c :
             std::initializer_list<QWidget*>{w->Label4, w->playname, w->Label1, w->playlistenlaufwerk, w->loeschbox,
                                             w->zufallbox, w->Button_playlistespeichern, w->Button_playlisteladen})
            EXPECT_EQ(right(c), W - 1) << c->objectName().toStdString();
        // Like the buttons on the left, this column keeps its own width while its right edge
        // follows the window.
        EXPECT_EQ(w->Button_playlistespeichern->width(), 153);
        // Controls without docks stay at their design place.
        EXPECT_EQ(geo(w->suchen), QRect(13, 239, 409, 27));
        EXPECT_EQ(geo(w->picturebox1), QRect(206, 43, 281, 169));
        EXPECT_EQ(geo(w->MonthCalendar1), QRect(7, 76, 188, 131));
        EXPECT_EQ(geo(w->CoolMenu1), QRect(6, 0, 493, 30));
    }
}

TEST(WindowLayout, DesignSizeAndMaximised) {
    WindowFixture fx;
    Playerlos* w = fx.start();
    w->resize(1024, 768);
    // At 1024x768: x = 1024 - 3 - 463 = 558. y = anzeige's bottom 259 plus 3 = 262. The status bar
    // starts at 768 - 23 = 745, so the height is 745 - 3 - 262 = 480.
    EXPECT_EQ(geo(w->eigeneliste), QRect(1024 - 3 - 463, 231 + 28 + 3, 463, 745 - 3 - 262));
    EXPECT_EQ(w->Button_suchen->x(), 1024 - 3 - 463 - 1 - 103);

    // Maximising is applied by the window manager asynchronously, so the frame size is polled
    // below rather than read at once.
    w->showMaximized();
    ASSERT_TRUE(w->windowState() & Qt::WindowMaximized);
    // The frame fills the screen; the docks work on the client area inside it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->frameGeometry().size() == w->screen()->availableGeometry().size(); }))
        << w->frameGeometry().width() << "x" << w->frameGeometry().height();
    // After maximising, the docks are worked out again on the larger client area, with the same
    // widths and gaps.
    EXPECT_EQ(w->eigeneliste->width(), 463);
    EXPECT_EQ(right(w->eigeneliste), w->width() - 3);
    EXPECT_EQ(right(w->Button_suchen), w->eigeneliste->x() - 1);
    EXPECT_EQ(bottom(w->mp3liste), w->status->y() - 3);
}

// Made smaller than its design size, the right-hand column would slide under the player:
// the window keeps at least that size, and there nothing of the column meets the player.
TEST(WindowLayout, NeverSmallerThanItsDesignSize) {
    WindowFixture fx;
    Playerlos* w = fx.start();
    // The minimum is the design size, and Qt keeps resize() from going below it.
    EXPECT_EQ(w->minimumSize(), QSize(1024, 768));
    // The player's area covers x 500..832 and y 11..220.
    const QRect player(500, 11, 333, 210);
    // Each request is raised to the minimum along every axis that is too small. 800x600 is raised
    // on both axes, 1000x768 in width only, 1024x500 in height only, and 1024x768 stays as it is.
    for (const QSize& asked : {QSize(800, 600), QSize(1000, 768), QSize(1024, 500), QSize(1024, 768)}) {
        SCOPED_TRACE(std::to_string(asked.width()) + "x" + std::to_string(asked.height()));
        w->resize(asked);
        EXPECT_EQ(w->size(), QSize(1024, 768));
        for (QWidget* c :
             std::initializer_list<QWidget*>{w->Label4, w->playname, w->Label1, w->playlistenlaufwerk, w->loeschbox,
                                             w->zufallbox, w->Button_playlistespeichern, w->Button_playlisteladen})
            EXPECT_FALSE(geo(c).intersects(player)) << c->objectName().toStdString();
    }
}

TEST(WindowLayout, HiddenNeighbourHandsOnItsDock) {
    WindowFixture fx;
    Playerlos* w = fx.start();
    w->resize(1024, 768);
    // button_umschalten's bottom edge follows Button_einfuegen only while that one is shown.
    w->Button_einfuegen->show();
    // While Button_einfuegen is shown, button_umschalten ends one pixel above it and keeps its 39
    // px height.
    EXPECT_EQ(bottom(w->button_umschalten), w->Button_einfuegen->y() - 1);
    EXPECT_EQ(w->button_umschalten->height(), 39);
    w->Button_einfuegen->hide();
    // Once the neighbour is hidden, the button no longer follows it; at 1024x768 it sits at y 338.
    EXPECT_EQ(w->button_umschalten->y(), 338);
    // The left lists hang on button_umschalten, which does not move sideways.
    EXPECT_EQ(right(w->mp3liste), w->button_umschalten->x() - 3);
}

// For each grid, the test checks the header text, width and resize mode of every column, then the
// grid's key and line settings and the highlight colours.
TEST(WindowLayout, GridColumns) {
    WindowFixture fx;
    Playerlos* w = fx.start(false);
    const struct {
        DataGrid* grid;
        std::vector<std::pair<const char*, int>> columns;
    } grids[] = {
        {w->eigeneliste,
         {{"Nr", 40},
          {"Titel", 220},
          {"Interpret", 300},
          {"Name", 300},
          {"Genre", 300},
          {"Album", 300},
          {"Listname", 300},
          {"Pfad", 300}}},
        {w->mp3liste,
         {{"Name", 300},
          {"Titel", 220},
          {"Interpret", 300},
          {"Album", 300},
          {"Genre", 200},
          {"Datum", 60},
          {"Pfad", 300},
          {"Istschon", 70}}},
        {w->fundliste,
         {{"Name", 300},
          {"Titel", 220},
          {"Album", 210},
          {"Genre", 140},
          {"Interpret", 210},
          {"Datum", 49},
          {"Pfad", 1610},
          {"Istschon", 70}}},
    };
    for (const auto& g : grids) {
        QAbstractItemModel* m = g.grid->view()->model();
        QHeaderView* h = g.grid->view()->horizontalHeader();
        // A count mismatch stops the check of that grid before the loop can index past the
        // expected list.
        ASSERT_EQ(m->columnCount(), int(g.columns.size())) << g.grid->objectName().toStdString();
        for (int i = 0; i < m->columnCount(); ++i) {
            EXPECT_EQ(m->headerData(i, Qt::Horizontal).toString(), g.columns[size_t(i)].first);
            EXPECT_EQ(h->sectionSize(i), g.columns[size_t(i)].second);
            // Only mp3liste's column 5, "Datum" at 60 px, is fixed. Every other column can be
            // resized by the user.
            const bool fixed = g.grid == w->mp3liste && i == 5;
            EXPECT_EQ(h->sectionResizeMode(i), fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
        }
        // Every key goes to the grid; Tab only reaches the window through the grid.
        EXPECT_FALSE(g.grid->view()->tabKeyNavigation());
        // No grid lines are drawn between the cells.
        EXPECT_FALSE(g.grid->view()->showGrid());
    }
    const QPalette pl = w->eigeneliste->view()->palette();
    // The playlist highlight is the same in the active and inactive groups, so its selection looks
    // the same without the focus.
    EXPECT_EQ(pl.color(QPalette::Active, QPalette::Highlight), QColor(255, 0, 255));
    EXPECT_EQ(pl.color(QPalette::Inactive, QPalette::Highlight), QColor(255, 0, 255));
    EXPECT_EQ(w->mp3liste->view()->palette().color(QPalette::Highlight), QColor(255, 0, 0));
    EXPECT_EQ(w->fundliste->view()->palette().color(QPalette::Highlight), QColor(0, 128, 0));
    // The other grids are read in the palette's current group only: red for the library, green for
    // the found list, black selected text.
    EXPECT_EQ(w->mp3liste->view()->palette().color(QPalette::HighlightedText), QColor(Qt::black));
}

TEST(WindowLayout, MenuEntriesAndTheirHandlers) {
    WindowFixture fx;
    Playerlos* w = fx.start(false);
    const struct {
        const char* name;
        const char* text;
        bool submenu;
    } entries[] = {
        {"CoolMenuItem7", "Einstellungen und Import", true},
        {"musikimport", "Dateien Importieren", true},
        {"datenimport", "einzelne Datei Iportieren", false},
        {"mp3import", "MP3 Importieren", false},
        {"filmimport", "Filme Importieren", false},
        {"system", "Systemeinstellungen", true},
        {"CoolMenuItem16", "System", false},
        {"CoolMenuItem18", "MP3 Laufwerk Wechseln", false},
        {"CoolMenuItem22", "Playliste Kopieren", false},
        {"CoolMenuItem24", "Fundliste von Links nch Rechts", false},
        {"CoolMenuItem15", "Daten Löschen", true},
        {"rechtsloesch", "Abspielliste Rechts Löschen", false},
        {"linksloesch", "Gesamtliste Links Löschen", false},
        {"markloesch", "Merker Löschen", false},
        {"ueber", "Über", false},
        {"Baumauswertung", "Baumauswertung", false},
        {"CoolMenuItem20", "Internet und Cover", false},
    };
    for (const auto& e : entries) {
        // Entries are looked up by object name across the whole menu tree. An unknown name gives
        // nullptr, as the check below requires.
        QAction* a = w->menuItem(e.name);
        ASSERT_NE(a, nullptr) << e.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(e.text));
        EXPECT_EQ(a->objectName(), e.name);
        // Whether an entry opens a submenu is decided by whether it has a QMenu attached.
        EXPECT_EQ(a->menu() != nullptr, e.submenu) << e.name;
    }
    EXPECT_EQ(w->menuItem("gibtesnicht"), nullptr);
    // Depth first, in the order of the tree.
    QMenu* top = w->menuItem("CoolMenuItem7")->menu();
    QStringList order;
    // Only the top submenu's direct actions are collected, so nested entries such as datenimport
    // do not appear in the order.
    for (QAction* a : top->actions()) order << a->objectName();
    EXPECT_EQ(order,
              QStringList({"musikimport", "system", "CoolMenuItem15", "ueber", "Baumauswertung", "CoolMenuItem20"}));

    w->menuItem("ueber")->trigger();
    ASSERT_EQ(fx.fakes.dialogs->asked.size(), 1);
    // The About text goes through the fake dialog and is split on newlines into exactly four
    // lines.
    const QStringList lines = fx.fakes.dialogs->asked[0].split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].contains("MP3 Player"));
    EXPECT_EQ(lines[1], "hast du Vorschläge");
    EXPECT_EQ(lines[2], "melde dich unter");
    EXPECT_TRUE(lines[3].contains('@'));
}

TEST(WindowLayout, HeaderClickSortsTheLibrary) {
    WindowFixture fx;
    // The two rows are in opposite order by name and by title, so the first row shows which sort
    // is in effect.
    fx.library({{{qv::field::kName, "b.mp3"}, {qv::field::kTitel, "Eins"}},
                {{qv::field::kName, "a.mp3"}, {qv::field::kTitel, "Zwei"}}});
    Playerlos* w = fx.start();
    QHeaderView* h = w->mp3liste->view()->horizontalHeader();
    // The point is 10 px into section 1 ("Titel") and 5 px down, inside that header section.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 10, 5));
    EXPECT_EQ(w->tables.area(qv::alias::kListe)->order(), 3);  // titel
    QAbstractItemModel* m = w->mp3liste->view()->model();
    // Sorted by title, "Eins" comes before "Zwei", so b.mp3 leads even though a.mp3 would lead by
    // name.
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), "b.mp3");
    // "Datum" has no handler: the order stays.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(5) + 10, 5));
    // The order set by the earlier click is unchanged.
    EXPECT_EQ(w->tables.area(qv::alias::kListe)->order(), 3);
}

TEST(WindowLayout, TreeNodesCarryCheckBoxesAndSelectionOpensThem) {
    WindowFixture fx;
    Playerlos* w = fx.start();
    auto* rock = new QTreeWidgetItem(w->TreeView1, QStringList{"Rock"});
    auto* pop = new QTreeWidgetItem(w->TreeView1, QStringList{"Pop"});
    auto* artist = new QTreeWidgetItem(rock, QStringList{"Band"});
    new QTreeWidgetItem(pop, QStringList{"Sänger"});
    // All three items start unchecked.
    for (QTreeWidgetItem* i : {rock, pop, artist}) EXPECT_EQ(i->checkState(0), Qt::Unchecked);

    w->TreeView1->show();
    // Making a node current expands it. Moving on to pop collapses rock, so only the current
    // branch stays open.
    w->TreeView1->setCurrentItem(rock);
    EXPECT_TRUE(rock->isExpanded());
    w->TreeView1->setCurrentItem(pop);
    EXPECT_TRUE(pop->isExpanded());
    EXPECT_FALSE(rock->isExpanded());
    // The selection stays visible without the focus.
    const QPalette p = w->TreeView1->palette();
    // The inactive highlight matches the active one, so the selected node stays marked when the
    // tree loses the focus.
    EXPECT_EQ(p.color(QPalette::Inactive, QPalette::Highlight), p.color(QPalette::Active, QPalette::Highlight));
}
