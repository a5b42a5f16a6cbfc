// The internet window with a fake browser: the addresses each button gives, the cover search
// with its download folder, and the window's independence.
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "logic/tabledefs.h"
#include "support/side_window_fixture.h"
#include "ui/radio.h"
#include "logic/sites.h"
#include "xbase/cp1252.h"

namespace {

// The store key and value name the cover search writes the download folder to, read back through
// fakes.store.
const QString kKey = "Software\\Microsoft\\Internet Explorer";
const QString kValue = "Download Directory";

// Windows come from open(), and their browsers are appended to fakes.browsers in the order the
// windows are made.
class RadioWindow : public qvtest::SideWindowTest<radio> {
protected:
    void SetUp() override {
        SideWindowTest::SetUp();
        // Each site gets its own port, so the authority of a visited address shows which button
        // chose it.
        sites::setOrigin(sites::Site::CoverSearch, {"http", "127.0.0.1:8001"});
        sites::setOrigin(sites::Site::Surfmusik, {"http", "127.0.0.1:8002"});
        sites::setOrigin(sites::Site::Liveradio, {"http", "127.0.0.1:8003"});
        sites::setOrigin(sites::Site::RadioDe, {"http", "127.0.0.1:8004"});
        sites::setOrigin(sites::Site::LastFm, {"http", "127.0.0.1:8005"});
        sites::setOrigin(sites::Site::Download, {"http", "127.0.0.1:8006"});

        const std::vector<xbase::FieldDef> fields = {{qv::field::kName, 'C', 100, 0}, {qv::field::kPfad, 'C', 230, 0}};
        xbase::Engine::create(path("liste.DBF"), fields);
        xbase::Engine::create(path("playliste.DBF"), fields);
        // Areas 1 and 2 are the numbers addTitle and the cover cases pass for the library and the
        // playlist.
        tables.use(path("liste.DBF"), qv::alias::kListe, 1);
        tables.use(path("playliste.DBF"), qv::alias::kPlayliste, 2);
    }

    void TearDown() override {
        SideWindowTest::TearDown();
        sites::resetOrigins();
    }

    // Appends a title with its folder (UTF-8 here, Windows-1252 in the table).
    void addTitle(int area, const QString& folder) {
        xbase::Table* t = tables.area(area);
        t->append();
        t->putString(qv::field::kName, "titel.mp3");
        // The folder is converted to Windows-1252 because the table stores PFAD in that code page.
        t->putString(qv::field::kPfad, cp1252::fromUtf8(folder.toStdString()));
    }

    // n is the position of the window among those opened by the test, counting from 0.
    qvtest::FakeBrowser* browserOf(int n) { return fakes.browsers.at(n); }
};

TEST_F(RadioWindow, ANewWindowShowsAnEmptyBrowserBesideItsBar) {
    radio* w = open();
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), nullptr);
    EXPECT_FALSE(w->isModal());
    EXPECT_TRUE(w->isVisible());
    // WA_DeleteOnClose is what lets the close tests below see the window deleted after the
    // deferred deletes.
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(w->windowTitle().startsWith("Internetradio und Verwaltung "));
    EXPECT_FALSE(w->windowIcon().isNull());
    ASSERT_EQ(fakes.browsers.size(), 1u);
    EXPECT_TRUE(browserOf(0)->visited.isEmpty());

    // The bar, top to bottom, with a 48 x 48 icon on every button.
    const QList<QToolButton*> buttons = {w->OptionBarButton1, w->OptionBarButton2, w->OptionBarButton3,
                                         w->OptionBarButton4, w->OptionBarButton5, w->OptionBarButton6,
                                         w->OptionBarButton7, w->OptionBarButton8};
    const QStringList captions = {"Cover Laden", "Surfmusik",         "Liveradio",    "Radio de",
                                  "Last FM",     "Software Download", "Seitenlayout", "Drucken"};
    for (int i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->text(), captions[i]);
        EXPECT_FALSE(buttons[i]->icon().isNull()) << captions[i].toStdString();
        EXPECT_EQ(buttons[i]->iconSize(), QSize(48, 48));
        // Each button lies lower than the one before, so the bar runs top to bottom in the caption
        // order.
        if (i > 0) {
            EXPECT_GT(buttons[i]->y(), buttons[i - 1]->y());
        }
    }
    EXPECT_EQ(w->ImageList1.size(), 55);  // entries numbered 1 to 54
    EXPECT_EQ(w->OptionBar1->width(), 134);
}

