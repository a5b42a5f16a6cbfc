// The playback timer: moving on in the library, the playlist and the found list, in order
// and at random, with delete-after-play; the paused text and the clock.
#include "support/wait.h"
#include "logic/tabledefs.h"
#include "ui/playback_fixture.h"

namespace {

using namespace pbtest;

// ---------------------------------------------------------------------------------------
// Library

class LibraryTimer : public PlaybackTest {
protected:
    void SetUp() override {
        m = folder("m");
        // Record numbers 1..4; order `name`: a (2), b (4), c (1), d (3); order `titel`: the
        // reverse of it.
        fx.library(
            {title("c.mp3", m, "B-Titel", "Band", "Alb", "Pop"), title("a.mp3", m, "D-Titel", "Band", "Alb", "Pop"),
             title("d.mp3", m, "A-Titel", "Band", "Alb", "Pop"), title("b.mp3", m, "C-Titel", "Band", "Alb", "Pop")});
        start();
    }
};

TEST_F(LibraryTimer, PlaysOnInTheControllingOrderToTheEnd) {
    // Record 2 is a.mp3, first in `name` order, so each later stop should step on through b (4), c
    // (1) and d (3).
    libraryCursor(2);
    w->mp3liste_OnLButtonDblClk();
    tick();  // still playing: nothing moves
    EXPECT_EQ(played().size(), 1);

    // Each finish() followed by a tick moves on by one title; the tick above, without finish(),
    // did not.
    for (const char* next : {"b.mp3", "c.mp3", "d.mp3"}) {
        finish();
        tick();
        EXPECT_EQ(lastPlayed(), file(next));
    }
    // abspielposition holds the record number of the playing title: d.mp3 is record 3.
    EXPECT_EQ(w->state.abspielposition, 3);
    EXPECT_EQ(w->anzeige->text(), "A-Titel Band Alb Pop");  // the timer's line holds the album
    // Every record carries the played mark, including record 2, which the double click started.
    for (uint32_t rec : {1u, 2u, 3u, 4u}) EXPECT_TRUE(libraryPlayed(rec)) << rec;

    // The end: nothing plays, on every tick; the library grid takes the focus once, and
    // where the user puts it then it stays.
    finish();
    // This tick follows d.mp3, the last title in `name` order, so it finds no title and play ends.
    tick();
    EXPECT_TRUE(hasFocus(w->mp3liste));
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
    // The user moves the focus to the playlist grid; the later tick must not take it back, and the
    // selected area stays the library.
    w->eigeneliste->view()->setFocus();
    tick();
    EXPECT_EQ(played().size(), 4);
    EXPECT_TRUE(hasFocus(w->eigeneliste));
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
}

TEST_F(LibraryTimer, FollowsTheOrderChosenByAHeaderClick) {
    libraryCursor(3);  // d.mp3, "A-Titel"
    w->mp3liste_OnLButtonDblClk();
    // The header click switches to `titel` order while d.mp3 plays; in that order (A, B, C,
    // D-Titel) c.mp3 follows d.mp3.
    w->mp3titel_OnHeaderClick();
    finish();
    tick();
    EXPECT_EQ(lastPlayed(), file("c.mp3"));  // "B-Titel"
}

TEST_F(LibraryTimer, MovingTheCursorDoesNotChangeWhatFollows) {
    libraryCursor(2);  // a.mp3
    w->mp3liste_OnLButtonDblClk();
    // The cursor now stands on record 3, yet b.mp3 follows a.mp3: in the library the next title is
    // found from the one that played, not from the cursor.
    libraryCursor(3);
    finish();
    tick();
    EXPECT_EQ(lastPlayed(), file("b.mp3"));
}

TEST_F(LibraryTimer, RandomPlaySkipsPlayedTitlesAndEnds) {
    libraryCursor(2);  // a.mp3, record 2, now played
    w->mp3liste_OnLButtonDblClk();
    w->zufallbox->click();
    fx.fakes.random->values = {2, 4};  // 2 has played: 4 is next
    finish();
    tick();
    EXPECT_EQ(lastPlayed(), file("b.mp3"));
    EXPECT_EQ(w->state.abspielposition, 4);

    // Records 4 and 2 have played, so both draws are passed over and record 1, c.mp3, is taken;
    // the empty queue shows that all three draws were used.
    fx.fakes.random->values = {4, 2, 1};
    finish();
    tick();
    EXPECT_EQ(lastPlayed(), file("c.mp3"));
    EXPECT_TRUE(fx.fakes.random->values.empty());

    // Record 3, d.mp3, is the only one left unplayed.
    fx.fakes.random->values = {3};
    finish();
    tick();
    EXPECT_EQ(lastPlayed(), file("d.mp3"));

    // Everything has played: no title, tick after tick, until the marks are cleared.
    finish();
    // With every record marked, three ticks in a row play nothing.
    tick(3);
    EXPECT_EQ(played().size(), 4);
    EXPECT_EQ(liste().recno(), 3u);  // stays where the last title stood

    // Clearing kIstschon on all four records lets the next tick draw again without a new double
    // click; draw 1 gives c.mp3.
    for (uint32_t rec = 1; rec <= 4; ++rec) {
        liste().go(rec);
        liste().putLogical(qv::field::kIstschon, false);
    }
    fx.fakes.random->values = {1};
    tick();
    EXPECT_EQ(lastPlayed(), file("c.mp3"));
}

TEST_F(LibraryTimer, EmptiedLibraryPlaysNothing) {
    libraryCursor(2);
    w->mp3liste_OnLButtonDblClk();
    // The library is emptied while a.mp3 plays; the following ticks find no title to move on to.
    liste().zap();
    finish();
    tick(2);
    EXPECT_EQ(played().size(), 1);
}

// ---------------------------------------------------------------------------------------
// Playlist

class PlaylistTimer : public PlaybackTest {
protected:
    void SetUp() override {
        m = folder("m");
        fx.library({title("p1.mp3", m, "Eins"), title("p2.mp3", m, "Zwei"), title("p4.mp3", m, "Vier"),
                    title("p6.mp3", m, "Sechs")});
        // Numbers with gaps, as removals leave them.
        fx.playlist({entry("p1.mp3", m, 1, "Eins", "Band", "Alb", "Pop"),
                     entry("p2.mp3", m, 2, "Zwei", "Band", "Alb", "Pop"),
                     entry("p4.mp3", m, 4, "Vier", "Band", "Alb", "Pop"),
                     entry("p6.mp3", m, 6, "Sechs", "Band", "Alb", "Pop")});
        start();
    }
    // Takes an NR value, not a row, and starts that entry the way its double click does.
    void startAt(int nr) {
        playlistCursorToNr(nr);
        w->eigeneliste_OnLButtonDblClk();
    }
    // Collects the kNr field of each playlist record in table order, so a test can see which
    // entries delete-after-play removed.
    std::vector<int> numbers() {
        std::vector<int> nrs;
        playliste().evaluate([&](xbase::Table& t) { nrs.push_back(int(t.getNumber(qv::field::kNr))); });
        return nrs;
    }
    // Builds the expected grid caption for n entries from the window's own count text.
    QString caption(int n) { return "Playlisten Stücke: " + Playerlos::countText(n); }
};

TEST_F(PlaylistTimer, PlaysOnInNumberOrderAcrossGapsToTheEnd) {
    startAt(2);
    for (const char* next : {"p4.mp3", "p6.mp3"}) {
        finish();
        tick();
        EXPECT_EQ(lastPlayed(), file(next));
    }
    // For the playlist, abspielposition holds the entry's NR, 6, not its row, 4.
    EXPECT_EQ(w->state.abspielposition, 6);
    EXPECT_EQ(w->anzeige->text(), "Sechs Band Alb Pop");
    EXPECT_EQ(w->eigeneliste->caption(), caption(4));
    // p6.mp3 is library record 4; record 1, p1.mp3, never played because play started at NR 2.
    EXPECT_TRUE(libraryPlayed(4));
    EXPECT_FALSE(libraryPlayed(1));
    EXPECT_EQ(w->tables.selected(), qv::kAreaPlayliste);
    EXPECT_TRUE(hasFocus(w->eigeneliste));

    finish();
    tick(2);
    EXPECT_EQ(played().size(), 3);
    // Without delete-after-play, the end of play leaves every NR, gaps included, in place.
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 4, 6}));
}

