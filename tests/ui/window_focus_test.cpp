// The focus in the main window: clicked buttons take it (so the search field loses it and
// the search runs before the button's command), Tab still passes the buttons by, Enter on a
// focused button clicks the default button, and a search that runs while the focus moves
// leaves the focus and the editing buttons with the grid that really got it.
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "support/window_fixture.h"
#include "logic/tabledefs.h"

namespace {

using qvtest::Record;

QWidget* focused() { return QApplication::focusWidget(); }

class FocusTest : public ::testing::Test {
protected:
    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;

    void SetUp() override {
        fx.library(
            {{{qv::field::kName, "abba - sos.mp3"}, {qv::field::kPfad, "/musik"}, {qv::field::kTitel, "SOS"}},
             {{qv::field::kName, "other.mp3"}, {qv::field::kPfad, "/musik"}, {qv::field::kTitel, "Other"}},
             {{qv::field::kName, "waterloo.mp3"}, {qv::field::kPfad, "/musik/ABBA"}, {qv::field::kTitel, "Waterloo"}}});
        w = fx.start();
        ASSERT_TRUE(w && !w->loadFailed());
        w->Timer1->stop();
    }

    // The user types into the search field; it keeps the focus.
    void typeSearch(const QString& text) {
        w->suchen->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(focused(), w->suchen);
        w->suchen->setText(text);
    }

    // Editing buttons shown: true for the left lists' pair, false for the playlist's three.
    bool leftButtonsShown() const {
        const bool left = !w->Button_einfuegen->isHidden() && !w->Button_anheangen->isHidden();
        const bool right = !w->Button_rechts_raus->isHidden() && !w->Button_nach_oben->isHidden() &&
                           !w->Button_nach_unten->isHidden();
        EXPECT_NE(left, right);
        return left;
    }
};

}  // namespace

TEST_F(FocusTest, ClickingToggleWhileTypingSearchesFirstThenToggles) {
    typeSearch("abba");
    QTest::mouseClick(w->button_umschalten, Qt::LeftButton);
    // The search filled the found list and set the flag; the toggle then followed the flag
    // back to the library. Run the other way round, the found grid would be showing.
    EXPECT_EQ(w->gefunden.count(), 2);
    EXPECT_EQ(w->button_umschalten->text(), "Suchliste (Q)");
    EXPECT_FALSE(w->state.fundlisteAktiv);
    EXPECT_FALSE(w->mp3liste->isHidden());
    EXPECT_TRUE(w->fundliste->isHidden());
    EXPECT_EQ(focused(), w->mp3liste->view());
    EXPECT_TRUE(leftButtonsShown());
}

TEST_F(FocusTest, ClickingSuchenWhileTypingSearchesFirstThenReturnsToTheField) {
    typeSearch("abba");
    QTest::mouseClick(w->Button_suchen, Qt::LeftButton);
    EXPECT_EQ(w->gefunden.count(), 2);
    EXPECT_TRUE(w->state.fundlisteAktiv);  // set by the search, left by the button
    EXPECT_EQ(w->Panel_status->text(), "*ABBA*");
    EXPECT_FALSE(w->mp3liste->isHidden());
    EXPECT_TRUE(w->fundliste->isHidden());
    EXPECT_EQ(focused(), w->suchen);
    // The field's focus handler put the library on its first record in order `such`.
    EXPECT_EQ(w->tables.area(qv::kAreaListe)->getTrimmed(qv::field::kName), "abba - sos.mp3");
}

TEST_F(FocusTest, AClickedButtonHoldsTheFocusButIsNoTabStopAndEnterClicksTheDefaultButton) {
    w->mp3liste->takeFocus();
    QTest::mouseClick(w->skippen, Qt::LeftButton);
    ASSERT_EQ(focused(), w->skippen);
    ASSERT_NE(fx.fakes.player, nullptr);
    const int stops = fx.fakes.player->stops;

    QSignalSpy einfuegen(w->Button_einfuegen, &QPushButton::clicked);
    QSignalSpy skip(w->skippen, &QPushButton::clicked);
    QTest::keyClick(w->skippen, Qt::Key_Return);
    EXPECT_EQ(einfuegen.count(), 1);
    EXPECT_EQ(skip.count(), 0);
    EXPECT_EQ(fx.fakes.player->stops, stops);

    // Tab from the button goes to a grid, never to another button.
    QTest::keyClick(w->skippen, Qt::Key_Tab);
    EXPECT_EQ(focused(), w->fundliste->isHidden() ? w->eigeneliste->view() : w->fundliste->view());
    for (QPushButton* b : w->findChildren<QPushButton*>()) EXPECT_NE(focused(), b);
}

TEST_F(FocusTest, EnterInTheSearchFieldLeavesFocusAndButtonsWithTheFoundGrid) {
    typeSearch("abba");
    QSignalSpy einfuegen(w->Button_einfuegen, &QPushButton::clicked);
    QTest::keyClick(w->suchen, Qt::Key_Return);
    EXPECT_EQ(einfuegen.count(), 1);
    // The focus was on its way to the playlist grid when the search gave it to the found
    // grid: the playlist grid's handler must not run after the found grid's.
    EXPECT_EQ(focused(), w->fundliste->view());
    EXPECT_TRUE(w->state.fundlisteAktiv);
    EXPECT_TRUE(leftButtonsShown());
}

TEST_F(FocusTest, GivingAGridTheFocusWhileTypingLeavesItWithTheFoundGrid) {
    // As a timer tick returning the focus to the playlist while the user types a search.
    typeSearch("abba");
    w->eigeneliste->takeFocus();
    EXPECT_EQ(focused(), w->fundliste->view());
    EXPECT_TRUE(leftButtonsShown());
    // Without a search text the focus arrives where it was sent.
    typeSearch("");
    w->eigeneliste->takeFocus();
    EXPECT_EQ(focused(), w->eigeneliste->view());
    EXPECT_FALSE(leftButtonsShown());
}