struct SiteCase {
    // The button's 1-based position in the bar.
    int button;
    const char* expected;
};

class RadioSites : public RadioWindow, public ::testing::WithParamInterface<SiteCase> {};

TEST_P(RadioSites, EachSiteButtonOpensItsFixedAddress) {
    radio* w = open();
    const QList<QToolButton*> buttons = {w->OptionBarButton1, w->OptionBarButton2, w->OptionBarButton3,
                                         w->OptionBarButton4, w->OptionBarButton5, w->OptionBarButton6};
    // button - 1 turns the 1-based position into an index into the list.
    buttons[GetParam().button - 1]->click();
    ASSERT_EQ(browserOf(0)->visited.size(), 1);
    // The fully encoded string is compared exactly, so the path matters: Surfmusik has
    // /bundesland.htm, Liveradio and Radio de a bare "/", Last FM and Software Download no path at
    // all.
    EXPECT_EQ(browserOf(0)->visited[0].toString(QUrl::FullyEncoded).toStdString(), std::string(GetParam().expected));
    EXPECT_TRUE(fakes.store->values.empty());  // only the cover search writes the store
}

INSTANTIATE_TEST_SUITE_P(Buttons, RadioSites,
                         ::testing::Values(SiteCase{2, "http://127.0.0.1:8002/bundesland.htm"},
                                           SiteCase{3, "http://127.0.0.1:8003/"}, SiteCase{4, "http://127.0.0.1:8004/"},
                                           SiteCase{5, "http://127.0.0.1:8005"}, SiteCase{6, "http://127.0.0.1:8006"}));

// Buttons 7 and 8 only call the browser's page setup and print preview, each once per click, and
// navigate nowhere.
TEST_F(RadioWindow, PageSetupAndPrintPreviewAreAskedOfTheBrowser) {
    radio* w = open();
    w->OptionBarButton7->click();
    EXPECT_EQ(browserOf(0)->pageSetups, 1);
    EXPECT_EQ(browserOf(0)->previews, 0);
    w->OptionBarButton8->click();
    EXPECT_EQ(browserOf(0)->previews, 1);
    EXPECT_TRUE(browserOf(0)->visited.isEmpty());
}

// Nothing waits between the clicks; the browser receives both navigations, and the later one
// decides the address.
TEST_F(RadioWindow, AClickWhileLoadingSendsTheBrowserToTheNewAddress) {
    radio* w = open();
    w->OptionBarButton2->click();
    w->OptionBarButton5->click();
    ASSERT_EQ(browserOf(0)->visited.size(), 2);
    EXPECT_EQ(browserOf(0)->visited.last(), sites::address(sites::Site::LastFm));
}

// The second window's click and the first window's preview reach only their own window's browser.
TEST_F(RadioWindow, TwoWindowsHaveSeparateBrowsers) {
    radio* first = open();
    radio* second = open();
    ASSERT_EQ(fakes.browsers.size(), 2u);
    second->OptionBarButton3->click();
    first->OptionBarButton8->click();
    EXPECT_TRUE(browserOf(0)->visited.isEmpty());
    EXPECT_EQ(browserOf(0)->previews, 1);
    EXPECT_EQ(browserOf(1)->visited.size(), 1);
    EXPECT_EQ(browserOf(1)->previews, 0);
}

struct CoverCase {
    // The name becomes the test's suffix through the name generator of the instantiation.
    const char* name;
    Abspielquelle source;
    const char* liste;      // PFAD of the library's current record ("" = no record)
    const char* playliste;  // PFAD of the playlist's current record ("" = no record)
    const char* term;       // what the site receives as the search text
    const char* folder;     // the download folder written to the store
};

