// The start-up load: tables and index files created or opened, settings taken, captions,
// and a clean end when a table cannot be used.
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/window_fixture.h"
#include "logic/tabledefs.h"

using qvtest::Record;
using qvtest::WindowFixture;

namespace {

// The eight index files a first start leaves in the start folder: the seven the library's orders
// use, then playnr.ntx for the playlist's single order.
const char* const kIndexFiles[] = {"name.ntx",  "pfad.ntx",  "titel.ntx", "interpret.ntx",
                                   "album.ntx", "genre.ntx", "such.ntx",  "playnr.ntx"};

// Builds a library record whose title is "Titel " plus the name, so ordering by title gives the
// same sequence as ordering by name. The path defaults to "/musik".
Record title(const std::string& name, const std::string& pfad = "/musik") {
    return {{qv::field::kName, name}, {qv::field::kPfad, pfad}, {qv::field::kTitel, "Titel " + name}};
}

}  // namespace

TEST(WindowLoad, FirstStartInAnEmptyFolderCreatesEverythingAndGoesOn) {
    WindowFixture fx;
    Playerlos* w = fx.start();

    ASSERT_FALSE(w->loadFailed());
    const QDir dir(fx.folder());
    for (const char* table : {"param.DBF", "liste.DBF", "playliste.DBF"}) EXPECT_TRUE(dir.exists(table)) << table;
    for (const char* index : kIndexFiles) EXPECT_TRUE(dir.exists(index)) << index;

    // The new settings record: 80 ms, covers on, keys off.
    xbase::Table* param = w->tables.area(qv::alias::kParam);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(w->tables.area(qv::kAreaParam), param);
    // getRaw returns the field untrimmed, so the three-character TIMER field reads "80" padded
    // with one trailing blank.
    EXPECT_EQ(param->getRaw(qv::field::kTimer), "80 ");
    EXPECT_EQ(param->getRaw(qv::field::kMitjpg), "1");
    // A single blank here means keys off; only "1" switches a flag on (see the covers and keys
    // test below).
    EXPECT_EQ(param->getRaw(qv::field::kMitst), " ");
    // The timer runs at the stored 80 ms, which lies above the floor.
    EXPECT_EQ(w->Timer1->period(), 80);
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_TRUE(w->state.mitCover);
    EXPECT_FALSE(w->state.mitBedienung);

    // Both lists open and empty; the library is selected with its seven orders.
    ASSERT_NE(w->tables.area(qv::alias::kListe), nullptr);
    ASSERT_NE(w->tables.area(qv::alias::kPlayliste), nullptr);
    EXPECT_EQ(w->tables.area(qv::kAreaListe), w->tables.area(qv::alias::kListe));
    EXPECT_EQ(w->tables.area(qv::kAreaPlayliste), w->tables.area(qv::alias::kPlayliste));
    // The library area is the selected one, and its current order is by name.
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
    EXPECT_EQ(w->tables.area(qv::kAreaListe)->orderCount(), 7);
    EXPECT_EQ(w->tables.area(qv::kAreaListe)->order(), qv::kOrderName);
    EXPECT_EQ(w->tables.area(qv::kAreaPlayliste)->orderCount(), 1);
    // The count is right-aligned in ten characters after "Stücke: ", so 0 is nine blanks plus "0"
    // after the colon's own blank.
    EXPECT_EQ(w->mp3liste->caption(), "Gesamt  Stücke:          0");
    EXPECT_EQ(w->eigeneliste->caption(), "Playlisten Stücke:          0");
    EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Keine);
    EXPECT_EQ(w->state.startOrdner, QDir(fx.folder()).absolutePath());
    EXPECT_EQ(w->state.genreNamen.size(), 147);
}

// Resetting the window releases its tables, so the second start finds every file from the first
// and opens them without asking anything.
TEST(WindowLoad, SecondStartOpensTheTablesAgain) {
    WindowFixture fx;
    fx.start();
    fx.window.reset();
    Playerlos* w = fx.start();
    ASSERT_FALSE(w->loadFailed());
    EXPECT_TRUE(fx.fakes.dialogs->asked.isEmpty());
    EXPECT_EQ(w->tables.area(qv::kAreaListe)->orderCount(), 7);
}

