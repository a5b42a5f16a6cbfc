// The MP3 import in the real window, over a folder tree of MP3 files that independent tag
// writers (id3v2, mid3v2, eyeD3) have tagged.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <map>
#include <unistd.h>

#include "import_fixture.h"
#include "logic/tabledefs.h"
#include "media/file_search.h"
#include "support/media_tools.h"

namespace {

using namespace importtest;

using qvtest::run;

// Fixture for the MP3 import, with its tree named "musik" below the window's folder; adds helpers
// that make silent MP3 files and run the import through the window's button handler.
class Mp3ImportTest : public ImportTest {
protected:
    Mp3ImportTest() : ImportTest("musik") {}

    // A tenth of a second of silence, encoded by lame, at rel below the tree.
    QString mp3(const QString& rel) {
        const QString path = at(rel);
        // The folders are made first because silentMp3 only writes the file at the given path.
        QDir().mkpath(QFileInfo(path).absolutePath());
        qvtest::silentMp3(path, fx.folder());
        return path;
    }
    // Runs the import with the dialog answered by a file name in the folder (cancelled for "").
    void import(Playerlos* w, const QString& folder) {
        // The fake dialog answers with a file path inside the folder, and an empty QString stands
        // for a cancelled dialog; "MP3 Verzeichniss" is also the name the dialog is expected to
        // pre-fill.
        dialogs->files.push_back(folder.isEmpty() ? QString() : QDir(folder).filePath("MP3 Verzeichniss"));
        w->mp3import_OnClick();
    }
};

// The tree holds five importable files: eins, zwei, drei, Übung and the empty leer.mp3. Hidden
// folders, non-MP3 files and folders reached only through a symlink are left out, so vier.mp3,
// notiz.txt and fuenf.mp3 get no record.
TEST_F(Mp3ImportTest, ImportsTheTreeWithItsTags) {
    run("id3v2",
        {"-1", "-t", "Eins", "-a", "Band", "-A", "Platte", "-y", "1984", "-c", "Notiz", "-g", "0", mp3("eins.mp3")});
    run("eyeD3", {"--quiet", "--to-v2.3", "--encoding", "utf16", "-t", "Grüße", "-a", "Ärzte", "-G", "Deutschrock",
                  mp3("B/zwei.MP3")});
    run("/usr/bin/python3", {"/usr/bin/mid3v2", "-t", "Über", "-a", "Chor", "-g", "(13)Pop", mp3("B/C/drei.mp3")});
    mp3("Übung.mp3");
    file("leer.mp3");
    mp3(".versteckt/vier.mp3");
    file("notiz.txt", "kein Lied");
    const QString outside = QDir(fx.folder()).filePath("draussen");
    QDir().mkpath(outside);
    // at() resolves the path against the tree, so "../draussen" puts fuenf.mp3 in the sibling
    // folder outside the tree.
    file("../draussen/fuenf.mp3");
    // The link makes fuenf.mp3 reachable from inside the tree only through "verweis".
    ASSERT_EQ(::symlink(local(outside).c_str(), local(at("verweis")).c_str()), 0);

    Playerlos* w = start({{{qv::field::kName, "alt.mp3"}, {qv::field::kPfad, "/alt"}, {qv::field::kGenre, "Rock"}}});
    // The import may change the working directory, but it must restore it; this is checked near
    // the end.
    const QString before = QDir::currentPath();
    bool timerDuringBox = true;
    QString labelDuringBox;
    // The hook runs when the fake dialog is stopped, that is, while the final box is up, and
    // records the timer and label at that moment.
    dialogs->onStop = [&] {
        timerDuringBox = w->Timer1->isActive();
        labelDuringBox = w->anzeige->text();
    };
    import(w, tree);

    // The dialog: the platform's title, the pre-filled name and the folder filter.
    EXPECT_EQ(dialogs->fileDialogs(),
              std::vector{qvtest::DialogRequest::openFile("", before, "MP3 Verzeichniss", "Verzeichniss (*. )")});

    const auto got = byName(records(w));
    const std::string pfad = local(tree);
    // One old record (alt.mp3) plus the five new files gives 6.
    ASSERT_EQ(got.size(), 6u);
    const Record eins = got.at("eins.mp3");
    EXPECT_EQ(eins.at(qv::field::kPfad), pfad);
    EXPECT_EQ(eins.at(qv::field::kTitel), "Eins");
    EXPECT_EQ(eins.at(qv::field::kInterpret), "Band");
    EXPECT_EQ(eins.at(qv::field::kAlbum), "Platte");
    EXPECT_EQ(eins.at(qv::field::kDatum), "1984");
    EXPECT_EQ(eins.at(qv::field::kKomentar), "Notiz");
    // The ID3v1 genre number 0, written with -g 0, comes back as this text.
    EXPECT_EQ(eins.at(qv::field::kGenre), "Blues (unbekannt)");
    EXPECT_EQ(eins.at(qv::field::kIstschon), "F");

    const Record zwei = got.at("zwei.MP3");
    EXPECT_EQ(zwei.at(qv::field::kPfad), pfad + "/B");
    // The records hold Windows-1252 bytes. The literal is split because "\xDFe" would be read as a
    // single hex escape, since 'e' is a hex digit.
    EXPECT_EQ(zwei.at(qv::field::kTitel),
              "Gr\xFC\xDF"
              "e");
    EXPECT_EQ(zwei.at(qv::field::kInterpret), "\xC4rzte");
    EXPECT_EQ(zwei.at(qv::field::kGenre), "Deutschrock");
    EXPECT_EQ(zwei.at(qv::field::kAlbum), "");

    const Record drei = got.at("drei.mp3");
    EXPECT_EQ(drei.at(qv::field::kPfad), pfad + "/B/C");
    // The literal is split for the same reason, because 'b' would continue the hex escape \xDC.
    EXPECT_EQ(drei.at(qv::field::kTitel),
              "\xDC"
              "ber");
    // A genre written as "(13)Pop" is kept as the tag's text.
    EXPECT_EQ(drei.at(qv::field::kGenre), "(13)Pop");

    // No tag, and an empty file: name, folder and the unknown genre.
    const Record uebung = got.at(
        "\xDC"
        "bung.mp3");
    EXPECT_EQ(uebung.at(qv::field::kPfad), pfad);
    EXPECT_EQ(uebung.at(qv::field::kTitel), "");
    EXPECT_EQ(uebung.at(qv::field::kGenre), "Unbekannt");
    EXPECT_EQ(got.at("leer.mp3").at(qv::field::kGenre), "Unbekannt");

    // The texts, the box and the state afterwards.
    const QString five = QString("%1").arg(5, 10);
    EXPECT_EQ(dialogs->asked.back(), five + " Stücke Importiert");
    EXPECT_EQ(dialogs->captions.back(), QString());
    // While the box is shown, the label reports the index rebuild and the timer is stopped; the
    // timer runs again afterwards.
    EXPECT_EQ(labelDuringBox, "Import Nummer : " + five + " Indexe aufbauen");
    EXPECT_FALSE(timerDuringBox);
    EXPECT_EQ(w->anzeige->text(), five + " Stücke Importiert");
    EXPECT_EQ(w->mp3liste->caption(), "Gesamt Stücke: " + QString("%1").arg(6, 10));
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_EQ(w->tables.selected(), 1);
    xbase::Table* liste = w->tables.area(qv::kAreaListe);
    EXPECT_EQ(liste->order(), qv::kOrderName);
    // In order `name`, "ALT.MP3" sorts before DREI, EINS, LEER, ZWEI and the \xDC name, so alt.mp3
    // is current.
    EXPECT_EQ(trim(liste->getRaw(qv::field::kName)), "alt.mp3");  // the first record in order `name`
}

// Names are compared without regard to case, so lied.mp3 and LIED.mp3 yield a single record.
TEST_F(Mp3ImportTest, SameNameInTwoFoldersGetsOneRecordTheFirstInWalkOrder) {
    run("id3v2", {"-1", "-t", "Erstes", mp3("A/lied.mp3")});
    run("id3v2", {"-1", "-t", "Zweites", mp3("B/LIED.mp3")});
    Playerlos* w = start();
    import(w, tree);

    // The walk finds both files with "*.mp3", so the pattern matches regardless of case, and
    // walk[0] decides which folder is kept.
    const auto walk = filesearch::findFiles(local(tree), "*.mp3");
    ASSERT_EQ(walk.size(), 2u);
    const auto got = records(w);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].at(qv::field::kPfad), filesearch::folderOf(walk[0]));
    EXPECT_EQ(dialogs->asked.back(), QString("%1 Stücke Importiert").arg(1, 10));
}

