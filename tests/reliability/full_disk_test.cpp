// A full disk during an import or a save, made with a limit on the size of written files
// (writes past it fail as on a full disk): the user gets a clear message, and the tables open
// afterwards with everything written before.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "media/file_search.h"
#include "reliability/library_check.h"
#include "support/file_limit.h"
#include "support/window_fixture.h"
#include "support/file_bytes.h"

namespace {

using qvtest::readFile;

// The number in "      NNNN Stücke Importiert".
long importedCount(const QString& message) { return message.section("Stücke Importiert", 0, 0).trimmed().toLong(); }

TEST(FullDisk, ImportStopsWithAMessageAndKeepsEveryRecordWrittenBefore) {
    qvtest::WindowFixture fx;
    const QString music = QDir(fx.folder()).filePath("musik");
    for (int f = 1; f <= 4; ++f) {
        const QString dir = QDir(music).filePath(QString("Band %1").arg(f));
        QDir().mkpath(dir);
        for (int i = 1; i <= 100; ++i) {
            const std::string title = "Lied " + std::to_string(f * 1000 + i);
            reliability::writeMp3(QDir(dir).filePath(QString::fromStdString(title) + ".mp3").toStdString(), title,
                                  "Band " + std::to_string(f), "Platte", "2025", 17);
        }
    }
    fx.start(false);  // first start: the tables are made
    fx.window.reset();
    Playerlos* w = fx.start(false);
    ASSERT_FALSE(w->loadFailed());
    w->Timer1->stop();

    fx.fakes.dialogs->files.push_back(QDir(music).filePath("x"));
    {
        // Room for some dozens of records: the index files of long keys fill first.
        qvtest::FileSizeLimit limit(48 * 1024);
        w->mp3import_OnClick();
    }
    ASSERT_EQ(fx.fakes.dialogs->asked.size(), 1);
    const QString told = fx.fakes.dialogs->asked[0];
    EXPECT_TRUE(told.contains("Der Import wurde abgebrochen")) << told.toStdString();
    EXPECT_TRUE(told.contains("Die Datei wird zu groß")) << told.toStdString();
    const long imported = importedCount(told);
    EXPECT_GT(imported, 0) << told.toStdString();
    EXPECT_LT(imported, 400) << told.toStdString();

    // The next start: the records the import counted, complete and in the order of the walk.
    fx.window.reset();
    w = fx.start(false);
    ASSERT_FALSE(w->loadFailed()) << fx.fakes.dialogs->asked.join("|").toStdString();
    EXPECT_EQ(w->mp3liste->caption().toStdString(),
              ("Gesamt  Stücke: " + Playerlos::countText(imported)).toStdString());
    fx.window.reset();
    const auto recs = reliability::readLibrary(fx.path("liste.DBF"));
    ASSERT_EQ(long(recs.size()), imported);
    const auto files = filesearch::findFiles(music.toStdString(), "*.mp3");
    for (size_t i = 0; i < recs.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i + 1));
        const std::string name = filesearch::nameOf(files[i]);
        EXPECT_EQ(xbase::upperAscii(recs[i].name), xbase::upperAscii(name + std::string(100 - name.size(), ' ')));
        EXPECT_EQ(recs[i].titel.substr(0, name.size() - 4), name.substr(0, name.size() - 4));
        EXPECT_EQ(recs[i].genre.substr(0, 4), "Rock");
        EXPECT_EQ(recs[i].datum, "2025");
    }
    std::string why;
    EXPECT_TRUE(reliability::disagreeingOrders(fx.folder().toStdString(), recs, &why).empty()) << why;
    EXPECT_TRUE(reliability::engineAgrees(fx.folder().toStdString(), recs, &why)) << why;

    // With room again the import takes up the rest.
    w = fx.start(false);
    w->Timer1->stop();
    fx.fakes.dialogs->asked.clear();
    fx.fakes.dialogs->files.push_back(QDir(music).filePath("x"));
    w->mp3import_OnClick();
    ASSERT_EQ(fx.fakes.dialogs->asked.size(), 1);
    EXPECT_EQ(importedCount(fx.fakes.dialogs->asked[0]), 400 - imported);
    fx.window.reset();
    EXPECT_EQ(reliability::readLibrary(fx.path("liste.DBF")).size(), 400u);
}