TEST_F(PlaylistTimer, DeleteAfterPlayGoesOnWithTheFollowingEntryAndEndsEmpty) {
    startAt(1);
    w->loeschbox->click();
    finish();
    tick();
    EXPECT_EQ(lastPlayed(), file("p2.mp3"));
    // Only the finished entry p1 is removed; the NR values left keep their gaps and are not
    // renumbered.
    EXPECT_EQ(numbers(), (std::vector<int>{2, 4, 6}));
    EXPECT_EQ(w->eigeneliste->caption(), caption(3));

    for (const char* next : {"p4.mp3", "p6.mp3"}) {
        finish();
        tick();
        EXPECT_EQ(lastPlayed(), file(next));
    }
    finish();
    tick();
    // The stop after p6.mp3 removes p6 as well, so the list is empty and the caption counts 0.
    EXPECT_TRUE(numbers().empty());
    EXPECT_EQ(w->eigeneliste->caption(), caption(0));
    tick();
    EXPECT_EQ(played().size(), 4);
}

TEST_F(PlaylistTimer, DeleteAfterPlayEndsAfterTheLastEntryEvenWithEntriesAbove) {
    startAt(4);
    w->loeschbox->click();
    finish();
    tick();
    EXPECT_EQ(lastPlayed(), file("p6.mp3"));
    finish();
    tick(2);
    EXPECT_EQ(played().size(), 2);
    // Starting at NR 4 removes 4 and 6 only; play ends after the last entry and never wraps round
    // to 1 and 2.
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2}));
}