TEST_F(Mp3ImportTest, NamesAlreadyInTheLibraryArePassedOver) {
    mp3("a.mp3");
    mp3("b.mp3");
    mp3("lied.mp3");
    // "A.MP3" differs only in case; "lied.mp3.mp3" merely begins with "lied.mp3", which is
    // another file and is imported.
    Playerlos* w = start({{{qv::field::kName, "A.MP3"}, {qv::field::kPfad, "/anderswo"}},
                          {{qv::field::kName, "lied.mp3.mp3"}, {qv::field::kPfad, "/x"}}});
    import(w, tree);
    auto got = byName(records(w));
    EXPECT_EQ(got.size(), 4u);
    EXPECT_EQ(got.at("A.MP3").at(qv::field::kPfad), "/anderswo");
    EXPECT_EQ(got.count("a.mp3"), 0u);
    EXPECT_EQ(got.at("lied.mp3").at(qv::field::kPfad), local(tree));
    EXPECT_EQ(dialogs->asked.back(), QString("%1 Stücke Importiert").arg(2, 10));

    // The same tree once more: nothing new, the count 0.
    import(w, tree);
    EXPECT_EQ(records(w).size(), 4u);
    EXPECT_EQ(dialogs->asked.back(), QString("%1 Stücke Importiert").arg(0, 10));
    EXPECT_EQ(w->anzeige->text(), QString("%1 Stücke Importiert").arg(0, 10));
}