TEST(FullDisk, SavingAPlaylistKeepsTheSavedOneOfThatName) {
    qvtest::WindowFixture fx;
    std::vector<qvtest::Record> entries;
    for (int i = 1; i <= 20; ++i)
        entries.push_back({{qv::field::kName, "lied" + std::to_string(i) + ".mp3"},
                           {qv::field::kPfad, "/musik"},
                           {qv::field::kNr, std::to_string(i)}});
    fx.playlist(entries);
    fx.library({});
    qvtest::writeTable(fx.path("abend.dbf"), qv::playlistFields(),
                       {{{qv::field::kName, "alt1.mp3"}, {qv::field::kPfad, "/alt"}, {qv::field::kNr, "1"}},
                        {{qv::field::kName, "alt2.mp3"}, {qv::field::kPfad, "/alt"}, {qv::field::kNr, "2"}}});
    const QByteArray saved = readFile(fx.folder() + "/abend.dbf");
    fx.fakes.dialogs->defaultYes = true;  // "Datei Überschreiben ?"
    Playerlos* w = fx.start(false);
    ASSERT_FALSE(w->loadFailed());
    w->Timer1->stop();
    const auto before = QDir(fx.folder()).entryList(QDir::Files | QDir::Hidden);

    w->playname->setText("abend");
    {
        qvtest::FileSizeLimit limit(4096);  // the header and a few entries
        w->Button_playlistespeichern_OnClick();
    }
    const QString told = fx.fakes.dialogs->asked.join("|");
    EXPECT_TRUE(told.contains("Die Playliste wurde nicht gespeichert")) << told.toStdString();
    EXPECT_TRUE(told.contains("Die Datei wird zu groß")) << told.toStdString();
    EXPECT_EQ(readFile(fx.folder() + "/abend.dbf"), saved);
    EXPECT_EQ(QDir(fx.folder()).entryList(QDir::Files | QDir::Hidden), before) << "a file was left behind";

    // The tables open as before, and with room the playlist is saved.
    fx.window.reset();
    w = fx.start(false);
    ASSERT_FALSE(w->loadFailed());
    EXPECT_EQ(w->eigeneliste->caption().toStdString(),
              ("Playlisten Stücke: " + Playerlos::countText(20)).toStdString());
    w->playname->setText("abend");
    w->Button_playlistespeichern_OnClick();
    fx.window.reset();
    xbase::Engine e;
    EXPECT_EQ(e.use(fx.path("abend.dbf"), "ABEND", 1).recCount(), 20u);
}

// A full disk at start: what the start would tidy (entries removed but still in the file,
// index files to be brought up to date) does not fit. The tables open as they are, and the
// message names what was left untidy and why; with room again the next start tidies it.
TEST(FullDisk, AStartWithoutRoomToTidyOpensTheTablesAsTheyAre) {
    qvtest::WindowFixture fx;
    std::vector<qvtest::Record> entries;
    for (int i = 1; i <= 40; ++i) {
        qvtest::Record r{{qv::field::kName, "lied" + std::to_string(i) + ".mp3"},
                         {qv::field::kPfad, "/musik"},
                         {qv::field::kNr, std::to_string(i)}};
        if (i % 4 == 0) r["_deleted"] = "1";
        entries.push_back(r);
    }
    fx.playlist(entries);
    fx.library({{{qv::field::kName, "a.mp3"}, {qv::field::kPfad, "/musik"}}});
    Playerlos* w = fx.start(false);  // the index files are made
    ASSERT_FALSE(w->loadFailed());
    fx.window.reset();
    fx.playlist(entries);  // removed entries again, left by a remove that the full disk broke off
    const QByteArray table = readFile(QString::fromStdString(fx.path("playliste.DBF")));

    fx.fakes.dialogs->asked.clear();
    {
        qvtest::FileSizeLimit limit(4096);  // the header and a few entries
        w = fx.start(false);
    }
    ASSERT_FALSE(w->loadFailed()) << fx.fakes.dialogs->asked.join("|").toStdString();
    EXPECT_EQ(w->eigeneliste->caption().toStdString(),
              ("Playlisten Stücke: " + Playerlos::countText(30)).toStdString());
    ASSERT_EQ(fx.fakes.dialogs->asked.size(), 1) << fx.fakes.dialogs->asked.join("|").toStdString();
    const QString told = fx.fakes.dialogs->asked[0];
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(QString::fromStdString(fx.path("playliste.DBF")))))
        << told.toStdString();
    EXPECT_TRUE(told.contains("nicht aufgeräumt")) << told.toStdString();
    EXPECT_TRUE(told.contains("Die Datei wird zu groß")) << told.toStdString();
    EXPECT_FALSE(told.contains("beendet")) << told.toStdString();
    fx.window.reset();
    EXPECT_EQ(readFile(QString::fromStdString(fx.path("playliste.DBF"))), table);

    fx.fakes.dialogs->asked.clear();
    w = fx.start(false);
    ASSERT_FALSE(w->loadFailed());
    EXPECT_TRUE(fx.fakes.dialogs->asked.isEmpty()) << fx.fakes.dialogs->asked.join("|").toStdString();
    fx.window.reset();
    xbase::Engine e;
    EXPECT_EQ(e.use(fx.path("playliste.DBF"), "PL", 1).recCount(), 30u);
}

