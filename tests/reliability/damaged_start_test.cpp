// Damaged files at start: each table and each index file in turn cut short, filled with
// garbage or given a wrong header. A table that cannot be read is named in a German message,
// the program ends and the file keeps its bytes; a damaged index file is built anew from its
// table and named in the message line. Nothing crashes.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "reliability/library_check.h"
#include "logic/tabledefs.h"
#include "support/window_fixture.h"
#include "support/file_bytes.h"

namespace damaged_start_test {

namespace {

using qvtest::readFile;
using qvtest::writeFile;

QByteArray garbage(int size, unsigned seed) {
    std::mt19937 rng(seed);
    QByteArray b(size, '\0');
    for (char& c : b) c = char(rng());
    if (!b.isEmpty()) b[0] = char(0x5A);  // neither a table's nor an index file's first byte
    return b;
}

void put16(QByteArray& b, int off, int v) {
    b[off] = char(v & 0xFF);
    b[off + 1] = char((v >> 8) & 0xFF);
}

const char* const kTables[] = {"liste.DBF", "playliste.DBF", "param.DBF"};
const char* const kIndexes[] = {"name", "pfad", "titel", "interpret", "album", "genre", "such", "playnr"};

class DamagedStart : public ::testing::Test {
protected:
    void SetUp() override {
        fx_.library({{{"NAME", "delta.mp3"}, {"PFAD", "/musik/d"}, {"TITEL", "Delta"}, {"INTERPRET", "Vier"}},
                     {{"NAME", "alpha.mp3"}, {"PFAD", "/musik/a"}, {"TITEL", "Alpha"}, {"INTERPRET", "Eins"}},
                     {{"NAME", "echo.mp3"}, {"PFAD", "/musik/e"}, {"TITEL", "Echo"}, {"GENRE", "Rock"}},
                     {{"NAME", "charlie.mp3"}, {"PFAD", "/musik/c"}, {"TITEL", "Charlie"}, {"ALBUM", "X"}},
                     {{"NAME", "bravo.mp3"}, {"PFAD", "/musik/b"}, {"TITEL", "Bravo"}, {"GENRE", "Pop"}}});
        fx_.playlist({{{"NAME", "alpha.mp3"}, {"PFAD", "/musik/a"}, {"NR", "2"}},
                      {{"NAME", "echo.mp3"}, {"PFAD", "/musik/e"}, {"NR", "1"}},
                      {{"NAME", "bravo.mp3"}, {"PFAD", "/musik/b"}, {"NR", "3"}}});
        fx_.param("80", "1", "0");
        ASSERT_FALSE(fx_.start(false)->loadFailed());  // builds the eight index files
        fx_.window.reset();
        for (const QString& f : QDir(fx_.folder()).entryList(QDir::Files)) good_[f] = readFile(file(f));
        ASSERT_EQ(good_.size(), 11u);
    }

    QString file(const QString& name) const { return QDir(fx_.folder()).filePath(name); }

    // Every file as after the first start, then one replaced.
    void restoreWith(const QString& name, const QByteArray& bytes) {
        for (const auto& [f, b] : good_) writeFile(file(f), b);
        writeFile(file(name), bytes);
    }

    Playerlos* start() {
        fx_.window.reset();
        fx_.fakes.dialogs->asked.clear();
        return fx_.start(false);
    }

    // After a start that went on: the library's orders and the playlist's agree with their
    // tables, and the records are those written.
    void expectSoundTables() {
        fx_.window.reset();  // closes the tables
        const auto recs = reliability::readLibrary(file("liste.DBF").toStdString());
        ASSERT_EQ(recs.size(), 5u);
        std::string why;
        EXPECT_TRUE(reliability::disagreeingOrders(fx_.folder().toStdString(), recs, &why).empty()) << why;
        EXPECT_TRUE(reliability::engineAgrees(fx_.folder().toStdString(), recs, &why)) << why;
        xbase::Engine e;
        xbase::Table& pl = e.use(file("playliste.DBF").toStdString(), "PL", 1);
        pl.attachIndex(file("playnr.ntx").toStdString());
        std::vector<std::string> names;
        for (pl.goTop(); !pl.eof(); pl.skip()) names.push_back(pl.getTrimmed("NAME"));
        EXPECT_EQ(names, (std::vector<std::string>{"echo.mp3", "alpha.mp3", "bravo.mp3"}));
    }

