// Starting a title from the library, the found list and the playlist; Skip, the option boxes
// and the focus return.
#include "ui/playback_fixture.h"
#include "logic/tabledefs.h"

namespace {

using namespace pbtest;

class Start : public PlaybackTest {
protected:
    std::string rock, pop;
    void SetUp() override {
        rock = folder("music/Rock");
        pop = folder("music/Pop");
        // In order `name`: a.mp3 (1), b.mp3 (2), c.mp3 (3), d.mp3 (4)
        fx.library({title("c.mp3", rock, "Drei", "Band C", "Album C", "Metal"),
                    title("a.mp3", rock, "Eins", "Band A", "Album A", "Rock"),
                    title("b.mp3", pop, "Zwei", "Band B", "Album B", "Pop"),
                    title("d.mp3", rock, "Vier", "Band D", "Album D", "Rock")});
        fx.playlist({entry("b.mp3", pop, 1, "Zwei", "Band B", "Album B", "Pop"),
                     entry("C.MP3", rock, 5, "Drei", "Band C", "Album C", "Metal"),
                     entry("x.mp3", rock, 7, "Fremd", "Niemand", "", "Jazz")});
        start();
    }
};

// Double-click and Enter both start the library's current record.
TEST_F(Start, LibraryStartByDoubleClickAndByEnter) {
    for (const bool byEnter : {false, true}) {
        SCOPED_TRACE(byEnter ? "Enter" : "double-click");
        w->state.fundlisteAktiv = true;
        libraryCursor(byEnter ? 4 : 1);  // d.mp3 or c.mp3
        QTableView* view = w->mp3liste->view();
        const QRect cell = view->visualRect(view->model()->index(w->mp3liste->currentRowIndex(), 1));
        if (byEnter)
            QTest::keyClick(view, Qt::Key_Return);
        else
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());

        const uint32_t rec = byEnter ? 4 : 1;
        EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Liste);
        EXPECT_EQ(w->state.abspielposition, int(rec));
        EXPECT_FALSE(w->state.fundlisteAktiv);
        EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
        EXPECT_TRUE(libraryPlayed(rec));
        EXPECT_EQ(QDir::currentPath(), QString::fromStdString(rock));
        EXPECT_EQ(lastPlayed(), QString::fromStdString(rock) + (byEnter ? "/d.mp3" : "/c.mp3"));
        // The start's line has no album.
        EXPECT_EQ(w->anzeige->text(), byEnter ? "Vier Band D Rock" : "Drei Band C Metal");
    }
    EXPECT_EQ(played().size(), 2);
    EXPECT_FALSE(libraryPlayed(2));
}

TEST_F(Start, FoundListStartMarksOnlyItsOwnLibraryRecord) {
    // A found list as the search leaves it: the values keep the blanks of the table.
    for (uint32_t rec : {2u, 4u}) {
        liste().go(rec);
        w->gefunden.append();
        for (const char* f : {qv::field::kName, qv::field::kPfad, qv::field::kTitel, qv::field::kInterpret,
                              qv::field::kAlbum, qv::field::kGenre})
            w->gefunden.set(f, liste().getString(f));
    }
    w->gefunden.goTop();
    w->gefunden.skip(1);  // d.mp3
    w->fundliste->show();
    w->fundliste->refresh();
    libraryCursor(3);
    liste().setOrder(qv::kOrderTitel);  // the user sorted by title
    w->tables.select(qv::kAreaPlayliste);

    QTest::keyClick(w->fundliste->view(), Qt::Key_Return);

    EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Fundliste);
    EXPECT_EQ(w->state.abspielposition, 3);  // the library's own current record
    EXPECT_TRUE(w->state.fundlisteAktiv);
    EXPECT_TRUE(w->gefunden.getLogical(qv::field::kIstschon));
    EXPECT_FALSE(w->gefunden.getLogicalAt(1, qv::field::kIstschon));
    EXPECT_TRUE(libraryPlayed(4));
    for (uint32_t other : {1u, 2u, 3u}) EXPECT_FALSE(libraryPlayed(other)) << other;
    // The library keeps its record and its order; its work area stays selected.
    EXPECT_EQ(liste().recno(), 3u);
    EXPECT_EQ(liste().order(), qv::kOrderTitel);
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
    EXPECT_EQ(QDir::currentPath(), QString::fromStdString(rock));
    EXPECT_EQ(lastPlayed(), QString::fromStdString(rock) + "/d.mp3");
    EXPECT_EQ(w->anzeige->text(), "Vier Band D Rock");
}

TEST_F(Start, EmptyFoundListStartsNothing) {
    w->anzeige->setText("vorher");
    const QString cwd = QDir::currentPath();
    w->fundliste_OnLButtonDblClk();
    EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Keine);
    EXPECT_TRUE(played().isEmpty());
    EXPECT_EQ(w->anzeige->text(), "vorher");
    EXPECT_EQ(QDir::currentPath(), cwd);
}

