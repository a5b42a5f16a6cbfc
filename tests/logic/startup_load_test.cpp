// The start-up load without a window, on a folder of its own: what a first start creates, what
// a start says about index files it built anew, the files it could not tidy, a drive change
// that did not end, and the step at which a table that cannot be used stops it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "logic/startup_load.h"
#include "logic/tabledefs.h"
#include "support/file_bytes.h"
#include "xbase/xbase.h"

namespace {

using qvtest::readFile;
using qvtest::writeFile;

class StartupLoad : public ::testing::Test {
public:
    // One load in the folder (start and program folder alike) with a fresh engine; the tables
    // stay open in `tables` until the next load.
    startup::StartupReport load() {
        tables_ = std::make_unique<xbase::Engine>();
        seen_.clear();
        startup::LoadView view;
        view.libraryOpened = [this](xbase::Table& t) {
            seen_.push_back("library " + std::to_string(t.countVisible()));
        };
        view.playlistOpened = [this](xbase::Table& t) {
            seen_.push_back("playlist " + std::to_string(t.countVisible()));
        };
        view.firstReads = [this] { seen_.push_back("reads in area " + std::to_string(tables_->selected())); };
        return startup::loadLibrary(*tables_, {dir_.path(), dir_.path()}, view);
    }
    // A first start, then the tables closed with two titles and one entry in them.
    void prepared() {
        ASSERT_FALSE(load().failure);
        xbase::Table* liste = tables_->area(qv::kAreaListe);
        liste->appendRecord({{"NAME", "a.mp3"}, {"PFAD", "/musik"}});
        liste->appendRecord({{"NAME", "b.mp3"}, {"PFAD", "/musik"}});
        tables_->area(qv::kAreaPlayliste)->appendRecord({{"NAME", "a.mp3"}, {"PFAD", "/musik"}, {"NR", "1"}});
        tables_->closeAll();
    }
    // Another tool appends a record without touching the index files.
    void appendBehindTheIndexes(const char* table, const std::vector<std::pair<std::string, std::string>>& r) {
        xbase::Engine other;
        other.use(local(at(table)), "FREMD", 1).appendRecord(r);
    }
    QString at(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    static std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

    QTemporaryDir dir_;
    std::unique_ptr<xbase::Engine> tables_;
    std::vector<std::string> seen_;
};

TEST_F(StartupLoad, AFirstStartCreatesEveryTableAndOpensThem) {
    const startup::StartupReport r = load();
    ASSERT_FALSE(r.failure) << r.failure->reason.toStdString();
    EXPECT_EQ(r.created, QStringList({at("param.DBF"), at("liste.DBF"), at("playliste.DBF")}));
    EXPECT_EQ(r.opened, QStringList({at("param.DBF"), at("liste.DBF"), at("playliste.DBF")}));
    ASSERT_TRUE(r.settings);
    EXPECT_EQ(r.settings->timer, "80 ");
    EXPECT_TRUE(r.settings->withCovers);
    EXPECT_FALSE(r.settings->withKeys);
    EXPECT_EQ(r.messageLine, QString());
    EXPECT_TRUE(r.notes().isEmpty());
    EXPECT_EQ(seen_, (std::vector<std::string>{"library 0", "playlist 0", "reads in area 1"}));
    EXPECT_EQ(tables_->selected(), qv::kAreaListe);
    EXPECT_EQ(tables_->area(qv::kAreaListe)->orderCount(), 7);
    EXPECT_EQ(tables_->area(qv::kAreaListe)->order(), qv::kOrderName);
    EXPECT_EQ(tables_->area(qv::kAreaPlayliste)->orderCount(), 1);
    EXPECT_EQ(tables_->area("PARAM")->countVisible(), 1u);
    // Repairs of index files are on during the load only.
    EXPECT_FALSE(tables_->settings().repairIndexes);
    EXPECT_FALSE(tables_->settings().keepStaleIndexes);
}

TEST_F(StartupLoad, ASecondStartCreatesNothingAndCountsTheTitles) {
    prepared();
    const startup::StartupReport r = load();
    ASSERT_FALSE(r.failure);
    EXPECT_TRUE(r.created.isEmpty());
    EXPECT_EQ(r.messageLine, QString());
    EXPECT_EQ(seen_, (std::vector<std::string>{"library 2", "playlist 1", "reads in area 1"}));
}

// Each kind of trouble with an index file in its own words; the file is built anew.
TEST_F(StartupLoad, TheMessageLineSaysWhatWasWrongWithEachIndexFile) {
    prepared();
    const struct {
        const char* what;
        std::function<void(StartupLoad&)> spoil;
        const char* line;
    } cases[] = {
        {"damaged index", [](StartupLoad& t) { writeFile(t.at("such.ntx"), QByteArray(4096, '\x5A')); },
         "Index such.ntx war beschädigt und wurde neu aufgebaut"},
        {"stale index",
         [](StartupLoad& t) {
             t.appendBehindTheIndexes("liste.DBF", {{"NAME", "c.mp3"}, {"PFAD", "/musik"}});
         },
         "Indexe name.ntx, pfad.ntx, titel.ntx, interpret.ntx, album.ntx, genre.ntx, such.ntx waren veraltet und "
         "wurden neu aufgebaut"},
        {"another order's file", [](StartupLoad& t) { writeFile(t.at("name.ntx"), readFile(t.at("titel.ntx"))); },
         "Index name.ntx war für einen anderen Schlüssel angelegt und wurde neu aufgebaut"},
        {"one damaged, the playlist's behind",
         [](StartupLoad& t) {
             writeFile(t.at("genre.ntx"), QByteArray());
             t.appendBehindTheIndexes("playliste.DBF", {{"NAME", "b.mp3"}, {"PFAD", "/musik"}, {"NR", "2"}});
         },
         "Index genre.ntx war beschädigt und wurde neu aufgebaut; Index playnr.ntx war veraltet und wurde neu "
         "aufgebaut"},
    };
    std::map<QString, QByteArray> good;
    for (const QString& f : QDir(dir_.path()).entryList(QDir::Files)) good[f] = readFile(at(f));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tables_.reset();
        for (const auto& [f, bytes] : good) writeFile(at(f), bytes);
        c.spoil(*this);
        const startup::StartupReport r = load();
        ASSERT_FALSE(r.failure) << r.failure->reason.toStdString();
        EXPECT_EQ(r.messageLine, QString(c.line));
        EXPECT_TRUE(r.notes().isEmpty());
        // Built anew, the next start finds nothing to say.
        tables_.reset();
        EXPECT_EQ(load().messageLine, QString());
    }
}

TEST_F(StartupLoad, ADriveChangeThatDidNotEndIsTold) {
    prepared();
    int err = 0;
    ASSERT_TRUE(playlist::writeDriveChangeMark(dir_.path(), {"/media/alt", "/media/neu"}, &err));
    const startup::StartupReport r = load();
    ASSERT_FALSE(r.failure);
    ASSERT_TRUE(r.driveChange);
    EXPECT_EQ(r.driveChange->from, "/media/alt");
    EXPECT_EQ(r.driveChange->to, "/media/neu");
    EXPECT_EQ(r.notes(), QStringList{playlist::brokenDriveChangeText(*r.driveChange)});
}

TEST_F(StartupLoad, EntriesLeftDeletedAreRemoved) {
    prepared();
    {
        xbase::Engine other;
        xbase::Table& t = other.use(local(at("playliste.DBF")), "P", 1);
        t.appendRecord({{"NAME", "weg.mp3"}, {"PFAD", "/musik"}, {"NR", "2"}});
        t.go(2);
        t.deleteRecord();
    }
    const startup::StartupReport r = load();
    ASSERT_FALSE(r.failure);
    EXPECT_EQ(tables_->area(qv::kAreaPlayliste)->recCount(), 1u);
    EXPECT_TRUE(r.untidy.isEmpty());
}

// A table that cannot be used stops the load at its step, named with what was being done.
TEST_F(StartupLoad, ALibraryWithoutTheProgramsFieldsStopsTheLoad) {
    prepared();
    QFile::remove(at("liste.DBF"));
    xbase::Engine::create(local(at("liste.DBF")), {{"NAME", 'C', 100, 0}});
    const startup::StartupReport r = load();
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->file, at("liste.DBF"));
    EXPECT_EQ(r.failure->action, "öffnen");
    EXPECT_TRUE(r.failure->reason.contains("das Feld PFAD")) << r.failure->reason.toStdString();
    EXPECT_TRUE(r.settings);
    EXPECT_FALSE(r.messageLine);
    EXPECT_EQ(seen_, std::vector<std::string>{});
}

TEST_F(StartupLoad, AFolderThatTakesNoTableStopsTheLoadAtItsCreation) {
    const startup::StartupReport r = startup::loadLibrary(*(tables_ = std::make_unique<xbase::Engine>()),
                                                          {at("fehlt"), at("fehlt")}, {});
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->action, "anlegen");
    EXPECT_EQ(QFileInfo(r.failure->file).fileName(), "param.DBF");
    EXPECT_FALSE(r.settings);
}

}  // namespace
