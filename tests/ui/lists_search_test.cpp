// The wildcard search of the library into the found list, in the real window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTest>
#include <random>
#include <set>

#include "support/window_actions.h"
#include "support/window_fixture.h"
#include "logic/tabledefs.h"
#include "logic/search_pattern.h"

namespace {

using qvtest::Record;

// Builds one library record from the fields these tests vary; album and date are fixed so their
// copies into the found list can be checked, and the played mark is stored as the logical text "T"
// or "F".
Record title(const std::string& name, const std::string& pfad, const std::string& titel = "",
             const std::string& interpret = "", const std::string& genre = "", bool played = false) {
    return {{qv::field::kName, name},    {qv::field::kPfad, pfad},
            {qv::field::kTitel, titel},  {qv::field::kInterpret, interpret},
            {qv::field::kGenre, genre},  {qv::field::kAlbum, "Album"},
            {qv::field::kDatum, "1976"}, {qv::field::kIstschon, played ? "T" : "F"}};
}

// Brings a text to the width of a stored field, padding with blanks or cutting it, because the
// found list hands back fields as stored; pad("ab", 4) gives "ab  ".
std::string pad(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}

using qvtest::searchFor;

// The found list counts its records from 1 to count(), so the names come out in found order with
// their field blanks still attached.
std::vector<std::string> foundNames(Playerlos* w) {
    std::vector<std::string> names;
    for (int r = 1; r <= w->gefunden.count(); ++r) names.push_back(w->gefunden.getAt(r, qv::field::kName));
    return names;
}

// Each test builds its own library, so start must run before any use of w.
class SearchTest : public ::testing::Test {
protected:
    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;

