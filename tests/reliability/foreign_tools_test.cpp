// What other xBase tools leave behind and how they lock: index files another tool wrote are
// compared with their tables at start before they are trusted, bytes after a table's end mark
// never become records, and the program's files are locked for tools that lock with fcntl
// as well as for copies of the program.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "reliability/driver.h"
#include "reliability/library_check.h"
#include "logic/tabledefs.h"
#include "support/file_bytes.h"
#include "support/window_fixture.h"

namespace foreign_tools_test {

namespace {

using qvtest::readFile;
using qvtest::writeFile;

const char* const kIndexes[] = {"name", "pfad", "titel", "interpret", "album", "genre", "such", "playnr"};

std::vector<std::string> names(const std::vector<reliability::LibRecord>& recs) {
    std::vector<std::string> out;
    for (const auto& r : recs) out.push_back(std::string(xbase::trimBlanks(r.name)));
    return out;
}

class ForeignTools : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<qvtest::Record> lib;
        for (int i = 1; i <= 12; ++i) {
            const std::string n = std::to_string(100 + i);
            qvtest::Record r = qvtest::title("lied " + n + ".mp3", "/musik/" + n, "Titel " + n);
            if (i == 3 || i == 7) r["_deleted"] = "1";
            lib.push_back(r);
        }
        fx_.library(lib);
        fx_.playlist({{{"NAME", "lied 101.mp3"}, {"PFAD", "/musik/101"}, {"NR", "1"}}});
        fx_.param("80", "1", "0");
        ASSERT_FALSE(fx_.start(false)->loadFailed());  // builds the index files
        fx_.window.reset();
        for (const QString& f : QDir(fx_.folder()).entryList(QDir::Files)) good_[f] = readFile(file(f));
    }

    QString file(const QString& name) const { return QDir(fx_.folder()).filePath(name); }
    std::string path(const QString& name) const { return file(name).toStdString(); }

    void restore() {
        for (const auto& [f, b] : good_) writeFile(file(f), b);
    }

    // The index files as another tool writes them: the header's tail, where this program keeps
    // its marks, zero.
    void indexFilesOfAnotherTool() {
        for (const char* index : kIndexes) {
            QByteArray b = readFile(file(QString(index) + ".ntx"));
            ASSERT_GE(b.size(), 1024);
            b.replace(992, 32, QByteArray(32, '\0'));
            writeFile(file(QString(index) + ".ntx"), b);
        }
    }

    Playerlos* start() {
        fx_.window.reset();
        return fx_.start(false);
    }

    std::string libraryCaption() const { return fx_.window->mp3liste->caption().toStdString(); }

    // After the start: the tables closed, every library order agrees with the records, as the
    // independent reader and the engine see them.
    std::vector<reliability::LibRecord> expectOrdersAgree() {
        fx_.window.reset();
        const auto recs = reliability::readLibrary(path("liste.DBF"));
        std::string why;
        EXPECT_TRUE(reliability::disagreeingOrders(fx_.folder().toStdString(), recs, &why).empty()) << why;
        EXPECT_TRUE(reliability::engineAgrees(fx_.folder().toStdString(), recs, &why)) << why;
        return recs;
    }

    qvtest::WindowFixture fx_;
    std::map<QString, QByteArray> good_;
};

std::string gesamt(long n) { return ("Gesamt  Stücke: " + Playerlos::countText(n)).toStdString(); }

}  // namespace