TEST(WindowLoad, StartWithAllFilesShowsTheCountsRightAligned) {
    WindowFixture fx;
    // The records are stored in file order c, a, b, so the name order has to move a.mp3 to the
    // top.
    fx.library({title("c.mp3"), title("a.mp3"), title("b.mp3")});
    fx.playlist(
        {{{qv::field::kName, "x.mp3"}, {qv::field::kNr, "1"}}, {{qv::field::kName, "y.mp3"}, {qv::field::kNr, "2"}}});
    // Arguments are TIMER, MITJPG and MITST, in the order the later table-driven tests use.
    fx.param("100", "0", "1");
    Playerlos* w = fx.start();

    ASSERT_FALSE(w->loadFailed());
    // A count of 3 is padded with nine blanks, filling the same ten-character width as the empty
    // captions.
    EXPECT_EQ(w->mp3liste->caption(), QString("Gesamt  Stücke: ") + QString(9, ' ') + "3");
    EXPECT_EQ(w->eigeneliste->caption(), QString("Playlisten Stücke: ") + QString(9, ' ') + "2");
    // The library stands on its first record in order name, and the grid shows it.
    xbase::Table* liste = w->tables.area(qv::alias::kListe);
    // The current record is a.mp3, although it is the second record in the file, because the start
    // goes to the top in name order.
    EXPECT_EQ(liste->getTrimmed(qv::field::kName), "a.mp3");
    EXPECT_EQ(w->mp3liste->rowCount(), 3);
    EXPECT_EQ(w->mp3liste->currentRowIndex(), 0);
    EXPECT_EQ(w->eigeneliste->rowCount(), 2);
    EXPECT_EQ(w->tables.area(qv::alias::kPlayliste)->getTrimmed(qv::field::kName), "x.mp3");
    // The library grid has the focus.
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w->mp3liste->view()));
}

// The "_deleted" key marks a record as deleted when the fixture writes the playlist; two of the
// four are marked.
TEST(WindowLoad, DeletedPlaylistEntriesArePackedAtStart) {
    WindowFixture fx;
    fx.playlist({{{qv::field::kName, "eins.mp3"}, {qv::field::kNr, "1"}},
                 {{qv::field::kName, "zwei.mp3"}, {qv::field::kNr, "2"}, {"_deleted", "1"}},
                 {{qv::field::kName, "drei.mp3"}, {qv::field::kNr, "3"}, {"_deleted", "1"}},
                 {{qv::field::kName, "vier.mp3"}, {qv::field::kNr, "4"}}});
    Playerlos* w = fx.start();

    xbase::Table* pl = w->tables.area(qv::alias::kPlayliste);
    ASSERT_NE(pl, nullptr);
    // recCount counts the records physically in the file, so 2 shows the deleted ones were
    // removed, not just hidden.
    EXPECT_EQ(pl->recCount(), 2u);
    EXPECT_EQ(w->eigeneliste->caption(), "Playlisten Stücke:          2");
    EXPECT_EQ(w->eigeneliste->rowCount(), 2);
}

// Only the leading digits count. "8 0" stops at the blank and reads 8; " 50" skips its leading
// blank; "020" gives 20. A value below the floor, or no number at all, runs at kMinimumPeriodMs.
TEST(WindowLoad, TimerPeriodIsTheLeadingNumberWithAFloor) {
    const struct {
        const char* timer;
        int period;
    } cases[] = {
        {"120", 120},
        {"8 0", PlaybackTimer::kMinimumPeriodMs},  // reads 8, below the floor
        {" 50", 50},
        {"25x", 25},
        {"   ", PlaybackTimer::kMinimumPeriodMs},  // no number: 0
        {"abc", PlaybackTimer::kMinimumPeriodMs},
        {"-50", PlaybackTimer::kMinimumPeriodMs},
        {"020", 20},
        {"999", 999},
    };
    for (const auto& c : cases) {
        WindowFixture fx;
        fx.param(c.timer, "1", "");
        Playerlos* w = fx.start(false);
        EXPECT_EQ(w->Timer1->period(), c.period) << '"' << c.timer << '"';
        // The wrapper's period and the underlying timer's interval must both carry the chosen
        // value.
        EXPECT_EQ(w->Timer1->interval(), c.period) << '"' << c.timer << '"';
        EXPECT_TRUE(w->Timer1->isActive());
    }
}

