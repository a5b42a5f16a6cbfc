// The main window's own controls: found list, data grid, picture box, drive box, timer,
// image list and genre names.
#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "support/window_fixture.h"
#include "media/genres.h"
#include "platform/keys.h"
#include "ui/data_grid.h"
#include "ui/drive_box.h"
#include "ui/image_list.h"
#include "ui/picture_box.h"
#include "ui/playback_timer.h"

namespace window_controls_test {

// ---- found list ----

TEST(FoundList, SkipAndItsFlags) {
    // rows in the list, start row, skip by, then current row, end flag, beginning flag
    const struct {
        int rows, start;
        long by;
        int row;
        bool eof, bof;
    } cases[] = {
        {3, 1, 1, 2, false, false}, {3, 3, 1, 3, true, false},  {3, 3, 5, 3, true, false}, {3, 1, -1, 1, false, true},
        {3, 2, -5, 1, false, true}, {3, 2, 0, 2, false, false}, {0, 0, 1, 0, true, true},  {0, 0, -1, 0, true, true},
    };
    // The case {3, 3, 5, 3, true, false} skips 5 from the last of 3 rows: the current row stays at
    // 3 and only the end flag is set, so an overshoot stops on the edge row instead of leaving the
    // list.
    for (const auto& c : cases) {
        FoundList l;
        for (int i = 0; i < c.rows; ++i) l.append();
        // goTop puts the list on row 1, and the loop below walks forward from there; with 0 rows
        // and start 0 the loop does not run, and both flags are expected set.
        l.goTop();
        while (l.current() < c.start) l.skip();
        l.skip(c.by);
        // Each message names the case's rows, start and skip, so a failure shows which entry of
        // the table broke.
        EXPECT_EQ(l.current(), c.row) << c.rows << " rows, from " << c.start << " by " << c.by;
        EXPECT_EQ(l.eof(), c.eof) << c.rows << " rows, from " << c.start << " by " << c.by;
        EXPECT_EQ(l.bof(), c.bof) << c.rows << " rows, from " << c.start << " by " << c.by;
    }
}

// After two skips from row 1 of 2 the list is past its end, yet get still reads row 2; the field
// names "name", "NAME" and "Name" reach the same column.
TEST(FoundList, SkipPastTheEndReadsTheLastRowAgain) {
    FoundList l;
    l.append();
    l.set("name", "eins");
    l.append();
    l.set("NAME", "zwei");
    l.goTop();
    l.skip();
    l.skip();
    EXPECT_TRUE(l.eof());
    EXPECT_EQ(l.get("Name"), "zwei");
}

// empty clears rows and the current row but not the end flag; an append after it keeps that flag
// set and makes the new row current, and only goTop clears both flags.
TEST(FoundList, EmptyAndAppendKeepTheFlagsUntilGoTop) {
    FoundList l;
    l.append();
    l.skip();
    ASSERT_TRUE(l.eof());
    l.empty();
    EXPECT_EQ(l.current(), 0);
    EXPECT_EQ(l.count(), 0);
    l.append();
    EXPECT_TRUE(l.eof());
    EXPECT_EQ(l.current(), 1);
    l.goTop();
    EXPECT_FALSE(l.eof());
    EXPECT_FALSE(l.bof());
}

TEST(FoundList, FieldsHoldExactlyWhatWasWritten) {
    FoundList l;
    // Reading with no current row gives an empty string rather than failing.
    EXPECT_EQ(l.get("NAME"), "");  // no row yet
    l.set("NAME", "nichts");       // ignored without a row
    EXPECT_EQ(l.count(), 0);

    l.append();
    EXPECT_EQ(l.get("TITEL"), "");
    EXPECT_FALSE(l.getLogical("ISTSCHON"));
    const std::string longName(150, 'n');  // wider than the 100 of the column
    l.set("NAME", longName);
    l.set("PFAD", "/musik   ");  // blanks kept
    l.setLogical("istschon", true);
    EXPECT_EQ(l.get("NAME"), longName);
    EXPECT_EQ(l.get("pfad"), "/musik   ");
    EXPECT_TRUE(l.getLogical("ISTSCHON"));
    EXPECT_EQ(l.get("GIBTESNICHT"), "");
    // The found list has eight fields in all.
    EXPECT_EQ(FoundList::fieldNames().size(), 8u);
}

// ---- data grid ----

namespace {

// A library table of its own, open in an engine of its own, for a grid.
struct GridTable {
    // Declared first, so the directory exists before the constructor writes into it and is
    // destroyed after the engine, which still refers to the files in it.
    QTemporaryDir dir;
    xbase::Engine engine;
    // Points at the table the engine opened; the engine owns it, so it is valid only while the
    // engine lives.
    xbase::Table* table = nullptr;

