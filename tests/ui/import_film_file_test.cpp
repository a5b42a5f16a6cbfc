// The film import and the single-file import in the real window.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <map>

#include "import_fixture.h"
#include "logic/tabledefs.h"
#include "media/file_search.h"

namespace {

using namespace importtest;

// Film and single-file imports choose from the same tree.
class ImportBase : public ImportTest {
protected:
    ImportBase() : ImportTest("medien") {}
};

// ---------------------------------------------------------------------------------------
// Films

class FilmImportTest : public ImportBase {
protected:
    void import(Playerlos* w, const QString& folder) {
        // An empty folder queues an empty choice, which the dialog fake hands back as a cancel;
        // otherwise the choice is the name "Film Verzeichniss" inside the folder, the same name
        // the dialog comes pre-filled with.
        dialogs->files.push_back(folder.isEmpty() ? QString() : QDir(folder).filePath("Film Verzeichniss"));
        w->filmimport_OnClick();
    }
};

TEST_F(FilmImportTest, RecordsFollowTheOrderOfTheKinds) {
    const QString longName = "Ein Film mit einem sehr langen Namen.avi";
    // h.mp4 and i.mpg.txt end in no film kind; i.mpg.txt shows that only the real ending counts.
    // The sub entries put two films one folder lower.
    for (const char* f : {"c.flv", "a.avi", "b.MPG", "sub/d.mpeg", "e.wmv", "f.VOB", "sub/g.AVI", "h.mp4", "i.mpg.txt",
                          ".versteckt.avi", "Klänge.wmv"})
        file(f);
    file(longName);
    // This library record comes first, so the films start at index 1 of the records.
    Playerlos* w = start({{{qv::field::kName, "zzz.mp3"}, {qv::field::kPfad, "/alt"}}});
    // The year of this clock is what DATUM must hold on every film record.
    fx.fakes.clock->t = QDateTime(QDate(2031, 5, 6), QTime(10, 0));
    bool timerDuringBox = false;
    // The stop box is the import's last dialog, so the timer is sampled at the moment it shows.
    dialogs->onStop = [&] { timerDuringBox = w->Timer1->isActive(); };
    import(w, tree);

    ASSERT_EQ(dialogs->fileDialogs().size(), 1u);
    EXPECT_EQ(dialogs->fileDialogs()[0].prefilled, "Film Verzeichniss");
    EXPECT_EQ(dialogs->fileDialogs()[0].filter, "Verzeichniss (*. )");

    const auto got = records(w);
    // The one record written by start plus nine films.
    ASSERT_EQ(got.size(), 10u);
    // The kinds in their order; within a kind, walk order.
    std::vector<std::string> expected;
    const auto walk = filesearch::findFiles(local(tree), "*");
    // The expected order is built the way the import is expected to work: one pass over the walk
    // per kind, the kinds in this order. Within a kind the walk order is kept, so c.flv of the
    // last kind comes last.
    for (const char* mask : {"*.AVI", "*.VOB", "*.WMV", "*.MPEG", "*.MPG", "*.FLV"})
        for (const std::string& f : walk)
            if (filesearch::matchesMask(filesearch::nameOf(f), mask)) expected.push_back(filesearch::nameOf(f));
    std::vector<std::string> names;
    for (std::size_t i = 1; i < got.size(); ++i) names.push_back(got[i].at(qv::field::kName));
    std::vector<std::string> expectedCp;
    // The stored names are Windows-1252 bytes, so the test name's ä is compared as the single byte
    // E4.
    for (const std::string& n : expected) expectedCp.push_back(n == "Klänge.wmv" ? "Kl\xE4nge.wmv" : n);
    EXPECT_EQ(names, expectedCp);
    EXPECT_EQ(names.back(), "c.flv");

    for (std::size_t i = 1; i < got.size(); ++i) {
        const Record& r = got[i];
        // TITEL takes at most the first 30 characters of the name; the long name shows the cut.
        EXPECT_EQ(r.at(qv::field::kTitel), r.at(qv::field::kName).substr(0, 30));
        EXPECT_EQ(r.at(qv::field::kDatum), "2031");
        EXPECT_EQ(r.at(qv::field::kKomentar), "Importierter Film");
        EXPECT_EQ(r.at(qv::field::kGenre), "Film");
        EXPECT_EQ(r.at(qv::field::kInterpret), "");
        EXPECT_EQ(r.at(qv::field::kAlbum), "");
    }
    // d.mpeg lies in sub, so its PFAD is the tree's local path with "/sub" added.
    for (const Record& r : got)
        if (r.at(qv::field::kName) == "d.mpeg") {
            EXPECT_EQ(r.at(qv::field::kPfad), local(tree) + "/sub");
        }

    const QString text = count10(9) + " Filme Importiert";
    EXPECT_EQ(dialogs->asked.back(), text);
    EXPECT_EQ(dialogs->captions.back(), QString());
    EXPECT_EQ(w->anzeige->text(), text);
    // The single-file import stops the timer for its box (see below); the film import does not.
    EXPECT_TRUE(timerDuringBox);  // the film import starts the timer before its box
    EXPECT_EQ(w->mp3liste->caption(), "Gesamt  Stücke: " + count10(10));
    // The chosen folder stays current.
    EXPECT_EQ(QDir::currentPath(), tree);
    EXPECT_EQ(w->tables.selected(), 1);
    EXPECT_EQ(w->tables.area(qv::kAreaListe)->order(), qv::kOrderName);
    EXPECT_EQ(trim(w->tables.area(qv::kAreaListe)->getRaw(qv::field::kName)), "a.avi");
}

TEST_F(FilmImportTest, KnownNamesAndDoublesGetNoRecord) {
    file("eins/film.avi");
    file("zwei/film.avi");
    // ALT.MPG in the library differs from alt.mpg only in case. The two film.avi files share a
    // name in different folders, so only the first one the walk finds gets a record.
    file("alt.mpg");
    Playerlos* w = start({{{qv::field::kName, "ALT.MPG"}, {qv::field::kPfad, "/schon/da"}}});
    import(w, tree);
    const auto got = records(w);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].at(qv::field::kName), "film.avi");
    const auto walk = filesearch::findFiles(local(tree), "*.avi");
    // The kept record is the one the walk reaches first, as walk.at(0) shows.
    EXPECT_EQ(got[1].at(qv::field::kPfad), filesearch::folderOf(walk.at(0)));
    EXPECT_EQ(dialogs->asked.back(), count10(1) + " Filme Importiert");

    import(w, tree);
    EXPECT_EQ(records(w).size(), 2u);
    // The second run finds every name known, adds nothing and still shows its box, with a count of
    // zero.
    EXPECT_EQ(dialogs->asked.back(), count10(0) + " Filme Importiert");
}