// Only the exact string "1" turns a flag on; "j", "x", "0" and an empty field all leave it off.
TEST(WindowLoad, CoversAndKeysFlagsAreOnOnlyForOne) {
    const struct {
        const char* mitjpg;
        const char* mitst;
        bool covers;
        bool keys;
    } cases[] = {
        {"1", "1", true, true},  {"0", "0", false, false}, {"", "", false, false},
        {"j", "1", false, true}, {"1", "x", true, false},
    };
    for (const auto& c : cases) {
        WindowFixture fx;
        fx.param("80", c.mitjpg, c.mitst);
        Playerlos* w = fx.start(false);
        EXPECT_EQ(w->state.mitCover, c.covers) << c.mitjpg;
        EXPECT_EQ(w->state.mitBedienung, c.keys) << c.mitst;
    }
}

// A settings table that exists but has no record is not given the default record a first start
// writes. With no record, covers stay off, unlike the fresh start where they are on.
TEST(WindowLoad, SettingsTableWithoutRecordGivesTheFloorAndCoversOff) {
    WindowFixture fx;
    qvtest::writeTable(fx.path("param.DBF"), qv::paramFields(), {});
    Playerlos* w = fx.start(false);
    ASSERT_FALSE(w->loadFailed());
    EXPECT_EQ(w->Timer1->period(), PlaybackTimer::kMinimumPeriodMs);
    EXPECT_FALSE(w->state.mitCover);
    EXPECT_FALSE(w->state.mitBedienung);
}

