// Typing into the search field or the playlist name while the timer ticks: the letters stay
// in the field. A player that has played nothing does not move play on, and at the end of
// the play source the timer takes the focus from the user only once.
#include "support/window_actions.h"
#include "ui/playback_fixture.h"

namespace playback_typing_test {

namespace {

using namespace pbtest;

class Typing : public PlaybackTest {
protected:
    void SetUp() override {
        m = folder("m");
        fx.library({title("01.mp3", m, "01 Erstes Lied"), title("02.mp3", m, "02 Zweites Lied"),
                    title("03.mp3", m, "03 Drittes Lied"), title("04.mp3", m, "04 Viertes Lied")});
        fx.playlist({entry("01.mp3", m, 1, "01 Erstes Lied"), entry("02.mp3", m, 2, "02 Zweites Lied"),
                     entry("03.mp3", m, 3, "03 Drittes Lied")});
        start();
    }

    QLineEdit* field(bool search) { return search ? w->suchen : w->playname; }

    // The user clicks into the field and types, one letter per tick of the timer.
    void typeWhileTicking(QLineEdit* into, const QString& letters) {
        QTest::mouseClick(into, Qt::LeftButton);
        for (const QChar c : letters) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            QTest::keyClicks(focused, QString(c));
            tick();
        }
    }
    // Starts the title in the given row of the source as its double click does.
    void startTitle(Abspielquelle source, int row) {
        switch (source) {
        case Abspielquelle::Liste:
            libraryCursor(uint32_t(row));
            w->mp3liste_OnLButtonDblClk();
            break;
        case Abspielquelle::Fundliste:
            qvtest::searchFor(w, "mp3");
            ASSERT_EQ(w->gefunden.count(), 4);
            w->gefunden.setCurrent(row);
            w->fundliste_OnLButtonDblClk();
            break;
        default:
            playlistCursorToNr(row);
            w->eigeneliste_OnLButtonDblClk();
            break;
        }
    }
    long playlistEntries() { return long(playliste().countVisible()); }
    QString focus() { return qvtest::focusName(w); }
};

// ---------------------------------------------------------------------------------------
// Nothing played yet

struct Before {
    const char* name;
    bool loadFirst;  // a saved playlist is loaded before the copy
};

class NothingPlayedYet : public Typing, public ::testing::WithParamInterface<Before> {};

// "Playliste Kopieren" makes the playlist the play source and starts the timer; the player
// has played nothing, so no tick plays anything or takes the focus.
TEST_P(NothingPlayedYet, CopyThenTypingKeepsThePlaylist) {
    if (GetParam().loadFirst) {
        qvtest::writeTable(fx.path("abend.dbf"), qv::playlistFields(),
                           {entry("01.mp3", m, 1, "01 Erstes Lied"), entry("02.mp3", m, 2, "02 Zweites Lied"),
                            entry("03.mp3", m, 3, "03 Drittes Lied")});
        fx.fakes.dialogs->files = {QString::fromStdString(fx.path("abend.dbf"))};
        w->Button_playlisteladen_OnClick();
    }
    const QString target = qfolder("ziel");
    fx.fakes.dialogs->files.push_back(target + "/Verzeichniss Wählen");
    w->menuItem("CoolMenuItem22")->trigger();
    ASSERT_TRUE(QFile::exists(target + "/03.mp3"));
    ASSERT_EQ(w->state.abspielquelle, Abspielquelle::Playliste);
    ASSERT_TRUE(w->Timer1->isActive());
    w->Timer1->stop();

    typeWhileTicking(w->suchen, "wwww");
    EXPECT_EQ(w->suchen->text(), "wwww");
    EXPECT_EQ(focus(), "search");
    EXPECT_EQ(playlistEntries(), 3);
    EXPECT_TRUE(played().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Copy, NothingPlayedYet,
                         ::testing::Values(Before{"afterStart", false}, Before{"afterLoad", true}),
                         [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------------------
// The end of the play source

struct FieldCase {
    const char* name;
    Abspielquelle source;
    bool intoSearch;  // the search field, else the playlist name
};

class AtTheEnd : public Typing, public ::testing::WithParamInterface<FieldCase> {
protected:
    DataGrid* grid(Abspielquelle source) {
        switch (source) {
        case Abspielquelle::Liste: return w->mp3liste;
        case Abspielquelle::Fundliste: return w->fundliste;
        default: return w->eigeneliste;
        }
    }
    // Starts the list's third title and lets it play to its end: the end tick gives the
    // list's grid the focus, as at any end.
    void playToTheEnd(Abspielquelle source) {
        startTitle(source, 3);
        if (HasFatalFailure()) return;
        const int before = int(played().size());
        if (source != Abspielquelle::Playliste) {
            finish();
            tick();
            ASSERT_EQ(played().size(), before + 1);
        }
        w->playname->setFocus();
        finish();
        tick();
        ASSERT_EQ(played().size(), source == Abspielquelle::Playliste ? before : before + 1);
        ASSERT_TRUE(hasFocus(grid(source)));
    }
};

TEST_P(AtTheEnd, TypingStaysInTheField) {
    const FieldCase c = GetParam();
    playToTheEnd(c.source);
    const int playedAtEnd = int(played().size());
    const int rowAtEnd = grid(c.source)->currentRowIndex();

    QLineEdit* into = field(c.intoSearch);
    typeWhileTicking(into, "wwww");
    EXPECT_EQ(into->text(), "wwww");
    EXPECT_EQ(QApplication::focusWidget(), into);
    EXPECT_EQ(playlistEntries(), 3);
    EXPECT_EQ(played().size(), playedAtEnd);
    if (c.source != Abspielquelle::Liste) {  // the search field's focus moves the library itself
        EXPECT_EQ(grid(c.source)->currentRowIndex(), rowAtEnd);
    }
    EXPECT_EQ(w->state.abspielquelle, c.source);
}

INSTANTIATE_TEST_SUITE_P(Sources, AtTheEnd,
                         ::testing::Values(FieldCase{"playlistSearch", Abspielquelle::Playliste, true},
                                           FieldCase{"playlistName", Abspielquelle::Playliste, false},
                                           FieldCase{"librarySearch", Abspielquelle::Liste, true},
                                           FieldCase{"foundListName", Abspielquelle::Fundliste, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// Random play in the library has ended with every title played; the user types meanwhile.
// Clearing the played marks lets play go on by itself; the field the user has typed into
// keeps the focus.
TEST_F(Typing, RandomPlayGoesOnOnceTheMarksAreCleared) {
    libraryCursor(1);
    w->mp3liste_OnLButtonDblClk();
    w->zufallbox->click();
    fx.fakes.random->values = {2, 3, 4};
    for (int i = 0; i < 3; ++i) {
        finish();
        tick();
    }
    ASSERT_EQ(played().size(), 4);
    finish();
    tick();
    ASSERT_TRUE(hasFocus(w->mp3liste));

    typeWhileTicking(w->playname, "ww");
    EXPECT_EQ(focus(), "playname");
    EXPECT_EQ(played().size(), 4);

    w->menuItem("markloesch")->trigger();
    fx.fakes.random->values = {2};
    tick();
    EXPECT_EQ(played().size(), 5);
    EXPECT_EQ(lastPlayed(), file("02.mp3"));
    EXPECT_EQ(focus(), "playname");
    EXPECT_EQ(w->state.abspielposition, 2);
}

// A playlist loaded after the end was reached: the next tick plays the loaded list, and
// the playlist grid takes the focus for it.
TEST_F(Typing, PlaylistLoadedAfterTheEndPlaysOn) {
    playlistCursorToNr(3);
    w->eigeneliste_OnLButtonDblClk();
    finish();
    tick(2);
    ASSERT_EQ(played().size(), 1);
    qvtest::writeTable(fx.path("neu.dbf"), qv::playlistFields(),
                       {entry("04.mp3", m, 1, "04 Viertes Lied"), entry("01.mp3", m, 2, "01 Erstes Lied")});
    fx.fakes.dialogs->files = {QString::fromStdString(fx.path("neu.dbf"))};
    w->Button_playlisteladen_OnClick();
    w->suchen->setFocus();
    tick();
    EXPECT_EQ(lastPlayed(), file("04.mp3"));
    EXPECT_TRUE(hasFocus(w->eigeneliste));
}

// ---------------------------------------------------------------------------------------
// A title ends while the user types

class WhilePlaying : public Typing, public ::testing::WithParamInterface<FieldCase> {};

// The next title starts between two letters: the letters stay in the field, none of them
// becomes a list command (a, i, n, s, q), and play goes on. An empty field gives the focus
// to the grid, as it always did.
TEST_P(WhilePlaying, TheNextTitleLeavesTheLettersInTheField) {
    const FieldCase c = GetParam();
    startTitle(c.source, 1);
    ASSERT_EQ(played().size(), 1);
    QLineEdit* into = field(c.intoSearch);
    QTest::mouseClick(into, Qt::LeftButton);
    QTest::keyClicks(into, "Sa");
    finish();
    tick();
    ASSERT_EQ(played().size(), 2);
    QTest::keyClicks(QApplication::focusWidget(), "ntana");
    EXPECT_EQ(into->text(), "Santana");
    EXPECT_EQ(QApplication::focusWidget(), into);
    EXPECT_EQ(playlistEntries(), 3);
    EXPECT_EQ(played().size(), 2);
    EXPECT_EQ(w->state.abspielquelle, c.source);
}

INSTANTIATE_TEST_SUITE_P(Sources, WhilePlaying,
                         ::testing::Values(FieldCase{"librarySearch", Abspielquelle::Liste, true},
                                           FieldCase{"libraryName", Abspielquelle::Liste, false},
                                           FieldCase{"playlistSearch", Abspielquelle::Playliste, true},
                                           FieldCase{"foundListName", Abspielquelle::Fundliste, false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace

}  // namespace playback_typing_test