// A playlist loaded while a title of the playlist plays: the next stop neither removes nor
// passes over the loaded list's first entry, which has not played; it plays it.
TEST_F(PlaylistTimer, LoadedPlaylistStartsWithItsFirstEntryAndKeepsIt) {
    const std::string n = folder("n");
    qvtest::writeTable(fx.path("neu.dbf"), qv::playlistFields(),
                       {entry("n1.mp3", n, 1, "Neu Eins"), entry("n2.mp3", n, 2, "Neu Zwei")});
    // The empty files let the loaded entries count as present on disk.
    for (const char* f : {"n1.mp3", "n2.mp3"}) QFile(QString::fromStdString(n) + "/" + f).open(QIODevice::WriteOnly);
    startAt(1);
    w->loeschbox->click();
    fx.fakes.dialogs->files = {QString::fromStdString(fx.path("neu.dbf"))};
    // Loading replaces the playlist while p1.mp3, from the old list, plays with delete-after-play
    // on.
    w->Button_playlisteladen_OnClick();
    ASSERT_EQ(numbers(), (std::vector<int>{1, 2}));

    finish();
    tick();
    EXPECT_EQ(lastPlayed(), QString::fromStdString(n) + "/n1.mp3");
    // The finished title came from the old list, so the new list's first entry plays and stays.
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2}));
    finish();
    tick();
    EXPECT_EQ(lastPlayed(), QString::fromStdString(n) + "/n2.mp3");
    // n1.mp3 played from this list, so its stop removes it, leaving NR 2.
    EXPECT_EQ(numbers(), (std::vector<int>{2}));
}

