// The settings window on a real PARAM table: load, the controls, the close that writes.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "logic/tabledefs.h"
#include "support/side_window_fixture.h"
#include "ui/Parameter.h"

namespace {

class ParameterWindow : public qvtest::SideWindowTest<Parameter> {
protected:
    void SetUp() override {
        SideWindowTest::SetUp();
        // The insert mode is shared by every masked edit, so it is set before any window opens;
        // the typing tests rely on insert mode, where Home then "a1" over "80 " gives "a18".
        MaskedEdit::setInsertMode(true);
        // TIMER is three characters wide and MITJPG and MITST one each, which is why every timer
        // text checked below has three characters.
        xbase::Engine::create(
            path("param.DBF"),
            {{qv::field::kTimer, 'C', 3, 0}, {qv::field::kMitjpg, 'C', 1, 0}, {qv::field::kMitst, 'C', 1, 0}});
        // The table goes into work area 5 under the param alias; the tests that need no settings
        // table close area 5 again.
        tables.use(path("param.DBF"), qv::alias::kParam, 5);
    }

    void TearDown() override {
        // The mode is reset after the base teardown as well, so a test that ends in overwrite mode
        // cannot change how the next one types.
        SideWindowTest::TearDown();
        MaskedEdit::setInsertMode(true);
    }

    // The table is found by alias, not by area number, so this also reaches a table put into area
    // 5 later under the same alias.
    xbase::Table& param() { return *tables.area(std::string(qv::alias::kParam)); }

    // Appends one record and fills all three fields, so the window finds exactly this record when
    // it opens.
    void record(const std::string& timer, const std::string& jpg, const std::string& st) {
        param().append();
        param().putString(qv::field::kTimer, timer);
        param().putString(qv::field::kMitjpg, jpg);
        param().putString(qv::field::kMitst, st);
    }

    // Closes as the user does; the window is gone afterwards.
    static void closeWindow(Parameter* w) {
        // The window deletes itself on close through a deferred delete; sending the posted
        // DeferredDelete events runs it, and the QPointer shows the window is really gone.
        QPointer<Parameter> p(w);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(p.isNull());
    }