    // Writes the records, opens the file as area 1 under alias LISTE, builds two upper-case
    // indexes on name and on titel, and then picks the name index.
    explicit GridTable(const std::vector<qvtest::Record>& records) {
        const std::string path = QDir(dir.path()).filePath("liste.DBF").toStdString();
        qvtest::writeTable(path, qv::libraryFields(), records);
        table = &engine.use(path, "LISTE", 1);
        table->createIndex(QDir(dir.path()).filePath("name.ntx").toStdString(), "upper(liste->name)");
        table->createIndex(QDir(dir.path()).filePath("titel.ntx").toStdString(), "upper(liste->titel)");
        // Order 1 is the first index built, the one on upper(liste->name), so the grid tests see
        // a, b, c, d.mp3 in that order.
        table->setOrder(1);
        table->goTop();
    }
};

// The caption doubles as the column's name; every other column setting keeps its default.
GridColumn column(const QString& caption, const QString& field) {
    GridColumn c;
    c.name = caption;
    c.caption = caption;
    c.field = field;
    return c;
}

// Reads a cell through the view's model, so the test sees what the grid would show in the given
// role.
QString cell(DataGrid& g, int row, int col, int role = Qt::DisplayRole) {
    QAbstractItemModel* m = g.view()->model();
    return m->data(m->index(row, col), role).toString();
}

std::vector<qvtest::Record> fiveTitles() {
    return {{{"NAME", "d.mp3"}, {"TITEL", "Vier"}},
            {{"NAME", "b.mp3"}, {"TITEL", "Zwei"}, {"ISTSCHON", "T"}},
            {{"NAME", "x.mp3"}, {"_deleted", "1"}},
            {{"NAME", "a.mp3"}, {"TITEL", "Eins"}},
            {{"NAME", "c.mp3"}, {"TITEL", "Drei"}}};
}

}  // namespace

TEST(DataGrid, ShowsTheVisibleRecordsInControllingOrder) {
    GridTable t(fiveTitles());
    DataGrid g(nullptr, "mp3liste");
    g.addColumn(column("Name", "NAME"));
    GridColumn ist = column("Istschon", "ISTSCHON");
    ist.alignment = Qt::AlignCenter;
    g.addColumn(ist);
    // The alias is given in lower case here, but the table was opened as LISTE, so the grid finds
    // it either way.
    g.bindTable(&t.engine, "liste");

    ASSERT_EQ(g.rowCount(), 4);
    EXPECT_EQ(cell(g, 0, 0), "a.mp3");
    EXPECT_EQ(cell(g, 1, 0), "b.mp3");
    EXPECT_EQ(cell(g, 3, 0), "d.mp3");
    // A logical field shows as the text <False> or <True>, not as a check box.
    EXPECT_EQ(cell(g, 0, 1), "<False>");
    EXPECT_EQ(cell(g, 1, 1), "<True>");
    QAbstractItemModel* m = g.view()->model();
    EXPECT_EQ(m->data(m->index(1, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(g.currentRowIndex(), 0);  // the table's current record

    // Another order: the same record stays current, shown at its new row.
    t.table->go(2);        // b.mp3
    t.table->setOrder(2);  // titel: Drei Eins Vier Zwei
    g.refresh();
    EXPECT_EQ(cell(g, 0, 0), "c.mp3");
    // In titel order the visible rows are c (Drei), a (Eins), d (Vier), b (Zwei), so b.mp3 moves
    // from row 1 to row 3 and stays current.
    EXPECT_EQ(g.currentRowIndex(), 3);
}

TEST(DataGrid, RowMovesAndTheTableFollows) {
    GridTable t(fiveTitles());
    DataGrid g(nullptr, "mp3liste");
    g.addColumn(column("Name", "NAME"));
    g.bindTable(&t.engine, "LISTE");

    // Row 2 in name order is c.mp3; choosing the row moves the table's record with it.
    g.setCurrentRowIndex(2);
    EXPECT_EQ(t.table->getTrimmed("NAME"), "c.mp3");
    g.skipRow();
    EXPECT_EQ(t.table->getTrimmed("NAME"), "d.mp3");
    EXPECT_EQ(g.currentRowIndex(), 3);
    // Past the last record; the refresh brings the table back to its last record.
    g.skipRow();
    // The second skip from d.mp3, the last visible record, leaves the table at its end.
    EXPECT_TRUE(t.table->eof());
    g.refresh();
    EXPECT_FALSE(t.table->eof());
    EXPECT_EQ(t.table->getTrimmed("NAME"), "d.mp3");
    EXPECT_EQ(g.currentRowIndex(), 3);

    // Keys of the view move the row and the record.
    g.setCurrentRowIndex(0);
    // The Down key from row 0 reaches b.mp3, and End reaches d.mp3, showing that keys in the view
    // move the table too.
    QTest::keyClick(g.view(), Qt::Key_Down);
    EXPECT_EQ(t.table->getTrimmed("NAME"), "b.mp3");
    QTest::keyClick(g.view(), Qt::Key_End);
    EXPECT_EQ(t.table->getTrimmed("NAME"), "d.mp3");
}

TEST(DataGrid, ChangesMadeWithoutRefreshAreShownSoon) {
    GridTable t(fiveTitles());
    DataGrid g(nullptr, "mp3liste");
    g.addColumn(column("Name", "NAME"));
    g.bindTable(&t.engine, "LISTE");
    g.resize(300, 200);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));

    // The record is added directly to the table, without telling the grid.
    t.table->append();
    t.table->putString("NAME", "0.mp3");
    g.view()->viewport()->repaint();  // the drawing notices the change
    // qWaitFor polls until the grid counts five rows or its timeout runs out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return g.rowCount() == 5; }));
    // The new record sorts first because upper("0.mp3") comes before "A.MP3" in character order.
    EXPECT_EQ(cell(g, 0, 0), "0.mp3");
}

TEST(DataGrid, ClosedTableShowsNoRows) {
    GridTable t(fiveTitles());
    DataGrid g(nullptr, "mp3liste");
    g.addColumn(column("Name", "NAME"));
    g.bindTable(&t.engine, "LISTE");
    ASSERT_EQ(g.rowCount(), 4);
    // With every area closed the alias no longer resolves, so after refresh the grid shows no rows
    // and no current row (-1).
    t.engine.closeAll();
    g.refresh();
    EXPECT_EQ(g.rowCount(), 0);
    EXPECT_EQ(g.currentRowIndex(), -1);
}

TEST(DataGrid, KeysGoToTheEventsAndNeverOnToTheWindow) {
    GridTable t(fiveTitles());
    QWidget window;
    auto* g = new DataGrid(&window, "mp3liste");
    g->addColumn(column("Name", "NAME"));
    g->bindTable(&t.engine, "LISTE");
    std::vector<int> chars, keys;
    g->onChar = [&](int c) { chars.push_back(c); };
    g->onGetDlgCode = [&](int k) { keys.push_back(k); };

    QTest::keyClick(g->view(), Qt::Key_Q, Qt::NoModifier);
    QTest::keyClick(g->view(), Qt::Key_Return);
    QTest::keyClick(g->view(), Qt::Key_Escape);
    QTest::keyClick(g->view(), Qt::Key_2);
    // Q with no modifier comes through as lower-case 'q'; Return and Escape as 13 and 27.
    EXPECT_EQ(chars, (std::vector<int>{'q', 13, 27, '2'}));
    // The letter gives 0 to onGetDlgCode, while Return, Escape and 2 give their virtual key codes.
    EXPECT_EQ(keys, (std::vector<int>{0, qv::VK_RETURN, qv::VK_ESCAPE, qv::VK_2}));
    // A typed letter does not look for a row that begins with it.
    g->setCurrentRowIndex(0);
    QTest::keyClick(g->view(), Qt::Key_D, Qt::NoModifier);
    EXPECT_EQ(g->currentRowIndex(), 0);
    EXPECT_EQ(t.table->getTrimmed("NAME"), "a.mp3");
}

TEST(DataGrid, ImagesHeaderClicksAndTheFixedColumn) {
    GridTable t(fiveTitles());
    const QVector<QIcon> images = loadImageList();
    DataGrid g(nullptr, "mp3liste");
    GridColumn name = column("Name", "NAME");
    // Index 16 marks a played record; index 0 stands for no picture, matching the null first icon
    // of the image list.
    name.queryImageIndex = [](const GridRow& row) { return row.logical("ISTSCHON") ? 16 : 0; };
    int clicks = 0;
    name.headerClick = [&] { ++clicks; };
    g.addColumn(name);
    GridColumn datum = column("Datum", "DATUM");
    datum.fixed = true;
    g.addColumn(datum);
    g.addColumn(column("Pfad", "PFAD"));
    g.setImages(&images);
    g.bindTable(&t.engine, "LISTE");
    g.resize(500, 200);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));

