// The folder import without a window: a small tree of MP3 files with their tags, and of films,
// into a library in a temporary folder; what it adds, what it passes over, what it tells on its
// way, and the orders it leaves whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "logic/importer.h"
#include "logic/tabledefs.h"
#include "xbase/xbase.h"

namespace {

using Record = std::map<std::string, std::string>;

class FolderImport : public ::testing::Test {
protected:
    void SetUp() override {
        tree_ = QDir(dir_.path()).filePath("baum");
        const std::string file = local(QDir(dir_.path()).filePath("liste.DBF"));
        xbase::Engine::create(file, qv::libraryFields());
        liste_ = &tables_.use(file, "LISTE", qv::kAreaListe);
        for (const qv::IndexDef& index : qv::libraryIndexes())
            liste_->createIndex(local(QDir(dir_.path()).filePath(QString(index.file) + ".ntx")), index.expression);
        for (int i = 0; i < 147; ++i) sources_.genres.push_back("Genre " + std::to_string(i));
        sources_.year = "2026";
    }

    // A file below the tree, its folders made: a copy of a tag fixture, or the bytes given.
    void file(const QString& rel, const QString& fixture = {}) {
        const QString target = QDir(tree_).filePath(rel);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!fixture.isEmpty()) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(QV_TEST_DATA "/fuzz/id3/") + fixture, target));
            return;
        }
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    importer::Tally run(importer::Kind kind) {
        const importer::Progress progress{[this](long count) {
                                              heard_.push_back(count);
                                              return false;
                                          },
                                          [this](long count) { rebuilding_.push_back(count); }};
        importer::Tally tally = importer::importFolder(tables_, kind, tree_, sources_, progress);
        importer::settle(tables_, tally, progress);
        return tally;
    }

    // The library's records by NAME, fields trimmed.
    std::map<std::string, Record> records() {
        std::map<std::string, Record> out;
        for (uint32_t r = 1; r <= liste_->recCount(); ++r) {
            liste_->go(r);
            Record rec;
            for (const char* f : {"PFAD", "GENRE", "TITEL", "INTERPRET", "ALBUM", "KOMENTAR", "DATUM"})
                rec[f] = liste_->getTrimmed(f);
            out[liste_->getTrimmed("NAME")] = rec;
        }
        return out;
    }
    // NAME in the order given, from its top.
    std::vector<std::string> namesInOrder(int order) {
        liste_->setOrder(order);
        std::vector<std::string> names;
        for (liste_->goTop(); !liste_->eof(); liste_->skip()) names.push_back(liste_->getTrimmed("NAME"));
        return names;
    }
    std::string folder(const QString& rel) const { return local(QDir(tree_).filePath(rel)); }
    static std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

    QTemporaryDir dir_;
    QString tree_;
    xbase::Engine tables_;
    xbase::Table* liste_ = nullptr;
    importer::Sources sources_;
    std::vector<long> heard_, rebuilding_;
};

TEST_F(FolderImport, Mp3FilesOfTheTreeComeInWithTheirTags) {
    file("v1.mp3", "v1.mp3");
    file("sub/v22.mp3", "v22.mp3");
    file("sub/tiefer/kurz.MP3", "short.mp3");
    file("sub/notiz.txt");
    file(".versteckt/geheim.mp3", "v1.mp3");
    file(QString::fromUtf8("sub/\xe4\xb8\xad.mp3"), "v1.mp3");  // a name Windows-1252 cannot hold

    const importer::Tally tally = run(importer::Kind::Mp3);
    EXPECT_EQ(tally.imported, 3);
    EXPECT_EQ(tally.unstorable, 1);
    EXPECT_TRUE(tally.failure.isEmpty()) << tally.failure.toStdString();
    EXPECT_EQ(heard_, (std::vector<long>{1, 2, 3}));
    // An empty library takes the whole tree: its orders were held and are built at the end.
    EXPECT_TRUE(tally.held);
    EXPECT_EQ(rebuilding_, std::vector<long>{3});

    // The orders are whole and `name` controls, the library at its top.
    EXPECT_EQ(liste_->order(), qv::kOrderName);
    EXPECT_EQ(liste_->getTrimmed("NAME"), "kurz.MP3");
    EXPECT_TRUE(liste_->seek("V1.MP3"));
    EXPECT_EQ(namesInOrder(qv::kOrderTitel), (std::vector<std::string>{"v22.mp3", "kurz.MP3", "v1.mp3"}));

    const std::map<std::string, Record> got = records();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got.at("v1.mp3"), (Record{{"PFAD", folder("")},
                                        {"GENRE", "Genre 17"},
                                        {"TITEL", "Titel"},
                                        {"INTERPRET", "Band"},
                                        {"ALBUM", "Album"},
                                        {"KOMENTAR", "Kommentar"},
                                        {"DATUM", "1999"}}));
    EXPECT_EQ(got.at("v22.mp3").at("TITEL"), "Alt");
    EXPECT_EQ(got.at("v22.mp3").at("PFAD"), folder("sub"));
    EXPECT_EQ(got.at("kurz.MP3").at("TITEL"), "Kurz");
    EXPECT_EQ(got.at("kurz.MP3").at("PFAD"), folder("sub/tiefer"));
}