// Before the dialog is cancelled the order is set to INTERPRET; afterwards it is NAME, so the film
// import switches the order even when nothing is imported.
TEST_F(FilmImportTest, CancelledDialogWritesNothing) {
    file("a.avi");
    Playerlos* w = start();
    w->tables.area(qv::kAreaListe)->setOrder(qv::kOrderInterpret);
    import(w, QString());
    EXPECT_TRUE(records(w).empty());
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->tables.area(qv::kAreaListe)->order(), qv::kOrderName);
    EXPECT_TRUE(dialogs->asked.isEmpty());
}

// ---------------------------------------------------------------------------------------
// A single file

class SingleImportTest : public ImportBase {
protected:
    // The path is queued unchanged, so a test can pass a path with doubled separators or a name
    // that does not exist.
    void import(Playerlos* w, const QString& file) {
        dialogs->files.push_back(file);
        w->datenimport_OnClick();
    }
};

TEST_F(SingleImportTest, NewFileIsAddedAndPlayed) {
    file("Hörspiel.ogg");
    Playerlos* w = start({{{qv::field::kName, "a.mp3"}, {qv::field::kPfad, "/m"}},
                          {{qv::field::kName, "b.mp3"}, {qv::field::kPfad, "/m"}}});
    // A play position from the playlist that the import must leave as it is, even though the new
    // file plays.
    w->state.abspielquelle = Abspielquelle::Playliste;
    w->state.abspielposition = 7;
    bool timerDuringBox = true;
    QStringList playedAtBox;
    // The file is already playing when the box shows; the timer is stopped then and running again
    // afterwards.
    dialogs->onStop = [&] {
        timerDuringBox = w->Timer1->isActive();
        playedAtBox = fx.fakes.player->played;
    };
    import(w, at("Hörspiel.ogg"));

    ASSERT_EQ(dialogs->fileDialogs().size(), 1u);
    EXPECT_EQ(dialogs->fileDialogs()[0].prefilled, "Einzelne Datei");
    EXPECT_EQ(dialogs->fileDialogs()[0].filter, "Alles (*.*)");

    const auto got = records(w);
    ASSERT_EQ(got.size(), 3u);
    // ö is stored as the Windows-1252 byte F6. Every tag field of a file imported alone stays
    // empty.
    EXPECT_EQ(got[2].at(qv::field::kName), "H\xF6rspiel.ogg");
    EXPECT_EQ(got[2].at(qv::field::kPfad), local(tree));
    for (const char* f : {qv::field::kGenre, qv::field::kTitel, qv::field::kInterpret, qv::field::kAlbum,
                          qv::field::kKomentar, qv::field::kDatum})
        EXPECT_EQ(got[2].at(f), "") << f;

    EXPECT_EQ(playedAtBox, QStringList{at("Hörspiel.ogg")});
    // The count in this box is the whole library (two old records plus the new one), not the
    // single new file.
    EXPECT_EQ(dialogs->asked.back(), count10(3) + " Stücke Importiert");
    EXPECT_FALSE(timerDuringBox);
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->anzeige->text(), "Hörspiel.ogg");
    EXPECT_EQ(w->mp3liste->caption(), "Gesamt  Stücke: " + count10(3));
    EXPECT_EQ(QDir::currentPath(), tree);
    EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Playliste);
    EXPECT_EQ(w->state.abspielposition, 7);
    EXPECT_EQ(w->tables.area(qv::kAreaListe)->order(), qv::kOrderName);
    EXPECT_EQ(trim(w->tables.area(qv::kAreaListe)->getRaw(qv::field::kName)), "a.mp3");
}