// An import broken off by the full disk leaves index files that its records did not reach;
// a start on the disk still full cannot build them anew. It uses them as they are, says so,
// and leaves them marked for the check of the next start, which builds them with room again.
TEST(FullDisk, AStartAfterAnImportBrokenOffByTheFullDiskUsesTheIndexFilesAsTheyAre) {
    qvtest::WindowFixture fx;
    const QString music = QDir(fx.folder()).filePath("musik");
    QDir().mkpath(music);
    for (int i = 1; i <= 300; ++i) {
        const std::string title = "Lied " + std::to_string(1000 + i);
        reliability::writeMp3(QDir(music).filePath(QString::fromStdString(title) + ".mp3").toStdString(), title, "Band",
                              "Platte", "2025", 17);
    }
    fx.start(false);
    fx.window.reset();
    Playerlos* w = fx.start(false);
    ASSERT_FALSE(w->loadFailed());
    w->Timer1->stop();
    fx.fakes.dialogs->files.push_back(QDir(music).filePath("x"));
    QStringList told;
    long imported = 0;
    {
        qvtest::FileSizeLimit limit(48 * 1024);
        w->mp3import_OnClick();
        ASSERT_EQ(fx.fakes.dialogs->asked.size(), 1);
        imported = importedCount(fx.fakes.dialogs->asked[0]);
        fx.window.reset();
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE("start " + std::to_string(start) + " on the full disk");
            fx.fakes.dialogs->asked.clear();
            w = fx.start(false);
            ASSERT_FALSE(w->loadFailed()) << fx.fakes.dialogs->asked.join("|").toStdString();
            EXPECT_EQ(w->mp3liste->caption().toStdString(),
                      ("Gesamt  Stücke: " + Playerlos::countText(imported)).toStdString());
            told = fx.fakes.dialogs->asked;
            fx.window.reset();
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].contains(".ntx\nkonnte beim Start nicht aufgeräumt werden")) << told[0].toStdString();
            EXPECT_TRUE(told[0].contains("Die Datei wird zu groß")) << told[0].toStdString();
            EXPECT_FALSE(told[0].contains("beendet")) << told[0].toStdString();
        }
    }
    EXPECT_GT(imported, 0);

    // With room again: the files are built anew, and every order agrees with the table.
    fx.fakes.dialogs->asked.clear();
    w = fx.start(false);
    ASSERT_FALSE(w->loadFailed());
    EXPECT_TRUE(fx.fakes.dialogs->asked.isEmpty()) << fx.fakes.dialogs->asked.join("|").toStdString();
    EXPECT_TRUE(w->anzeige->text().contains("neu aufgebaut")) << w->anzeige->text().toStdString();
    fx.window.reset();
    const auto recs = reliability::readLibrary(fx.path("liste.DBF"));
    EXPECT_EQ(long(recs.size()), imported);
    std::string why;
    EXPECT_TRUE(reliability::disagreeingOrders(fx.folder().toStdString(), recs, &why).empty()) << why;
}

}  // namespace