// Only gut.mp3 fits, so the box reports 1 imported and appends the four rejected files, while the
// label shows only the first line.
TEST_F(Mp3ImportTest, NamesTheLibraryCannotHoldArePassedOverAndCounted) {
    mp3("gut.mp3");
    mp3("Ωmega.mp3");                                         // outside Windows-1252
    mp3(QString(97, 'n') + ".mp3");                           // 101 characters
    mp3("Ordner mit Leerzeichen am Ende /drin.mp3");          // PFAD would be trimmed
    mp3(QString("tief/") + QString(240, 'o') + "/lang.mp3");  // PFAD over 230 characters
    Playerlos* w = start();
    import(w, tree);
    const auto got = records(w);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].at(qv::field::kName), "gut.mp3");
    const QString box = dialogs->asked.back();
    EXPECT_TRUE(box.startsWith(QString("%1 Stücke Importiert").arg(1, 10))) << box.toStdString();
    EXPECT_TRUE(box.contains("4 Datei(en) nicht importiert")) << box.toStdString();
    EXPECT_EQ(w->anzeige->text(), QString("%1 Stücke Importiert").arg(1, 10));
}

// The order and the selected area are changed beforehand to show that a cancelled import still
// returns to order `name` and area 1, restarts the timer and shows no box.
TEST_F(Mp3ImportTest, CancelledDialogWritesNothing) {
    mp3("a.mp3");
    Playerlos* w = start({{{qv::field::kName, "x.mp3"}}});
    w->tables.area(qv::kAreaListe)->setOrder(qv::kOrderTitel);
    w->tables.select(qv::kAreaPlayliste);
    const QString before = QDir::currentPath();
    import(w, QString());
    EXPECT_EQ(records(w).size(), 1u);
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->tables.selected(), 1);
    EXPECT_EQ(w->tables.area(qv::kAreaListe)->order(), qv::kOrderName);
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_TRUE(dialogs->asked.isEmpty());
}

// With no MP3 in the tree the count is 0, and the grid's caption still shows the total 0 in ten
// characters.
TEST_F(Mp3ImportTest, TreeWithoutMp3Files) {
    file("nur.txt", "x");
    Playerlos* w = start();
    import(w, tree);
    EXPECT_TRUE(records(w).empty());
    EXPECT_EQ(dialogs->asked.back(), QString("%1 Stücke Importiert").arg(0, 10));
    EXPECT_EQ(w->mp3liste->caption(), "Gesamt Stücke: " + QString("%1").arg(0, 10));
}

}  // namespace
