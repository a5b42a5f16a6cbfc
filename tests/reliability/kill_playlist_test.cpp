// The program killed (SIGKILL) at random moments while it removes entries from a playlist of
// 400 (each remove packs the table and rebuilds `playnr`). On the next start every entry
// left is one of the playlist's, whole and once; the header counts what the file holds, as
// dbfread sees it; and `playnr` agrees with the table, as ntxdump.py sees it.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <thread>

#include "reliability/driver.h"
#include "reliability/library_check.h"
#include "support/window_fixture.h"
#include "support/file_bytes.h"

using reliability::Driver;

namespace {

constexpr int kEntries = 400;
const int kTrials = reliability::trials(40);

using qvtest::writeFile;

std::string entryName(int nr) {
    char name[32];
    std::snprintf(name, sizeof name, "lied%04d.mp3", nr);
    return name;
}

}  // namespace

TEST(KillPlaylist, EveryEntryLeftIsWholeAndOnceAndPlaynrAgrees) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    for (int i = 0; i < 2; ++i) {
        Driver start({folder, "open"});
        ASSERT_EQ(start.finish(), 0) << start.all();
    }
    std::vector<qvtest::Record> entries;
    for (int nr = 1; nr <= kEntries; ++nr)
        entries.push_back({{qv::field::kName, entryName(nr)},
                           {qv::field::kPfad, "/musik/sammlung"},
                           {qv::field::kNr, std::to_string(nr)}});
    const std::string playliste = QDir(folder).filePath("playliste.DBF").toStdString();
    qvtest::writeTable(playliste, qv::playlistFields(), entries);
    {
        Driver start({folder, "open"});  // builds playnr anew for these entries
        ASSERT_EQ(start.finish(), 0) << start.all();
    }
    const std::map<QString, QByteArray> good = reliability::snapshot(folder);

    // A run that is not disturbed, timed to spread the kills over it.
    QElapsedTimer clock;
    qint64 full = 0;
    {
        Driver run({folder, "remove", "60"});
        ASSERT_TRUE(run.waitFor("removing")) << run.all();
        clock.start();
        ASSERT_EQ(run.finish(), 0) << run.all();
        full = clock.elapsed();
    }

    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    std::printf("kill moments from seed %u over 60 removes of %lld ms\n", seed, static_cast<long long>(full));
    int killed = 0;
    for (int trial = 1; trial <= kTrials; ++trial) {
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<long long>(0, full * 1000)(rng));
        SCOPED_TRACE("trial " + std::to_string(trial) + ", kill after " + std::to_string(delay.count()) + " us");
        for (const auto& [name, bytes] : good) writeFile(QDir(folder).filePath(name), bytes);
        for (const QString& f : QDir(folder).entryList({".qvneu-*"}, QDir::Files | QDir::Hidden))
            QFile::remove(QDir(folder).filePath(f));

        Driver run({folder, "remove", "60"});
        ASSERT_TRUE(run.waitFor("removing")) << run.all();
        std::this_thread::sleep_for(delay);
        ::kill(pid_t(run.process().processId()), SIGKILL);
        if (run.finish() != 0) ++killed;

        Driver next({folder, "open"});
        ASSERT_EQ(next.finish(), 0) << next.all();
        ASSERT_TRUE(next.lines().contains("loaded 1")) << next.all();
        EXPECT_TRUE(next.texts("message").isEmpty()) << next.all();

        // The entries as the engine reads them: each one of the playlist's, whole, once.
        xbase::Engine e;
        e.settings().deletedHidden = false;
        xbase::Table& pl = e.use(playliste, "PL", 1);
        std::set<int> seen;
        std::vector<std::pair<int, uint32_t>> byNr;
        for (uint32_t r = 1; r <= pl.recCount(); ++r) {
            pl.go(r);
            const int nr = int(pl.getNumber(qv::field::kNr));
            EXPECT_FALSE(pl.deleted()) << "record " << r;
            EXPECT_EQ(pl.getTrimmed(qv::field::kName), entryName(nr)) << "record " << r;
            EXPECT_TRUE(seen.insert(nr).second) << "entry " << nr << " twice";
            byNr.push_back({nr, r});
        }
        const uint32_t count = pl.recCount();
        e.closeAll();
        EXPECT_GE(count, uint32_t(kEntries - 60));
        EXPECT_EQ(reliability::headerCount(playliste), count);
        const std::string dump = xbt::dbfreadDump(playliste);
        EXPECT_EQ(size_t(std::count(dump.begin(), dump.end(), '\n')), count);

        // playnr by ntxdump.py: a sound tree holding the entries in NR order.
        std::sort(byNr.begin(), byNr.end());
        std::vector<uint32_t> want;
        for (const auto& [nr, r] : byNr) want.push_back(r);
        const std::string ntx = QDir(folder).filePath("playnr.ntx").toStdString();
        const std::string check = xbt::ntxdump("check", ntx);
        EXPECT_TRUE(xbt::problems(check).empty()) << check;
        EXPECT_EQ(xbt::recnos(xbt::dumpKeys(ntx)), want);
        if (HasFailure()) return;
    }
    std::printf("%d trials, %d runs killed before their end\n", kTrials, killed);
}
