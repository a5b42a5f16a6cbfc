// A second running copy on the same tables: it is told in German which file is in use and
// ends, and the first copy's files stay as they were. Two real processes.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "reliability/driver.h"
#include "support/window_fixture.h"

using reliability::Driver;

namespace {

void writeTables(const QString& folder) {
    const auto path = [&](const char* name) { return QDir(folder).filePath(name).toStdString(); };
    qvtest::writeTable(path("liste.DBF"), qv::libraryFields(),
                       {{{qv::field::kName, "a.mp3"}, {qv::field::kPfad, "/musik"}, {qv::field::kTitel, "Eins"}},
                        {{qv::field::kName, "b.mp3"}, {qv::field::kPfad, "/musik"}, {qv::field::kTitel, "Zwei"}},
                        {{qv::field::kName, "c.mp3"}, {qv::field::kPfad, "/musik"}, {qv::field::kTitel, "Drei"}}});
    qvtest::writeTable(path("playliste.DBF"), qv::playlistFields(),
                       {{{qv::field::kName, "a.mp3"}, {qv::field::kPfad, "/musik"}, {qv::field::kNr, "1"}},
                        {{qv::field::kName, "c.mp3"}, {qv::field::kPfad, "/musik"}, {qv::field::kNr, "2"}}});
    qvtest::writeTable(path("param.DBF"), qv::paramFields(), {{{qv::field::kTimer, "80"}, {qv::field::kMitjpg, "1"}}});
}

}  // namespace

TEST(SecondCopy, IsToldWhichFileIsInUseAndEndsWhileTheFirstKeepsItsFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeTables(dir.path());
    {
        Driver first({dir.path(), "open"});  // builds the index files
        ASSERT_EQ(first.finish(), 0) << first.all();
    }

    Driver a({dir.path(), "hold"});
    ASSERT_TRUE(a.waitFor("holding")) << a.all();
    const auto before = reliability::snapshot(dir.path());

    Driver b({dir.path(), "open"});
    EXPECT_EQ(b.finish(), 3) << b.all();
    EXPECT_TRUE(b.lines().contains("loaded 0")) << b.all();
    const QStringList told = b.texts("message");
    ASSERT_EQ(told.size(), 1) << b.all();
    EXPECT_TRUE(told[0].contains("wird bereits von einem anderen Programm benutzt")) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QDir(dir.path()).filePath("param.DBF"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("QV Player wird beendet.")) << told[0].toStdString();

    EXPECT_EQ(reliability::snapshot(dir.path()), before) << "the second copy changed a file";

    // The first copy goes on and ends as usual; the next start finds everything.
    ASSERT_EQ(a.process().state(), QProcess::Running);
    a.process().write("\n");
    EXPECT_EQ(a.finish(), 0) << a.all();
    Driver next({dir.path(), "open"});
    EXPECT_EQ(next.finish(), 0) << next.all();
    EXPECT_TRUE(next.lines().contains("caption mp3liste Gesamt  Stücke:          3")) << next.all();
    EXPECT_TRUE(next.lines().contains("caption eigeneliste Playlisten Stücke:          2")) << next.all();
}
