// After an import the library's seven index files agree with the table, whether the import
// held its orders back and rebuilt them at the end or kept them record by record: each file
// holds one key per record, built from the record, in key order, as an independent reader
// reads it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "support/window_fixture.h"
#include "logic/tabledefs.h"
#include "xbase/cp1252.h"
#include "xbase/xbase_readers.h"

namespace {

using qvtest::Record;

// The key of a record in an order: its fields upper-cased and joined, cut at 256.
std::string keyOf(xbase::Table& t, const std::vector<const char*>& fields) {
    std::string k;
    for (const char* f : fields) k += xbase::upperAscii(t.getRaw(f));
    return k.substr(0, 256);
}

void expectOrdersAgree(Playerlos* w, const QString& folder) {
    // The files as they are when the import has ended, before anything reads the orders.
    std::vector<std::vector<xbt::Entry>> files;
    for (const qv::IndexDef& def : qv::libraryIndexes())
        files.push_back(
            xbt::dumpKeys(QFile::encodeName(QDir(folder).filePath(QString(def.file) + ".ntx")).toStdString()));
    xbase::Table& t = *w->tables.area(qv::kAreaListe);
    const std::vector<std::vector<const char*>> fields = {
        {qv::field::kName},
        {qv::field::kPfad},
        {qv::field::kTitel},
        {qv::field::kInterpret},
        {qv::field::kAlbum},
        {qv::field::kGenre},
        {qv::field::kName, qv::field::kPfad, qv::field::kTitel, qv::field::kInterpret, qv::field::kAlbum,
         qv::field::kGenre}};
    for (int o = 1; o <= 7; ++o) {
        SCOPED_TRACE(qv::libraryIndexes()[size_t(o - 1)].file);
        t.setOrder(o);
        const std::vector<uint32_t> visible = t.visibleRecnos();
        const auto& keys = files[size_t(o - 1)];
        ASSERT_EQ(keys.size(), t.recCount());
        std::vector<uint32_t> inFile;
        for (const xbt::Entry& k : keys) {
            inFile.push_back(k.recno);
            t.go(k.recno);
            // The reader shows the key's bytes as text of the code page.
            EXPECT_EQ(k.key, cp1252::toUtf8(keyOf(t, fields[size_t(o - 1)])));
        }
        EXPECT_EQ(inFile, visible);
    }
    t.setOrder(qv::kOrderName);
}

class ImportOrders : public ::testing::Test {
protected:
    void SetUp() override { tree = QDir(fx.folder()).filePath("medien"); }
    void file(const QString& rel) {
        const QString path = QDir(tree).filePath(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    std::vector<Record> library(int records) {
        std::vector<Record> lib;
        for (int i = 0; i < records; ++i)
            lib.push_back({{qv::field::kName, "alt " + std::to_string(i % 40) + ".mp3"},
                           {qv::field::kPfad, "/alt"},
                           {qv::field::kGenre, i % 2 ? "Pop" : "Jazz"},
                           {qv::field::kTitel, "Titel " + std::to_string(i % 7)}});
        return lib;
    }

    qvtest::WindowFixture fx;
    QString tree;
};

}  // namespace

TEST_F(ImportOrders, Mp3ImportLeavesEveryOrderAgreeingWithTheTable) {
    for (const char* f : {"b/Lied 2.mp3", "a/lied 1.MP3", "a/Zebra.mp3", "c/Lied 2.mp3", "c/alt 3.mp3", "Ärger.mp3"})
        file(QString::fromUtf8(f));
    fx.library(library(60));
    Playerlos* w = fx.start();
    ASSERT_TRUE(w && !w->loadFailed());
    w->Timer1->stop();
    fx.fakes.dialogs->files.push_back(QDir(tree).filePath("MP3 Verzeichniss"));
    w->mp3import_OnClick();
    EXPECT_EQ(w->tables.area(qv::kAreaListe)->recCount(), 64u);  // "Lied 2" and "alt 3" were there already
    expectOrdersAgree(w, fx.folder());
}

// Few films beside a large library are kept record by record; many are appended with the
// orders held back and rebuilt once.
TEST_F(ImportOrders, FilmImportLeavesEveryOrderAgreeingWithTheTable) {
    struct Case {
        const char* what;
        int library;
        int films;
    } cases[] = {{"kept", 400, 3}, {"held back", 5, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::WindowFixture local;
        const QString films = QDir(local.folder()).filePath("filme");
        for (int i = 0; i < c.films; ++i) {
            const QString path = QDir(films).filePath(
                QString("teil %1/Film %2.%3").arg(i % 3).arg(i).arg(i % 2 ? "avi" : "MPG"));
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        local.library(library(c.library));
        Playerlos* w = local.start();
        ASSERT_TRUE(w && !w->loadFailed());
        w->Timer1->stop();
        local.fakes.dialogs->files.push_back(QDir(films).filePath("Film Verzeichniss"));
        w->filmimport_OnClick();
        EXPECT_EQ(w->tables.area(qv::kAreaListe)->recCount(), uint32_t(c.library + c.films));
        expectOrdersAgree(w, local.folder());
    }
}