TEST_F(SingleImportTest, DoubledSeparatorsOfTheChoiceAreNotStored) {
    file("sub/a.ogg");
    Playerlos* w = start();
    import(w, tree + "//sub//a.ogg");
    const auto got = records(w);
    ASSERT_EQ(got.size(), 1u);
    // PFAD is stored without the doubled separators, and the file played is the plain path under
    // the tree.
    EXPECT_EQ(got[0].at(qv::field::kPfad), local(at("sub")));
    EXPECT_EQ(fx.fakes.player->played, QStringList{at("sub/a.ogg")});
}

TEST_F(SingleImportTest, KnownNamePlaysTheLibrarysFile) {
    file("LIED.MP3");
    Playerlos* w = start({{{qv::field::kName, "lied.mp3"}, {qv::field::kPfad, "/anderer/ordner"}}});
    import(w, at("LIED.MP3"));
    EXPECT_EQ(records(w).size(), 1u);
    // The name matches a library record without regard to case, so that record's own folder and
    // spelling are played and no record is added.
    EXPECT_EQ(fx.fakes.player->played, QStringList{"/anderer/ordner/lied.mp3"});
    EXPECT_EQ(dialogs->asked.back(), count10(1) + " Stücke Importiert");
}

// "lied" is a prefix of "lied.mp3", but only a whole name counts as known, so the file gets a
// second record.
TEST_F(SingleImportTest, NameThatOnlyBeginsLikeALibraryNameIsAnotherFile) {
    file("lied");
    Playerlos* w = start({{{qv::field::kName, "lied.mp3"}, {qv::field::kPfad, "/anderer/ordner"}}});
    import(w, at("lied"));
    EXPECT_EQ(records(w).size(), 2u);
    EXPECT_EQ(fx.fakes.player->played, QStringList{at("lied")});
}