TEST_F(PlaylistTimer, EntryRemovedByTheUserEndsSequentialPlay) {
    startAt(2);
    w->loeschbox->click();
    // Removing the playing entry by hand leaves the cursor on an NR that no longer exists.
    w->Button_rechts_raus_OnClick();  // the cursor still stands on NR 2
    ASSERT_EQ(numbers(), (std::vector<int>{1, 4, 6}));
    finish();
    tick();
    EXPECT_EQ(played().size(), 1);
    EXPECT_EQ(numbers(), (std::vector<int>{1, 4, 6}));  // nothing more removed
}

TEST_F(PlaylistTimer, RandomPlayWithoutDeleteRepeatsEntries) {
    startAt(1);
    w->zufallbox->click();
    // Draws pick rows, not NR: row 3 is p4 and row 1 is p1; without delete-after-play, the same
    // row can be drawn twice.
    fx.fakes.random->values = {3, 3, 1};
    for (const char* next : {"p4.mp3", "p4.mp3", "p1.mp3"}) {
        finish();
        tick();
        EXPECT_EQ(lastPlayed(), file(next));
    }
    EXPECT_EQ(numbers().size(), 4u);
}

TEST_F(PlaylistTimer, RandomPlayWithDeleteEmptiesThePlaylistAndEnds) {
    startAt(2);
    w->zufallbox->click();
    w->loeschbox->click();
    // After each removal the records are numbered anew: 1 p1, 2 p4, 3 p6 ...
    fx.fakes.random->values = {3, 1, 2};
    for (const char* next : {"p6.mp3", "p1.mp3", "p4.mp3"}) {
        finish();
        tick();
        EXPECT_EQ(lastPlayed(), file(next));
    }
    // p2, p6 and p1 were removed after they played; only p4, still playing, is left.
    EXPECT_EQ(numbers(), (std::vector<int>{4}));
    finish();
    tick();
    // The stop of p4 removes the last entry; the tick after that plays nothing.
    EXPECT_TRUE(numbers().empty());
    tick();
    EXPECT_EQ(played().size(), 4);
    EXPECT_EQ(w->eigeneliste->caption(), caption(0));
}

// ---------------------------------------------------------------------------------------
// Found list

class FoundTimer : public PlaybackTest {
protected:
    void SetUp() override {
        m = folder("m");
        fx.library({title("f1.mp3", m, "Eins"), title("f2.mp3", m, "Zwei"), title("f3.mp3", m, "Drei")});
        start();
        for (const char* n : {"f1.mp3", "f2.mp3", "f3.mp3"}) {
            w->gefunden.append();
            w->gefunden.set(qv::field::kName, n);
            w->gefunden.set(qv::field::kPfad, m);
            w->gefunden.set(qv::field::kTitel, std::string("T-") + n);
            w->gefunden.set(qv::field::kAlbum, "Album");
            w->gefunden.set(qv::field::kInterpret, "I");
            w->gefunden.set(qv::field::kGenre, "G");
        }
        // goTop puts the found cursor on f1.mp3, the row the double click starts.
        w->gefunden.goTop();
        // The found grid is shown in place of the library grid, as after a search.
        w->fundliste->show();
        w->mp3liste->hide();
        w->fundliste->refresh();
    }
};

TEST_F(FoundTimer, PlaysOnRowByRowAndStaysOnTheLastRow) {
    w->fundliste_OnLButtonDblClk();
    finish();
    tick();
    EXPECT_EQ(lastPlayed(), file("f2.mp3"));
    EXPECT_EQ(w->anzeige->text(), "T-f2.mp3 I G");  // no album
    // Found row 2 and library record 2, both f2.mp3, get the played mark.
    EXPECT_TRUE(w->gefunden.getLogicalAt(2, qv::field::kIstschon));
    EXPECT_TRUE(libraryPlayed(2));
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
    // currentRowIndex counts from 0, while gefunden counts from 1: index 1 is row 2, f2.mp3.
    EXPECT_EQ(w->fundliste->currentRowIndex(), 1);

    finish();
    tick();
    EXPECT_EQ(lastPlayed(), file("f3.mp3"));
    finish();
    tick(2);
    EXPECT_EQ(played().size(), 3);
    // At the end the cursor stays on the last row, 3, and the found list stays active.
    EXPECT_EQ(w->gefunden.current(), 3);
    EXPECT_TRUE(w->state.fundlisteAktiv);
}

