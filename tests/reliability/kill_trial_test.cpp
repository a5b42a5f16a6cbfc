// The program killed (SIGKILL) at seeded moments, 40 times during playlist commands (append,
// insert, remove with its pack, moves, save, load) and 40 times during MP3 imports; after
// each kill a start, and then independent readers (python3-dbfread for the tables,
// ntxdump.py for the index files) check what the start left: the header counts the records
// the file holds, every record is there once and whole, every order agrees with its table,
// the playlist's numbers are unique, and no hidden file of a save or load is left.
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "media/file_search.h"
#include "reliability/driver.h"
#include "reliability/library_check.h"
#include "support/window_fixture.h"

using reliability::Driver;

namespace {

const int kKills = reliability::trials(40);

// A table as python3-dbfread and the file's own bytes show it.
struct TableView {
    uint32_t header = 0;   // the count in the header
    uint32_t inFile = 0;   // whole records between the header and the end (mark)
    uint32_t torn = 0;     // bytes of a record cut short
    uint32_t deleted = 0;  // records marked deleted
    // field -> value: a text in hex (dbfread leaves out trailing blanks), a number as written
    std::vector<std::map<std::string, std::string>> records;
    std::string error;  // dbfread could not read the table
};

TableView readTable(const std::string& path, const std::vector<std::string>& fields) {
    std::string list;
    for (const std::string& f : fields) list += (list.empty() ? "" : ",") + f;
    const std::string out = xbt::run(
        "/usr/bin/python3 - '" + path + "' '" + list +
        "' <<'EOF'\n"
        "import sys, struct, dbfread\n"
        "p, fields = sys.argv[1], sys.argv[2].split(',')\n"
        "b = open(p, 'rb').read()\n"
        "n, hl, rl = struct.unpack('<I', b[4:8])[0], struct.unpack('<H', b[8:10])[0], struct.unpack('<H', b[10:12])[0]\n"
        "body = len(b) - hl\n"
        "if body % rl == 1 and b[-1:] == b'\\x1a': body -= 1\n"
        "print('header', n, body // rl, body % rl)\n"
        "try:\n"
        "    t = dbfread.DBF(p, load=True, encoding='cp1252', char_decode_errors='replace')\n"
        "    print('deleted', len(t.deleted))\n"
        "    for r in t.records:\n"
        "        v = [r[f] for f in fields]\n"
        "        print('rec ' + ' '.join(x.encode('cp1252', 'replace').hex() if isinstance(x, str) else repr(x) for x in v))\n"
        "except Exception as e:\n"
        "    print('error', repr(e).replace('\\n', ' '))\n"
        "EOF");
    TableView v;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string kind;
        l >> kind;
        if (kind == "header") {
            l >> v.header >> v.inFile >> v.torn;
        } else if (kind == "deleted") {
            l >> v.deleted;
        } else if (kind == "rec") {
            std::map<std::string, std::string> r;
            for (const std::string& f : fields) l >> r[f];
            v.records.push_back(r);
        } else if (kind == "error") {
            v.error = line;
        }
    }
    if (out.find("header") == std::string::npos) v.error = "no output: " + out;
    return v;
}

std::string hexOf(const std::string& s) { return xbt::hex(s); }

// What every trial checks of a table: readable, its header counting exactly the whole
// records the file holds, nothing torn and, after a start, nothing left deleted.
void expectWholeTable(const TableView& v, const std::string& what) {
    EXPECT_TRUE(v.error.empty()) << what << ": " << v.error;
    EXPECT_EQ(v.header, v.inFile) << what << ": the header counts " << v.header << " records, the file holds "
                                  << v.inFile;
    EXPECT_EQ(v.torn, 0u) << what << ": a record cut short";
    EXPECT_EQ(v.deleted, 0u) << what << ": records left deleted after the start";
}

