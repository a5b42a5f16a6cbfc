// Tables that the start must not take at their word: an index entry for a record the table
// does not have, a header longer than its fields need, a table whose size claims billions of
// records, and a first start on a full disk. Each is told or repaired, and no file is
// changed that need not be.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "reliability/library_check.h"
#include "support/file_limit.h"
#include "support/window_fixture.h"
#include "support/file_bytes.h"

namespace start_checks_test {

namespace {

using qvtest::readFile;
using qvtest::writeFile;

uint32_t u32(const QByteArray& b, int off) {
    return uint32_t(uint8_t(b[off])) | uint32_t(uint8_t(b[off + 1])) << 8 | uint32_t(uint8_t(b[off + 2])) << 16 |
           uint32_t(uint8_t(b[off + 3])) << 24;
}

void put32(QByteArray& b, int off, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + i] = char((v >> (8 * i)) & 0xFF);
}

std::vector<qvtest::Record> titles(int n) {
    std::vector<qvtest::Record> recs;
    for (int i = 1; i <= n; ++i) {
        const std::string t = "titel " + std::to_string(100 + (i * 37) % n);
        recs.push_back({{"NAME", t + ".mp3"}, {"PFAD", "/musik"}, {"TITEL", t}});
    }
    return recs;
}

}  // namespace

// An entry of a cleanly closed index file that names a record past the table's last is
// damage: the start builds the file anew and names it, and the order shows every title.
TEST(StartChecks, IndexEntryPastTheLastRecordIsDamage) {
    qvtest::WindowFixture fx;
    fx.library(titles(31));
    fx.playlist({});
    ASSERT_FALSE(fx.start(false)->loadFailed());  // builds the index files
    fx.window.reset();

    // The first entry of the root page of name.ntx names record 40.
    const QString name = QDir(fx.folder()).filePath("name.ntx");
    QByteArray ntx = readFile(name);
    const uint32_t root = u32(ntx, 4);
    const int firstSlot = uint8_t(ntx[root + 2]) | uint8_t(ntx[root + 3]) << 8;
    put32(ntx, int(root) + firstSlot + 4, 40);
    writeFile(name, ntx);

    Playerlos* w = fx.start(false);
    ASSERT_FALSE(w->loadFailed()) << fx.fakes.dialogs->asked.join("|").toStdString();
    EXPECT_EQ(w->anzeige->text().toStdString(), "Index name.ntx war beschädigt und wurde neu aufgebaut");
    EXPECT_EQ(w->mp3liste->caption().toStdString(), ("Gesamt  Stücke: " + Playerlos::countText(31)).toStdString());
    EXPECT_EQ(w->tables.area("LISTE")->visibleRecnos().size(), 31u);
    fx.window.reset();
    const auto recs = reliability::readLibrary(fx.path("liste.DBF"));
    std::string why;
    EXPECT_TRUE(reliability::disagreeingOrders(fx.folder().toStdString(), recs, &why).empty()) << why;
}

// A playlist whose header is as long as it can be (65535, the file padded to it): its
// records begin there, the start shows them, and it writes nothing to the table.
TEST(StartChecks, LongHeaderIsReadWhereItSaysAndLeftAsItIs) {
    qvtest::WindowFixture fx;
    fx.library({});
    fx.playlist({{{"NAME", "eins.mp3"}, {"PFAD", "/m"}, {"NR", "1"}},
                 {{"NAME", "zwei.mp3"}, {"PFAD", "/m"}, {"NR", "2"}},
                 {{"NAME", "drei.mp3"}, {"PFAD", "/m"}, {"NR", "3"}}});
    const QString file = QDir(fx.folder()).filePath("playliste.DBF");
    QByteArray b = readFile(file);
    const int hdr = uint8_t(b[8]) | uint8_t(b[9]) << 8;
    b = b.left(hdr) + QByteArray(65535 - hdr, ' ') + b.mid(hdr);
    b[8] = char(0xFF);
    b[9] = char(0xFF);
    b[1] = 101;  // last changed on 2001-01-01
    b[2] = 1;
    b[3] = 1;
    writeFile(file, b);

    Playerlos* w = fx.start(false);
    ASSERT_FALSE(w->loadFailed()) << fx.fakes.dialogs->asked.join("|").toStdString();
    EXPECT_EQ(w->eigeneliste->caption().toStdString(), ("Playlisten Stücke: " + Playerlos::countText(3)).toStdString());
    std::vector<std::string> names;
    xbase::Table& pl = *w->tables.area("PLAYLISTE");
    for (pl.goTop(); !pl.eof(); pl.skip()) names.push_back(pl.getTrimmed("NAME"));
    EXPECT_EQ(names, (std::vector<std::string>{"eins.mp3", "zwei.mp3", "drei.mp3"}));
    fx.window.reset();
    EXPECT_TRUE(readFile(file) == b) << "the start rewrote the table";
    const std::string dump = xbt::dbfreadDump(file.toStdString());
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 3) << dump;
}

// A library whose size claims 2^31 records (a sparse file, its header agreeing): the start
// stops with a German message that names the table, and allocates nothing for them.
TEST(StartChecks, TableClaimingBillionsOfRecordsIsNamed) {
    qvtest::WindowFixture fx;
    fx.library(titles(3));
    fx.playlist({});
    ASSERT_FALSE(fx.start(false)->loadFailed());
    fx.window.reset();

    const QString file = QDir(fx.folder()).filePath("liste.DBF");
    QByteArray b = readFile(file);
    const int hdr = uint8_t(b[8]) | uint8_t(b[9]) << 8;
    const qint64 size = hdr + qint64(1u << 31) * 476 + 1;
    put32(b, 4, 1u << 31);
    writeFile(file, b.left(hdr));
    QFile f(file);
    ASSERT_TRUE(f.resize(size));

    fx.fakes.dialogs->asked.clear();
    Playerlos* w = fx.start(false);
    EXPECT_TRUE(w->loadFailed());
    const QString told = fx.fakes.dialogs->asked.join("|");
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(file))) << told.toStdString();
    EXPECT_TRUE(told.contains("ist beschädigt")) << told.toStdString();
    EXPECT_TRUE(told.contains("2147483648 Datensätze")) << told.toStdString();
    EXPECT_FALSE(told.contains("bad_alloc")) << told.toStdString();
    fx.window.reset();
    EXPECT_EQ(QFileInfo(file).size(), size);
}

// The first start on a full disk leaves no table shorter than its header: the next start
// with room makes the tables and goes on.
TEST(StartChecks, FirstStartOnAFullDiskLeavesNoShortTable) {
    qvtest::WindowFixture fx;
    {
        qvtest::FileSizeLimit limit(100);
        EXPECT_TRUE(fx.start(false)->loadFailed());
        fx.window.reset();
    }
    for (const QString& f : QDir(fx.folder()).entryList(QDir::Files | QDir::Hidden))
        ADD_FAILURE() << "left behind: " << f.toStdString();
    fx.fakes.dialogs->asked.clear();
    fx.start(false);  // makes the three tables and ends
    fx.window.reset();
    Playerlos* w = fx.start(false);
    EXPECT_FALSE(w->loadFailed()) << fx.fakes.dialogs->asked.join("|").toStdString();
    EXPECT_EQ(w->mp3liste->caption().toStdString(), ("Gesamt  Stücke: " + Playerlos::countText(0)).toStdString());
}

}  // namespace start_checks_test
