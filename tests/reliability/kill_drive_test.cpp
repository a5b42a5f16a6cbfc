// The program killed (SIGKILL) at seeded moments during the drive change of a large library.
// A kill leaves part of the records on the new drive and the rest on the old one, each record
// whole; the next start says that the change was broken off and can be run again, and a
// second run to the same drive moves the rest, whichever record comes first in the order.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "reliability/driver.h"
#include "reliability/library_check.h"
#include "support/file_bytes.h"
#include "support/window_fixture.h"

using reliability::Driver;

namespace {

constexpr int kRecords = 20000;
const int kTrials = reliability::trials(8);

std::string titleName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "lied%05d.mp3", i);
    return name;
}

std::string oldFolder(int i) { return "/mnt/alt/musik/band" + std::to_string(i % 100); }
std::string newFolder(int i) { return "/mnt/neu/musik/band" + std::to_string(i % 100); }

// How many records are on the new drive; every record must be its own, on one of the two.
int movedRecords(const QString& folder) {
    const auto recs = reliability::readLibrary(QDir(folder).filePath("liste.DBF").toStdString());
    EXPECT_EQ(recs.size(), size_t(kRecords));
    int moved = 0;
    for (size_t r = 0; r < recs.size(); ++r) {
        const int i = int(r) + 1;
        const std::string name(xbase::trimBlanks(recs[r].name)), pfad(xbase::trimBlanks(recs[r].pfad));
        EXPECT_EQ(name, titleName(i)) << "record " << i;
        if (pfad == newFolder(i))
            ++moved;
        else
            EXPECT_EQ(pfad, oldFolder(i)) << "record " << i;
    }
    return moved;
}

int changeDrive(const QString& folder) {
    Driver run({folder, "drive", "/mnt/neu"});
    EXPECT_TRUE(run.waitFor("changing")) << run.all();
    return run.finish();
}

}  // namespace

TEST(KillDrive, ABrokenOffChangeIsToldAtTheNextStartAndASecondRunEndsIt) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    std::vector<qvtest::Record> library;
    for (int i = 1; i <= kRecords; ++i)
        library.push_back({{qv::field::kName, titleName(i)},
                           {qv::field::kPfad, oldFolder(i)},
                           {qv::field::kTitel, "Titel " + std::to_string(i)}});
    for (int i = 0; i < 2; ++i) {
        Driver start({folder, "open"});  // the tables, then the index files
        ASSERT_EQ(start.finish(), 0) << start.all();
    }
    qvtest::writeTable(QDir(folder).filePath("liste.DBF").toStdString(), qv::libraryFields(), library);
    for (const QString& f : QDir(folder).entryList({"*.ntx"}, QDir::Files)) QFile::remove(QDir(folder).filePath(f));
    {
        Driver start({folder, "open"});  // the index files for this library
        ASSERT_EQ(start.finish(), 0) << start.all();
    }
    const std::map<QString, QByteArray> good = reliability::snapshot(folder);
    auto restore = [&] {
        for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (!good.count(f)) QFile::remove(QDir(folder).filePath(f));
        for (const auto& [name, bytes] : good) qvtest::writeFile(QDir(folder).filePath(name), bytes);
    };

    // A run that is not disturbed, timed to spread the kills over it.
    QElapsedTimer clock;
    qint64 full = 0;
    {
        Driver run({folder, "drive", "/mnt/neu"});
        ASSERT_TRUE(run.waitFor("changing")) << run.all();
        clock.start();
        ASSERT_EQ(run.finish(), 0) << run.all();
        full = clock.elapsed();
    }
    EXPECT_EQ(movedRecords(folder), kRecords);
    {
        Driver next({folder, "open"});
        ASSERT_EQ(next.finish(), 0) << next.all();
        EXPECT_TRUE(next.texts("message").isEmpty()) << next.all();
    }

    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    std::printf("kill moments from seed %u over a drive change of %lld ms\n", seed, static_cast<long long>(full));
    int halfDone = 0;
    for (int trial = 1; trial <= kTrials; ++trial) {
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<long long>(0, full * 1000)(rng));
        SCOPED_TRACE("trial " + std::to_string(trial) + ", kill after " + std::to_string(delay.count()) + " us");
        restore();
        {
            Driver run({folder, "drive", "/mnt/neu"});
            ASSERT_TRUE(run.waitFor("changing")) << run.all();
            std::this_thread::sleep_for(delay);
            ::kill(pid_t(run.process().processId()), SIGKILL);
            run.finish();
        }

        Driver next({folder, "open"});
        ASSERT_EQ(next.finish(), 0) << next.all();
        ASSERT_TRUE(next.lines().contains("loaded 1")) << next.all();
        const int moved = movedRecords(folder);
        const QStringList told = next.texts("message");
        if (moved > 0 && moved < kRecords) {
            ++halfDone;
            ASSERT_EQ(told.size(), 1) << next.all();
            EXPECT_TRUE(told[0].contains("Laufwerkswechsel der Liste von /mnt/alt nach /mnt/neu wurde abgebrochen"))
                << told[0].toStdString();
            EXPECT_TRUE(told[0].contains("noch einmal")) << told[0].toStdString();
        }

        // The second run moves the rest, and the start after it has nothing to tell.
        ASSERT_EQ(changeDrive(folder), 0);
        EXPECT_EQ(movedRecords(folder), kRecords);
        Driver after({folder, "open"});
        ASSERT_EQ(after.finish(), 0) << after.all();
        EXPECT_TRUE(after.texts("message").isEmpty()) << after.all();
        if (HasFailure()) return;
    }
    // The last library on the disk: its index files as an independent reader sees them.
    const auto recs = reliability::readLibrary(QDir(folder).filePath("liste.DBF").toStdString());
    std::string why;
    EXPECT_TRUE(reliability::disagreeingOrders(folder.toStdString(), recs, &why).empty()) << why;
    std::printf("%d trials, %d left the change half done\n", kTrials, halfDone);
}