class RadioCoverSearch : public RadioWindow, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(RadioCoverSearch, SearchesTheFolderNameAndPointsDownloadsAtTheFolder) {
    const CoverCase& c = GetParam();
    // An empty string leaves that table without a record.
    if (*c.liste) addTitle(1, QString::fromUtf8(c.liste));
    if (*c.playliste) addTitle(2, QString::fromUtf8(c.playliste));
    state.abspielquelle = c.source;
    // The library area is selected before the click so the end checks can see that the handler
    // changes neither the selection nor the record.
    tables.select(qv::kAreaListe);

    radio* w = open();
    w->OptionBarButton1->click();

    EXPECT_EQ(fakes.store->value(kKey, kValue).toStdString(), std::string(c.folder));
    ASSERT_EQ(browserOf(0)->visited.size(), 1);
    const QUrl url = browserOf(0)->visited[0];
    EXPECT_EQ(url.scheme(), "http");
    EXPECT_EQ(url.authority(), "127.0.0.1:8001");
    EXPECT_EQ(url.path(), "/");
    EXPECT_FALSE(url.hasFragment());
    const QUrlQuery query(url);
    // Exactly two items, so no part of the term may escape into a query item of its own.
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 2);
    EXPECT_EQ(query.queryItemValue("Module", QUrl::FullyDecoded), "ExtendedSearch");
    EXPECT_EQ(query.queryItemValue("SearchString", QUrl::FullyDecoded).toStdString(), std::string(c.term));

    // The handler moves no record and selects no other area.
    EXPECT_EQ(tables.selected(), 1);
    EXPECT_EQ(tables.area(qv::kAreaListe)->recno(), 1u);
}