    // Raw field contents keep their trailing blanks, so "80 " and "80" count as different values
    // here.
    void expectStored(const std::string& timer, const std::string& jpg, const std::string& st) {
        EXPECT_EQ(param().getRaw(qv::field::kTimer), timer);
        EXPECT_EQ(param().getRaw(qv::field::kMitjpg), jpg);
        EXPECT_EQ(param().getRaw(qv::field::kMitst), st);
    }
};

// Both flags start true; because the empty table gets the default record "120", "0", "0", closing
// must turn both flags off.
TEST_F(ParameterWindow, EmptyTableGetsTheDefaultRecord) {
    state.mitCover = true;
    state.mitBedienung = true;
    Parameter* w = open();
    EXPECT_EQ(param().countVisible(), 1u);
    expectStored("120", "0", "0");
    EXPECT_EQ(w->timer->text(), "120");
    EXPECT_FALSE(w->RadioButton1->isChecked());
    EXPECT_TRUE(w->RadioButton2->isChecked());
    EXPECT_FALSE(w->CheckBox1->isChecked());
    EXPECT_EQ(w->checkBox1Value(), 0);

    closeWindow(w);
    EXPECT_EQ(param().countVisible(), 1u);
    expectStored("120", "0", "0");
    EXPECT_FALSE(state.mitCover);
    EXPECT_FALSE(state.mitBedienung);
}

// Each case gives the raw record, the controls it should set and what closing writes back: a flag
// field reads as on only when it holds "1", so "2", "x", "J", "T" and a blank are all written back
// as "0".
struct LoadCase {
    const char* timer;
    const char* jpg;
    const char* st;
    bool withCover;  // RadioButton1 on
    bool withKeys;   // CheckBox1 ticked
    const char* jpgStored;
    const char* stStored;
};

class ParameterLoad : public ParameterWindow, public ::testing::WithParamInterface<LoadCase> {};

// Closing without touching anything writes the loaded values back and sets both flags.
TEST_P(ParameterLoad, ShowsTheRecordAndWritesItBackUnchanged) {
    const LoadCase& c = GetParam();
    record(c.timer, c.jpg, c.st);
    // The flags start opposite to the expected result, so the checks after closing prove that the
    // close set them.
    state.mitCover = !c.withCover;
    state.mitBedienung = !c.withKeys;

    Parameter* w = open();
    EXPECT_EQ(w->timer->text().toStdString(), std::string(c.timer));
    EXPECT_EQ(w->timer->text().size(), 3);
    EXPECT_EQ(w->RadioButton1->isChecked(), c.withCover);
    EXPECT_EQ(w->RadioButton2->isChecked(), !c.withCover);
    EXPECT_EQ(w->CheckBox1->isChecked(), c.withKeys);
    EXPECT_EQ(w->checkBox1Value(), c.withKeys ? 1 : 0);

    closeWindow(w);
    expectStored(c.timer, c.jpgStored, c.stStored);
    EXPECT_EQ(state.mitCover, c.withCover);
    EXPECT_EQ(state.mitBedienung, c.withKeys);
}

INSTANTIATE_TEST_SUITE_P(Records, ParameterLoad,
                         ::testing::Values(LoadCase{"80 ", "1", "1", true, true, "1", "1"},
                                           LoadCase{"120", "1", " ", true, false, "1", "0"},  // as first created
                                           LoadCase{"999", " ", "1", false, true, "0", "1"},
                                           LoadCase{"12 ", "0", "0", false, false, "0", "0"},
                                           LoadCase{"abc", "2", "x", false, false, "0", "0"},
                                           LoadCase{"   ", "J", "T", false, false, "0", "0"}));

// Until the close, the record and both flags keep their loaded values even though every control
// has changed.
TEST_F(ParameterWindow, EditsReachTheRecordAndTheFlagsOnlyWhenClosed) {
    record("80 ", "0", "0");
    Parameter* w = open();
    w->RadioButton1->click();
    w->CheckBox1->click();
    QTest::keyClick(w->timer, Qt::Key_Home);
    QTest::keyClicks(w->timer, "a1");

    EXPECT_TRUE(w->RadioButton1->isChecked());
    EXPECT_FALSE(w->RadioButton2->isChecked());
    EXPECT_EQ(w->checkBox1Value(), 1);
    EXPECT_EQ(w->timer->text(), "a18");
    expectStored("80 ", "0", "0");
    EXPECT_FALSE(state.mitCover);
    EXPECT_FALSE(state.mitBedienung);

    closeWindow(w);
    expectStored("a18", "1", "1");  // letters are stored as typed
    EXPECT_TRUE(state.mitCover);
    EXPECT_TRUE(state.mitBedienung);
}

// checkBox1Value reports 1 for a ticked box and 0 for an empty one, whether the tick comes from a
// click or from the space key.
TEST_F(ParameterWindow, TheCheckBoxStateValueFollowsItsTick) {
    record("80 ", "0", "1");
    Parameter* w = open();
    ASSERT_EQ(w->checkBox1Value(), 1);

    w->CheckBox1->click();
    EXPECT_FALSE(w->CheckBox1->isChecked());
    EXPECT_EQ(w->checkBox1Value(), 0);

    // The space key clicks the box as well.
    QTest::keyClick(w->CheckBox1, Qt::Key_Space);
    EXPECT_TRUE(w->CheckBox1->isChecked());
    EXPECT_EQ(w->checkBox1Value(), 1);

    // Two clicks leave it as loaded.
    w->CheckBox1->click();
    w->CheckBox1->click();
    closeWindow(w);
    expectStored("80 ", "0", "1");
    EXPECT_TRUE(state.mitBedienung);
}

// The last click, on RadioButton2, decides: it is stored as MITJPG "0" and turns mitCover off.
TEST_F(ParameterWindow, TheRadioButtonsFormOneGroup) {
    record("80 ", "1", "0");
    Parameter* w = open();
    w->RadioButton2->click();
    EXPECT_FALSE(w->RadioButton1->isChecked());
    w->RadioButton1->click();
    EXPECT_FALSE(w->RadioButton2->isChecked());
    w->RadioButton2->click();
    closeWindow(w);
    expectStored("80 ", "0", "0");
    EXPECT_FALSE(state.mitCover);
}

// Opening selects area 5; closing does not reselect it, so area 2, chosen in between, is still
// selected afterwards.
TEST_F(ParameterWindow, LoadingLeavesWorkArea5SelectedAndClosingChangesNoArea) {
    tables.select(qv::kAreaListe);
    Parameter* w = open();
    EXPECT_EQ(tables.selected(), 5);

    tables.select(qv::kAreaPlayliste);  // a handler of the main window meanwhile
    closeWindow(w);
    EXPECT_EQ(tables.selected(), 2);
}

// Each window writes its own values on close, so the window closed last decides: second writes
// "222", "0", "0", then first writes "111" with RadioButton1 still on from the loaded "1" and the
// box ticked by its click.
TEST_F(ParameterWindow, OfTwoOpenWindowsTheOneClosedLastDecides) {
    record("80 ", "1", "0");
    Parameter* first = open();
    Parameter* second = open();
    EXPECT_EQ(Parameter::openWindows(), (QList<Parameter*>{first, second}));

    first->timer->setText("111");
    first->CheckBox1->click();
    second->timer->setText("222");
    second->RadioButton2->click();

    closeWindow(second);
    expectStored("222", "0", "0");
    closeWindow(first);
    expectStored("111", "1", "1");
    EXPECT_TRUE(state.mitCover);
    EXPECT_TRUE(state.mitBedienung);
    EXPECT_TRUE(Parameter::openWindows().isEmpty());
}

// A window reads the record when it opens, so it shows what an earlier window wrote when it
// closed.
TEST_F(ParameterWindow, AWindowOpenedLaterShowsWhatTheRecordHoldsThen) {
    record("80 ", "1", "0");
    Parameter* first = open();
    first->timer->setText("450");
    closeWindow(first);

    Parameter* second = open();
    EXPECT_EQ(second->timer->text(), "450");
}

TEST_F(ParameterWindow, EnterAndTabMoveTheFocusOnEscDoesNothing) {
    record("80 ", "0", "0");
    Parameter* w = open();
    // The opening animation is run to its end first, so the window has its full size before it is
    // made active.
    w->openingAnimation()->setCurrentTime(w->openingAnimation()->duration());
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));

    // Forward to the check box; backward into the radio group (Qt picks the button in it).
    struct Move {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool forward;
    } moves[] = {
        {Qt::Key_Return, Qt::NoModifier, true},      {Qt::Key_Enter, Qt::KeypadModifier, true},
        {Qt::Key_Tab, Qt::NoModifier, true},         {Qt::Key_Return, Qt::ShiftModifier, false},
        {Qt::Key_Backtab, Qt::ShiftModifier, false},
    };
    for (const Move& m : moves) {
        // The focus is put back on the field before each key, so every move starts from the same
        // place.
        w->timer->setFocus();
        ASSERT_TRUE(w->timer->hasFocus());
        QTest::keyClick(w->timer, m.key, m.mods);
        QWidget* now = QApplication::focusWidget();
        const std::string name = now ? now->objectName().toStdString() : "";
        if (m.forward)
            EXPECT_EQ(now, w->CheckBox1) << "key " << m.key << " focus on " << name;
        else
            EXPECT_TRUE(now == w->RadioButton1 || now == w->RadioButton2) << "key " << m.key << " focus on " << name;
    }

    w->timer->setFocus();
    // Esc does not close the window, move the focus or change the text.
    QTest::keyClick(w->timer, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->timer->hasFocus());
    EXPECT_EQ(w->timer->text(), "80 ");
}

