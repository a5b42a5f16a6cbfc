// The playlist's editing commands in the window: where the title comes from, the numbers the
// entries end with, the cursor rows, captions, focus and the selected work area.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <sstream>

#include "support/window_actions.h"
#include "support/window_fixture.h"
#include "logic/tabledefs.h"

namespace {

using qvtest::Record;

// Library record whose TITEL, INTERPRET and ALBUM carry the name, so tests can tell which record
// an entry was copied from.
Record title(const std::string& name, const std::string& pfad = "/musik") {
    return {{qv::field::kName, name},         {qv::field::kPfad, pfad},
            {qv::field::kTitel, "T " + name}, {qv::field::kInterpret, "I " + name},
            {qv::field::kAlbum, "A " + name}, {qv::field::kGenre, "Rock"}};
}

// Playlist entry in /liste, a folder that no library record uses, with the given NR.
Record entry(const std::string& name, long nr) {
    return {{qv::field::kName, name}, {qv::field::kPfad, "/liste"}, {qv::field::kNr, std::to_string(nr)}};
}

// Names follow position from p on, so {1, 2, 4} gives p1 q2 r4.
std::vector<Record> entries(const std::vector<long>& nrs) {
    std::vector<Record> r;
    for (std::size_t i = 0; i < nrs.size(); ++i) r.push_back(entry(std::string(1, char('p' + i)), nrs[i]));
    return r;
}

QString caption(long n) { return QStringLiteral("Playlisten Stücke: ") + Playerlos::countText(n); }

class PlaylistEdit : public ::testing::Test {
protected:
    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;

    // Library a ... e in order `name`; the playlist with these numbers, entries p, q, r ...
    void start(const std::vector<long>& nrs,
               std::vector<Record> lib = {title("a"), title("b"), title("c"), title("d"), title("e")}) {
        fx.library(lib);
        fx.playlist(entries(nrs));
        w = fx.start();
        ASSERT_TRUE(w && !w->loadFailed());
        w->Timer1->stop();
    }

    xbase::Table& pl() { return *w->tables.area(qv::alias::kPlayliste); }
    xbase::Table& liste() { return *w->tables.area(qv::alias::kListe); }

    // "p1 q2 a3" in playlist order, then "|" and the entry the playlist stands on.
    std::string picture() {
        xbase::Table& t = pl();
        std::ostringstream s;
        qvtest::eachRecord(t, [&] { s << t.getTrimmed(qv::field::kName) << long(t.getNumber(qv::field::kNr)) << ' '; });
        // The part after | reads the record the table stands on after the walk, so expectations
        // like |q rely on eachRecord leaving the cursor in place; - means no current record.
        s << '|' << (t.eof() ? std::string("-") : t.getTrimmed(qv::field::kName));
        return s.str();
    }

    // Puts the playlist's cursor on the row at this place (as a click would).
    void playlistRow(int row) { w->eigeneliste->setCurrentRowIndex(row); }
    void libraryRow(int row) { w->mp3liste->setCurrentRowIndex(row); }

    // - when the library stands on no record.
    std::string libraryName() { return liste().eof() ? "-" : liste().getTrimmed(qv::field::kName); }

    QString focus() const { return qvtest::focusName(w); }