    void start(const std::vector<Record>& records) {
        fx.library(records);
        w = fx.start();
        ASSERT_TRUE(w && !w->loadFailed());
        // The playback timer is stopped so it cannot move the library's record between the steps
        // of a test.
        w->Timer1->stop();
    }
};

TEST_F(SearchTest, FillsTheFoundListInSearchOrderAndShowsIt) {
    start({title("waterloo.mp3", "/musik/ABBA", "Waterloo", "ABBA", "Pop", true),
           title("other.mp3", "/musik/misc", "Other", "Someone", "Rock"),
           title("abba - sos.mp3", "/musik/best", "  SOS  ", "ABBA", "Pop")});
    // The library's work area, used to check and move its record number directly.
    xbase::Table* liste = w->tables.area(qv::kAreaListe);
    w->suchen->setFocus(Qt::MouseFocusReason);
    // Record 3, "abba - sos.mp3", comes first because the key starts with the file name, so
    // focusing the field lands there.
    EXPECT_EQ(liste->recno(), 3u);  // the field's focus moved the library to its first record
    // Record 2 is left current so the check at the end can show that the search puts the library
    // back on it.
    liste->go(2);                   // as the playback timer may do meanwhile
    searchFor(w, "abba");           // the field keeps the focus: no second move

    // Order `such`: the file name first, so "ABBA - SOS.MP3" before "WATERLOO.MP3".
    ASSERT_EQ(foundNames(w), (std::vector<std::string>{pad("abba - sos.mp3", 100), pad("waterloo.mp3", 100)}));
    // The copies keep the blanks of the table fields and the played mark.
    EXPECT_EQ(w->gefunden.getAt(1, qv::field::kTitel), pad("  SOS  ", 30));
    // The widths padded to here and below are the stored field widths: name 100, title 30, path
    // 230, album 30; the date comes back as four characters without padding.
    EXPECT_EQ(w->gefunden.getAt(2, qv::field::kPfad), pad("/musik/ABBA", 230));
    EXPECT_EQ(w->gefunden.getAt(2, qv::field::kDatum), "1976");
    EXPECT_EQ(w->gefunden.getAt(2, qv::field::kAlbum), pad("Album", 30));
    // Found record 2 is waterloo.mp3, stored as played, so the copy carries the library's mark.
    EXPECT_TRUE(w->gefunden.getLogicalAt(2, qv::field::kIstschon));
    EXPECT_FALSE(w->gefunden.getLogicalAt(1, qv::field::kIstschon));
    EXPECT_EQ(w->gefunden.current(), 1);

    // The caption is the label, nine blanks and the number of hits.
    EXPECT_EQ(w->fundliste->caption(), QString("Gefundene Stücke: ") + QString(9, ' ') + "2");
    // The status panel shows the pattern built from the text: "abba" becomes "*ABBA*".
    EXPECT_EQ(w->Panel_status->text(), "*ABBA*");
    // Title, interpret and genre of the last hit, joined by single blanks with their field blanks
    // dropped.
    EXPECT_EQ(w->anzeige->text(), "Waterloo ABBA Pop");  // the last hit, trimmed
    EXPECT_TRUE(w->state.fundlisteAktiv);
    EXPECT_TRUE(w->fundliste->isVisible());
    EXPECT_FALSE(w->mp3liste->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w->fundliste->view());
    EXPECT_EQ(w->fundliste->rowCount(), 2);
    // The grid's rows count from 0 while the found records count from 1, so row 0 is record 1.
    EXPECT_EQ(w->fundliste->currentRowIndex(), 0);

    // The library is back on its record, and `such` controls it from now on.
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
    // After the search the library is sorted by `such` and back on the record it had before the
    // search.
    EXPECT_EQ(liste->order(), qv::kOrderSuch);
    EXPECT_EQ(liste->recno(), 2u);
}

TEST_F(SearchTest, NoHitShowsTheSingleNotFoundRow) {
    start({title("waterloo.mp3", "/musik"), title("sos.mp3", "/musik")});
    // " gold " becomes "*?GOLD*": upper case, the leading blank turned into the single-character
    // wildcard and the trailing blank dropped.
    searchFor(w, " gold ");

    EXPECT_EQ(w->fundliste->caption(), QString("Gefundene Stücke: ") + QString(9, ' ') + "0");
    ASSERT_EQ(w->gefunden.count(), 1);
    // The one not-found row carries the pattern followed by " nicht gefunden" as its title, "/" as
    // its path and an empty name.
    EXPECT_EQ(w->gefunden.getAt(1, qv::field::kTitel), "*?GOLD* nicht gefunden");
    EXPECT_EQ(w->gefunden.getAt(1, qv::field::kPfad), "/");
    EXPECT_EQ(w->gefunden.getAt(1, qv::field::kName), "");
    EXPECT_FALSE(w->gefunden.getLogicalAt(1, qv::field::kIstschon));
    EXPECT_EQ(w->anzeige->text(), "*?GOLD*");
    EXPECT_EQ(w->Panel_status->text(), "*?GOLD*");
    EXPECT_TRUE(w->fundliste->isVisible());
    EXPECT_TRUE(w->state.fundlisteAktiv);
    // The not-found row carries no played mark.
    const QModelIndex name = w->fundliste->view()->model()->index(0, 0);
    // No icon in the name column, as the row's played mark is false.
    EXPECT_FALSE(name.data(Qt::DecorationRole).isValid());
}

// A blank text runs no search; it only selects the library's work area and makes `such` its order.
TEST_F(SearchTest, BlankTextOnlyMakesSuchControlling) {
    start({title("waterloo.mp3", "/musik"), title("sos.mp3", "/musik")});
    searchFor(w, "sos");
    ASSERT_EQ(w->gefunden.count(), 1);
    w->button_umschalten_OnClick();  // back to the library
    ASSERT_TRUE(w->mp3liste->isVisible());
    // The order is set to `titel` so a switch to `such` can be seen.
    w->tables.area(qv::kAreaListe)->setOrder(qv::kOrderTitel);
    const QString panel = w->Panel_status->text();
    const QString label = w->anzeige->text();

    // An empty text, blanks only, and blanks with a tab all count as blank.
    for (const char* blank : {"", "   ", " \t "}) {
        w->tables.area(qv::kAreaListe)->setOrder(qv::kOrderTitel);
        // The playlist's area is selected first so the switch back to area 1 can be seen.
        w->tables.select(qv::kAreaPlayliste);
        searchFor(w, blank);
        EXPECT_EQ(w->tables.selected(), qv::kAreaListe) << blank;
        EXPECT_EQ(w->tables.area(qv::kAreaListe)->order(), qv::kOrderSuch) << blank;
        EXPECT_EQ(w->gefunden.count(), 1) << blank;
        EXPECT_TRUE(w->mp3liste->isVisible()) << blank;
        EXPECT_FALSE(w->fundliste->isVisible()) << blank;
        EXPECT_FALSE(w->state.fundlisteAktiv) << blank;
        // Status panel and label keep what they showed before the blank search.
        EXPECT_EQ(w->Panel_status->text(), panel);
        EXPECT_EQ(w->anzeige->text(), label);
        // The focus went where the user clicked.
        EXPECT_EQ(QApplication::focusWidget(), w->eigeneliste->view());
    }
}

TEST_F(SearchTest, SearchesTheStoredKeyOnly) {
    // One slash, 149 letters and "/zielordner" make a long path whose stored key keeps only its
    // beginning, so "zielo" finds x.mp3 and "zielor" finds nothing.
    const std::string deep = "/" + std::string(149, 'd') + "/zielordner";  // "/zielo" is kept
    // The library mixes cases: a name first in `such`, "abba" only outside the key, the long path,
    // two names differing only in the case of an umlaut, a deleted record and a name that fills
    // all 100 characters of its field.
    start({title("first.mp3", "/a"),                                       // first in `such`
           title("track.mp3", "/m", "abba in title", "ABBA", "abba"),      // only outside the key
           title("x.mp3", deep),
           title("\xFC"
                 "ber.mp3",
                 "/m"),
           title("\xDC"
                 "ber.mp3",
                 "/m"),
           title("gone abba.mp3", "/m"),
           {{qv::field::kName, "deleted abba.mp3"}, {"_deleted", "1"}},
           title(std::string(96, 'n') + ".mp3", "/cross")});  // the name fills its field

    struct Case {
        QString text;
        std::vector<std::string> names;
    };
    // Each text is paired with the names expected in `such` order; an empty list stands for the
    // not-found row.
    const std::vector<Case> cases = {
        {"first", {pad("first.mp3", 100)}},
        {"abba", {pad("gone abba.mp3", 100)}},  // not the title, not the deleted record
        {"zielo", {pad("x.mp3", 100)}},
        {"zielor", {}},
        {QString::fromUtf8("über"),
         {pad("\xFC"
              "ber.mp3",
              100)}},
        {QString::fromUtf8("Über"),
         {pad("\xDC"
              "ber.mp3",
              100)}},
        // From the end of the file name straight into the folder.
        {"mp3/cross", {std::string(96, 'n') + ".mp3"}},
        {"mp3*/m",
         {pad("gone abba.mp3", 100), pad("track.mp3", 100),
          pad("\xDC"
              "ber.mp3",
              100),
          pad("\xFC"
              "ber.mp3",
              100)}},
        {"t*.mp3", {pad("first.mp3", 100), pad("track.mp3", 100)}},
    };
    // The same window runs all texts one after the other, each search replacing the found list.
    for (const Case& c : cases) {
        searchFor(w, c.text);
        if (c.names.empty()) {
            EXPECT_EQ(w->gefunden.count(), 1) << c.text.toStdString();
            EXPECT_NE(w->gefunden.getAt(1, qv::field::kTitel).find(" nicht gefunden"), std::string::npos);
        } else {
            EXPECT_EQ(foundNames(w), c.names) << c.text.toStdString();
        }
    }
}

// The walk over the stored keys gives exactly the records whose key matches, in key order.
TEST_F(SearchTest, AgreesWithATestOfEveryKey) {
    // A fixed seed makes the 300 generated records the same on every run.
    std::mt19937 rng(7);
    // The parts hold blanks and a star, so some texts hit literal blanks and stars in names and
    // paths.
    const char* parts[] = {"abba", "gold", "a b", "mix", "x", "live", "best of", "b*a"};
    std::vector<Record> records;
    for (int i = 0; i < 300; ++i) {
        std::string name = std::string(parts[rng() % 8]) + " " + std::to_string(rng() % 50) + ".mp3";
        // Up to 169 filler characters push the path's last part near or past the end of what the
        // key stores.
        std::string pfad = "/m/" + std::string(parts[rng() % 8]) + "/" + std::string(rng() % 170, 'p') +
                           parts[rng() % 8];
        Record r = title(name, pfad, parts[rng() % 8]);
        // About one record in ten is marked deleted.
        if (rng() % 10 == 0) r["_deleted"] = "1";
        records.push_back(r);
    }
    start(records);
    xbase::Table* liste = w->tables.area(qv::kAreaListe);

    for (const char* text : {"abba", "a b", "b*a", "gold 1", "live", "p abba", "pgold", "?", "zzz"}) {
        searchFor(w, text);
        // The expected hits are built with the same pattern and key functions the window uses,
        // tested against each record reached by evaluate.
        const std::string pattern = search::buildPattern(text);
        std::vector<std::string> expected;
        // The `such` order makes evaluate visit records in the order the found list has to match.
        liste->setOrder(qv::kOrderSuch);
        liste->evaluate([&](xbase::Table& t) {
            const std::string key = search::suchKey(t.getRaw(qv::field::kName), t.getRaw(qv::field::kPfad),
                                                    t.getRaw(qv::field::kTitel), t.getRaw(qv::field::kInterpret),
                                                    t.getRaw(qv::field::kAlbum), t.getRaw(qv::field::kGenre));
            if (search::wildMatch(pattern, key)) expected.push_back(t.getRaw(qv::field::kName));
        });
        // When no key matches, the found list holds only the not-found row, whose name is empty.
        if (expected.empty()) {
            EXPECT_EQ(w->gefunden.count(), 1) << text;
            EXPECT_EQ(w->gefunden.getAt(1, qv::field::kName), "") << text;
        } else {
            EXPECT_EQ(foundNames(w), expected) << text;
        }
    }
}

TEST_F(SearchTest, SearchingAgainTakesThePlayedMarksAfresh) {
    start({title("a.mp3", "/m"), title("b.mp3", "/m")});
    searchFor(w, "mp3");
    ASSERT_EQ(w->gefunden.count(), 2);
    // Found record 1 gets a played mark as playing it would; the next search must take the mark
    // from the library again, where it is still false.
    w->gefunden.goTop();
    w->gefunden.setLogical(qv::field::kIstschon, true);  // as playing a found title does
    searchFor(w, "mp3");
    EXPECT_FALSE(w->gefunden.getLogicalAt(1, qv::field::kIstschon));
    EXPECT_EQ(w->gefunden.count(), 2);
}

TEST_F(SearchTest, EmptyLibraryFindsNothing) {
    start({});
    searchFor(w, "abba");
    ASSERT_EQ(w->gefunden.count(), 1);
    // With no records at all the search still shows the pattern in the not-found row.
    EXPECT_EQ(w->gefunden.getAt(1, qv::field::kTitel), "*ABBA* nicht gefunden");
    EXPECT_TRUE(w->fundliste->isVisible());
}

TEST_F(SearchTest, SearchFieldFocusMovesTheLibraryToItsFirstRecord) {
    start({title("c.mp3", "/m"), title("a.mp3", "/m"), title("b.mp3", "/m")});
    xbase::Table* liste = w->tables.area(qv::kAreaListe);
    // In order `name`, c.mp3 is last, so goBottom moves to record 1.
    liste->goBottom();  // order `name`: c.mp3, record 1
    w->tables.select(qv::kAreaPlayliste);
    w->suchen->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
    // Focusing the field selects area 1 and moves to the first record, a.mp3, which is record 2,
    // and row 0 of the grid.
    EXPECT_EQ(liste->recno(), 2u);  // a.mp3
    EXPECT_EQ(w->mp3liste->currentRowIndex(), 0);
}

}  // namespace

namespace {

// A search index damaged while the program runs is reported; nothing crashes and the
// library stays where it was.
TEST_F(SearchTest, DamagedSearchIndexIsReported) {
    start({title("a.mp3", "/m"), title("b.mp3", "/m"), title("c.mp3", "/m")});
    {
        // The search index lives beside the tables in the fixture's folder.
        QFile ntx(fx.folder() + "/such.ntx");
        ASSERT_TRUE(ntx.open(QIODevice::ReadWrite));
        // Bytes 1024 to 2047 are overwritten with filler while the window keeps running.
        ntx.seek(1024);
        ntx.write(QByteArray(1024, '\xEE'));  // the first key page
    }
    searchFor(w, "mp3");
    // The fake dialogs record each message shown; the last one must report that the library could
    // not be read.
    ASSERT_FALSE(fx.fakes.dialogs->asked.isEmpty());
    EXPECT_TRUE(fx.fakes.dialogs->asked.last().startsWith("Die Gesamtliste konnte nicht gelesen werden"));
    EXPECT_TRUE(w->fundliste->isVisible());  // with what was found before the damage
}

}  // namespace