// Only Liste takes the library's record; Keine, Playliste and Fundliste all take the playlist's.
// The term is the last folder component with ASCII letters lowercased and lowercase ö spelled oe,
// while capitals such as Ä and Ü and ß stay: "ÄRA" gives "Ära". "/" gives an empty term, and an
// empty playlist gives an empty term and an empty folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, RadioCoverSearch,
    ::testing::Values(
        CoverCase{"LibraryWinsForSource1", Abspielquelle::Liste, "/musik/Schöne Lieder", "/andere/Playlist",
                  "schoene lieder", "/musik/Schöne Lieder"},
        CoverCase{"NothingPlayedUsesThePlaylist", Abspielquelle::Keine, "/musik/Bibliothek", "/musik/Liste", "liste",
                  "/musik/Liste"},
        CoverCase{"PlaylistSource", Abspielquelle::Playliste, "/musik/Bibliothek", "/musik/Liste", "liste",
                  "/musik/Liste"},
        CoverCase{"FoundListUsesThePlaylist", Abspielquelle::Fundliste, "/musik/Bibliothek", "/musik/Liste", "liste",
                  "/musik/Liste"},
        CoverCase{"UpperUmlautsAndSharpSStay", Abspielquelle::Liste, "/musik/Große Übersicht", "", "große Übersicht",
                  "/musik/Große Übersicht"},
        CoverCase{"UpperUmlautAtTheStart", Abspielquelle::Liste, "/musik/ÄRA", "", "Ära", "/musik/ÄRA"},
        CoverCase{"SharpS", Abspielquelle::Liste, "/musik/Straße", "", "straße", "/musik/Straße"},
        CoverCase{"AmpersandInTheName", Abspielquelle::Liste, "/musik/Tom & Jerry", "", "tom & jerry",
                  "/musik/Tom & Jerry"},
        CoverCase{"NumberSignInTheName", Abspielquelle::Liste, "/musik/#1 Hits", "", "#1 hits", "/musik/#1 Hits"},
        CoverCase{"PlusAndPercent", Abspielquelle::Liste, "/musik/A+B 100%", "", "a+b 100%", "/musik/A+B 100%"},
        CoverCase{"MountRoot", Abspielquelle::Liste, "/media/anna/USB", "", "usb", "/media/anna/USB"},
        CoverCase{"RootFolder", Abspielquelle::Liste, "/", "", "", "/"},
        CoverCase{"EmptyPlaylist", Abspielquelle::Playliste, "/musik/Bibliothek", "", "", ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(RadioWindow, TheSearchTermIsPercentEncodedInTheAddress) {
    // Blank, &, # and + would otherwise split or end the query, so they must arrive as %20, %26,
    // %23 and %2B.
    addTitle(2, "/musik/Tom & Jerry #1+2");
    radio* w = open();
    w->OptionBarButton1->click();
    ASSERT_EQ(browserOf(0)->visited.size(), 1);
    EXPECT_EQ(browserOf(0)->visited[0].toString(QUrl::FullyEncoded),
              "http://127.0.0.1:8001/?Module=ExtendedSearch&SearchString=tom%20%26%20jerry%20%231%2B2");
}

TEST_F(RadioWindow, TheStoreIsWrittenBeforeTheBrowserNavigates) {
    addTitle(2, "/musik/Liste");
    QString storedAtNavigation = "unset";
    // This browser reads the store at the moment navigate is called, so the test passes only if
    // the store was written first.
    struct WatchingBrowser : qvtest::FakeBrowser {
        std::function<void()> onNavigate;
        void navigate(const QUrl& url) override {
            onNavigate();
            FakeBrowser::navigate(url);
        }
    };
    // The factory is replaced before open(), so the window gets this browser; the by-reference
    // captures outlive the window.
    services.makeBrowser = [&](QWidget*) {
        auto b = std::make_unique<WatchingBrowser>();
        // If navigate never runs, storedAtNavigation keeps "unset" and the check fails.
        b->onNavigate = [&] { storedAtNavigation = fakes.store->value(kKey, kValue); };
        return std::unique_ptr<qv::Browser>(std::move(b));
    };
    radio* w = open();
    w->OptionBarButton1->click();
    EXPECT_EQ(storedAtNavigation, "/musik/Liste");
}

// The first click reads record 1, skip moves the library to record 2 for the second, and the
// switch to Fundliste sends the third to the playlist; the store ends with the last folder.
TEST_F(RadioWindow, EveryClickReadsTheSourceAndTheRecordAnew) {
    addTitle(1, "/musik/Eins");
    addTitle(1, "/musik/Zwei");
    addTitle(2, "/musik/Liste");
    state.abspielquelle = Abspielquelle::Liste;
    tables.area(qv::kAreaListe)->goTop();
    radio* w = open();
    w->OptionBarButton1->click();
    tables.area(qv::kAreaListe)->skip();
    w->OptionBarButton1->click();
    state.abspielquelle = Abspielquelle::Fundliste;
    w->OptionBarButton1->click();

    ASSERT_EQ(browserOf(0)->visited.size(), 3);
    auto term = [&](int i) {
        return QUrlQuery(browserOf(0)->visited[i]).queryItemValue("SearchString", QUrl::FullyDecoded);
    };
    EXPECT_EQ(term(0), "eins");
    EXPECT_EQ(term(1), "zwei");
    EXPECT_EQ(term(2), "liste");
    EXPECT_EQ(fakes.store->value(kKey, kValue), "/musik/Liste");
}

TEST_F(RadioWindow, ClosingLeavesTablesAndStateAsTheyWere) {
    addTitle(1, "/musik/Eins");
    addTitle(1, "/musik/Zwei");
    tables.area(qv::kAreaListe)->go(2);
    tables.select(qv::kAreaPlayliste);
    state.abspielquelle = Abspielquelle::Liste;
    state.abspielposition = 2;
    radio* w = open();
    // The QPointer becomes null once the deferred delete has destroyed the window.
    QPointer<radio> p(w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(p.isNull());
    EXPECT_EQ(tables.selected(), 2);
    EXPECT_EQ(tables.area(qv::kAreaListe)->recno(), 2u);
    EXPECT_EQ(state.abspielquelle, Abspielquelle::Liste);
    EXPECT_EQ(state.abspielposition, 2);
    // Without a cover search nothing is written to the store, even on close.
    EXPECT_TRUE(fakes.store->values.empty());
}

TEST_F(RadioWindow, TheMainWindowsEndClosesItsInternetWindows) {
    xbase::Engine otherTables;
    QPointer<radio> first(open());
    QPointer<radio> second(open());
    // closeAll closes only the windows built on the given tables, so another engine leaves both
    // open.
    radio::closeAll(otherTables);
    EXPECT_EQ(radio::openWindows().size(), 2);
    // The registry empties at once, while the windows themselves go only with the deferred
    // deletes.
    radio::closeAll(tables);
    EXPECT_TRUE(radio::openWindows().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

}  // namespace