// Index files another tool wrote carry no marks of this program: another tool changed the
// library since, and the next start files its titles as the table has them. The files then
// carry the marks of the check.
TEST_F(ForeignTools, IndexFilesWrittenByAnotherToolAreComparedAtStart) {
    const struct {
        const char* what;
        uint32_t recno;  // 0: appended
        std::vector<std::pair<std::string, std::string>> values;
        const char* name;  // the name filed first in order name after the start
        long visible;
    } cases[] = {
        {"a title renamed in place", 5, {{"NAME", "AAAA umbenannt.mp3"}}, "AAAA umbenannt.mp3", 10},
        {"a title appended", 0, {{"NAME", "aaa neu.mp3"}, {"PFAD", "/musik/neu"}}, "aaa neu.mp3", 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restore();
        indexFilesOfAnotherTool();
        ASSERT_TRUE(xbt::perlWrite(path("liste.DBF"), c.recno, c.values));
        Playerlos* w = start();
        ASSERT_FALSE(w->loadFailed());
        EXPECT_EQ(libraryCaption(), gesamt(c.visible));
        xbase::Table& lib = *w->tables.area("LISTE");
        EXPECT_EQ(lib.order(), 1);
        lib.goTop();
        EXPECT_EQ(lib.getTrimmed("NAME"), c.name);
        EXPECT_EQ(lib.visibleRecnos().size(), size_t(c.visible));
        expectOrdersAgree();
        for (const char* index : kIndexes)
            EXPECT_EQ(readFile(file(QString(index) + ".ntx")).mid(1008, 4), QByteArray("QV\0\1", 4)) << index;
    }
}

// Bytes after the end mark of the library: stray zero bytes, or the old tail of a pack that
// another tool broke off after it had moved the kept records down and written the count and
// the end mark. The start shows the counted titles, each once, and the file ends after them.
TEST_F(ForeignTools, BytesAfterTheEndMarkOfTheLibraryAreNoTitles) {
    const QByteArray good = good_.at("liste.DBF");
    const int hdr = 32 + 9 * 32 + 2, len = 476;
    ASSERT_EQ(good.size(), hdr + 12 * len + 1);
    QByteArray packed = good.left(hdr);
    packed[4] = char(10);
    for (int r = 1; r <= 12; ++r)
        if (r != 3 && r != 7) packed += good.mid(hdr + (r - 1) * len, len);
    packed += '\x1A';
    packed += good.mid(packed.size());

    const std::vector<std::string> all = names(reliability::readLibrary(path("liste.DBF")));
    std::vector<std::string> kept;
    for (size_t i = 0; i < all.size(); ++i)
        if (i != 2 && i != 6) kept.push_back(all[i]);
    const struct {
        const char* what;
        QByteArray bytes;
        std::vector<std::string> names;  // the records after the start, in file order
    } cases[] = {
        {"600 zero bytes after the end mark", good + QByteArray(600, '\0'), all},
        {"a pack broken off by another tool", packed, kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restore();
        writeFile(file("liste.DBF"), c.bytes);
        Playerlos* w = start();
        ASSERT_FALSE(w->loadFailed());
        EXPECT_EQ(libraryCaption(), gesamt(10));
        const auto recs = expectOrdersAgree();
        EXPECT_EQ(names(recs), c.names);
        EXPECT_EQ(reliability::headerCount(path("liste.DBF")), c.names.size());
        EXPECT_EQ(readFile(file("liste.DBF")).size(), hdr + int(c.names.size()) * len + 1);
    }
}

TEST_F(ForeignTools, SavedPlaylistWithBytesAfterItsEndMarkLoadsItsEntriesOnly) {
    qvtest::writeTable(path("Abend.dbf"), qv::playlistFields(),
                       {{{"NAME", "lied 104.mp3"}, {"PFAD", "/musik/104"}, {"NR", "1"}},
                        {{"NAME", "lied 102.mp3"}, {"PFAD", "/musik/102"}, {"NR", "2"}}});
    writeFile(file("Abend.dbf"), readFile(file("Abend.dbf")) + QByteArray(600, '\0'));
    Playerlos* w = fx_.start();
    ASSERT_FALSE(w->loadFailed());
    w->Timer1->stop();
    fx_.fakes.dialogs->files = {file("Abend.dbf")};
    w->Button_playlisteladen_OnClick();
    xbase::Table& pl = *w->tables.area("PLAYLISTE");
    std::vector<std::string> entries;
    for (pl.goTop(); !pl.eof(); pl.skip()) entries.push_back(pl.getTrimmed("NAME"));
    EXPECT_EQ(entries, (std::vector<std::string>{"lied 104.mp3", "lied 102.mp3"}));
    EXPECT_EQ(w->playname->text(), "Abend");
}

namespace {

struct LockKind {
    const char* what;
    short type;
    off_t start, length;
};
// Whole files, and the byte Clipper-family runtimes lock for a table's header.
const LockKind kLockKinds[] = {
    {"whole file for writing", F_WRLCK, 0, 0},
    {"whole file for reading", F_RDLCK, 0, 0},
    {"header lock of xBase runtimes", F_WRLCK, 1000000000, 1},
};

// A classic fcntl lock (F_SETLK) of this process on the file: 0 when it was granted, else
// the errno.
int classicLock(int fd, const LockKind& kind) {
    struct flock l {};
    l.l_type = kind.type;
    l.l_whence = SEEK_SET;
    l.l_start = kind.start;
    l.l_len = kind.length;
    return ::fcntl(fd, F_SETLK, &l) == 0 ? 0 : errno;
}

}  // namespace

// While the program runs, another process's fcntl locks on any of its tables and index files
// are refused; once it has ended, they are granted.
TEST(ForeignLocks, ToolsThatLockWithFcntlAreRefusedWhileTheProgramHoldsItsFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto at = [&](const char* name) { return QDir(dir.path()).filePath(name).toStdString(); };
    qvtest::writeTable(at("liste.DBF"), qv::libraryFields(), {{{"NAME", "a.mp3"}, {"PFAD", "/musik"}}});
    qvtest::writeTable(at("playliste.DBF"), qv::playlistFields(), {});
    qvtest::writeTable(at("param.DBF"), qv::paramFields(), {{{"TIMER", "80"}, {"MITJPG", "1"}}});
    {
        reliability::Driver first({dir.path(), "open"});  // builds the index files
        ASSERT_EQ(first.finish(), 0) << first.all();
    }
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 11);
    auto expectLocks = [&](bool granted) {
        for (const QString& f : files)
            for (const LockKind& kind : kLockKinds) {
                SCOPED_TRACE(f.toStdString() + ": " + kind.what);
                const int fd = ::open(QDir(dir.path()).filePath(f).toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
                ASSERT_GE(fd, 0);
                const int err = classicLock(fd, kind);
                ::close(fd);  // lets go of a lock granted
                if (granted)
                    EXPECT_EQ(err, 0);
                else
                    EXPECT_TRUE(err == EAGAIN || err == EACCES) << err;
            }
    };
    {
        reliability::Driver holder({dir.path(), "hold"});
        ASSERT_TRUE(holder.waitFor("holding")) << holder.all();
        expectLocks(false);
        holder.process().write("\n");
        ASSERT_EQ(holder.finish(), 0) << holder.all();
    }
    expectLocks(true);
}

// A table another tool (a Python process) holds with an fcntl lock is neither opened nor
// replaced, and keeps its bytes; once the tool has let go, it opens.
TEST(ForeignLocks, ATableAnotherToolHoldsWithFcntlIsNeitherOpenedNorReplaced) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string table = QDir(dir.path()).filePath("t.dbf").toStdString();
    for (const LockKind& kind : kLockKinds) {
        if (kind.type != F_WRLCK) continue;
        SCOPED_TRACE(kind.what);
        qvtest::writeTable(table, {{"NAME", 'C', 10, 0}}, {{{"NAME", "eins"}}});
        const QByteArray before = readFile(QString::fromStdString(table));
        QProcess tool;
        tool.start("/usr/bin/python3",
                   {"-c",
                    "import fcntl, sys\n"
                    "f = open(sys.argv[1], 'r+b')\n"
                    "fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, int(sys.argv[3]), int(sys.argv[2]))\n"
                    "print('gesperrt', flush=True)\n"
                    "sys.stdin.readline()\n",
                    QString::fromStdString(table), QString::number(kind.start), QString::number(kind.length)});
        ASSERT_TRUE(tool.waitForReadyRead(30000)) << tool.readAllStandardError().toStdString();
        ASSERT_EQ(tool.readAllStandardOutput().trimmed(), "gesperrt");
        xbase::Engine e;
        try {
            e.use(table, "T", 1);
            ADD_FAILURE() << "opened while another tool holds it";
        } catch (const xbase::Error& err) {
            EXPECT_NE(std::string(err.what()).find("wird bereits von einem anderen Programm benutzt"),
                      std::string::npos)
                << err.what();
        }
        EXPECT_THROW(xbase::Engine::create(table, {{"A", 'C', 1, 0}}), xbase::Error);
        EXPECT_EQ(readFile(QString::fromStdString(table)), before);
        tool.write("\n");
        tool.closeWriteChannel();
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 0);
        EXPECT_EQ(e.use(table, "T", 1).recCount(), 1u);
        e.closeAll();
    }
}

}  // namespace foreign_tools_test