TEST_F(FolderImport, FilesTheLibraryHoldsByNameAreNotAddedAgain) {
    file("v1.mp3", "v1.mp3");
    file("sub/v1.mp3", "v1.mp3");  // the same name in another folder
    liste_->setOrder(qv::kOrderName);
    importer::appendFile(*liste_, importer::libraryName("/anderswo", "V1.MP3"));

    const importer::Tally tally = run(importer::Kind::Mp3);
    EXPECT_EQ(tally.imported, 0);
    EXPECT_EQ(records().size(), 1u);
}

// A library record whose name only begins with the file's does not hide it.
TEST_F(FolderImport, ANameThatOnlyBeginsTheSameIsNoDuplicate) {
    file("v1.mp3", "v1.mp3");
    liste_->setOrder(qv::kOrderName);
    importer::appendFile(*liste_, importer::libraryName("/anderswo", "v1.mp3.alt"));
    EXPECT_EQ(run(importer::Kind::Mp3).imported, 1);
}

TEST_F(FolderImport, FilmsComeInKindByKindWithTheYear) {
    file("b.MPG");
    file("sub/a.avi");
    file("c.vob");
    file("lied.mp3", "v1.mp3");
    file("text.txt");

    const importer::Tally tally = run(importer::Kind::Film);
    EXPECT_EQ(tally.imported, 3);
    std::vector<std::string> inRecordOrder;
    for (uint32_t r = 1; r <= liste_->recCount(); ++r) {
        liste_->go(r);
        inRecordOrder.push_back(liste_->getTrimmed("NAME"));
    }
    EXPECT_EQ(inRecordOrder, (std::vector<std::string>{"a.avi", "c.vob", "b.MPG"}));
    EXPECT_EQ(records().at("a.avi"), (Record{{"PFAD", folder("sub")},
                                             {"GENRE", "Film"},
                                             {"TITEL", "a.avi"},
                                             {"INTERPRET", ""},
                                             {"ALBUM", ""},
                                             {"KOMENTAR", "Importierter Film"},
                                             {"DATUM", "2026"}}));
}

// A large library beside a few new files keeps its orders on the way: nothing to build at the
// end.
TEST_F(FolderImport, AFewFilesBesideALargeLibraryKeepTheOrders) {
    liste_->setOrder(qv::kOrderName);
    for (int i = 0; i < 20; ++i)
        importer::appendFile(*liste_, importer::libraryName("/alt", std::to_string(i) + ".mp3"));
    file("v1.mp3", "v1.mp3");
    const importer::Tally tally = run(importer::Kind::Mp3);
    EXPECT_EQ(tally.imported, 1);
    EXPECT_FALSE(tally.held);
    EXPECT_TRUE(rebuilding_.empty());
    EXPECT_EQ(namesInOrder(qv::kOrderPfad).back(), "v1.mp3");
}

TEST_F(FolderImport, TheClosingMessageCountsWhatWasLeftOut) {
    importer::Tally tally;
    EXPECT_EQ(tally.message("3 Stücke Importiert"), "3 Stücke Importiert");
    tally.unstorable = 2;
    tally.fail(std::runtime_error("Platte voll"));
    tally.fail(std::runtime_error("danach"));
    EXPECT_EQ(
        tally.message("fertig"),
        "fertig\n\n2 Datei(en) nicht importiert: Name oder Ordner ist zu lang, endet mit einem Leerzeichen oder "
        "enthält Zeichen, die die Bibliothek nicht speichern kann.\n\nDer Import wurde abgebrochen:\nPlatte voll");
}

TEST_F(FolderImport, NothingHappensWithoutALibrary) {
    file("v1.mp3", "v1.mp3");
    tables_.close(qv::kAreaListe);
    const importer::Tally tally = run(importer::Kind::Mp3);
    EXPECT_EQ(tally.imported, 0);
    EXPECT_TRUE(heard_.empty());
}

}  // namespace
