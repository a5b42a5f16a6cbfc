// "Internet und Cover" in the main window's menu: a new internet window on every click, each
// with its own browser, reading the main window's play source and tables.
#include <QAction>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "support/window_fixture.h"
#include "ui/radio.h"
#include "logic/sites.h"

namespace {

TEST(RadioMenu, EveryClickOpensAnotherInternetWindowOnTheSharedTables) {
    qvtest::WindowFixture fx;
    fx.library({{{qv::field::kName, "a.mp3"}, {qv::field::kPfad, "/musik/Bibliothek"}}});
    fx.playlist({{{qv::field::kName, "b.mp3"}, {qv::field::kPfad, "/musik/Meine Liste"}, {qv::field::kNr, "1"}}});
    Playerlos* w = fx.start();
    ASSERT_FALSE(w->loadFailed());
    // Stopping Timer1 keeps its handler out of the events the clicks and deferred deletes below
    // process.
    w->Timer1->stop();
    sites::setOrigin(sites::Site::CoverSearch, {"http", "127.0.0.1:9"});
    QAction* internet = w->menuItem("CoolMenuItem20");
    ASSERT_NE(internet, nullptr);

    // The fake services keep every browser they make, so two triggers must leave two windows and
    // two browsers.
    internet->trigger();
    internet->trigger();
    const QList<radio*> open = radio::openWindows();
    ASSERT_EQ(open.size(), 2);
    ASSERT_EQ(fx.fakes.browsers.size(), 2u);
    EXPECT_TRUE(open[0]->isVisible());
    EXPECT_EQ(open[0]->parentWidget(), nullptr);

    // The source is set just before each click and the windows are clicked in reverse order, so
    // each term shows the source current at its click: Liste gives the library folder, Playliste
    // the playlist folder.
    w->state.abspielquelle = Abspielquelle::Liste;
    open[1]->OptionBarButton1->click();
    w->state.abspielquelle = Abspielquelle::Playliste;
    open[0]->OptionBarButton1->click();
    ASSERT_EQ(fx.fakes.browsers[0]->visited.size(), 1);
    ASSERT_EQ(fx.fakes.browsers[1]->visited.size(), 1);
    auto term = [&](int i) {
        return QUrlQuery(fx.fakes.browsers[size_t(i)]->visited[0]).queryItemValue("SearchString", QUrl::FullyDecoded);
    };
    EXPECT_EQ(term(1), "bibliothek");
    EXPECT_EQ(term(0), "meine liste");
    // The store holds only the folder of the last click.
    EXPECT_EQ(fx.fakes.store->value(qv::kDownloadKeyPath, qv::kDownloadValueName), "/musik/Meine Liste");

    for (radio* r : open) r->close();
    // close() only schedules deletion, so the posted deferred deletes are delivered before the
    // registry is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(radio::openWindows().isEmpty());
    sites::resetOrigins();
}

}  // namespace
