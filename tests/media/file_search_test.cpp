// The recursive file search by mask.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "media/file_search.h"

namespace file_search_test {

namespace {

// Each case pairs one name with one mask and the expected verdict. Matching ignores letter case
// and needs the whole name covered, so "lied.mp3x" fails "*.mp3", and "mp3" fails it too because
// it has no dot.
TEST(FileSearch, MaskMatching) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    };
    // "abcabd" against "*abd" makes the star give back: the first "ab" at position 0 fails on 'c',
    // and only after the star takes "abc" does "abd" match.
    const Case cases[] = {
        {"lied.mp3", "*.mp3", true},
        {"LIED.MP3", "*.mp3", true},
        {"Lied.Mp3", "*.MP3", true},
        {"lied.mp3x", "*.mp3", false},
        {"lied.mp", "*.mp3", false},
        {"mp3", "*.mp3", false},
        {"a.b.mp3", "*.mp3", true},
        {"Grüße.mp3", "*.mp3", true},
        {"film.mpeg", "*.MPG", false},
        {"film.mpg", "*.MPEG", false},
        {"film.MPEG", "*.MPEG", true},
        {"ÄB", "?B", true},  // '?' is one character, also when it takes several bytes
        {"ab", "a?", true},
        {"abc", "a?", false},
        {"", "*", true},
        {"x", "", false},
        {"aXbXc", "a*b*c", true},
        {"abcabd", "*abd", true},
    };
    // The name and mask go into the failure message, so a broken case can be told from the others
    // in the loop.
    for (const Case& c : cases)
        EXPECT_EQ(filesearch::matchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

// folderOf drops the trailing slash except for the root itself: "/musik/a/lied.mp3" gives
// "/musik/a", but "/lied.mp3" gives "/" and not an empty string.
TEST(FileSearch, FolderAndNameOfAFullName) {
    EXPECT_EQ(filesearch::folderOf("/musik/a/lied.mp3"), "/musik/a");
    EXPECT_EQ(filesearch::nameOf("/musik/a/lied.mp3"), "lied.mp3");
    EXPECT_EQ(filesearch::folderOf("/lied.mp3"), "/");
    EXPECT_EQ(filesearch::nameOf("/lied.mp3"), "lied.mp3");
}

// A throwaway tree with nested folders (one name holds a blank), a hidden folder, an empty folder,
// hidden and near-miss files, three symbolic links and a named pipe, so one search meets every
// kind of entry.
class FileSearchTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // root is the temporary path in the file system's byte encoding, the form findFiles takes;
        // full() builds expected paths from it.
        root = QFile::encodeName(tmp.path()).toStdString();
        // mkpath creates any missing parents. A fatal failure in SetUp stops the test body from
        // running.
        for (const char* d : {"sub", "sub/tiefer", "sub/tiefer/am tiefsten", "zweiter", ".versteckt", "leer"})
            ASSERT_TRUE(QDir(tmp.path()).mkpath(d));
        // The hidden names and "h.mp3.txt" sit beside real matches; none of them may appear in the
        // results.
        for (const char* f : {"a.mp3", "sub/b.MP3", "sub/tiefer/c.mp3", "sub/tiefer/am tiefsten/d.Mp3", "sub/notiz.txt",
                              "zweiter/e.mp3", "zweiter/Grüße.mp3", ".versteckt/f.mp3", ".g.mp3", "h.mp3.txt"})
            touch(f);
        // Links: one to a folder (a loop back to the top), one to a file, one dangling.
        ASSERT_EQ(::symlink(root.c_str(), (root + "/schleife").c_str()), 0);
        // A link to a file: the expected results list it under its own name, beside its target
        // sub/b.MP3.
        ASSERT_EQ(::symlink((root + "/sub/b.MP3").c_str(), (root + "/verweis.mp3").c_str()), 0);
        // A dangling link, whose target never exists; it must not appear in the results.
        ASSERT_EQ(::symlink((root + "/nichts.mp3").c_str(), (root + "/tot.mp3").c_str()), 0);
        // Not a regular file: opening it would wait for a writer.
        ASSERT_EQ(::mkfifo((root + "/rohr.mp3").c_str(), 0600), 0);
    }
    // Creates an empty file relative to the temporary folder; only its name matters to the search.
    void touch(const char* rel) {
        QFile f(tmp.filePath(QString::fromUtf8(rel)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Joins with a single slash, the form findFiles gives its results in.
    std::string full(const std::string& rel) const { return root + "/" + rel; }

    // QTemporaryDir removes the folder and everything in it when the fixture is destroyed, by
    // default.
    QTemporaryDir tmp;
    std::string root;
};

// Nothing under the "schleife" link back to the top is expected, so links to folders are not
// followed. The dangling link, the pipe and hidden entries are also left out, but the file link
// verweis.mp3 stays.
TEST_F(FileSearchTree, FindsMatchingFilesInTheWholeTree) {
    const auto found = filesearch::findFiles(root, "*.mp3");
    // A set compares the paths regardless of the order they were found in.
    const std::set<std::string> got(found.begin(), found.end());
    const std::set<std::string> expected = {full("a.mp3"),
                                            full("sub/b.MP3"),
                                            full("sub/tiefer/c.mp3"),
                                            full("sub/tiefer/am tiefsten/d.Mp3"),
                                            full("zweiter/e.mp3"),
                                            full("zweiter/Grüße.mp3"),
                                            full("verweis.mp3")};
    EXPECT_EQ(got, expected);
    // The set merges repeats, so a path found twice only shows up as a larger vector than set.
    EXPECT_EQ(found.size(), got.size()) << "a file listed twice";
}

TEST_F(FileSearchTree, EachFolderIsSearchedWhollyAtItsPlace) {
    const auto found = filesearch::findFiles(root, "*");
    // Depth first: the files below any folder stand together, in one run.
    for (const std::string folder : {"/sub/", "/sub/tiefer/", "/zweiter/"}) {
        std::vector<std::size_t> at;
        // rfind with position 0 only checks for the folder prefix at the start of the path.
        for (std::size_t i = 0; i < found.size(); ++i)
            if (found[i].rfind(root + folder, 0) == 0) at.push_back(i);
        // Guards at.front() and at.back(), which an empty vector does not allow.
        ASSERT_FALSE(at.empty()) << folder;
        // A single unbroken run of indexes satisfies last − first + 1 == count: 3,4,5 gives 5−3+1
        // = 3, while 3,4,7 gives 5, not 3.
        EXPECT_EQ(at.back() - at.front() + 1, at.size()) << folder;
    }
    // Within a folder the listing order of the file system holds: the same call gives the
    // same order.
    EXPECT_EQ(filesearch::findFiles(root, "*"), found);
}

TEST_F(FileSearchTree, StartFolderWithTrailingSlashGivesSingleSlashes) {
    // The start folder ends in '/', which must not lead to "//" in the joined result paths.
    const auto found = filesearch::findFiles(root + "/sub/", "*.mp3");
    ASSERT_FALSE(found.empty());
    for (const std::string& f : found) EXPECT_EQ(f.find("//"), std::string::npos) << f;
    // b.MP3 appears in exactly the form full() builds, with the start folder's trailing slash not
    // doubled.
    EXPECT_NE(std::find(found.begin(), found.end(), full("sub/b.MP3")), found.end());
}

// Folders under /proc and /sys, including a folder below /proc, give no results at all.
TEST(FileSearch, SystemFileSystemsAreNotSearched) {
    for (const char* folder : {"/proc", "/sys", "/proc/self"})
        EXPECT_TRUE(filesearch::findFiles(folder, "*").empty()) << folder;
}

TEST_F(FileSearchTree, MissingFolderGivesNothing) {
    // A start folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(filesearch::findFiles(root + "/gibt es nicht", "*").empty());
}

}  // namespace

}  // namespace file_search_test