    QAbstractItemModel* m = g.view()->model();
    // b.mp3 is played: image 16; a.mp3 is not: no image.
    EXPECT_EQ(m->data(m->index(1, 0), Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage(),
              images[16].pixmap(16, 16).toImage());
    // Row 0 is a.mp3, whose index is 0, so no decoration is returned at all.
    EXPECT_FALSE(m->data(m->index(0, 0), Qt::DecorationRole).isValid());
    EXPECT_FALSE(m->data(m->index(1, 2), Qt::DecorationRole).isValid());  // a column without images

    QHeaderView* h = g.view()->horizontalHeader();
    // The click lands 10 pixels into the first section's header, 5 pixels from its top.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 10, 5));
    EXPECT_EQ(clicks, 1);
    // A click on a header without a handler does nothing.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(2) + 10, 5));
    EXPECT_EQ(clicks, 1);

    EXPECT_EQ(h->sectionResizeMode(1), QHeaderView::Fixed);
    EXPECT_EQ(h->sectionResizeMode(0), QHeaderView::Interactive);
    // Asks to move the fixed Datum column from visual 1 to 2; the grid keeps it at 1.
    h->moveSection(1, 2);
    EXPECT_EQ(h->visualIndex(1), 1);  // Datum stays where it is
    // Pfad, still at visual 2 because the first move was refused, can move to the front.
    h->moveSection(2, 0);
    EXPECT_EQ(h->visualIndex(2), 0);  // the others move
}

TEST(DataGrid, FoundListRowsAndCurrentRow) {
    FoundList l;
    for (const char* n : {"eins", "zwei", "drei"}) {
        l.append();
        l.set("NAME", n);
    }
    // setLogical writes to the current row, which is drei, the last row appended.
    l.setLogical("ISTSCHON", true);
    DataGrid g(nullptr, "fundliste");
    g.addColumn(column("Name", "NAME"));
    g.addColumn(column("Istschon", "ISTSCHON"));
    g.bindFoundList(&l);
    ASSERT_EQ(g.rowCount(), 3);
    // The found list counts rows from 1 and the grid from 0, so list row 3 is grid row 2.
    EXPECT_EQ(g.currentRowIndex(), 2);
    EXPECT_EQ(cell(g, 2, 1), "<True>");
    EXPECT_EQ(cell(g, 0, 1), "<False>");

    g.setCurrentRowIndex(0);
    // Grid row 0 is list row 1.
    EXPECT_EQ(l.current(), 1);
    g.skipRow();
    g.skipRow();
    EXPECT_EQ(l.current(), 3);
    EXPECT_FALSE(l.eof());
    g.skipRow();  // past the end: stays on the last row and says so
    EXPECT_EQ(l.current(), 3);
    EXPECT_TRUE(l.eof());
    EXPECT_EQ(g.currentRowIndex(), 2);

    l.empty();
    g.refresh();
    EXPECT_EQ(g.rowCount(), 0);
}

TEST(DataGrid, FocusClickAndDoubleClickEvents) {
    GridTable t(fiveTitles());
    QWidget window;
    window.resize(400, 300);
    auto* g = new DataGrid(&window, "mp3liste");
    g->setGeometry(0, 0, 400, 300);
    g->addColumn(column("Name", "NAME"));
    g->bindTable(&t.engine, "LISTE");
    int focus = 0, clicks = 0, doubles = 0;
    g->onSetFocus = [&] { ++focus; };
    g->onClick = [&] { ++clicks; };
    g->onDblClk = [&] {
        ++doubles;
        EXPECT_EQ(t.table->getTrimmed("NAME"), "b.mp3");  // the row under the mouse is current
    };
    // Not shown: the handler runs all the same.
    g->takeFocus();
    EXPECT_EQ(focus, 1);

    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Row 1 in name order is b.mp3, the record the double-click handler expects.
    const QRect second = g->view()->visualRect(g->view()->model()->index(1, 0));
    QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(clicks, 1);
    QTest::mouseDClick(g->view()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(doubles, 1);
    // The clicks give the grid focus again on top of the earlier call, so at least two focus
    // calls.
    EXPECT_GE(focus, 2);
}

// ---- picture box, drive box, timer, images, genres ----

TEST(PictureBox, DrawsTheWholePictureCentredWithItsAspect) {
    // A 200x100 picture in a 100x100 box is halved to 100x50 and centred, covering y 25 to 74: y
    // 30 is red, y 10 and y 90 are not painted.
    PictureBox box(nullptr);
    box.resize(100, 100);
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    box.setImage(wide);
    QImage out(100, 100, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    // The target starts transparent, so any pixel the box does not paint keeps alpha 0.
    box.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(QColor(out.pixel(50, 50)), QColor(Qt::red));
    EXPECT_EQ(QColor(out.pixel(1, 30)), QColor(Qt::red));  // full width
    EXPECT_EQ(qAlpha(out.pixel(50, 10)), 0);               // band above: background shows
    EXPECT_EQ(qAlpha(out.pixel(50, 90)), 0);
}

TEST(DriveBox, NothingChosenAtFirstThenTheRootBeforeTheTab) {
    DriveBox box(nullptr);
    // Before anything is chosen both texts are empty.
    EXPECT_EQ(box.chosenText(), "");
    EXPECT_EQ(box.chosenDrive(), "");
    ASSERT_GT(box.count(), 0);  // "/" at least
    box.setCurrentIndex(0);
    EXPECT_TRUE(box.chosenText().contains('\t'));
    // Entry 0's text contains a tab, and chosenDrive gives "/" for it.
    EXPECT_EQ(box.chosenDrive(), "/");
}

TEST(PlaybackTimer, PeriodFloorAndRestartRules) {
    PlaybackTimer t(nullptr);
    // The default period is 100 ms.
    EXPECT_EQ(t.period(), 100);
    t.setPeriod(0);
    EXPECT_EQ(t.interval(), PlaybackTimer::kMinimumPeriodMs);
    // Setting a period does not start a stopped timer.
    EXPECT_FALSE(t.isActive());  // a stopped timer is not started
    t.setPeriod(-7);
    // -7 is raised to the minimum, like 0.
    EXPECT_EQ(t.period(), PlaybackTimer::kMinimumPeriodMs);
    t.start();
    t.setPeriod(120);
    // Changing the period of a running timer keeps it running with the new interval.
    EXPECT_TRUE(t.isActive());
    EXPECT_EQ(t.interval(), 120);
}

TEST(ImageList, TwentyFourIconsFromOne) {
    const QVector<QIcon> icons = loadImageList();
    // 25 slots: index 0 holds a null icon, and 1 to 24 each hold a picture.
    ASSERT_EQ(icons.size(), 25);
    EXPECT_TRUE(icons[0].isNull());
    for (int i = 1; i <= 24; ++i) EXPECT_FALSE(icons[i].pixmap(16, 16).isNull()) << i;
    // 24 is the same picture as 21; 16 (the played mark) is another.
    EXPECT_EQ(icons[24].pixmap(16, 16).toImage(), icons[21].pixmap(16, 16).toImage());
    EXPECT_NE(icons[16].pixmap(16, 16).toImage(), icons[21].pixmap(16, 16).toImage());
    // Both are read from the Qt resource system; they only have to load.
    EXPECT_FALSE(QImage(":/_QVBMP").isNull());
    EXPECT_FALSE(QIcon(":/_1DRUMSETICO").isNull());
}

TEST(Genres, LookupByGenreByte) {
    const struct {
        int byte;
        const char* name;
    } cases[] = {{0, "Blues (unbekannt)"},    {14, "R&B"},        {83, "Swing"},      {84, "Bebob"},
                 {135, "Christian Gangster"}, {146, "Synth Pop"}, {147, "Unbekannt"}, {255, "Unbekannt"}};
    for (const auto& c : cases) {
        EXPECT_EQ(qv::genreName(c.byte), c.name) << c.byte;
        // genreName and genreNameBytes must give the same text for each byte.
        EXPECT_EQ(qv::genreNameBytes(c.byte), c.name) << c.byte;
    }
    const QStringList all = qv::genreNames();
    // 147 names cover bytes 0 to 146; 147 and 255 fall outside and read as Unbekannt, which is not
    // in the list itself.
    ASSERT_EQ(all.size(), 147);
    EXPECT_FALSE(all.contains("Unbekannt"));
    for (const QString& n : all) EXPECT_LE(n.size(), 20) << n.toStdString();
}

TEST(DataGrid, FrozenFirstColumnStaysWhenScrollingSideways) {
    GridTable t(fiveTitles());
    DataGrid g(nullptr, "eigeneliste");
    for (const char* f : {"NAME", "TITEL", "PFAD", "GENRE", "ALBUM"}) {
        GridColumn c = column(f, f);
        // Five columns of 200 pixels in a 300-pixel grid make sideways scrolling possible.
        c.width = 200;
        g.addColumn(c);
    }
    g.setFrozenFirstColumn(true);
    g.bindTable(&t.engine, "LISTE");
    g.resize(300, 200);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));

    QTableView* frozen = g.frozenColumnView();
    ASSERT_NE(frozen, nullptr);
    EXPECT_FALSE(frozen->isColumnHidden(0));
    // The frozen view shows only the first column; the others are hidden in it.
    EXPECT_TRUE(frozen->isColumnHidden(1));
    const QPoint before = frozen->pos();
    g.view()->horizontalScrollBar()->setValue(g.view()->horizontalScrollBar()->maximum());
    EXPECT_EQ(frozen->pos(), before);
    EXPECT_TRUE(frozen->isVisible());
    // Its width matches the 200 pixels of the first column.
    EXPECT_EQ(frozen->width(), 200);

    // A click in the frozen column chooses the row like a click anywhere in the grid.
    const QRect third = frozen->visualRect(frozen->model()->index(2, 0));
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, third.center());
    // Row 2 in name order is c.mp3.
    EXPECT_EQ(t.table->getTrimmed("NAME"), "c.mp3");
    EXPECT_EQ(g.currentRowIndex(), 2);
}

TEST(DataGrid, RefreshReadsATableOpenedAgainUnderTheSameAlias) {
    QTemporaryDir dir;
    const std::string a = QDir(dir.path()).filePath("a.dbf").toStdString();
    const std::string b = QDir(dir.path()).filePath("b.dbf").toStdString();
    qvtest::writeTable(a, qv::libraryFields(), {{{"NAME", "alt.mp3"}}});
    qvtest::writeTable(b, qv::libraryFields(), {{{"NAME", "neu.mp3"}}});
    xbase::Engine engine;
    engine.use(a, "LISTE", 1);
    DataGrid g(nullptr, "mp3liste");
    g.addColumn(column("Name", "NAME"));
    g.bindTable(&engine, "LISTE");
    ASSERT_EQ(cell(g, 0, 0), "alt.mp3");
    // close(1) closes area 1, the area the first table was opened in.
    engine.close(1);
    engine.use(b, "LISTE", 1);
    // refresh looks up the alias again, so it reads the table now open under LISTE rather than the
    // closed one.
    g.refresh();
    EXPECT_EQ(cell(g, 0, 0), "neu.mp3");
}

}  // namespace window_controls_test