// Ω has no Windows-1252 byte, so the name cannot be stored. The import refuses it with one
// message, plays nothing and leaves the timer running.
TEST_F(SingleImportTest, NameTheLibraryCannotHoldIsRefused) {
    file("Ωmega.mp3");
    Playerlos* w = start();
    import(w, at("Ωmega.mp3"));
    EXPECT_TRUE(records(w).empty());
    EXPECT_TRUE(fx.fakes.player->played.isEmpty());
    ASSERT_EQ(dialogs->asked.size(), 1);
    EXPECT_TRUE(dialogs->asked[0].contains("nicht importiert")) << dialogs->asked[0].toStdString();
    EXPECT_TRUE(w->Timer1->isActive());
}

// A name typed into the file dialog that names no file (a typo, a folder that is not there)
// or a folder is refused with its reason; the library stays as it was and nothing plays.
struct NoFile {
    const char* name;
    const char* typed;   // below the tree, as typed into the dialog
    const char* reason;  // what the message says
};

// The typed name is joined onto the tree. Each row's name becomes the test's name through the
// lambda given with the values.
class SingleImportOfNoFile : public SingleImportTest, public ::testing::WithParamInterface<NoFile> {};

TEST_P(SingleImportOfNoFile, IsRefusedAndAddsNothing) {
    file("Hörspiel.ogg");
    file("sub/a.ogg");
    Playerlos* w = start({{{qv::field::kName, "a.mp3"}, {qv::field::kPfad, "/m"}}});
    w->tables.area(qv::kAreaListe)->setOrder(qv::kOrderTitel);
    const QString caption = w->mp3liste->caption();
    dialogs->files.push_back(at(GetParam().typed));
    // Here the menu item is triggered, not the handler called, so the menu's wiring is run as
    // well.
    w->menuItem("datenimport")->trigger();

    ASSERT_EQ(records(w).size(), 1u);
    EXPECT_TRUE(fx.fakes.player->played.isEmpty());
    ASSERT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(dialogs->asked[0], "Die Datei\n" + at(GetParam().typed) +
                                     "\nwurde nicht importiert: " + QString::fromUtf8(GetParam().reason));
    EXPECT_EQ(w->mp3liste->caption(), caption);
    EXPECT_EQ(w->tables.area(qv::kAreaListe)->order(), qv::kOrderTitel);
    EXPECT_TRUE(w->Timer1->isActive());
}

// Two names that are not there get the same reason; a folder gets its own.
INSTANTIATE_TEST_SUITE_P(Names, SingleImportOfNoFile,
                         ::testing::Values(NoFile{"typo", "Hörspeil.ogg", "eine Datei dieses Namens gibt es nicht."},
                                           NoFile{"folderNotThere", "fehlt/a.ogg",
                                                  "eine Datei dieses Namens gibt es nicht."},
                                           NoFile{"aFolder", "sub", "das ist ein Ordner, keine Datei."}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SingleImportTest, CancelledDialogWritesAndPlaysNothing) {
    Playerlos* w = start({{{qv::field::kName, "a.mp3"}}});
    w->tables.area(qv::kAreaListe)->setOrder(qv::kOrderTitel);
    w->tables.select(qv::kAreaPlayliste);
    import(w, QString());
    EXPECT_EQ(records(w).size(), 1u);
    EXPECT_TRUE(fx.fakes.player->played.isEmpty());
    EXPECT_TRUE(w->Timer1->isActive());
    // After the cancel the selected area is back to 1, and the TITEL order stays, unlike the film
    // import's cancel, which leaves the order on NAME.
    EXPECT_EQ(w->tables.selected(), 1);
    EXPECT_EQ(w->tables.area(qv::kAreaListe)->order(), qv::kOrderTitel);  // the order stays as it was
    EXPECT_TRUE(dialogs->asked.isEmpty());
}

}  // namespace
