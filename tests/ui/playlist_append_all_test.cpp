// "zur Playliste (A)" double-clicked as the user does it: the first click appends the
// current found title, the double-click all found titles from there on.
#include <gtest/gtest.h>

#include <QTest>
#include <QTableView>
#include <QWindow>
#include <functional>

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
            library.push_back(
                {{qv::field::kName, "lied" + std::to_string(i) + ".mp3"}, {qv::field::kPfad, "/musik/abba"}});
        fx.library(library);
        w = fx.start();
        ASSERT_TRUE(w && !w->loadFailed());
        w->Timer1->stop();
    }

    void searchFor(const QString& text) { qvtest::searchFor(w, text); }

    std::vector<std::string> playlistNames() {
        std::vector<std::string> names;
        xbase::Table* pl = w->tables.area(qv::alias::kPlayliste);
        for (pl->goTop(); !pl->eof(); pl->skip())
            names.push_back(pl->getTrimmed(qv::field::kName) + "#" + pl->getTrimmed(qv::field::kNr));
        return names;
    }

public:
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

// A search without hits leaves one row that says so; it is no title, and no way of taking
// titles from the found list adds it to the playlist. Appending shows it on an empty
// playlist; inserting needs an entry below the cursor.
struct Take {
    const char* name;
    int entries;  // in the playlist before, the cursor on the first
    std::function<void(AppendAll&, Playerlos*)> act;
};

class NotFoundRow : public AppendAll, public ::testing::WithParamInterface<Take> {};

TEST_P(NotFoundRow, AddsNothing) {
    std::vector<Record> before;
    std::vector<std::string> names;
    for (int nr = 1; nr <= GetParam().entries; ++nr) {
        before.push_back({{qv::field::kName, "alt" + std::to_string(nr) + ".mp3"},
                          {qv::field::kPfad, "/musik"},
                          {qv::field::kNr, std::to_string(nr)}});
        names.push_back("alt" + std::to_string(nr) + ".mp3#" + std::to_string(nr));
    }
    fx.playlist(before);
    start(2);
    w->tables.area(qv::alias::kPlayliste)->goTop();
    w->eigeneliste->refresh();
    searchFor("qqqq");
    ASSERT_EQ(w->gefunden.count(), 1);
    ASSERT_EQ(w->gefunden.getAt(1, qv::field::kTitel), "*QQQQ* nicht gefunden");
    ASSERT_TRUE(w->Button_anheangen->isVisible());
    GetParam().act(*this, w);
    EXPECT_EQ(playlistNames(), names);
    EXPECT_EQ(w->gefunden.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, NotFoundRow,
    ::testing::Values(
        Take{"appendButton", 0,
             [](AppendAll&, Playerlos* w) { QTest::mouseClick(w->Button_anheangen, Qt::LeftButton); }},
        Take{"appendButtonDoubleClick", 0,
             [](AppendAll& fixture, Playerlos* w) { fixture.doubleClick(w->Button_anheangen); }},
        Take{"appendKey", 0, [](AppendAll&, Playerlos* w) { QTest::keyClick(w->fundliste->view(), Qt::Key_A); }},
        Take{"appendAllMenu", 0, [](AppendAll&, Playerlos* w) { w->menuItem("CoolMenuItem24")->trigger(); }},
        Take{"insertButton", 2,
             [](AppendAll&, Playerlos* w) { QTest::mouseClick(w->Button_einfuegen, Qt::LeftButton); }},
        Take{"insertKey", 2, [](AppendAll&, Playerlos* w) { QTest::keyClick(w->fundliste->view(), Qt::Key_I); }}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