    qvtest::WindowFixture fx_;
    std::map<QString, QByteArray> good_;
};

struct Damage {
    const char* what;
    std::function<QByteArray(const QByteArray& good, const std::map<QString, QByteArray>& all)> apply;
};

TEST_F(DamagedStart, TableThatCannotBeReadIsNamedAndKeepsItsBytes) {
    const Damage damages[] = {
        {"cut short", [](const QByteArray& g, const auto&) { return g.left(g.size() / 2); }},
        {"cut inside the header", [](const QByteArray& g, const auto&) { return g.left(40); }},
        {"garbage", [](const QByteArray& g, const auto&) { return garbage(int(g.size()), 7); }},
        {"wrong record length",
         [](const QByteArray& g, const auto&) {
             QByteArray b = g;
             put16(b, 10, (uint8_t(b[10]) | uint8_t(b[11]) << 8) + 1);
             return b;
         }},
        {"no table at all", [](const QByteArray&, const auto&) { return QByteArray("QV Player\n"); }},
    };
    for (const char* table : kTables) {
        for (const Damage& d : damages) {
            SCOPED_TRACE(std::string(table) + ": " + d.what);
            const QByteArray bad = d.apply(good_.at(table), good_);
            restoreWith(table, bad);
            Playerlos* w = start();
            EXPECT_TRUE(w->loadFailed());
            const QStringList& told = fx_.fakes.dialogs->asked;
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].contains(QDir::toNativeSeparators(file(table)))) << told[0].toStdString();
            EXPECT_TRUE(told[0].contains("QV Player wird beendet.")) << told[0].toStdString();
            fx_.window.reset();
            EXPECT_EQ(readFile(file(table)), bad) << "the table that could not be read was changed";
            for (const char* other : kTables)
                if (std::string(other) != table) {
                    EXPECT_EQ(readFile(file(other)), good_.at(other)) << other;
                }
        }
    }
}

TEST_F(DamagedStart, DamagedIndexFileIsBuiltAnewAndNamed) {
    const Damage damages[] = {
        {"cut short", [](const QByteArray& g, const auto&) { return g.left(g.size() / 2); }},
        {"cut to its header", [](const QByteArray& g, const auto&) { return g.left(1024); }},
        {"empty", [](const QByteArray&, const auto&) { return QByteArray(); }},
        {"garbage", [](const QByteArray& g, const auto&) { return garbage(int(g.size()), 11); }},
        {"wrong key length",
         [](const QByteArray& g, const auto&) {
             QByteArray b = g;
             put16(b, 14, 0);
             return b;
         }},
        {"root outside the file",
         [](const QByteArray& g, const auto&) {
             QByteArray b = g;
             put16(b, 4, 0);
             put16(b, 6, 0x10);
             return b;
         }},
        {"another order's file",
         [](const QByteArray& g, const auto& all) {
             return all.at("name.ntx") == g ? all.at("titel.ntx") : all.at("name.ntx");
         }},
    };
    for (const char* index : kIndexes) {
        const QString name = QString(index) + ".ntx";
        for (const Damage& d : damages) {
            SCOPED_TRACE(name.toStdString() + ": " + d.what);
            restoreWith(name, d.apply(good_.at(name), good_));
            Playerlos* w = start();
            ASSERT_FALSE(w->loadFailed()) << fx_.fakes.dialogs->asked.join("|").toStdString();
            EXPECT_TRUE(fx_.fakes.dialogs->asked.isEmpty()) << fx_.fakes.dialogs->asked.join("|").toStdString();
            const QString line = w->anzeige->text();
            EXPECT_TRUE(line.contains(name) && line.contains("neu aufgebaut")) << line.toStdString();
            EXPECT_EQ(w->mp3liste->caption().toStdString(),
                      ("Gesamt  Stücke: " + Playerlos::countText(5)).toStdString());
            EXPECT_EQ(w->eigeneliste->caption().toStdString(),
                      ("Playlisten Stücke: " + Playerlos::countText(3)).toStdString());
            expectSoundTables();
            for (const char* table : {"liste.DBF", "param.DBF"}) EXPECT_EQ(readFile(file(table)), good_.at(table));
        }
    }
}