    // Fills the found list with rows of these names and makes it the active list.
    void foundList(const std::vector<std::string>& names, int currentRow = 1) {
        w->gefunden.empty();
        for (const std::string& n : names) {
            w->gefunden.append();
            // Copied from the library: the padded field; the not-found row's NAME is empty.
            w->gefunden.set(qv::field::kName, n.empty() ? n : n + std::string(100 - n.size(), ' '));
            w->gefunden.set(qv::field::kPfad, "/gefunden");
            w->gefunden.set(qv::field::kTitel, "gefunden " + n);
        }
        w->gefunden.goTop();
        w->state.fundlisteAktiv = false;
        w->button_umschalten_OnClick();  // shows the found grid; the flag becomes true
        // currentRow counts from 1 like gefunden.current(); the grid row counts from 0.
        if (!names.empty()) w->fundliste->setCurrentRowIndex(currentRow - 1);
    }
};

// ---------------------------------------------------------------------------------------
// Append

TEST_F(PlaylistEdit, AppendFromTheLibraryIntoAnEmptyPlaylist) {
    start({});
    // The playlist name field supplies LISTNAME of the appended entry.
    w->playname->setText("Abend");
    libraryRow(1);
    w->Button_anhaengen_OnClick();

    EXPECT_EQ(picture(), "b1 |b");
    EXPECT_EQ(pl().getTrimmed(qv::field::kListname), "Abend");
    EXPECT_EQ(pl().getTrimmed(qv::field::kPfad), "/musik");
    EXPECT_EQ(pl().getTrimmed(qv::field::kTitel), "T b");
    EXPECT_EQ(pl().getTrimmed(qv::field::kInterpret), "I b");
    EXPECT_EQ(pl().getTrimmed(qv::field::kAlbum), "A b");
    EXPECT_EQ(pl().getTrimmed(qv::field::kGenre), "Rock");
    EXPECT_EQ(pl().getDate(qv::field::kDatum), "        ");
    EXPECT_EQ(w->eigeneliste->caption(), caption(1));
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
    EXPECT_EQ(focus(), "library");
    EXPECT_EQ(libraryName(), "c");  // the library moved one on
    EXPECT_EQ(w->eigeneliste->currentRowIndex(), 0);
}

// The playlist's q lies in /liste and the library's in /woanders; matched by file name alone,
// nothing is added and the caption is not rewritten, but the playlist cursor goes to q and the
// library moves on to z.
TEST_F(PlaylistEdit, AppendOfAPresentFileNameAddsNothingButMovesOn) {
    start({1, 2, 3}, {title("a"), title("q", "/woanders"), title("z")});
    w->eigeneliste->setCaption("unverändert");
    libraryRow(1);  // q, which the playlist holds from another folder
    w->Button_anhaengen_OnClick();

    EXPECT_EQ(picture(), "p1 q2 r3 |q");
    EXPECT_EQ(w->eigeneliste->caption(), "unverändert");
    EXPECT_EQ(libraryName(), "z");
    EXPECT_EQ(focus(), "library");
}

// With no record after e, the library stays on it at row 4.
TEST_F(PlaylistEdit, AppendOnTheLastLibraryRecordStaysOnIt) {
    start({1});
    libraryRow(4);
    w->Button_anhaengen_OnClick();
    EXPECT_EQ(picture(), "p1 e2 |e");
    EXPECT_EQ(libraryName(), "e");
    EXPECT_EQ(w->mp3liste->currentRowIndex(), 4);
}

// The active found list is the source, so PFAD comes from the found row and the found cursor moves
// on to row 2.
TEST_F(PlaylistEdit, AppendFromTheFoundListLeavesThePlaylistAreaSelected) {
    start({1, 2});
    foundList({"x", "y"});
    w->Button_anhaengen_OnClick();
    EXPECT_EQ(picture(), "p1 q2 x3 |x");
    EXPECT_EQ(pl().getTrimmed(qv::field::kPfad), "/gefunden");
    EXPECT_EQ(w->tables.selected(), qv::kAreaPlayliste);
    EXPECT_EQ(focus(), "found");
    EXPECT_EQ(w->gefunden.current(), 2);
    EXPECT_TRUE(w->state.fundlisteAktiv);
    EXPECT_EQ(w->Button_anheangen->isVisible(), true);
}

// The found list's row of a search without hits has an empty NAME: it is no title, and
// neither a playlist with entries nor an empty one takes it; the cursor stays.
TEST_F(PlaylistEdit, NotFoundRow) {
    start({1, 2});
    foundList({""});
    playlistRow(1);
    w->Button_anhaengen_OnClick();
    EXPECT_EQ(picture(), "p1 q2 |q");

    // Yes empties the playlist, so the not-found row is then offered to an empty one.
    fx.fakes.dialogs->answers = {true};
    w->rechtsloesch_OnClick();
    foundList({""});
    w->Button_anhaengen_OnClick();
    EXPECT_EQ(picture(), "|-");
}

// ---------------------------------------------------------------------------------------
// The source rules

TEST_F(PlaylistEdit, SourceOfAppendAndInsert) {
    struct Case {
        const char* what;
        int area;             // selected before the command
        bool found;           // fundlisteAktiv
        int foundRows;        // rows in the found list (x, y ...)
        bool libraryPastEnd;  // the library stands past its last record
        std::string added;    // name of the new entry, "" for none
    };
    // Read together: an active found list with rows is the source whatever area is selected;
    // otherwise only a selected library standing on a record is; every other case adds nothing and
    // leaves caption and area as they were.
    const Case cases[] = {
        {"library selected", 1, false, 2, false, "a"},
        {"playlist selected", 2, false, 2, false, ""},
        {"settings selected", 5, false, 2, false, ""},
        {"found list active, library selected", 1, true, 2, false, "x"},
        {"found list active, playlist selected", 2, true, 2, false, "x"},
        {"found list active but empty", 1, true, 0, false, ""},
        {"library past its end", 1, false, 2, true, ""},
        // Past its end the library is no source, and the found list is not asked either.
        {"library past its end, found rows", 1, false, 2, true, ""},
    };
    // Each case runs for both commands: insert puts the entry after the cursor row p and keeps the
    // cursor there, while append adds it last and moves onto it.
    for (const bool insert : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(insert ? "insert: " : "append: ") + c.what);
            fx.window.reset();
            start({1, 2});
            w->gefunden.empty();
            for (int i = 0; i < c.foundRows; ++i) {
                w->gefunden.append();
                w->gefunden.set(qv::field::kName, std::string(1, char('x' + i)));
            }
            w->gefunden.goTop();
            w->state.fundlisteAktiv = c.found;
            playlistRow(0);
            liste().goTop();
            // go(0) puts the library on no record, the state these cases call past its end.
            if (c.libraryPastEnd) liste().go(0);
            w->eigeneliste->setCaption("vorher");
            w->tables.select(c.area);

            if (insert)
                w->Button_einfuegen_OnClick();
            else
                w->Button_anhaengen_OnClick();

            if (c.added.empty()) {
                EXPECT_EQ(picture(), "p1 q2 |p");
                EXPECT_EQ(w->eigeneliste->caption(), "vorher");
                EXPECT_EQ(w->tables.selected(), c.area);
            } else if (insert) {
                // Inserted after p (NR 1), the entry takes 2 and q moves to 3.
                EXPECT_EQ(picture(), "p1 " + c.added + "2 q3 |p");
            } else {
                EXPECT_EQ(picture(), "p1 q2 " + c.added + "3 |" + c.added);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Append all found titles

TEST_F(PlaylistEdit, AppendAllTakesTheFoundRowsFromTheCurrentOne) {
    start({1, 2});
    // From row 2 on: q is present, x twice is added once, the rest get consecutive numbers.
    foundList({"w", "x", "q", "x", "y", "z"}, 2);
    // Worked through: from row 2, x is added as 3, q is skipped as present, the second x is
    // skipped as just added, and y and z become 4 and 5; w, above the current row, is not taken.
    w->CoolMenuItem24_OnClick();
    EXPECT_EQ(picture(), "p1 q2 x3 y4 z5 |z");
    EXPECT_EQ(w->eigeneliste->caption(), caption(5));
    // The found cursor ends on the last row: current() 6 counts from 1, and the grid row 5 counts
    // from 0.
    EXPECT_EQ(w->gefunden.current(), 6);
    EXPECT_EQ(w->fundliste->currentRowIndex(), 5);
    EXPECT_EQ(w->tables.selected(), qv::kAreaPlayliste);
    EXPECT_EQ(focus(), "found");
}

// Without the active found list the double-click appends nothing, though gefunden holds a row.
TEST_F(PlaylistEdit, AppendAllNeedsTheActiveFoundList) {
    start({1});
    w->gefunden.append();
    w->gefunden.set(qv::field::kName, "x");
    w->state.fundlisteAktiv = false;
    w->tables.select(qv::kAreaListe);
    w->Button_anheangen_OnLButtonDblClk();
    EXPECT_EQ(picture(), "p1 |p");
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
}

// ---------------------------------------------------------------------------------------
// Insert

TEST_F(PlaylistEdit, InsertAfterTheCursorRowFromTheLibrary) {
    start({1, 2, 3, 4, 5});
    w->state.abspielquelle = Abspielquelle::Playliste;
    w->state.abspielposition = 4;
    playlistRow(2);
    w->mp3liste->takeFocus();
    libraryRow(0);
    // Cursor on r (NR 3): a takes 4, s and t shift to 5 and 6, the cursor stays on r at row 2, and
    // the library moves on to b.
    w->Button_einfuegen_OnClick();

    EXPECT_EQ(picture(), "p1 q2 r3 a4 s5 t6 |r");
    EXPECT_EQ(w->eigeneliste->currentRowIndex(), 2);
    EXPECT_EQ(w->eigeneliste->caption(), caption(6));
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
    EXPECT_EQ(focus(), "library");
    EXPECT_EQ(libraryName(), "b");
    // The playing entry was renumbered; the play position keeps the old number.
    EXPECT_EQ(w->state.abspielposition, 4);
}

// From 1, 2, 4, 5 with the cursor on p, every entry ends renumbered from 2 up, and the cursor goes
// to s at row 4 rather than staying on p as in InsertAfterTheCursorRowFromTheLibrary.
TEST_F(PlaylistEdit, InsertAfterAGapPutsTheCursorOnTheLastEntry) {
    start({1, 2, 4, 5});
    playlistRow(0);
    w->mp3liste->takeFocus();
    w->Button_einfuegen_OnClick();
    EXPECT_EQ(picture(), "a2 p3 q4 r5 s6 |s");
    EXPECT_EQ(w->eigeneliste->currentRowIndex(), 4);
}

// Insert needs an entry below the cursor row: on the last entry or in an empty playlist it changes
// nothing, and the library stays on a, so an append right after takes it.
TEST_F(PlaylistEdit, InsertOnTheLastEntryOrIntoAnEmptyPlaylistDoesNothing) {
    for (const std::vector<long>& nrs : {std::vector<long>{1, 2}, std::vector<long>{}}) {
        fx.window.reset();
        start(nrs);
        if (!nrs.empty()) playlistRow(1);
        w->eigeneliste->takeFocus();
        w->tables.select(qv::kAreaListe);
        w->Button_einfuegen_OnClick();
        EXPECT_EQ(picture(), nrs.empty() ? "|-" : "p1 q2 |q");
        EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
        EXPECT_EQ(focus(), "playlist");
        EXPECT_EQ(libraryName(), "a");
        // A following append from the library works at once.
        w->Button_anhaengen_OnClick();
        EXPECT_EQ(picture(), nrs.empty() ? "a1 |a" : "p1 q2 a3 |a");
    }
}

// From the found list, x goes after p as NR 2, the playlist cursor stays on p and the found cursor
// moves to row 2.
TEST_F(PlaylistEdit, InsertFromTheFoundList) {
    start({1, 2, 3});
    foundList({"x", "y"});
    playlistRow(0);
    w->Button_einfuegen_OnClick();
    EXPECT_EQ(picture(), "p1 x2 q3 r4 |p");
    EXPECT_EQ(w->tables.selected(), qv::kAreaPlayliste);
    EXPECT_EQ(focus(), "found");
    EXPECT_EQ(w->gefunden.current(), 2);
}

// The only library title, r, is already in the playlist: nothing is inserted, yet the caption is
// recomputed to 3, unlike an append of a present name, which leaves the caption alone.
TEST_F(PlaylistEdit, InsertOfAPresentTitleRecountsAndKeepsTheCursor) {
    start({1, 2, 3}, {title("r")});
    playlistRow(0);
    w->mp3liste->takeFocus();
    w->eigeneliste->setCaption("vorher");
    w->Button_einfuegen_OnClick();
    EXPECT_EQ(picture(), "p1 q2 r3 |p");
    EXPECT_EQ(w->eigeneliste->caption(), caption(3));
}

// All NRs are 3: a after p takes 4, and q and r move on to 5 and 6, so the numbers end increasing.
TEST_F(PlaylistEdit, InsertWithDuplicateNumbersEnds) {
    start({3, 3, 3});
    playlistRow(0);
    w->mp3liste->takeFocus();
    w->Button_einfuegen_OnClick();
    EXPECT_EQ(picture(), "p3 a4 q5 r6 |p");
}

// 99999 is the largest five-digit NR: the insert after p would push q to 100000 and the append
// would need 100000, so both are refused with a question naming 99999 and nothing changes.
TEST_F(PlaylistEdit, NumbersBeyondFiveDigitsAreRefused) {
    start({1, 99999});
    playlistRow(0);
    w->mp3liste->takeFocus();
    w->Button_einfuegen_OnClick();
    w->mp3liste->takeFocus();
    w->Button_anhaengen_OnClick();
    EXPECT_EQ(picture(), "p1 q99999 |p");
    ASSERT_EQ(fx.fakes.dialogs->asked.size(), 2);
    EXPECT_TRUE(fx.fakes.dialogs->asked[0].contains("99999"));
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
}

// ---------------------------------------------------------------------------------------
// Remove and move

TEST_F(PlaylistEdit, RemoveLeavesAGapAndStandsOnTheNextEntry) {
    struct Case {
        std::vector<long> nrs;
        int row;
        std::string after;
        int count;
    };
    // Removing renumbers nothing: taking r (NR 3) out of 1..5 leaves the gap at 3 and the cursor
    // on s; removing the last entry, t, puts the cursor on s before it; removing the only entry
    // leaves none.
    const Case cases[] = {
        {{1, 2, 3, 4, 5}, 2, "p1 q2 s4 t5 |s", 4},
        {{1, 2, 3, 4, 5}, 4, "p1 q2 r3 s4 |s", 4},
        {{1, 2, 4, 5}, 0, "q2 r4 s5 |q", 3},
        {{7}, 0, "|-", 0},
    };
    for (const Case& c : cases) {
        fx.window.reset();
        start(c.nrs);
        playlistRow(c.row);
        w->tables.select(qv::kAreaListe);
        w->Button_rechts_raus_OnClick();
        EXPECT_EQ(picture(), c.after);
        EXPECT_EQ(w->eigeneliste->caption(), caption(c.count));
        EXPECT_EQ(w->tables.selected(), qv::kAreaPlayliste);
        EXPECT_EQ(focus(), "playlist");
    }
}

// go(0) leaves the playlist on no entry, so there is nothing to remove.
TEST_F(PlaylistEdit, RemoveWithoutACurrentEntryRemovesNothing) {
    start({2, 3});
    pl().go(0);
    w->Button_rechts_raus_OnClick();
    EXPECT_EQ(picture(), "p2 q3 |p");
    EXPECT_EQ(w->eigeneliste->caption(), caption(2));
}

TEST_F(PlaylistEdit, MovesKeepFocusAndCaption) {
    start({1, 2, 5});
    playlistRow(1);
    w->mp3liste->takeFocus();
    w->eigeneliste->setCaption("vorher");
    w->tables.select(qv::kAreaListe);

    // q (2) moves past r (5): the pair is numbered r2 q3, so the 5 gives way to the next number.
    w->Button_nach_unten_OnClick();
    EXPECT_EQ(picture(), "p1 r2 q3 |q");
    EXPECT_EQ(w->eigeneliste->currentRowIndex(), 2);
    w->Button_nach_oben_OnClick();  // back: with contiguous numbers the numbers too
    EXPECT_EQ(picture(), "p1 q2 r3 |q");
    w->Button_nach_oben_OnClick();
    EXPECT_EQ(picture(), "q1 p2 r3 |q");
    EXPECT_EQ(w->eigeneliste->currentRowIndex(), 0);
    w->Button_nach_oben_OnClick();  // on the first entry: nothing
    EXPECT_EQ(picture(), "q1 p2 r3 |q");

    EXPECT_EQ(w->eigeneliste->caption(), "vorher");
    EXPECT_EQ(w->tables.selected(), qv::kAreaPlayliste);
    EXPECT_EQ(focus(), "library");
}

}  // namespace
