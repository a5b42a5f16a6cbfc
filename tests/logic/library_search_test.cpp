// The search walk of the library into the found list, on a library in a temporary folder:
// which records a wildcard pattern finds, in which order, with which fields, and what a
// library that cannot be read leaves.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include "logic/library_search.h"
#include "logic/search_pattern.h"
#include "logic/tabledefs.h"
#include "xbase/xbase.h"

namespace {

struct Title {
    const char* name;
    const char* titel;
    const char* interpret;
    const char* genre;
};

class LibrarySearch : public ::testing::Test {
protected:
    // A library with the titles given, every order attached and `such` controlling.
    xbase::Table& library(const std::vector<Title>& titles) {
        const std::string file = path("liste.DBF");
        xbase::Engine::create(file, qv::libraryFields());
        xbase::Table& t = engine_.use(file, "LISTE", qv::kAreaListe);
        for (const Title& title : titles)
            t.appendRecord({{"NAME", title.name},
                            {"PFAD", "/musik"},
                            {"TITEL", title.titel},
                            {"INTERPRET", title.interpret},
                            {"GENRE", title.genre}});
        for (const qv::IndexDef& index : qv::libraryIndexes())
            t.createIndex(path(std::string(index.file) + ".ntx"), index.expression);
        t.setOrder(qv::kOrderSuch);
        return t;
    }
    std::string path(const std::string& name) const { return QDir(dir_.path()).filePath(name.c_str()).toStdString(); }

    // The NAME of every row of the found list, trimmed, in its order.
    std::vector<std::string> names() {
        std::vector<std::string> n;
        for (int row = 1; row <= found_.count(); ++row) {
            const std::string name = found_.getAt(row, "NAME");
            n.emplace_back(xbase::trimBlanks(name));
        }
        return n;
    }

    QTemporaryDir dir_;
    xbase::Engine engine_;
    FoundList found_;
};

const std::vector<Title> kTitles = {{"abba_gold.mp3", "Dancing Queen", "ABBA", "Pop"},
                                    {"beatles.mp3", "Help", "The Beatles", "Rock"},
                                    {"abbey_road.mp3", "Come Together", "The Beatles", "Rock"},
                                    {"zappa.mp3", "Peaches", "Frank Zappa", "Rock"}};

struct PatternCase {
    const char* text;  // as typed into the search field
    std::vector<std::string> found;
};

class LibrarySearchPatterns : public LibrarySearch, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(LibrarySearchPatterns, FindsTheMatchingTitlesInSearchOrder) {
    xbase::Table& liste = library(kTitles);
    const search::WalkResult walk = search::findInLibrary(liste, search::buildPattern(GetParam().text), true, found_);
    EXPECT_TRUE(walk.error.empty()) << walk.error;
    EXPECT_EQ(walk.hits, long(GetParam().found.size()));
    EXPECT_EQ(names(), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Patterns, LibrarySearchPatterns,
                         ::testing::Values(
                             // The first record in the order `such` is a hit too.
                             PatternCase{"abba", {"abba_gold.mp3"}},
                             // A blank is one character of any kind; "*" any run.
                             PatternCase{"abb", {"abba_gold.mp3", "abbey_road.mp3"}},
                             PatternCase{"ab?a", {"abba_gold.mp3"}}, PatternCase{"abb*road", {"abbey_road.mp3"}},
                             PatternCase{"beatles", {"beatles.mp3"}},
                             // The key holds the name and the folder: the folder finds every title in it.
                             PatternCase{"musik", {"abba_gold.mp3", "abbey_road.mp3", "beatles.mp3", "zappa.mp3"}},
                             PatternCase{"mp3", {"abba_gold.mp3", "abbey_road.mp3", "beatles.mp3", "zappa.mp3"}},
                             PatternCase{"madonna", {}}));

TEST_F(LibrarySearch, HitsKeepTheirFieldsAsStoredAndTheirPlayedMark) {
    xbase::Table& liste = library(kTitles);
    liste.setOrder(0);
    liste.go(4);
    liste.putLogical("ISTSCHON", true);
    liste.setOrder(qv::kOrderSuch);
    std::vector<long> heard;
    const search::WalkResult walk = search::findInLibrary(liste, search::buildPattern("zappa"), true, found_,
                                                          [&](long hits) { heard.push_back(hits); });
    ASSERT_EQ(walk.hits, 1);
    EXPECT_EQ(heard, std::vector<long>{1});
    found_.goTop();
    EXPECT_EQ(found_.get("TITEL"), "Peaches" + std::string(30 - 7, ' '));
    EXPECT_EQ(found_.get("PFAD"), "/musik" + std::string(230 - 6, ' '));
    EXPECT_TRUE(found_.getLogical("ISTSCHON"));
}

TEST_F(LibrarySearch, AnEarlierSearchIsEmptiedAndAnUnstorableTextFindsNothing) {
    xbase::Table& liste = library(kTitles);
    search::findInLibrary(liste, search::buildPattern("mp3"), true, found_);
    const search::WalkResult walk = search::findInLibrary(liste, search::buildPattern("mp3"), false, found_);
    EXPECT_EQ(walk.hits, 0);
    EXPECT_EQ(found_.count(), 0);
}

TEST_F(LibrarySearch, AnEmptyLibraryFindsNothing) {
    xbase::Table& liste = library({});
    EXPECT_EQ(search::findInLibrary(liste, "*", true, found_).hits, 0);
}

TEST_F(LibrarySearch, ALibraryWithoutAFieldOfTheFoundListIsReportedAndFindsNothing) {
    const std::string file = path("liste.DBF");
    std::vector<xbase::FieldDef> fields = qv::libraryFields();
    std::erase_if(fields, [](const xbase::FieldDef& f) { return std::string(f.name) == "ALBUM"; });
    xbase::Engine::create(file, fields);
    xbase::Table& liste = engine_.use(file, "LISTE", qv::kAreaListe);
    liste.appendRecord({{"NAME", "a.mp3"}});
    const search::WalkResult walk = search::findInLibrary(liste, "*", true, found_);
    EXPECT_EQ(walk.hits, 0);
    EXPECT_NE(walk.error.find("ALBUM"), std::string::npos) << walk.error;
}

}  // namespace