// First start builds every index; then name.ntx is removed and titel.ntx is overwritten with 1024
// junk bytes before the second start.
TEST(WindowLoad, MissingNameIndexRebuildsAllSevenLibraryIndexes) {
    WindowFixture fx;
    fx.library({title("b.mp3"), title("a.mp3")});
    fx.start(false);
    fx.window.reset();
    // A stale titel index of another table and no name index: all seven are built anew.
    ASSERT_TRUE(QFile::remove(QDir(fx.folder()).filePath("name.ntx")));
    QFile stale(QDir(fx.folder()).filePath("titel.ntx"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stale.write(QByteArray(1024, 'x'));
    stale.close();

    Playerlos* w = fx.start(false);
    ASSERT_FALSE(w->loadFailed()) << fx.fakes.dialogs->asked.join("|").toStdString();
    xbase::Table* liste = w->tables.area(qv::alias::kListe);
    // Walking in title order proves titel.ntx was rebuilt: the file order begins with b.mp3, the
    // title order with a.mp3.
    liste->setOrder(qv::kOrderTitel);
    liste->goTop();
    EXPECT_EQ(liste->getTrimmed(qv::field::kTitel), "Titel a.mp3");
}

TEST(WindowLoad, AMissingOrderIsBuiltAndTheOthersStay) {
    WindowFixture fx;
    fx.library({title("b.mp3"), title("a.mp3")});
    fx.start(false);
    fx.window.reset();
    ASSERT_TRUE(QFile::remove(QDir(fx.folder()).filePath("genre.ntx")));
    ASSERT_TRUE(QFile::remove(QDir(fx.folder()).filePath("playnr.ntx")));
    // The timestamp taken before the restart shows whether name.ntx was written again.
    const QDateTime nameBuilt = QFileInfo(QDir(fx.folder()).filePath("name.ntx")).lastModified();

    Playerlos* w = fx.start(false);
    ASSERT_FALSE(w->loadFailed()) << fx.fakes.dialogs->asked.join("|").toStdString();
    EXPECT_TRUE(QFile::exists(QDir(fx.folder()).filePath("genre.ntx")));
    EXPECT_TRUE(QFile::exists(QDir(fx.folder()).filePath("playnr.ntx")));
    EXPECT_EQ(w->tables.area(qv::alias::kListe)->orderCount(), 7);
    // An unchanged timestamp means the orders that were still present were opened as they stood,
    // not rebuilt.
    EXPECT_EQ(QFileInfo(QDir(fx.folder()).filePath("name.ntx")).lastModified(), nameBuilt);
}

TEST(WindowLoad, ANewLibraryGetsNewOrdersInsteadOfOldOnes) {
    // Index files of an earlier library, whose table was then deleted.
    WindowFixture fx;
    fx.library({title("b.mp3"), title("a.mp3"), title("c.mp3")});
    fx.start(false);
    fx.window.reset();
    // Only the library table goes; its seven index files of three records remain in the folder.
    ASSERT_TRUE(QFile::remove(QDir(fx.folder()).filePath("liste.DBF")));

    Playerlos* w = fx.start(false);
    ASSERT_FALSE(w->loadFailed());
    xbase::Table* liste = w->tables.area(qv::alias::kListe);
    EXPECT_EQ(liste->recCount(), 0u);
    EXPECT_TRUE(liste->eof());
    EXPECT_EQ(w->mp3liste->rowCount(), 0);
    for (const char* name : {"z.mp3", "y.mp3", "x.mp3", "w.mp3"}) {
        liste->append();
        liste->putString(qv::field::kName, name);
    }
    // The records were appended z, y, x, w as records 1 to 4. The name order lists them 4, 3, 2,
    // 1, so the index was built for the new table and keeps up with appends.
    EXPECT_EQ(liste->visibleRecnos(), (std::vector<uint32_t>{4, 3, 2, 1}));
    liste->goTop();
    EXPECT_EQ(liste->getTrimmed(qv::field::kName), "w.mp3");
}

TEST(WindowLoad, PlaceOfTheFilesWhenStartedFromAnotherFolder) {
    // The program's folder holds the library and the playlist; settings and index files
    // belong to the start folder.
    WindowFixture fx;
    // The fixture supplies the start folder. The services receive this separate folder as the
    // program's folder.
    QTemporaryDir program;
    qvtest::FakeServices fakes;
    Playerlos w(fakes.services(program.path()));
    ASSERT_FALSE(w.loadFailed());
    EXPECT_TRUE(QFile::exists(QDir(program.path()).filePath("liste.DBF")));
    EXPECT_TRUE(QFile::exists(QDir(program.path()).filePath("playliste.DBF")));
    // The library lives only in the program folder, not in the start folder.
    EXPECT_FALSE(QFile::exists(QDir(fx.folder()).filePath("liste.DBF")));
    EXPECT_TRUE(QFile::exists(QDir(fx.folder()).filePath("param.DBF")));
    EXPECT_TRUE(QFile::exists(QDir(fx.folder()).filePath("name.ntx")));
    EXPECT_FALSE(QFile::exists(QDir(program.path()).filePath("param.DBF")));
}

TEST(WindowLoad, DefaultPictureComesFromTheStartFolder) {
    WindowFixture fx;
    // A 40 by 20 solid red picture saved as qv.bmp in the start folder.
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QDir(fx.folder()).filePath("qv.bmp"), "BMP"));
    Playerlos* w = fx.start(false);
    EXPECT_EQ(w->picturebox1->image().size(), QSize(40, 20));
    EXPECT_EQ(QColor(w->picturebox1->image().pixel(5, 5)), QColor(Qt::red));
}

TEST(WindowLoad, WithoutDefaultPictureTheBuiltInOneStays) {
    WindowFixture fx;
    Playerlos* w = fx.start(false);
    EXPECT_FALSE(w->picturebox1->image().isNull());
    // With no qv.bmp, the picture keeps the size of the built-in ":/_QVBMP" resource.
    EXPECT_EQ(w->picturebox1->image().size(), QImage(":/_QVBMP").size());
}

// ---- tables that cannot be used ----