// The number of failed checks so far in the running test: a trial that adds to it found
// something.
int failedChecks() { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

bool noHiddenLeftovers(const QString& folder) {
    return QDir(folder).entryList({".qvspeichern-*", ".qvladen-*"}, QDir::Files | QDir::Hidden).isEmpty();
}

// Runs a driver until a line with prefix has come, then kills it after delay. The last
// "step" line it wrote, or "" when it had ended before the kill.
QString killAfter(Driver& run, const QString& prefix, std::chrono::microseconds delay) {
    EXPECT_TRUE(run.waitFor(prefix)) << run.all();
    std::this_thread::sleep_for(delay);
    const bool running = run.process().state() == QProcess::Running;
    ::kill(pid_t(run.process().processId()), SIGKILL);
    run.finish();
    if (!running) return QString();
    QString last = prefix;
    for (const QString& l : run.lines())
        if (l.startsWith(QStringLiteral("step "))) last = l.section(' ', 2, 2);
    return last;
}

// ---------------------------------------------------------------------------------------
// Playlist commands

class KillTrial : public ::testing::Test {
protected:
    // A start that loads, says nothing and leaves no hidden file.
    void expectCleanStart() {
        Driver next({dir_.path(), "open"});
        ASSERT_EQ(next.finish(), 0) << next.all();
        ASSERT_TRUE(next.lines().contains("loaded 1")) << next.all();
        EXPECT_TRUE(next.texts("message").isEmpty()) << next.all();
        EXPECT_TRUE(noHiddenLeftovers(dir_.path()));
    }

    std::string path(const char* name) const { return QDir(dir_.path()).filePath(name).toStdString(); }

    QTemporaryDir dir_;
};

TEST_F(KillTrial, PlaylistCommandsKilledLeaveAWholePlaylist) {
    // A library of 3,000 titles and a playlist of 1,500 of them: the pack of a remove takes
    // long enough to be met by a kill now and then.
    std::vector<qvtest::Record> library;
    std::map<std::string, std::string> folderOf;  // NAME (hex) -> PFAD (hex)
    for (int i = 1; i <= 3000; ++i) {
        const std::string name = "Lied " + std::to_string(i) + ".mp3", pfad = "/musik/" + std::to_string(i % 37);
        library.push_back(
            {{qv::field::kName, name}, {qv::field::kPfad, pfad}, {qv::field::kTitel, "Titel " + std::to_string(i)}});
        folderOf[hexOf(name)] = hexOf(pfad);
    }
    std::vector<qvtest::Record> playlist;
    for (int i = 1; i <= 1500; ++i)
        playlist.push_back({{qv::field::kName, "Lied " + std::to_string(i * 2) + ".mp3"},
                            {qv::field::kPfad, "/musik/" + std::to_string(i * 2 % 37)},
                            {qv::field::kNr, std::to_string(i)}});
    // The tables as at the beginning; also after a trial that found a fault, so that the
    // next one starts from sound tables.
    auto freshTables = [&] {
        qvtest::writeTable(path("liste.DBF"), qv::libraryFields(), library);
        qvtest::writeTable(path("playliste.DBF"), qv::playlistFields(), playlist);
        qvtest::writeTable(path("param.DBF"), qv::paramFields(),
                           {{{qv::field::kTimer, "80"}, {qv::field::kMitjpg, "0"}}});
        QFile::remove(QString::fromStdString(path("name.ntx")));
        QFile::remove(QString::fromStdString(path("playnr.ntx")));
        expectCleanStart();
    };
    freshTables();

    // One run undisturbed, to spread the kills over a run's length.
    constexpr int kCommands = 150;
    QElapsedTimer clock;
    qint64 full = 0;
    {
        Driver run({dir_.path(), "playlist", "1", QString::number(kCommands)});
        ASSERT_TRUE(run.waitFor("step")) << run.all();
        clock.start();
        ASSERT_EQ(run.finish(), 0) << run.all();
        full = clock.elapsed();
    }

    std::mt19937 rng(14);  // the kill moments are the same in every run of the test
    std::map<QString, int> killedIn, faultsIn;
    for (int trial = 1; trial <= kKills; ++trial) {
        const int failedBefore = failedChecks();
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<long long>(0, full * 900)(rng));
        SCOPED_TRACE("trial " + std::to_string(trial) + ", kill after " + std::to_string(delay.count()) + " us");
        Driver run({dir_.path(), "playlist", QString::number(trial * 7919), QString::number(kCommands)});
        const QString during = killAfter(run, QStringLiteral("step"), delay);
        ++killedIn[during.isEmpty() ? QStringLiteral("(after the end)") : during];
        expectCleanStart();

        const TableView pl = readTable(path("playliste.DBF"), {qv::field::kName, qv::field::kPfad, qv::field::kNr});
        expectWholeTable(pl, "playliste.DBF");
        std::set<std::string> names;
        std::set<long> numbers;
        std::vector<std::pair<long, uint32_t>> byNumber;
        for (size_t i = 0; i < pl.records.size(); ++i) {
            const auto& r = pl.records[i];
            const std::string& name = r.at(qv::field::kName);
            EXPECT_TRUE(folderOf.count(name)) << "record " << i + 1 << " is no title of the library";
            if (folderOf.count(name)) {
                EXPECT_EQ(r.at(qv::field::kPfad), folderOf.at(name)) << "record " << i + 1;
            }
            EXPECT_TRUE(names.insert(name).second) << "record " << i + 1 << ": a title twice";
            long nr = -1;
            try {
                nr = std::stol(r.at(qv::field::kNr));
            } catch (...) {}
            EXPECT_GT(nr, 0) << "record " << i + 1 << ": NR " << r.at(qv::field::kNr);
            EXPECT_TRUE(numbers.insert(nr).second) << "record " << i + 1 << ": NR " << nr << " twice";
            byNumber.push_back({nr, uint32_t(i + 1)});
        }
        std::sort(byNumber.begin(), byNumber.end());
        std::vector<uint32_t> want;
        for (const auto& [nr, rec] : byNumber) want.push_back(rec);
        // A save replaces the saved playlist whole or not at all.
        if (QFile::exists(QString::fromStdString(path("killtest.dbf")))) {
            const TableView saved = readTable(path("killtest.dbf"), {qv::field::kName});
            expectWholeTable(saved, "killtest.dbf");
            EXPECT_FALSE(saved.records.empty()) << "killtest.dbf";
        }
        const std::string ntx = path("playnr.ntx");
        EXPECT_TRUE(xbt::problems(xbt::ntxdump("check", ntx)).empty()) << xbt::ntxdump("check", ntx);
        EXPECT_EQ(xbt::recnos(xbt::dumpKeys(ntx)), want) << "playnr.ntx disagrees with the playlist";
        const bool fault = failedChecks() > failedBefore;
        std::printf("trial %2d: killed in %-16s %3zu entries%s\n", trial, qPrintable(during), pl.records.size(),
                    fault ? ", FAULT" : "");
        if (fault) {
            ++faultsIn[during];
            freshTables();
        }
    }
    std::printf("%d kills during playlist commands (a run undisturbed: %lld ms), killed in:", kKills,
                static_cast<long long>(full));
    for (const auto& [cmd, n] : killedIn) std::printf(" %s %d", qPrintable(cmd), n);
    std::printf("; faults found after:");
    for (const auto& [cmd, n] : faultsIn) std::printf(" %s %d", qPrintable(cmd), n);
    std::printf("\n");
}