TEST_F(Start, PlaylistStartFindsTheLibraryRecordWhateverTheCase) {
    w->state.fundlisteAktiv = true;
    playlistCursorToNr(5);  // c.mp3 with its name upper-cased (a file of its own here)
    QTest::keyClick(w->eigeneliste->view(), Qt::Key_Return);

    EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Playliste);
    EXPECT_EQ(w->state.abspielposition, 5);
    EXPECT_FALSE(w->state.fundlisteAktiv);
    EXPECT_EQ(w->tables.selected(), qv::kAreaPlayliste);
    EXPECT_TRUE(libraryPlayed(1));
    for (uint32_t other : {2u, 3u, 4u}) EXPECT_FALSE(libraryPlayed(other)) << other;
    EXPECT_EQ(w->anzeige->text(), "Drei Band C Metal");
    EXPECT_EQ(lastPlayed(), QString::fromStdString(rock) + "/C.MP3");
    EXPECT_EQ(QDir::currentPath(), QString::fromStdString(rock));
}

TEST_F(Start, PlaylistEntryOutsideTheLibraryMarksNothing) {
    playlistCursorToNr(7);
    w->eigeneliste_OnLButtonDblClk();
    for (uint32_t rec : {1u, 2u, 3u, 4u}) EXPECT_FALSE(libraryPlayed(rec)) << rec;
    EXPECT_EQ(w->state.abspielposition, 7);
    EXPECT_EQ(w->anzeige->text(), "Fremd Niemand Jazz");
    EXPECT_EQ(lastPlayed(), QString::fromStdString(rock) + "/x.mp3");
}

// The found-list row of a search without hits points at the root folder, which is no
// title: nothing is handed over, no folder tree is searched for covers, and the status line
// says why.
TEST_F(Start, NotFoundRowPlaysNothing) {
    w->gefunden.append();
    w->gefunden.set(qv::field::kTitel, "*xyz* nicht gefunden");
    w->gefunden.set(qv::field::kPfad, "/");
    w->fundliste_OnLButtonDblClk();
    EXPECT_TRUE(played().isEmpty());
    EXPECT_EQ(QDir::currentPath(), fx.folder());
    EXPECT_FALSE(w->gefunden.getLogical(qv::field::kIstschon));
    EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Fundliste);
    EXPECT_EQ(w->Panel_status->text(), "Übersprungen: / (ein Ordner ist kein Titel)");
}

TEST_F(Start, SkipStopsThePlayerAndTheNextTickMovesOn) {
    libraryCursor(2);  // a.mp3, first in order `name`
    w->mp3liste_OnLButtonDblClk();
    ASSERT_EQ(fx.fakes.player->state, qv::PlayState::Playing);
    QTest::mouseClick(w->skippen, Qt::LeftButton);
    EXPECT_EQ(fx.fakes.player->stops, 1);
    EXPECT_EQ(played().size(), 1);  // nothing more until the timer
    tick();
    EXPECT_EQ(lastPlayed(), QString::fromStdString(pop) + "/b.mp3");
    // Skip while stopped changes nothing but the count of stops.
    fx.fakes.player->state = qv::PlayState::Stopped;
    w->skippen_OnClick();
    EXPECT_EQ(played().size(), 2);
}

TEST_F(Start, FocusReturnsToTheGridOfThePlaySource) {
    w->Playerlos_OnSetFocus();  // no play source: nothing
    playlistCursorToNr(1);
    w->eigeneliste_OnLButtonDblClk();
    w->suchen->setFocus();
    ASSERT_FALSE(hasFocus(w->eigeneliste));
    w->Playerlos_OnSetFocus();
    EXPECT_TRUE(hasFocus(w->eigeneliste));

    libraryCursor(1);
    w->mp3liste_OnLButtonDblClk();
    w->eigeneliste->view()->setFocus();
    w->Playerlos_OnSetFocus();
    EXPECT_TRUE(hasFocus(w->mp3liste));
}

// The boxes start unticked; their stored state follows every click and decides the next
// advance (here: random play, which draws the first title of the playlist).
TEST_F(Start, OptionBoxesTakeEffectAtTheNextAdvance) {
    EXPECT_FALSE(w->loeschbox->isChecked());
    EXPECT_FALSE(w->zufallbox->isChecked());
    playlistCursorToNr(5);
    w->eigeneliste_OnLButtonDblClk();

    QTest::mouseClick(w->zufallbox, Qt::LeftButton);
    EXPECT_TRUE(w->zufallbox->isChecked());
    fx.fakes.random->values = {1};
    finish();
    tick();
    EXPECT_EQ(w->state.abspielposition, 1);  // drawn, not the entry after NR 5

    QTest::mouseClick(w->zufallbox, Qt::LeftButton);  // off again: in order from NR 1
    EXPECT_FALSE(w->zufallbox->isChecked());
    finish();
    tick();
    EXPECT_EQ(w->state.abspielposition, 5);
}

}  // namespace