TEST(WindowLoad, DamagedLibraryGivesAMessageNamingTheFileAndEndsCleanly) {
    WindowFixture fx;
    // The playlist's only record is marked deleted, so a pack during start-up would leave it
    // empty.
    fx.playlist({{{qv::field::kName, "x.mp3"}, {qv::field::kNr, "1"}, {"_deleted", "1"}}});
    QFile bad(QDir(fx.folder()).filePath("liste.DBF"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("this is no table at all");
    bad.close();
    // A copy of the damaged bytes as written, compared after the failed start.
    const QByteArray before = [&] {
        QFile f(bad.fileName());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    Playerlos* w = fx.start();
    EXPECT_TRUE(w->loadFailed());
    // Exactly one message, naming the file and using "geöffnet" for a table that could not be
    // opened.
    ASSERT_EQ(fx.fakes.dialogs->asked.size(), 1);
    EXPECT_TRUE(fx.fakes.dialogs->asked[0].contains("liste.DBF"));
    EXPECT_TRUE(fx.fakes.dialogs->asked[0].contains("geöffnet"));
    EXPECT_FALSE(w->Timer1->isActive());
    // No area stays open after the failure, not even the settings table.
    EXPECT_EQ(w->tables.area(qv::alias::kParam), nullptr);
    EXPECT_EQ(w->tables.area(qv::alias::kListe), nullptr);
    // Nothing touched: the damaged file as it was, the playlist not packed, no index built.
    QFile after(bad.fileName());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_FALSE(QFile::exists(QDir(fx.folder()).filePath("name.ntx")));
    xbase::Engine check;
    // The playlist still holds its deleted record: the pack did not run once the library failed.
    EXPECT_EQ(check.use(fx.path("playliste.DBF"), "P", 1).recCount(), 1u);
}

TEST(WindowLoad, TablesHeldByAnotherCopyGiveAMessageAndLoadFailed) {
    WindowFixture fx;
    fx.start(false);
    fx.window.reset();
    // Another running copy holds the tables.
    auto other = std::make_unique<Playerlos>(fx.fakes.services(fx.folder()));
    ASSERT_FALSE(other->loadFailed());

    qvtest::FakeServices second;
    Playerlos w(second.services(fx.folder()));
    // The second window reports failure because the other copy holds the tables.
    EXPECT_TRUE(w.loadFailed());
    ASSERT_EQ(second.dialogs->asked.size(), 1);
    EXPECT_TRUE(second.dialogs->asked[0].contains("param.DBF")) << second.dialogs->asked[0].toStdString();
    // The first copy goes on undisturbed.
    EXPECT_NE(other->tables.area(qv::alias::kListe), nullptr);
}

TEST(WindowLoad, ReadOnlyFolderOnFirstStartGivesAMessage) {
    // Root ignores the folder's write permission, so the create would succeed and nothing could be
    // checked.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    WindowFixture fx;
    QFile::setPermissions(fx.folder(), QFile::ReadOwner | QFile::ExeOwner);
    Playerlos* w = fx.start(false);
    // Write access returns before any assertion can stop the test, so the temporary folder can
    // still be removed.
    QFile::setPermissions(fx.folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(w->loadFailed());
    ASSERT_EQ(fx.fakes.dialogs->asked.size(), 1);
    EXPECT_TRUE(fx.fakes.dialogs->asked[0].contains("param.DBF"));
    // "angelegt" marks a table that could not be created, as against "geöffnet" for one that could
    // not be opened.
    EXPECT_TRUE(fx.fakes.dialogs->asked[0].contains("angelegt"));
}

TEST(WindowLoad, TableThatCannotBeCreatedGivesAMessage) {
    // A program folder below a plain file cannot take the new library, whoever runs the test.
    WindowFixture fx;
    QFile plain(QDir(fx.folder()).filePath("datei"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    qvtest::FakeServices fakes;
    // No folder can exist below the plain file "datei", so creating the library fails even for
    // root.
    Playerlos w(fakes.services(QDir(fx.folder()).filePath("datei/programm")));
    EXPECT_TRUE(w.loadFailed());
    ASSERT_EQ(fakes.dialogs->asked.size(), 1);
    EXPECT_TRUE(fakes.dialogs->asked[0].contains("liste.DBF")) << fakes.dialogs->asked[0].toStdString();
    EXPECT_TRUE(fakes.dialogs->asked[0].contains("angelegt"));
    // The failure leaves the settings table from the start folder closed as well.
    EXPECT_EQ(w.tables.area(qv::alias::kParam), nullptr);
}
