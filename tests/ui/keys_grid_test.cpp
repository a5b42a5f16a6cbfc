// The keys of the three grids, pressed as real key events: which command runs, and what
// becomes of fundlisteAktiv, with the keys flag on and off.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTest>

#include "support/window_actions.h"
#include "support/window_fixture.h"
#include "logic/tabledefs.h"

namespace {

using qvtest::Record;

enum class Grid { Library, Found, Playlist };

enum class Effect {
    None,
    Skip,    // the player is stopped, so the next tick moves on
    Toggle,  // the toggle ran: its caption changed
    Play,    // a title was handed to the player
    Append,  // one playlist entry more, at the end
    Insert,  // one playlist entry more, not at the end
    Search,  // the search field has the focus
    Remove,  // one playlist entry less
    Down,    // the current playlist entry moved down
    Up,      // ... up
    FocusPlaylist,
    FocusLibrary,
    FocusFound,
    SortPfad,  // library order 2
    SortName,  // library order 1
};

// A key press: the Qt key, the text it types, keypad or not.
struct Key {
    const char* label;
    int qtKey;
    const char* text;  // UTF-8
    bool keypad = false;
};

const Key kN{"n", Qt::Key_N, "n"}, kQ{"q", Qt::Key_Q, "q"}, kEnter{"Enter", Qt::Key_Return, "\r"},
    kPlus{"plus", Qt::Key_Plus, "+"}, kA{"a", Qt::Key_A, "a"}, kMinus{"minus", Qt::Key_Minus, "-"},
    kI{"i", Qt::Key_I, "i"}, kS{"s", Qt::Key_S, "s"}, kDot{"dot", Qt::Key_Period, "."}, kW{"w", Qt::Key_W, "w"},
    kCapsW{"W", Qt::Key_W, "W"}, kY{"y", Qt::Key_Y, "y"}, kX{"x", Qt::Key_X, "x"},
    kPrev{"prev", Qt::Key_MediaPrevious, ""}, kBack{"back", Qt::Key_Back, ""}, kNext{"next", Qt::Key_MediaNext, ""},
    kStop{"stop", Qt::Key_MediaStop, ""}, k2{"d2", Qt::Key_2, "2"}, k1{"d1", Qt::Key_1, "1"}, k0{"d0", Qt::Key_0, "0"},
    // Caps Lock: the letters arrive in upper case.
    kCapsN{"N", Qt::Key_N, "N"}, kCapsQ{"Q", Qt::Key_Q, "Q"}, kCapsA{"A", Qt::Key_A, "A"}, kCapsI{"I", Qt::Key_I, "I"},
    kCapsS{"S", Qt::Key_S, "S"}, kCapsY{"Y", Qt::Key_Y, "Y"}, kCapsX{"X", Qt::Key_X, "X"},
    kDegree{"degree", Qt::Key_degree, "\xC2\xB0"},
    // The numeric pad: its digits are no digit keys; its decimal point types "." all the same.
    kPad0{"pad0", Qt::Key_0, "0", true}, kPad1{"pad1", Qt::Key_1, "1", true}, kPad2{"pad2", Qt::Key_2, "2", true},
    kPadDot{"paddot", Qt::Key_Period, ".", true};

struct KeyCase {
    Grid grid;
    Key key;
    bool mitBedienung;
    Effect effect;
};

std::string gridName(Grid g) { return g == Grid::Library ? "library" : g == Grid::Found ? "found" : "playlist"; }

// The rows of the two key tables, applied to every grid, with the flag on and off.
std::vector<KeyCase> allCases() {
    using E = Effect;
    struct Row {
        Key key;
        E lib, found, play;
        bool virtualKey;  // a row of the multimedia and digit table
    };
    const std::vector<Row> rows = {
        {kN, E::Skip, E::Skip, E::Skip, false},
        {kQ, E::Toggle, E::Toggle, E::Toggle, false},
        {kEnter, E::Play, E::Play, E::Play, false},
        {kPlus, E::Append, E::Append, E::None, false},
        {kA, E::Append, E::Append, E::None, false},
        {kMinus, E::Append, E::Append, E::None, false},
        {kI, E::Insert, E::Insert, E::None, false},
        {kS, E::Search, E::Search, E::Search, false},
        {kDot, E::Search, E::Search, E::Search, false},
        {kPadDot, E::Search, E::Search, E::Search, false},
        {kW, E::None, E::None, E::Remove, false},
        {kCapsW, E::None, E::None, E::Remove, false},
        {kY, E::None, E::None, E::Down, false},
        {kX, E::None, E::None, E::Up, false},
        {kCapsN, E::None, E::None, E::None, false},
        {kCapsQ, E::None, E::None, E::None, false},
        {kCapsA, E::None, E::None, E::None, false},
        {kCapsI, E::None, E::None, E::None, false},
        {kCapsS, E::None, E::None, E::None, false},
        {kCapsY, E::None, E::None, E::None, false},
        {kCapsX, E::None, E::None, E::None, false},
        {kDegree, E::None, E::None, E::None, false},
        {kPad0, E::None, E::None, E::None, false},
        {kPad1, E::None, E::None, E::None, false},
        {kPad2, E::None, E::None, E::None, false},
        // In the playlist context the flag is true, so previous track goes to the found grid.
        {kPrev, E::FocusPlaylist, E::FocusPlaylist, E::FocusFound, true},
        {kBack, E::FocusPlaylist, E::FocusPlaylist, E::FocusFound, true},
        {kNext, E::Skip, E::Skip, E::Skip, true},
        {kStop, E::Skip, E::Skip, E::Skip, true},
        {k2, E::SortPfad, E::None, E::None, true},
        {k1, E::SortName, E::None, E::None, true},
        {k0, E::Toggle, E::Toggle, E::Toggle, true},
    };
    std::vector<KeyCase> cases;
    for (const Row& r : rows)
        for (bool mit : {true, false}) {
            cases.push_back({Grid::Library, r.key, mit, r.virtualKey && !mit ? E::None : r.lib});
            cases.push_back({Grid::Found, r.key, mit, r.virtualKey && !mit ? E::None : r.found});
            cases.push_back({Grid::Playlist, r.key, mit, r.virtualKey && !mit ? E::None : r.play});
        }
    return cases;
}

Record title(const std::string& name, const std::string& pfad = "/musik") {
    return {{qv::field::kName, name}, {qv::field::kPfad, pfad}, {qv::field::kTitel, name}};
}

Record entry(const std::string& name, int nr, const std::string& pfad = "/musik") {
    return {{qv::field::kName, name}, {qv::field::kPfad, pfad}, {qv::field::kNr, std::to_string(nr)}};
}

using qvtest::searchFor;

class KeyTest : public ::testing::TestWithParam<KeyCase> {
protected:
    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;

