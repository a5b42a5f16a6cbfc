// Emptying the playlist and the library after their questions, and clearing the played marks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTableView>

#include "support/window_fixture.h"
#include "logic/tabledefs.h"

namespace {

using qvtest::Record;

// start() gives every test the same data: three library titles of which only b is not marked
// played, a playlist numbered 1 to 12, and a saved playlist file abend.dbf beside them, so each
// clear command can be checked against what it must leave in place.
class ClearLists : public ::testing::Test {
protected:
    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;

    void start() {
        std::vector<Record> library;
        for (const char* n : {"a", "b", "c"})
            library.push_back({{qv::field::kName, n},
                               {qv::field::kPfad, "/m"},
                               {qv::field::kIstschon, std::string(n) == "b" ? "F" : "T"}});
        std::vector<Record> playlist;
        for (int i = 1; i <= 12; ++i)
            playlist.push_back({{qv::field::kName, "p" + std::to_string(i)}, {qv::field::kNr, std::to_string(i)}});
        fx.library(library);
        fx.playlist(playlist);
        // abend.dbf is written only so the tests can check afterwards that neither emptying
        // command deletes a saved playlist file.
        qvtest::writeTable(fx.path("abend.dbf"), qv::playlistFields(), playlist);
        w = fx.start();
        ASSERT_TRUE(w && !w->loadFailed());
        w->Timer1->stop();
        // A found row that was marked when the search ran.
        w->gefunden.append();
        w->gefunden.set(qv::field::kName, "a");
        // ClearThePlayedMarks expects this flag to be still set after the library's marks are
        // cleared.
        w->gefunden.setLogical(qv::field::kIstschon, true);
    }

    // Every test below except the empty-library one expects each clear command, whatever its
    // answer, to leave focus on the library grid's view.
    bool libraryHasFocus() const { return QApplication::focusWidget() == w->mp3liste->view(); }
    xbase::Table& pl() { return *w->tables.area(qv::alias::kPlayliste); }
    xbase::Table& liste() { return *w->tables.area(qv::alias::kListe); }
};

TEST_F(ClearLists, EmptyThePlaylistAfterYes) {
    start();
    w->eigeneliste->takeFocus();
    // The parameter area is selected first, so kAreaListe afterwards shows that the command
    // selected it rather than keeping it.
    w->tables.select(qv::kAreaParam);
    // One queued yes answers the single question; the fake records the text and caption it was
    // asked with.
    fx.fakes.dialogs->answers = {true};
    w->rechtsloesch_OnClick();

    EXPECT_EQ(fx.fakes.dialogs->asked, QStringList{"Eigene Playliste Löschen ?"});
    EXPECT_EQ(fx.fakes.dialogs->captions, QStringList{"Löschen"});
    EXPECT_EQ(pl().countVisible(), 0u);
    EXPECT_EQ(w->eigeneliste->rowCount(), 0);
    EXPECT_EQ(w->eigeneliste->caption(), "Playlisten Stücke: " + Playerlos::countText(0));
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
    EXPECT_TRUE(libraryHasFocus());
    // Saved playlists and the library stay.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(fx.path("abend.dbf"))));
    EXPECT_EQ(liste().countVisible(), 3u);
    // Numbering starts again at 1.
    w->Button_anhaengen_OnClick();
    EXPECT_EQ(pl().getNumber(qv::field::kNr), 1);
}

// No yes is queued, and the test expects the playlist kept: its twelve entries stay, the caption
// is recomputed over the vorher text, and the play source and position are untouched.
TEST_F(ClearLists, NoKeepsThePlaylistAndRecountsIt) {
    start();
    w->state.abspielquelle = Abspielquelle::Playliste;
    w->state.abspielposition = 5;
    w->eigeneliste->setCaption("vorher");
    w->eigeneliste->takeFocus();
    w->rechtsloesch_OnClick();
    EXPECT_EQ(pl().countVisible(), 12u);
    EXPECT_EQ(w->eigeneliste->caption(), "Playlisten Stücke: " + Playerlos::countText(12));
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
    EXPECT_TRUE(libraryHasFocus());
    EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Playliste);
    EXPECT_EQ(w->state.abspielposition, 5);
}

