// Keys the window handles itself (Tab, Enter, Esc), the close question, activation and the
// end of the window.
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "support/window_fixture.h"
#include "logic/tabledefs.h"
#include "ui/Parameter.h"
#include "ui/radio.h"

using qvtest::WindowFixture;

namespace {

// Returns the application-wide focus widget rather than one window's, so the checks see where the
// keys will really go.
QWidget* focused() { return QApplication::focusWidget(); }
// The grid's inner table view, not the DataGrid around it, is the widget that holds the focus and
// gets the keys, so focus checks compare against it.
QWidget* viewOf(DataGrid* g) { return g->view(); }

// Sends one press and release of the key straight to the given widget. Modifiers default to none,
// so the Backtab calls pass Shift themselves.
void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(target, key, mods);
}

}  // namespace

// Two passes, each with its own fixture and one library record: first the question is answered No,
// then Yes. Both passes must ask exactly once with the same text and caption. No leaves the window
// shown, the library table open and the timer running. Yes hides the window with a Rejected
// result, closes all three tables, leaves kAreaListe selected and stops the timer.
TEST(WindowClose, QuestionAnsweredNoKeepsEverythingYesEndsAndClosesTheTables) {
    for (const bool yes : {false, true}) {
        WindowFixture fx;
        fx.library({{{qv::field::kName, "a.mp3"}}});
        Playerlos* w = fx.start();
        // The single queued answer is used up by the one question that close() asks.
        fx.fakes.dialogs->answers = {yes};
        w->close();
        ASSERT_EQ(fx.fakes.dialogs->asked.size(), 1);
        EXPECT_EQ(fx.fakes.dialogs->asked[0], "QV Player Beenden ?");
        EXPECT_EQ(fx.fakes.dialogs->captions[0], "Ende");
        if (!yes) {
            EXPECT_TRUE(w->isVisible());
            EXPECT_NE(w->tables.area(qv::alias::kListe), nullptr);
            EXPECT_TRUE(w->Timer1->isActive());
        } else {
            EXPECT_FALSE(w->isVisible());
            EXPECT_EQ(w->result(), QDialog::Rejected);
            EXPECT_EQ(w->tables.area(qv::alias::kListe), nullptr);
            EXPECT_EQ(w->tables.area(qv::alias::kPlayliste), nullptr);
            EXPECT_EQ(w->tables.area(qv::alias::kParam), nullptr);
            EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
            EXPECT_FALSE(w->Timer1->isActive());
            // The files are free again: another engine may hold them.
            xbase::Engine other;
            // Opening liste.DBF in a separate engine only works once the window has let go of it.
            // The one record read back is the single library row given at the top of the pass.
            EXPECT_EQ(other.use(fx.path("liste.DBF"), "L", 1).recCount(), 1u);
        }
    }
}

// Triggering System twice gives two settings windows, so each trigger opens a new one. The
// internet entry is triggered once. Closing with Yes must delete all three windows and close the
// param table.
TEST(WindowClose, SettingsAndInternetWindowsEndWithTheMainWindow) {
    WindowFixture fx;
    Playerlos* w = fx.start();
    w->menuItem("CoolMenuItem16")->trigger();
    w->menuItem("CoolMenuItem16")->trigger();
    w->menuItem("CoolMenuItem20")->trigger();
    ASSERT_EQ(Parameter::openWindows().size(), 2);
    ASSERT_EQ(radio::openWindows().size(), 1);
    fx.fakes.dialogs->answers = {true};
    w->close();
    EXPECT_TRUE(Parameter::openWindows().isEmpty());
    EXPECT_TRUE(radio::openWindows().isEmpty());
    EXPECT_EQ(w->tables.area(qv::alias::kParam), nullptr);
    // The settings record was written while the table was still open, and is whole.
    xbase::Engine check;
    xbase::Table& param = check.use(fx.path("param.DBF"), "P", 1);
    EXPECT_EQ(param.recCount(), 1u);
    // The value is read through a separate engine after the close, so it comes from what was
    // written to the file.
    EXPECT_EQ(param.getRaw(qv::field::kMitjpg), "1");
}

TEST(WindowClose, DestroyingTheWindowClosesTheTables) {
    WindowFixture fx;
    fx.start(false);
    // Resetting the fixture's window destroys it directly, with no close question, so only its
    // destructor can release the tables checked below.
    fx.window.reset();
    xbase::Engine other;
    // Opening both files in another engine, in areas 1 and 2, must not throw. That shows the
    // destroyed window left neither file held.
    EXPECT_NO_THROW(other.use(fx.path("playliste.DBF"), "P", 1));
    EXPECT_NO_THROW(other.use(fx.path("param.DBF"), "Q", 2));
}

