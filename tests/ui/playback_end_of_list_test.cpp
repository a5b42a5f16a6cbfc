// After a list has played to its end, the row the user highlights is what a double-click,
// Enter or "zur Playliste (A)" acts on, although every tick of the timer moves the table
// on. Driven through the real grid and button with mouse and key events.
#include "ui/playback_fixture.h"

namespace {

using namespace pbtest;

class EndOfList : public PlaybackTest {
protected:
    void SetUp() override {
        m = folder("m");
        fx.library({title("01.mp3", m, "01 Erstes Lied"), title("02.mp3", m, "02 Zweites Lied"),
                    title("03.mp3", m, "03 Drittes Lied")});
        fx.playlist({entry("01.mp3", m, 1, "01 Erstes Lied"), entry("02.mp3", m, 2, "02 Zweites Lied"),
                     entry("03.mp3", m, 3, "03 Drittes Lied")});
        start();
    }

    QPoint rowCentre(DataGrid* grid, int row) {
        QTableView* view = grid->view();
        return view->visualRect(view->model()->index(row, 1)).center();
    }
    void click(DataGrid* grid, int row) {
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, rowCentre(grid, row));
    }
    void doubleClick(DataGrid* grid, int row) {
        QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, rowCentre(grid, row));
    }
    // Plays the list from its second title to its end; the end ticks move the table past
    // its last record.
    void playToTheEnd(DataGrid* grid) {
        const bool library = grid == w->mp3liste;
        if (library) {
            libraryCursor(2);
            w->mp3liste_OnLButtonDblClk();
        } else {
            playlistCursorToNr(2);
            w->eigeneliste_OnLButtonDblClk();
        }
        finish();
        tick();
        ASSERT_EQ(lastPlayed(), file("03.mp3"));
        finish();
        tick(3);
        ASSERT_EQ(played().size(), 2);
        ASSERT_EQ(grid->currentRowIndex(), 2);
    }
};

struct Gesture {
    const char* name;
    bool library;  // the library grid, else the playlist grid
    int row;       // the row the user acts on (0-based); the last one is highlighted
    enum { DoubleClick, ClickTickDoubleClick, KeyUpTickEnter, Enter } how;
};

class EndOfListGesture : public EndOfList, public ::testing::WithParamInterface<Gesture> {};

TEST_P(EndOfListGesture, StartsTheRowTheUserActsOn) {
    const Gesture g = GetParam();
    DataGrid* grid = g.library ? w->mp3liste : w->eigeneliste;
    playToTheEnd(grid);
    switch (g.how) {
    case Gesture::DoubleClick: doubleClick(grid, g.row); break;
    case Gesture::ClickTickDoubleClick:
        // An ordinary pace: ticks pass between the first click and the double-click.
        click(grid, g.row);
        tick(2);
        doubleClick(grid, g.row);
        break;
    case Gesture::KeyUpTickEnter:
        QTest::keyClick(grid->view(), Qt::Key_Up);
        tick(2);
        QTest::keyClick(grid->view(), Qt::Key_Return);
        break;
    case Gesture::Enter: QTest::keyClick(grid->view(), Qt::Key_Return); break;
    }
    const char* names[] = {"01.mp3", "02.mp3", "03.mp3"};
    ASSERT_EQ(played().size(), 3);
    EXPECT_EQ(lastPlayed(), file(names[g.row]));
    EXPECT_EQ(w->state.abspielquelle, g.library ? Abspielquelle::Liste : Abspielquelle::Playliste);
    EXPECT_EQ(w->state.abspielposition, g.row + 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, EndOfListGesture,
                         ::testing::Values(Gesture{"libraryHighlightedRow", true, 2, Gesture::DoubleClick},
                                           Gesture{"libraryOtherRow", true, 0, Gesture::ClickTickDoubleClick},
                                           Gesture{"libraryEnter", true, 2, Gesture::Enter},
                                           Gesture{"libraryUpThenEnter", true, 1, Gesture::KeyUpTickEnter},
                                           Gesture{"playlistHighlightedRow", false, 2, Gesture::DoubleClick},
                                           Gesture{"playlistOtherRow", false, 0, Gesture::ClickTickDoubleClick},
                                           Gesture{"playlistEnter", false, 2, Gesture::Enter}),
                         [](const auto& row) { return std::string(row.param.name); });

// With every title played, random play has ended: each tick puts the library back on the
// title that played last. The highlighted title is what the button appends.
class AppendAfterRandomPlay : public PlaybackTest {};

TEST_F(AppendAfterRandomPlay, TakesTheHighlightedTitle) {
    m = folder("m");
    fx.library({title("01.mp3", m, "01 Erstes Lied"), title("02.mp3", m, "02 Zweites Lied"),
                title("03.mp3", m, "03 Drittes Lied")});
    start();
    libraryCursor(1);
    w->mp3liste_OnLButtonDblClk();
    w->zufallbox->click();
    fx.fakes.random->values = {2, 3};
    for (const char* next : {"/02.mp3", "/03.mp3"}) {
        finish();
        tick();
        ASSERT_EQ(lastPlayed(), QString::fromStdString(m) + next);
    }
    finish();
    tick(2);
    ASSERT_EQ(played().size(), 3);

    // The user highlights "02 Zweites Lied", not the title that played last.
    QTableView* view = w->mp3liste->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 1)).center());
    tick(2);
    ASSERT_TRUE(w->Button_anheangen->isVisible());
    QTest::mouseClick(w->Button_anheangen, Qt::LeftButton);
    xbase::Table& pl = playliste();
    ASSERT_EQ(pl.countVisible(), 1u);
    pl.goTop();
    EXPECT_EQ(pl.getTrimmed(qv::field::kTitel), "02 Zweites Lied");
}

}  // namespace