// Index files left from another library (liste.DBF replaced by an older copy): the orders are
// built anew for the table that is there.
TEST_F(DamagedStart, IndexFilesOfAnotherLibraryAreBuiltAnew) {
    qvtest::writeTable(file("other.DBF").toStdString(), qv::libraryFields(),
                       {{{"NAME", "zulu.mp3"}, {"PFAD", "/z"}}, {{"NAME", "yankee.mp3"}, {"PFAD", "/y"}}});
    const QByteArray other = readFile(file("other.DBF"));
    QFile::remove(file("other.DBF"));
    restoreWith("liste.DBF", other);
    Playerlos* w = start();
    ASSERT_FALSE(w->loadFailed());
    EXPECT_EQ(w->mp3liste->caption().toStdString(), ("Gesamt  Stücke: " + Playerlos::countText(2)).toStdString());
    EXPECT_TRUE(w->anzeige->text().contains("name.ntx")) << w->anzeige->text().toStdString();
    fx_.window.reset();
    const auto recs = reliability::readLibrary(file("liste.DBF").toStdString());
    ASSERT_EQ(recs.size(), 2u);
    std::string why;
    EXPECT_TRUE(reliability::disagreeingOrders(fx_.folder().toStdString(), recs, &why).empty()) << why;
    EXPECT_TRUE(reliability::engineAgrees(fx_.folder().toStdString(), recs, &why)) << why;
}

}  // namespace

// A page deep inside an index file garbled while the file itself looks whole (its header and
// its marks of a clean close are as they were): the first read that meets the page finds
// the damage, the index file is built anew and named, and nothing crashes.
TEST(DamagedStartLarge, GarbledPageInsideAnIndexFile) {
    qvtest::WindowFixture fx;
    std::vector<qvtest::Record> recs;
    for (int i = 0; i < 400; ++i)
        recs.push_back({{"NAME", "titel " + std::to_string((i * 37) % 400) + ".mp3"}, {"PFAD", "/musik"}});
    fx.library(recs);
    ASSERT_FALSE(fx.start(false)->loadFailed());
    fx.window.reset();
    const QString name = QDir(fx.folder()).filePath("name.ntx");
    QByteArray bytes = readFile(name);
    ASSERT_GE(bytes.size(), 6 * 1024);
    // A leaf in the middle of the file: neither the first nor the last page.
    const int page = int(bytes.size() / 1024 / 2) * 1024;
    const QByteArray junk = garbage(1024, 5);
    bytes.replace(page, 1024, junk);
    writeFile(name, bytes);

    Playerlos* w = fx.start(false);
    ASSERT_FALSE(w->loadFailed()) << fx.fakes.dialogs->asked.join("|").toStdString();
    EXPECT_EQ(w->mp3liste->caption().toStdString(), ("Gesamt  Stücke: " + Playerlos::countText(400)).toStdString());
    EXPECT_TRUE(w->anzeige->text().contains("name.ntx")) << w->anzeige->text().toStdString();
    fx.window.reset();
    const auto lib = reliability::readLibrary(fx.path("liste.DBF"));
    std::string why;
    EXPECT_TRUE(reliability::disagreeingOrders(fx.folder().toStdString(), lib, &why).empty()) << why;
}

// Damage met while the program runs is reported where it is met (the search says so); the
// index file is marked and built anew at the next start, which names it.
TEST(DamagedStartLarge, DamageMetWhileRunningIsRepairedAtTheNextStart) {
    qvtest::WindowFixture fx;
    std::vector<qvtest::Record> recs;
    for (int i = 0; i < 300; ++i) recs.push_back({{"NAME", "lied " + std::to_string(i) + ".mp3"}, {"PFAD", "/musik"}});
    fx.library(recs);
    Playerlos* w = fx.start(false);
    ASSERT_FALSE(w->loadFailed());
    {
        QFile ntx(fx.folder() + "/such.ntx");
        ASSERT_TRUE(ntx.open(QIODevice::ReadWrite));
        ntx.seek(ntx.size() / 1024 / 2 * 1024);
        ntx.write(garbage(1024, 9));
    }
    xbase::Table* liste = w->tables.area(qv::kAreaListe);
    liste->setOrder(qv::kOrderSuch);
    EXPECT_THROW(liste->visibleRecnos(), xbase::Error);
    fx.window.reset();

    w = fx.start(false);
    ASSERT_FALSE(w->loadFailed());
    EXPECT_EQ(w->anzeige->text().toStdString(), "Index such.ntx war beschädigt und wurde neu aufgebaut");
    fx.window.reset();
    const auto lib = reliability::readLibrary(fx.path("liste.DBF"));
    std::string why;
    EXPECT_TRUE(reliability::disagreeingOrders(fx.folder().toStdString(), lib, &why).empty()) << why;
}

}  // namespace damaged_start_test