TEST(WindowKeys, EscAsksTheQuestionOutsideTheGridsOnly) {
    WindowFixture fx;
    Playerlos* w = fx.start();
    // TreeView1 is hidden at start, so it is shown here to let it take the focus.
    w->TreeView1->show();
    const struct {
        QWidget* target;
        bool asks;
    } cases[] = {
        {w->suchen, true},    {w->playname, true},          {w->TreeView1, true},
        {w->loeschbox, true}, {viewOf(w->mp3liste), false}, {viewOf(w->eigeneliste), false},
    };
    // Esc on the line edits, the tree or the check box asks the close question. Esc on either grid
    // view is handled by the grid and asks nothing.
    for (const auto& c : cases) {
        // Cleared before each case, so the count belongs to this one key press only.
        fx.fakes.dialogs->asked.clear();
        c.target->setFocus();
        press(c.target, Qt::Key_Escape);
        EXPECT_EQ(fx.fakes.dialogs->asked.size(), c.asks ? 1 : 0) << c.target->objectName().toStdString();
        EXPECT_TRUE(w->isVisible());  // answered No
    }
}

TEST(WindowKeys, EnterOutsideTheGridsClicksTheDefaultButtonEvenWhileHidden) {
    WindowFixture fx;
    Playerlos* w = fx.start();
    // Button_einfuegen is hidden on purpose: Enter must still click it as the default button.
    w->Button_einfuegen->hide();
    QSignalSpy clicks(w->Button_einfuegen, &QPushButton::clicked);
    for (QWidget* target :
         std::initializer_list<QWidget*>{w->playname, w->loeschbox, w->playlistenlaufwerk, w->Button_suchen}) {
        target->setFocus();
        // Each target is measured against the count before its own press, so every target must add
        // exactly one click.
        const int before = clicks.count();
        press(target, Qt::Key_Return);
        EXPECT_EQ(clicks.count(), before + 1) << target->objectName().toStdString();
    }
    // The check box had the focus for one press and must still be unchecked, so Enter did not
    // toggle it. No question may have been asked either.
    EXPECT_FALSE(w->loeschbox->isChecked());
    EXPECT_TRUE(fx.fakes.dialogs->asked.isEmpty());
}

TEST(WindowKeys, EnterInAGridGoesToTheGrid) {
    WindowFixture fx;
    QFile title(fx.folder() + "/a.mp3");  // only a file that is there is played
    // Opening for writing creates the empty file, which is enough for the title to count as
    // present.
    ASSERT_TRUE(title.open(QIODevice::WriteOnly));
    // The record's path is the fixture folder, so the played path ends in the file created above.
    fx.library({{{qv::field::kName, "a.mp3"}, {qv::field::kPfad, fx.folder().toStdString()}}});
    Playerlos* w = fx.start();
    w->Timer1->stop();
    QSignalSpy clicks(w->Button_einfuegen, &QPushButton::clicked);
    w->mp3liste->takeFocus();
    press(viewOf(w->mp3liste), Qt::Key_Return);
    // Enter inside a grid never reaches the default button.
    EXPECT_EQ(clicks.count(), 0);
    // The grid's own Enter plays its current row.
    ASSERT_NE(fx.fakes.player, nullptr);
    ASSERT_EQ(fx.fakes.player->played.size(), 1);
    EXPECT_TRUE(fx.fakes.player->played[0].endsWith("a.mp3"));
}

TEST(WindowKeys, EnterInTheSearchFieldClicksThenMovesTheFocusOn) {
    WindowFixture fx;
    Playerlos* w = fx.start();
    QSignalSpy clicks(w->Button_einfuegen, &QPushButton::clicked);
    w->suchen->setFocus();
    ASSERT_EQ(focused(), w->suchen);
    press(w->suchen, Qt::Key_Return);
    // One click, and then the focus moves on as well.
    EXPECT_EQ(clicks.count(), 1);
    // The next grid after the search field in creation order is the playlist.
    EXPECT_EQ(focused(), viewOf(w->eigeneliste));
}