TEST_F(ParameterWindow, ClosingWhileTheFieldHasTheFocusStoresWhatItShows) {
    record("80 ", "0", "0");
    Parameter* w = open();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->timer->setFocus();
    // Home and Delete turn "80 " into "0  "; typing 9 in insert mode then gives "90 ", and this is
    // stored even though the field still has the focus.
    QTest::keyClick(w->timer, Qt::Key_Home);
    QTest::keyClick(w->timer, Qt::Key_Delete);
    QTest::keyClicks(w->timer, "9");
    closeWindow(w);
    expectStored("90 ", "0", "0");
}

TEST_F(ParameterWindow, OpensAsAnOwnWindowGrowingFromItsCentre) {
    Parameter* w = open();
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), nullptr);
    EXPECT_FALSE(w->isModal());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(w->windowTitle(), "Parameter");

    QPropertyAnimation* a = w->openingAnimation();
    ASSERT_NE(a, nullptr);
    // The place is the frame's, the size the inside's.
    EXPECT_EQ(a->propertyName(), "outerGeometry");
    EXPECT_EQ(a->duration(), 1000);
    // The end value is the frame's rectangle; the start rectangle is under 5 pixels each way and
    // lies within 1 pixel of the same centre.
    const QRect full(57, 21, 295, 187);
    EXPECT_EQ(a->endValue().toRect(), full);
    const QRect start = a->startValue().toRect();
    EXPECT_LT(start.width(), 5);
    EXPECT_LT(start.height(), 5);
    EXPECT_LE((start.center() - full.center()).manhattanLength(), 1);

    // At the end of the animation the frame sits at full's place and the inside has full's size.
    a->setCurrentTime(a->duration());
    EXPECT_EQ(w->outerGeometry(), full);
    EXPECT_EQ(w->size(), full.size());
}