    void SetUp() override {
        // The titles' files exist: only a file that is there is handed to the player.
        const QString musik = fx.folder() + "/musik";
        QDir().mkpath(musik);
        for (const char* n : {"a.mp3", "b.mp3", "c.mp3", "p1.mp3", "p2.mp3", "p3.mp3"}) {
            QFile f(musik + "/" + n);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const std::string m = musik.toStdString();
        fx.library({title("b.mp3", m), title("a.mp3", m), title("c.mp3", m)});
        fx.playlist({entry("p1.mp3", 1, m), entry("p2.mp3", 2, m), entry("p3.mp3", 3, m)});
        fx.param("80", "0", GetParam().mitBedienung ? "1" : "0");
        w = fx.start();
        ASSERT_TRUE(w && !w->loadFailed());
        w->Timer1->stop();
        ASSERT_EQ(w->state.mitBedienung, GetParam().mitBedienung);
    }

    std::vector<std::string> playlistNames() {
        std::vector<std::string> names;
        xbase::Table* t = w->tables.area(qv::kAreaPlayliste);
        for (uint32_t r : t->visibleRecnos())
            names.push_back(xbase::upperAscii(t->peekRaw(r, qv::field::kName)).substr(0, 6));
        return names;
    }
    QString focus() const { return qvtest::focusName(w); }

    void press(QWidget* target, const Key& k) {
        Qt::KeyboardModifiers mods = k.keypad ? Qt::KeypadModifier : Qt::NoModifier;
        const QString text = QString::fromUtf8(k.text);
        QKeyEvent down(QEvent::KeyPress, k.qtKey, mods, text);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, k.qtKey, mods, text);
        QApplication::sendEvent(target, &up);
    }
};

TEST_P(KeyTest, RunsTheCommandOfItsRow) {
    const KeyCase& c = GetParam();
    xbase::Table* liste = w->tables.area(qv::kAreaListe);
    liste->setOrder(qv::kOrderTitel);  // so that both digit sorts show
    DataGrid* grid = nullptr;
    bool flagBefore = false;
    switch (c.grid) {
    case Grid::Library:
        grid = w->mp3liste;
        grid->takeFocus();
        flagBefore = true;  // the opposite of what the handlers set
        break;
    case Grid::Found:
        searchFor(w, "mp3");
        grid = w->fundliste;
        ASSERT_TRUE(w->fundliste->isVisible());
        ASSERT_EQ(w->gefunden.count(), 3);
        flagBefore = false;
        break;
    case Grid::Playlist:
        // The found list is shown and active, as after a search.
        searchFor(w, "mp3");
        grid = w->eigeneliste;
        grid->takeFocus();
        grid->setCurrentRowIndex(1);  // p2, the middle entry
        flagBefore = true;
        break;
    }
    ASSERT_EQ(focus(), QString::fromStdString(gridName(c.grid)));
    w->state.fundlisteAktiv = flagBefore;

    const int stops = fx.fakes.player ? fx.fakes.player->stops : 0;
    const int played = fx.fakes.player ? int(fx.fakes.player->played.size()) : 0;
    const auto names = playlistNames();
    const QString caption = w->button_umschalten->text();
    const int order = liste->order();
    const QString focusBefore = focus();

    press(grid->view(), c.key);

    const int stopsNow = fx.fakes.player->stops;
    const int playedNow = int(fx.fakes.player->played.size());
    const auto namesNow = playlistNames();

    switch (c.effect) {
    case Effect::None:
        EXPECT_EQ(focus(), focusBefore);
        EXPECT_EQ(w->button_umschalten->text(), caption);
        EXPECT_EQ(liste->order(), order);
        break;
    case Effect::Skip: EXPECT_EQ(stopsNow, stops + 1); break;
    case Effect::Toggle: EXPECT_NE(w->button_umschalten->text(), caption); break;
    case Effect::Play: EXPECT_EQ(playedNow, played + 1); break;
    case Effect::Append:
        ASSERT_EQ(namesNow.size(), names.size() + 1);
        EXPECT_EQ(namesNow.back(), "A.MP3 ");  // the current title of either left list
        break;
    case Effect::Insert:
        ASSERT_EQ(namesNow.size(), names.size() + 1);
        EXPECT_NE(namesNow.back(), "A.MP3 ");
        break;
    case Effect::Search: EXPECT_EQ(focus(), "search"); break;
    case Effect::Remove: EXPECT_EQ(namesNow, (std::vector<std::string>{"P1.MP3", "P3.MP3"})); break;
    case Effect::Down: EXPECT_EQ(namesNow, (std::vector<std::string>{"P1.MP3", "P3.MP3", "P2.MP3"})); break;
    case Effect::Up: EXPECT_EQ(namesNow, (std::vector<std::string>{"P2.MP3", "P1.MP3", "P3.MP3"})); break;
    case Effect::FocusPlaylist: EXPECT_EQ(focus(), "playlist"); break;
    case Effect::FocusLibrary: EXPECT_EQ(focus(), "library"); break;
    case Effect::FocusFound: EXPECT_EQ(focus(), "found"); break;
    case Effect::SortPfad: EXPECT_EQ(liste->order(), qv::kOrderPfad); break;
    case Effect::SortName: EXPECT_EQ(liste->order(), qv::kOrderName); break;
    }
    // No other command ran.
    if (c.effect != Effect::Skip) {
        EXPECT_EQ(stopsNow, stops);
    }
    if (c.effect != Effect::Play) {
        EXPECT_EQ(playedNow, played);
    }
    if (c.effect != Effect::Append && c.effect != Effect::Insert && c.effect != Effect::Remove &&
        c.effect != Effect::Down && c.effect != Effect::Up) {
        EXPECT_EQ(namesNow, names);
    }
    if (c.effect != Effect::Toggle) {
        EXPECT_EQ(w->button_umschalten->text(), caption);
    }
    if (c.effect != Effect::SortName && c.effect != Effect::SortPfad) {
        EXPECT_EQ(liste->order(), order);
    }

    // The flag as the handlers leave it, where no command changes it again.
    const bool commandSetsFlag = c.effect == Effect::Toggle || c.effect == Effect::Play ||
                                 c.effect == Effect::FocusFound || c.effect == Effect::FocusLibrary;
    if (!commandSetsFlag) {
        const bool typesCharacter = QString::fromUtf8(c.key.text).size() > 0;
        bool expected = flagBefore;
        if (typesCharacter)
            expected = c.grid == Grid::Found;
        else if (c.mitBedienung && c.grid != Grid::Playlist)
            expected = c.grid == Grid::Found;
        EXPECT_EQ(w->state.fundlisteAktiv, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, KeyTest, ::testing::ValuesIn(allCases()), [](const auto& row) {
    const KeyCase& c = row.param;
    std::string n = gridName(c.grid) + "_" + c.key.label + (c.mitBedienung ? "_on" : "_off");
    return n;
});

// ---------------------------------------------------------------------------------------
// The edge cases where the flag decides

class KeyFlagTest : public ::testing::Test {
protected:
    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;

    void SetUp() override {
        fx.library({title("b.mp3"), title("a.mp3")});
        fx.playlist({entry("p1.mp3", 1)});
        fx.param("80", "0", "1");
        w = fx.start();
        ASSERT_TRUE(w && !w->loadFailed());
        w->Timer1->stop();
    }
    void search(const QString& text) { searchFor(w, text); }
};

// q: from the library always the found list, from the found grid always the library,
// from the playlist always the found list.
TEST_F(KeyFlagTest, QSwitchesByTheGridItIsTypedIn) {
    search("mp3");
    QTest::keyClick(w->fundliste->view(), Qt::Key_Q);
    EXPECT_TRUE(w->mp3liste->isVisible());
    EXPECT_EQ(w->button_umschalten->text(), "Suchliste (Q)");

    QTest::keyClick(w->mp3liste->view(), Qt::Key_Q);
    EXPECT_TRUE(w->fundliste->isVisible());
    EXPECT_EQ(w->button_umschalten->text(), "Alle Titel (Q)");

    QTest::keyClick(w->fundliste->view(), Qt::Key_Q);
    ASSERT_TRUE(w->mp3liste->isVisible());
    w->eigeneliste->takeFocus();
    w->state.fundlisteAktiv = true;
    QTest::keyClick(w->eigeneliste->view(), Qt::Key_Q);
    EXPECT_TRUE(w->fundliste->isVisible());
    EXPECT_EQ(w->button_umschalten->text(), "Alle Titel (Q)");
    EXPECT_TRUE(w->state.fundlisteAktiv);
}

// After a key typed in the playlist, previous track goes to the library grid, also while
// the found grid is shown; the library grid then takes the visible place.
TEST_F(KeyFlagTest, PreviousTrackAfterATypedKeyGoesToTheLibrary) {
    search("mp3");
    w->eigeneliste->takeFocus();
    QTest::keyClick(w->eigeneliste->view(), Qt::Key_Z);  // any character clears the flag
    EXPECT_FALSE(w->state.fundlisteAktiv);
    w->tables.select(qv::kAreaPlayliste);
    QTest::keyClick(w->eigeneliste->view(), Qt::Key_MediaPrevious);
    EXPECT_EQ(QApplication::focusWidget(), w->mp3liste->view());
    EXPECT_TRUE(w->mp3liste->isVisible());
    EXPECT_FALSE(w->fundliste->isVisible());
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
    EXPECT_TRUE(w->Button_einfuegen->isVisible());
    EXPECT_FALSE(w->Button_rechts_raus->isVisible());
}

// The digit 0 in the playlist switches by the flag as it stands; the "0" it types then
// clears the flag, so the next 0 switches back.
TEST_F(KeyFlagTest, DigitZeroInThePlaylistFollowsTheFlag) {
    search("mp3");
    w->eigeneliste->takeFocus();
    ASSERT_TRUE(w->state.fundlisteAktiv);
    QTest::keyClick(w->eigeneliste->view(), Qt::Key_0);
    EXPECT_TRUE(w->mp3liste->isVisible());
    EXPECT_EQ(w->button_umschalten->text(), "Suchliste (Q)");
    EXPECT_FALSE(w->state.fundlisteAktiv);

    w->eigeneliste->takeFocus();
    QTest::keyClick(w->eigeneliste->view(), Qt::Key_0);
    EXPECT_TRUE(w->fundliste->isVisible());
    EXPECT_EQ(w->button_umschalten->text(), "Alle Titel (Q)");
}

// With the keys flag on, any key pressed in a left grid sets fundlisteAktiv, also one
// without a row such as an arrow key; with it off an arrow key leaves the flag alone.
TEST_F(KeyFlagTest, ArrowKeysSetTheFlagOnlyWhileTheKeysFlagIsOn) {
    search("mp3");
    struct Case {
        bool mit;
        bool before;
        bool after;
    };
    for (const Case c : {Case{true, false, true}, Case{false, false, false}}) {
        w->state.mitBedienung = c.mit;
        w->state.fundlisteAktiv = c.before;
        QTest::keyClick(w->fundliste->view(), Qt::Key_Down);
        EXPECT_EQ(w->state.fundlisteAktiv, c.after) << c.mit;
    }
    w->state.fundlisteAktiv = true;
    w->button_umschalten_OnClick();  // back to the library
    ASSERT_TRUE(w->mp3liste->isVisible());
    for (const Case c : {Case{true, true, false}, Case{false, true, true}}) {
        w->state.mitBedienung = c.mit;
        w->state.fundlisteAktiv = c.before;
        QTest::keyClick(w->mp3liste->view(), Qt::Key_Down);
        EXPECT_EQ(w->state.fundlisteAktiv, c.after) << c.mit;
    }
}

TEST_F(KeyFlagTest, EnterInAnEmptyFoundListPlaysNothing) {
    search("zzz");
    ASSERT_EQ(w->gefunden.count(), 1);  // the not-found row
    w->gefunden.empty();
    w->fundliste->refresh();
    QTest::keyClick(w->fundliste->view(), Qt::Key_Return);
    EXPECT_TRUE(fx.fakes.player->played.isEmpty());
}

TEST_F(KeyFlagTest, MovementKeysStillMoveTheRow) {
    w->mp3liste->takeFocus();
    ASSERT_EQ(w->mp3liste->currentRowIndex(), 0);
    QTest::keyClick(w->mp3liste->view(), Qt::Key_Down);
    EXPECT_EQ(w->mp3liste->currentRowIndex(), 1);
    EXPECT_EQ(w->tables.area(qv::kAreaListe)->recno(), 1u);  // order `name`: a.mp3 (2), b.mp3 (1)
}

}  // namespace