TEST_F(FoundTimer, TheCursorRowDecidesWhatFollows) {
    w->fundliste_OnLButtonDblClk();
    // Unlike in the library, moving the found cursor to f2.mp3 while f1.mp3 plays makes f3.mp3 the
    // next title.
    w->gefunden.setCurrent(2);
    finish();
    tick();
    EXPECT_EQ(lastPlayed(), file("f3.mp3"));
}

// ---------------------------------------------------------------------------------------
// Ticks while playing, and the clock

class Ticks : public PlaybackTest {
protected:
    void SetUp() override { start(); }
};

TEST_F(Ticks, PausedShowsThePlayersTextAndEveryTickSetsTheClock) {
    fx.fakes.player->state = qv::PlayState::Paused;
    fx.fakes.player->statusText = "Angehalten";
    fx.fakes.clock->t = QDateTime(QDate(2026, 1, 2), QTime(7, 8, 9));
    tick();
    EXPECT_EQ(w->anzeige->text(), "Angehalten");
    // Both time labels show hours, minutes and seconds with zero padding: 7, 8, 9 appear as
    // 07:08:09.
    EXPECT_EQ(w->Labeluhr->text(), "07:08:09");
    EXPECT_EQ(w->panel_zeit->text(), "07:08:09");
    // The date panel shows the day first, then the month, then the year.
    EXPECT_EQ(w->panel_datum->text(), "02/01/2026");

    // Playing again: the paused text stays until the next title; the clock runs on.
    fx.fakes.player->state = qv::PlayState::Playing;
    fx.fakes.clock->t = QDateTime(QDate(2026, 1, 2), QTime(21, 0, 0));
    tick();
    EXPECT_EQ(w->anzeige->text(), "Angehalten");
    EXPECT_EQ(w->Labeluhr->text(), "21:00:00");

    // Stopped without a play source: only the clock.
    fx.fakes.player->state = qv::PlayState::Stopped;
    // Set by hand, this text shows that a stopped player with no play source leaves the display
    // line alone.
    w->anzeige->setText("x");
    fx.fakes.clock->t = QDateTime(QDate(2027, 12, 31), QTime(23, 59, 59));
    tick();
    EXPECT_EQ(w->anzeige->text(), "x");
    EXPECT_EQ(w->panel_datum->text(), "31/12/2027");
    EXPECT_TRUE(played().isEmpty());
}

// The running timer moves on by itself.
TEST(PlaybackTimerRunning, TicksOfTheRealTimerMoveOn) {
    qvtest::WindowFixture fx;
    QDir().mkpath(fx.folder() + "/m");
    const std::string m = (fx.folder() + "/m").toStdString();
    for (const char* n : {"/m/a.mp3", "/m/b.mp3"}) {
        QFile f(fx.folder() + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    fx.library({title("a.mp3", m, "A"), title("b.mp3", m, "B")});
    fx.param("20", "0", "0");
    Playerlos* w = fx.start();
    w->tables.area(qv::kAreaListe)->goTop();
    w->mp3liste_OnLButtonDblClk();
    // Because the fake player reports Stopped, each tick of the window's own timer treats the
    // title as ended and moves on.
    fx.fakes.player->state = qv::PlayState::Stopped;
    // Waits, within the given limit, until both a.mp3 and b.mp3 have been handed to the player.
    QV_WAIT_EQ(fx.fakes.player->played.size(), 2, 10000);
    EXPECT_EQ(fx.fakes.player->played.last(), QString::fromStdString(m) + "/b.mp3");
}

}  // namespace
