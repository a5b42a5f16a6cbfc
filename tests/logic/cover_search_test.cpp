// The cover search's text work on the table's Windows-1252 bytes.
#include <gtest/gtest.h>

#include "logic/cover_search.h"
#include "xbase/cp1252.h"

namespace cover_search_test {

namespace {

// Converts the UTF-8 literals into the Windows-1252 bytes the table stores, so the functions under
// test see stored bytes; u turns their results back into UTF-8 for comparison.
std::string w(const char* utf8) { return cp1252::fromUtf8(utf8); }
std::string u(const std::string& bytes) { return cp1252::toUtf8(bytes); }

// One stored folder with its expected folder name, download folder and search term, all written in
// UTF-8.
struct NameCase {
    const char* pfad;
    const char* folderName;
    const char* downloadFolder;
    const char* term;
};

class CoverSearchText : public ::testing::TestWithParam<NameCase> {};

TEST_P(CoverSearchText, FolderNameDownloadFolderAndTerm) {
    const NameCase& c = GetParam();
    std::string pfad = w(c.pfad);
    // No expected value ends in blanks, so each function has to drop this padding itself.
    pfad.resize(230, ' ');  // as the field holds it
    const std::string name = cover_search::folderName(pfad);
    EXPECT_EQ(u(name), c.folderName);
    EXPECT_EQ(u(cover_search::downloadFolder(pfad)), c.downloadFolder);
    // The search term is built from the folder name alone, not from the whole path.
    EXPECT_EQ(u(cover_search::searchTerm(name)), c.term);
}

// For example, "Mädchen Für Söhne" gives "maedchen fuer soehne", while "Öl und Übel" keeps its
// umlauts; a bare "/" gives an empty name but "/" as download folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoverSearchText,
    ::testing::Values(
        NameCase{"/musik/Schöne Lieder", "Schöne Lieder", "/musik/Schöne Lieder", "schoene lieder"},
        NameCase{"/musik/Große Übersicht", "Große Übersicht", "/musik/Große Übersicht", "große Übersicht"},
        NameCase{"/musik/ÄRA", "ÄRA", "/musik/ÄRA", "Ära"},
        NameCase{"/musik/Öl und Übel", "Öl und Übel", "/musik/Öl und Übel", "Öl und Übel"},
        NameCase{"/m/Mädchen Für Söhne", "Mädchen Für Söhne", "/m/Mädchen Für Söhne", "maedchen fuer soehne"},
        NameCase{"/m/Tom & Jerry", "Tom & Jerry", "/m/Tom & Jerry", "tom & jerry"},
        NameCase{"/m/#1 Hits (2001)", "#1 Hits (2001)", "/m/#1 Hits (2001)", "#1 hits (2001)"},
        NameCase{"/m/Élan ÇA", "Élan ÇA", "/m/Élan ÇA", "Élan Ça"},
        NameCase{"Ohne Trenner", "Ohne Trenner", "Ohne Trenner", "ohne trenner"},
        NameCase{"  /m/ Vorne blank", " Vorne blank", "/m/ Vorne blank", " vorne blank"}, NameCase{"/", "", "/", ""},
        NameCase{"", "", "", ""}));

}  // namespace

}  // namespace cover_search_test
