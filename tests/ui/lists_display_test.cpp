// What the left lists show: texts drawn without the blanks that fill the stored fields, a
// search for a character the tables cannot hold, the toggle's caption after the playlist's
// previous-track key swapped the left grid.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTableView>
#include <QTest>

#include "support/window_actions.h"
#include "support/window_fixture.h"

namespace {

using qvtest::Record;

Record title(const std::string& name, const std::string& pfad, const std::string& titel) {
    return {{qv::field::kName, name},
            {qv::field::kPfad, pfad},
            {qv::field::kTitel, titel},
            {qv::field::kInterpret, "ABBA"},
            {qv::field::kGenre, "Pop"}};
}

class ListsDisplay : public ::testing::Test {
protected:
    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;

    void SetUp() override {
        fx.library({title("waterloo.mp3", "/musik/ABBA", "Waterloo"), title("sos.mp3", "/musik/ABBA", "SOS"),
                    title("fernando.mp3", "/musik/?", "Fernando")});
        fx.playlist({{{qv::field::kName, "sos.mp3"}, {qv::field::kPfad, "/musik/ABBA"}, {qv::field::kNr, "1"}}});
        w = fx.start();
        ASSERT_TRUE(w && !w->loadFailed());
        w->Timer1->stop();
    }

    void searchFor(const QString& text) { qvtest::searchFor(w, text); }

    static QString shown(DataGrid* grid, int row, int column) {
        QAbstractItemModel* m = grid->view()->model();
        return m->data(m->index(row, column)).toString();
    }
};

// The found list keeps the library's blank-filled fields; every grid draws them without
// the trailing blanks (else each Name cell ends in "…").
TEST_F(ListsDisplay, GridsDrawTextsWithoutTrailingBlanksWhileTheFieldsKeepThem) {
    searchFor("waterloo");
    ASSERT_EQ(w->gefunden.count(), 1);
    EXPECT_EQ(w->gefunden.get(qv::field::kName).size(), 100u);  // as stored, blanks included
    const struct {
        DataGrid* grid;
        int column;
        const char* text;
    } cells[] = {{w->fundliste, 0, "waterloo.mp3"}, {w->fundliste, 1, "Waterloo"},  {w->fundliste, 6, "/musik/ABBA"},
                 {w->mp3liste, 0, "waterloo.mp3"},  {w->eigeneliste, 3, "sos.mp3"}, {w->eigeneliste, 7, "/musik/ABBA"}};
    for (const auto& c : cells) {
        int row = 0;
        for (int r = 0; r < c.grid->rowCount(); ++r)
            if (shown(c.grid, r, 0).startsWith(QString(c.text).left(3))) row = r;
        EXPECT_EQ(shown(c.grid, row, c.column), c.text) << c.grid->objectName().toStdString();
    }
}

// A character Windows-1252 cannot hold would turn into "?" and match any character; it is
// in no title, so the search finds nothing and shows the not-found row.
TEST_F(ListsDisplay, ACharacterTheTablesCannotHoldFindsNothing) {
    for (const QString& text : {QStringLiteral("musik/愛"), QStringLiteral("😀"), QStringLiteral("ABBA 愛")}) {
        searchFor(text);
        EXPECT_TRUE(w->fundliste->isVisible());
        EXPECT_EQ(w->fundliste->caption(), "Gefundene Stücke: " + QString(9, ' ') + "0") << text.toStdString();
        ASSERT_EQ(w->gefunden.count(), 1) << text.toStdString();
        EXPECT_EQ(w->gefunden.get(qv::field::kName), "");
        EXPECT_EQ(w->gefunden.get(qv::field::kPfad), "/");
        EXPECT_NE(w->gefunden.get(qv::field::kTitel).find(" nicht gefunden"), std::string::npos);
    }
    // The same text without the character finds its titles.
    searchFor("musik/");
    EXPECT_EQ(w->gefunden.count(), 3);
}

// The toggle's caption names the list its next click brings, also after the playlist's
// previous-track key swapped the left grid.
TEST_F(ListsDisplay, ToggleCaptionFollowsTheGridThePreviousTrackKeyShows) {
    w->state.mitBedienung = true;
    searchFor("abba");
    w->button_umschalten_OnClick();  // library
    w->button_umschalten_OnClick();  // found list again
    ASSERT_TRUE(w->fundliste->isVisible());
    ASSERT_EQ(w->button_umschalten->text(), "Alle Titel (Q)");

    // A key typed in the playlist clears the flag; previous track then brings the library.
    w->eigeneliste->takeFocus();
    QTest::keyClick(w->eigeneliste->view(), Qt::Key_Z);
    ASSERT_FALSE(w->state.fundlisteAktiv);
    QKeyEvent previous(QEvent::KeyPress, Qt::Key_MediaPrevious, Qt::NoModifier);
    QApplication::sendEvent(w->eigeneliste->view(), &previous);
    ASSERT_TRUE(w->mp3liste->isVisible());
    ASSERT_FALSE(w->fundliste->isVisible());
    EXPECT_EQ(w->button_umschalten->text(), "Suchliste (Q)");

    // The caption keeps telling the truth through the next toggle.
    w->button_umschalten_OnClick();
    EXPECT_TRUE(w->fundliste->isVisible());
    EXPECT_EQ(w->button_umschalten->text(), "Alle Titel (Q)");
}

}  // namespace
