// "zur Playliste (A)" double-clicked as the user does it: the first click appends the
// current found title, the double-click all found titles from there on.
#include <gtest/gtest.h>

#include <QTest>
#include <QTableView>
#include <QWindow>

#include "support/window_actions.h"
#include "support/window_fixture.h"

namespace {

using qvtest::Record;

class AppendAll : public ::testing::Test {
protected:
    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;

    void start(int titles) {
        std::vector<Record> library;
        for (int i = 1; i <= titles; ++i)
            library.push_back({{"NAME", "lied" + std::to_string(i) + ".mp3"}, {"PFAD", "/musik/abba"}});
        fx.library(library);
        w = fx.start();
        ASSERT_TRUE(w && !w->loadFailed());
        w->Timer1->stop();
    }

    void searchFor(const QString& text) { qvtest::searchFor(w, text); }

    std::vector<std::string> playlistNames() {
        std::vector<std::string> names;
        xbase::Table* pl = w->tables.area("PLAYLISTE");
        for (pl->goTop(); !pl->eof(); pl->skip()) names.push_back(pl->getTrimmed("NAME") + "#" + pl->getTrimmed("NR"));
        return names;
    }

    // A double-click through the window system: press, release, press, release within the
    // double-click time, as Qt gets it from X.
    void doubleClick(QWidget* target) {
        const QPoint at = target->mapTo(w, target->rect().center());
        QTest::mouseDClick(w->windowHandle(), Qt::LeftButton, {}, at);
    }
};

TEST_F(AppendAll, ADoubleClickOnTheButtonAppendsEveryFoundTitle) {
    start(4);
    searchFor("lied");
    ASSERT_EQ(w->gefunden.count(), 4);
    ASSERT_TRUE(w->Button_anheangen->isVisible());
    doubleClick(w->Button_anheangen);
    EXPECT_EQ(playlistNames(), (std::vector<std::string>{"lied1.mp3#1", "lied2.mp3#2", "lied3.mp3#3", "lied4.mp3#4"}));
    EXPECT_EQ(w->eigeneliste->caption(), "Playlisten Stücke: " + QString(9, ' ') + "4");
    EXPECT_FALSE(w->Button_anheangen->isDown());
}

// A single click still appends one title, and the next single click the next one.
TEST_F(AppendAll, SingleClicksAppendOneTitleEach) {
    start(4);
    searchFor("lied");
    const QPoint at = w->Button_anheangen->mapTo(w, w->Button_anheangen->rect().center());
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(playlistNames(), (std::vector<std::string>{"lied1.mp3#1", "lied2.mp3#2"}));
}

}  // namespace
