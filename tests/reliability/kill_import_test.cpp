// The program killed (SIGKILL) at random moments during an MP3 import of 5,000 files. On the
// next start the library opens and holds every record appended before the kill exactly once
// and complete; every order agrees with the table, and an order that did not is rebuilt at
// that start and named in the message line. The import run again then completes the library.
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "media/file_search.h"
#include "media/genres.h"
#include "reliability/driver.h"
#include "reliability/library_check.h"
#include "xbase/cp1252.h"

namespace kill_import_test {

using reliability::Driver;
using reliability::LibRecord;

namespace {

constexpr int kFolders = 50;
constexpr int kPerFolder = 100;  // 5,000 files
const int kTrials = reliability::trials(10);

struct Expected {
    std::string name, pfad, titel, interpret, album, datum, genre;
};

std::string padded(const std::string& s, size_t n) {
    std::string out = s.substr(0, n);
    out.resize(n, ' ');
    return out;
}

class KillImport : public ::testing::Test {
protected:
    // The MP3 tree is made once for all trials: 50 folders of 100 files, every file name
    // unique (the import's duplicate test goes by name alone) and every tag different.
    static void SetUpTestSuite() {
        music_ = new QTemporaryDir();
        const QStringList genres = qv::genreNames();
        for (int f = 1; f <= kFolders; ++f) {
            char folder[32];
            std::snprintf(folder, sizeof folder, "Interpret %02d", f);
            const QString dir = QDir(music_->path()).filePath(folder);
            QDir().mkpath(dir);
            for (int i = 1; i <= kPerFolder; ++i) {
                const int n = (f - 1) * kPerFolder + i;
                char title[32], name[40];
                std::snprintf(title, sizeof title, "Titel %04d", n);
                std::snprintf(name, sizeof name, "%s.mp3", title);
                const unsigned char genre = static_cast<unsigned char>(f % 20);
                reliability::writeMp3(QDir(dir).filePath(name).toStdString(), title, folder,
                                      "Album " + std::to_string(f), "2026", genre);
            }
        }
        // The files in the order the import walks them, with what each record must hold.
        expected_ = new std::vector<Expected>();
        for (const std::string& file : filesearch::findFiles(music_->path().toStdString(), "*.mp3")) {
            const std::string folder = filesearch::folderOf(file), name = filesearch::nameOf(file);
            const std::string title = name.substr(0, name.size() - 4);
            const std::string artist = folder.substr(folder.rfind('/') + 1);
            const int f = std::stoi(artist.substr(10));
            expected_->push_back({padded(name, 100), padded(folder, 230), padded(title, 30), padded(artist, 30),
                                  padded("Album " + std::to_string(f), 30), "2026",
                                  padded(cp1252::fromUtf8(genres.at(f % 20).toStdString()), 20)});
        }
    }
    static void TearDownTestSuite() {
        delete expected_;
        delete music_;
    }

    // The first starts in an empty folder make the settings, library and playlist tables.
    void SetUp() override {
        ASSERT_EQ(expected_->size(), size_t(kFolders * kPerFolder));
        for (int i = 0; i < 2; ++i) {
            Driver start({dir_.path(), "open"});
            ASSERT_EQ(start.finish(), 0) << start.all();
        }
    }

    std::string folder() const { return dir_.path().toStdString(); }
    std::string liste() const { return folder() + "/liste.DBF"; }

    // An empty library: without liste.DBF the start makes it anew with its seven orders.
    void freshLibrary() {
        QFile::remove(QString::fromStdString(liste()));
        for (int o = 1; o <= 7; ++o) QFile::remove(QString::fromStdString(reliability::indexFile(folder(), o)));
        Driver start({dir_.path(), "open"});
        ASSERT_EQ(start.finish(), 0) << start.all();
    }

    // The library holds the first files of the walk, each once, every record complete.
    void expectPrefixOfTheWalk(const std::vector<LibRecord>& recs) {
        ASSERT_LE(recs.size(), expected_->size());
        for (size_t i = 0; i < recs.size(); ++i) {
            const Expected& e = (*expected_)[i];
            const LibRecord& r = recs[i];
            SCOPED_TRACE("record " + std::to_string(i + 1));
            ASSERT_EQ(r.name, e.name);
            ASSERT_EQ(r.pfad, e.pfad);
            ASSERT_EQ(r.titel, e.titel);
            ASSERT_EQ(r.interpret, e.interpret);
            ASSERT_EQ(r.album, e.album);
            ASSERT_EQ(r.datum, e.datum);
            ASSERT_EQ(r.genre, e.genre);
            ASSERT_FALSE(r.deleted);
        }
    }