TEST_F(ClearLists, EmptyTheLibraryAfterYes) {
    start();
    // Selecting the playlist area first shows that a yes switches to kAreaListe, while
    // NoKeepsTheLibrary below keeps the playlist area.
    w->tables.select(qv::kAreaPlayliste);
    fx.fakes.dialogs->answers = {true};
    w->linksloesch_OnClick();

    EXPECT_EQ(fx.fakes.dialogs->asked, QStringList{"Ganze Liste links natürlich nur die Liste Löschen?"});
    EXPECT_EQ(fx.fakes.dialogs->captions, QStringList{"Löschen"});
    EXPECT_EQ(liste().countVisible(), 0u);
    EXPECT_EQ(w->mp3liste->rowCount(), 0);
    EXPECT_EQ(w->mp3liste->caption(), "Gesamt  Stücke: " + Playerlos::countText(0));
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
    EXPECT_TRUE(libraryHasFocus());
    // The playlist, the found list and the saved playlists keep their entries.
    EXPECT_EQ(pl().countVisible(), 12u);
    EXPECT_EQ(w->gefunden.count(), 1);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(fx.path("abend.dbf"))));
    // The emptied orders take new records.
    liste().append();
    liste().putString(qv::field::kName, "neu");
    liste().goTop();
    // Finding the new record after goTop shows that the emptied table accepts records and
    // positions on them again.
    EXPECT_EQ(liste().getTrimmed(qv::field::kName), "neu");
}

// When the playlist question is declined, kAreaListe is still selected; declining here leaves the
// selected area unchanged.
TEST_F(ClearLists, NoKeepsTheLibrary) {
    start();
    w->tables.select(qv::kAreaPlayliste);
    w->mp3liste->setCaption("vorher");
    w->linksloesch_OnClick();
    EXPECT_EQ(liste().countVisible(), 3u);
    EXPECT_EQ(w->mp3liste->caption(), "Gesamt  Stücke: " + Playerlos::countText(3));
    EXPECT_EQ(w->tables.selected(), qv::kAreaPlayliste);  // No selects no work area
    EXPECT_TRUE(libraryHasFocus());
}

TEST_F(ClearLists, ClearThePlayedMarks) {
    start();
    // mark reads the decoration of a library row's first cell; the played mark shows as a non-null
    // value.
    auto mark = [&](int row) { return w->mp3liste->view()->model()->index(row, 0).data(Qt::DecorationRole); };
    ASSERT_FALSE(mark(0).isNull());  // a was played
    w->mp3liste->setCurrentRowIndex(2);
    // The cursor is on row 2 (c), and its record number is kept to check that walking all records
    // to clear them puts the cursor back.
    const uint32_t current = liste().recno();
    w->tables.select(qv::kAreaPlayliste);
    w->markloesch_OnClick();

    // Unlike the two emptying commands, clearing the marks asks no question.
    EXPECT_TRUE(fx.fakes.dialogs->asked.isEmpty());
    for (uint32_t r = 1; r <= liste().recCount(); ++r) EXPECT_EQ(liste().peekRaw(r, qv::field::kIstschon), "F");
    EXPECT_EQ(liste().recno(), current);
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
    EXPECT_TRUE(w->gefunden.getLogical(qv::field::kIstschon));  // the found list keeps its copy
    w->mp3liste->refresh();
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(mark(row).isNull()) << row;
}

// Starts without start(): with both tables empty, the command must still run, create no record and
// select kAreaListe.
TEST_F(ClearLists, ClearThePlayedMarksOfAnEmptyLibrary) {
    fx.library({});
    fx.playlist({});
    w = fx.start();
    ASSERT_TRUE(w && !w->loadFailed());
    w->markloesch_OnClick();
    EXPECT_EQ(liste().countVisible(), 0u);
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
}

}  // namespace