// Tab and Backtab go back and forth between the two visible grids. Hidden grids are skipped: once
// fundliste replaces mp3liste, the cycle runs between fundliste and eigeneliste.
TEST(WindowKeys, TabMovesOnlyBetweenTheVisibleGrids) {
    WindowFixture fx;
    Playerlos* w = fx.start();
    w->mp3liste->takeFocus();
    ASSERT_EQ(focused(), viewOf(w->mp3liste));
    press(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), viewOf(w->eigeneliste));
    press(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), viewOf(w->mp3liste));
    press(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), viewOf(w->eigeneliste));

    // With the found list in place of the library.
    w->fundliste->show();
    w->mp3liste->hide();
    w->fundliste->takeFocus();
    press(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), viewOf(w->eigeneliste));
    press(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), viewOf(w->fundliste));

    // From a control that is no Tab stop, Tab goes to the next grid after it.
    w->playname->setFocus();
    press(w->playname, Qt::Key_Tab);
    EXPECT_EQ(focused(), viewOf(w->eigeneliste));
    w->suchen->setFocus();
    press(w->suchen, Qt::Key_Backtab, Qt::ShiftModifier);
    // Shift+Tab from the search field goes backward and lands on fundliste, the visible grid other
    // than eigeneliste.
    EXPECT_EQ(focused(), viewOf(w->fundliste));
}

// Entering the playlist grid by Tab shows Button_rechts_raus and hides Button_einfuegen. Tabbing
// back into the library grid selects kAreaListe again and shows Button_einfuegen.
TEST(WindowKeys, TabRunsTheFocusHandlerOfTheGrid) {
    WindowFixture fx;
    Playerlos* w = fx.start();
    w->mp3liste->takeFocus();
    ASSERT_EQ(w->tables.selected(), qv::kAreaListe);
    press(focused(), Qt::Key_Tab);
    // The playlist grid's focus handler shows its buttons.
    EXPECT_FALSE(w->Button_rechts_raus->isHidden());
    EXPECT_TRUE(w->Button_einfuegen->isHidden());
    press(focused(), Qt::Key_Tab);
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
    EXPECT_FALSE(w->Button_einfuegen->isHidden());
}

TEST(WindowActivation, ReReadsPeriodAndCoversButNotTheKeysFlag) {
    WindowFixture fx;
    fx.param("80", "1", "");
    Playerlos* w = fx.start();
    xbase::Table* param = w->tables.area(qv::alias::kParam);
    // These values are written into the open param table after start, so only a re-read can bring
    // them into the window.
    param->putString(qv::field::kTimer, "120");
    param->putString(qv::field::kMitjpg, "0");
    param->putString(qv::field::kMitst, "1");
    w->tables.select(qv::kAreaPlayliste);  // read through the alias, whatever area is selected

    // Another window becomes active, then the main window again.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->isActiveWindow(); }));
    // The timer period now comes from the table's 120, and the timer keeps running.
    EXPECT_EQ(w->Timer1->period(), 120);
    EXPECT_FALSE(w->state.mitCover);
    // kMitst was set to 1, yet mitBedienung stays false: this flag is not re-read on activation.
    EXPECT_FALSE(w->state.mitBedienung);
    EXPECT_TRUE(w->Timer1->isActive());

    // "abc" is no number.
    param->putString(qv::field::kTimer, "abc");
    param->putString(qv::field::kMitjpg, "1");
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->isActiveWindow(); }));
    // An unreadable period falls back to the minimum period instead of failing.
    EXPECT_EQ(w->Timer1->period(), PlaybackTimer::kMinimumPeriodMs);
    EXPECT_TRUE(w->state.mitCover);
}

TEST(WindowActivation, AStoppedTimerStaysStopped) {
    WindowFixture fx;
    Playerlos* w = fx.start();
    // Calling the handler directly, with no change of window, isolates its timer logic.
    w->Timer1->stop();  // as during an import
    w->Playerlos_OnActivate();
    EXPECT_FALSE(w->Timer1->isActive());
    // The period remains 80 as well, so the handler does not touch a stopped timer.
    EXPECT_EQ(w->Timer1->period(), 80);
}

TEST(WindowActivation, WithoutAFocusedControlTheGridOfThePlaySourceGetsTheFocus) {
    WindowFixture fx;
    Playerlos* w = fx.start();
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->isActiveWindow(); }));
    // No control may hold the focus when activation comes back, which is the case this test
    // covers.
    if (QWidget* f = w->focusWidget()) f->clearFocus();
    ASSERT_EQ(w->focusWidget(), nullptr);
    // With the playlist as the play source, its grid is the one that must receive the focus.
    w->state.abspielquelle = Abspielquelle::Playliste;
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->isActiveWindow(); }));
    EXPECT_EQ(QApplication::focusWidget(), viewOf(w->eigeneliste));
}