// The main window ends while settings windows are open: they write first, then close, and
// touch neither the tables nor the state afterwards.
TEST_F(ParameterWindow, MainWindowEndSavesOpenWindowsBeforeTheTablesClose) {
    record("80 ", "0", "0");
    xbase::Engine otherTables;  // another main window's tables stay out of it
    Parameter* first = open();
    first->timer->setText("300");
    Parameter* second = open();
    second->timer->setText("400");
    second->RadioButton1->click();
    QPointer<Parameter> p1(first), p2(second);

    // A different set of tables touches nothing: both windows stay open and the record is
    // unchanged.
    Parameter::saveAndCloseAll(otherTables);
    EXPECT_EQ(Parameter::openWindows().size(), 2);
    expectStored("80 ", "0", "0");

    // With the right tables, each window is written in the order it was opened, so the later
    // window's "400", "1", "0" is what the record holds.
    Parameter::saveAndCloseAll(tables);
    expectStored("400", "1", "0");  // the one opened last was written last
    EXPECT_TRUE(state.mitCover);
    EXPECT_TRUE(Parameter::openWindows().isEmpty());

    // After the tables close and the flag is reset, the pending deletes must not write again;
    // mitCover staying false shows that they do not.
    tables.closeAll();
    state.mitCover = false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(p1.isNull());
    EXPECT_TRUE(p2.isNull());
    EXPECT_FALSE(state.mitCover);
}

TEST_F(ParameterWindow, WithoutAnOpenSettingsTableItSaysSoAndWritesNothing) {
    // With area 5 empty, opening asks one question naming PARAM, and closing changes neither the
    // state nor asks a second time.
    tables.close(5);
    state.mitCover = true;
    Parameter* w = open();
    ASSERT_EQ(fakes.dialogs->asked.size(), 1);
    EXPECT_TRUE(fakes.dialogs->asked[0].contains("PARAM"));
    closeWindow(w);
    EXPECT_TRUE(state.mitCover);
    EXPECT_EQ(fakes.dialogs->asked.size(), 1);
}

TEST_F(ParameterWindow, ASettingsTableWithoutItsFieldsIsReportedAndLeftAlone) {
    tables.close(5);
    // This table lacks MITJPG: the one message names that field, and neither opening nor closing
    // adds a record.
    xbase::Engine::create(path("fremd.DBF"), {{qv::field::kTimer, 'C', 3, 0}, {"ANDERS", 'C', 1, 0}});
    tables.use(path("fremd.DBF"), qv::alias::kParam, 5);
    Parameter* w = open();
    ASSERT_EQ(fakes.dialogs->asked.size(), 1);
    EXPECT_TRUE(fakes.dialogs->asked[0].contains(qv::field::kMitjpg));
    EXPECT_EQ(param().countVisible(), 0u);
    closeWindow(w);
    EXPECT_EQ(param().countVisible(), 0u);
}

}  // namespace