    void expectOrdersAgree(const std::vector<LibRecord>& recs) {
        std::string why;
        EXPECT_TRUE(reliability::disagreeingOrders(folder(), recs, &why).empty()) << why;
        EXPECT_TRUE(reliability::engineAgrees(folder(), recs, &why)) << why;
    }

    // Runs the import to its end; returns the milliseconds from its start.
    qint64 importToTheEnd() {
        Driver run({dir_.path(), "import", music_->path()});
        EXPECT_TRUE(run.waitFor("importing")) << run.all();
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(run.finish(), 0) << run.all();
        const qint64 ms = clock.elapsed();
        EXPECT_TRUE(run.lines().contains("loaded 1")) << run.all();
        return ms;
    }

    static QTemporaryDir* music_;
    static std::vector<Expected>* expected_;
    QTemporaryDir dir_;
};

QTemporaryDir* KillImport::music_ = nullptr;
std::vector<Expected>* KillImport::expected_ = nullptr;

TEST_F(KillImport, EveryRecordAppendedBeforeTheKillIsThereOnceAndTheOrdersAgree) {
    // An import that is not disturbed, timed to spread the kills over its whole length.
    freshLibrary();
    const qint64 full = importToTheEnd();
    {
        const auto recs = reliability::readLibrary(liste());
        ASSERT_EQ(recs.size(), expected_->size());
        expectPrefixOfTheWalk(recs);
        expectOrdersAgree(recs);
    }

    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    std::printf("kill moments from seed %u over an import of %lld ms\n", seed, static_cast<long long>(full));
    int rebuiltStarts = 0;
    for (int trial = 1; trial <= kTrials; ++trial) {
        // Spread over the import, its final index build included, and a little past it.
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<long long>(0, full * 1050)(rng));
        SCOPED_TRACE("trial " + std::to_string(trial) + ", kill after " + std::to_string(delay.count()) + " us");
        freshLibrary();

        Driver run({dir_.path(), "import", music_->path()});
        ASSERT_TRUE(run.waitFor("importing")) << run.all();
        std::this_thread::sleep_for(delay);
        const uint32_t appendedBeforeKill = reliability::headerCount(liste());
        ::kill(pid_t(run.process().processId()), SIGKILL);
        run.finish();

        // Which index files disagree with the table now, as an independent reader sees them.
        const auto atKill = reliability::readLibrary(liste());
        std::vector<std::string> disagreeing;
        for (int o : reliability::disagreeingOrders(folder(), atKill))
            disagreeing.push_back(qv::libraryIndexes()[size_t(o - 1)].file);

        Driver next({dir_.path(), "open"});
        ASSERT_EQ(next.finish(), 0) << next.all();
        ASSERT_TRUE(next.lines().contains("loaded 1")) << next.all();
        EXPECT_TRUE(next.texts("message").isEmpty()) << next.all();
        const QString anzeige = next.texts("anzeige").value(0);
        for (const std::string& file : disagreeing)
            EXPECT_TRUE(anzeige.contains(QString::fromStdString(file) + ".ntx")) << anzeige.toStdString();
        if (disagreeing.empty()) {
            EXPECT_FALSE(anzeige.contains("beschädigt")) << anzeige.toStdString();
        }
        if (!disagreeing.empty()) ++rebuiltStarts;

        const auto recs = reliability::readLibrary(liste());
        EXPECT_GE(recs.size(), appendedBeforeKill);
        EXPECT_EQ(recs.size(), atKill.size()) << "the start after the kill changed the records";
        expectPrefixOfTheWalk(recs);
        expectOrdersAgree(recs);
        std::printf("trial %2d: %4u records before the kill, %4zu after it, orders rebuilt: %zu\n", trial,
                    appendedBeforeKill, recs.size(), disagreeing.size());

        // The import again takes up the rest: every file once.
        importToTheEnd();
        const auto all = reliability::readLibrary(liste());
        ASSERT_EQ(all.size(), expected_->size());
        expectPrefixOfTheWalk(all);
        expectOrdersAgree(all);
        if (HasFatalFailure()) return;
    }
    std::printf("%d trials, %d starts rebuilt an index file\n", kTrials, rebuiltStarts);
}

}  // namespace

}  // namespace kill_import_test