// ---------------------------------------------------------------------------------------
// Imports

TEST_F(KillTrial, ImportsKilledLeaveAWholeLibrary) {
    QTemporaryDir music;
    for (int f = 1; f <= 10; ++f) {
        const QString dir = QDir(music.path()).filePath(QString("Band %1").arg(f));
        QDir().mkpath(dir);
        for (int i = 1; i <= 100; ++i) {
            const std::string title = "Lied " + std::to_string(f * 1000 + i);
            reliability::writeMp3(QDir(dir).filePath(QString::fromStdString(title) + ".mp3").toStdString(), title,
                                  "Band " + std::to_string(f), "Platte", "2026", 17);
        }
    }
    // The files in the order the import walks them.
    std::vector<std::pair<std::string, std::string>> walk;  // NAME, PFAD
    for (const std::string& file : filesearch::findFiles(music.path().toStdString(), "*.mp3"))
        walk.push_back({filesearch::nameOf(file), filesearch::folderOf(file)});
    const std::string liste = path("liste.DBF");
    auto freshLibrary = [&] {
        QFile::remove(QString::fromStdString(liste));
        for (int o = 1; o <= 7; ++o)
            QFile::remove(QString::fromStdString(reliability::indexFile(dir_.path().toStdString(), o)));
        Driver start({dir_.path(), "open"});
        ASSERT_EQ(start.finish(), 0) << start.all();
    };
    for (int i = 0; i < 2; ++i) freshLibrary();  // the first start also makes the playlist

    QElapsedTimer clock;
    qint64 full = 0;
    {
        Driver run({dir_.path(), "import", music.path()});
        ASSERT_TRUE(run.waitFor("importing")) << run.all();
        clock.start();
        ASSERT_EQ(run.finish(), 0) << run.all();
        full = clock.elapsed();
    }

    std::mt19937 rng(1404);
    int afterTheEnd = 0, faults = 0;
    for (int trial = 1; trial <= kKills; ++trial) {
        const int failedBefore = failedChecks();
        // Over the whole import, its index build at the end included.
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<long long>(0, full * 1000)(rng));
        SCOPED_TRACE("trial " + std::to_string(trial) + ", kill after " + std::to_string(delay.count()) + " us");
        freshLibrary();
        Driver run({dir_.path(), "import", music.path()});
        if (killAfter(run, QStringLiteral("importing"), delay).isEmpty()) ++afterTheEnd;
        expectCleanStart();

        const TableView lib = readTable(liste, {qv::field::kName, qv::field::kPfad});
        expectWholeTable(lib, "liste.DBF");
        ASSERT_LE(lib.records.size(), walk.size());
        for (size_t i = 0; i < lib.records.size(); ++i) {
            // The first files of the walk, each once.
            EXPECT_EQ(lib.records[i].at(qv::field::kName), hexOf(walk[i].first)) << "record " << i + 1;
            EXPECT_EQ(lib.records[i].at(qv::field::kPfad), hexOf(walk[i].second)) << "record " << i + 1;
        }
        const auto recs = reliability::readLibrary(liste);
        EXPECT_EQ(recs.size(), lib.records.size());
        std::string why;
        EXPECT_TRUE(reliability::disagreeingOrders(dir_.path().toStdString(), recs, &why).empty()) << why;
        const bool fault = failedChecks() > failedBefore;
        faults += fault;
        std::printf("trial %2d: %3zu of %zu titles%s\n", trial, lib.records.size(), walk.size(),
                    fault ? ", FAULT" : "");
    }
    std::printf("%d kills during imports (one undisturbed: %lld ms), %d after the import had ended; %d found a fault\n",
                kKills, static_cast<long long>(full), afterTheEnd, faults);
}

}  // namespace
