// A title read from a library record, a playlist record and a found-list row: the fields as
// stored, the fields a table lacks, and reads past the end.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "logic/found_list.h"
#include "logic/tabledefs.h"
#include "logic/title.h"
#include "xbase/xbase.h"

namespace {

namespace field = qv::field;

// Appends blanks up to width n; every caller here passes a string no longer than n.
std::string pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

// Each test gets its own temporary folder and engine, so tables created in one test never reach
// another.
class TitleFromRecord : public ::testing::Test {
protected:
    // Creates a new, empty table file with the given fields in the temporary folder and opens it
    // in the given area under the alias.
    xbase::Table& open(const char* file, const std::vector<xbase::FieldDef>& fields, const char* alias, int area) {
        const std::string path = QDir(dir_.path()).filePath(file).toStdString();
        xbase::Engine::create(path, fields);
        return engine_.use(path, alias, area);
    }
    // Record 1 fills only NAME, PFAD and TITEL; record 2 fills every field, the played mark "T"
    // included, so tests can tell blank fields from filled ones.
    xbase::Table& library() {
        xbase::Table& t = open("liste.DBF", qv::libraryFields(), qv::alias::kListe, qv::kAreaListe);
        t.appendRecord({{field::kName, "eins.mp3"}, {field::kPfad, "/musik"}, {field::kTitel, "Eins"}});
        t.appendRecord({{field::kName, "zwei.mp3"},
                        {field::kPfad, "/musik/b"},
                        {field::kGenre, "Rock"},
                        {field::kTitel, "Zwei"},
                        {field::kInterpret, "Wer"},
                        {field::kAlbum, "Platte"},
                        {field::kDatum, "1999"},
                        {field::kIstschon, "T"}});
        return t;
    }

private:
    QTemporaryDir dir_;
    xbase::Engine engine_;
};

TEST_F(TitleFromRecord, ALibraryRecordGivesItsFieldsAsStored) {
    xbase::Table& t = library();
    t.go(2);
    const Title title = Title::fromRecord(t);
    // Character fields come back padded to their stored widths, not trimmed.
    EXPECT_EQ(title.name, pad("zwei.mp3", 100));
    EXPECT_EQ(title.pfad, pad("/musik/b", 230));
    EXPECT_EQ(title.genre, pad("Rock", 20));
    EXPECT_EQ(title.titel, pad("Zwei", 30));
    EXPECT_EQ(title.interpret, pad("Wer", 30));
    EXPECT_EQ(title.album, pad("Platte", 30));
    EXPECT_EQ(title.datum, "1999");
    EXPECT_TRUE(title.istschon);
    EXPECT_EQ(title.recno, 2u);
}

TEST_F(TitleFromRecord, AnyRecordIsReadWithoutMovingTheCurrentOne) {
    xbase::Table& t = library();
    t.go(2);
    // Reading by record number leaves the table's current record at 2.
    const Title first = Title::fromRecord(t, 1);
    EXPECT_EQ(first.name, pad("eins.mp3", 100));
    EXPECT_EQ(first.album, pad("", 30));
    EXPECT_FALSE(first.istschon);
    EXPECT_EQ(first.recno, 1u);
    EXPECT_EQ(t.recno(), 2u);
    // Record 9 does not exist; its fields read as blanks rather than throwing.
    const Title none = Title::fromRecord(t, 9);
    EXPECT_EQ(none.name, pad("", 100));
    EXPECT_FALSE(none.istschon);
}

TEST_F(TitleFromRecord, PastTheEndTheFieldsAreBlank) {
    xbase::Table& t = library();
    // go(0) leaves no current record; the title then has blank fields and record number 0.
    t.go(0);
    const Title title = Title::fromRecord(t);
    EXPECT_EQ(title.name, pad("", 100));
    EXPECT_EQ(title.titel, pad("", 30));
    EXPECT_FALSE(title.istschon);
    EXPECT_EQ(title.recno, 0u);
}

TEST_F(TitleFromRecord, APlaylistRecordHasNoPlayedMarkAndItsDateAsStored) {
    // The playlist table has no played-mark field, so istschon stays false, and its DATUM comes
    // back as 8 blanks.
    xbase::Table& t = open("playliste.DBF", qv::playlistFields(), qv::alias::kPlayliste, qv::kAreaPlayliste);
    t.appendRecord({{field::kName, "a.mp3"}, {field::kListname, "Abend"}, {field::kNr, "1"}});
    const Title title = Title::fromRecord(t);
    EXPECT_EQ(title.name, pad("a.mp3", 100));
    EXPECT_EQ(title.datum, pad("", 8));
    EXPECT_FALSE(title.istschon);
    EXPECT_EQ(title.recno, 1u);
}

// Lacking TITEL, both overloads throw xbase::Error instead of returning a blank title.
TEST_F(TitleFromRecord, ATableWithoutATitleFieldIsAnError) {
    xbase::Table& t = open("fremd.DBF", {{field::kName, 'C', 10, 0}, {field::kPfad, 'C', 10, 0}}, "FREMD", 3);
    t.appendRecord({{field::kName, "a.mp3"}});
    EXPECT_THROW(Title::fromRecord(t), xbase::Error);
    EXPECT_THROW(Title::fromRecord(t, 1), xbase::Error);
}

TEST(TitleFromFoundRow, GivesTheRowsTextsAndMark) {
    FoundList l;
    // The seven texts go in this order: NAME, TITEL, ALBUM, GENRE, INTERPRET, DATUM, PFAD, as the
    // checks below map them.
    const std::string_view first[FoundList::kTextFields] = {"a.mp3", "Eins", "", "Pop", "Wer", "", "/m"};
    const std::string_view second[FoundList::kTextFields] = {"b.mp3 ", "Zwei ", "Platte", "Rock", "Die", "2001", "/n"};
    l.appendRow(first, false);
    l.appendRow(second, true);

    // Rows are numbered from 1; texts keep their trailing blanks, the mark comes from appendRow's
    // flag, and a found row has no record number, so recno is 0.
    const Title title = Title::fromFoundRow(l, 2);
    EXPECT_EQ(title.name, "b.mp3 ");
    EXPECT_EQ(title.titel, "Zwei ");
    EXPECT_EQ(title.album, "Platte");
    EXPECT_EQ(title.genre, "Rock");
    EXPECT_EQ(title.interpret, "Die");
    EXPECT_EQ(title.datum, "2001");
    EXPECT_EQ(title.pfad, "/n");
    EXPECT_TRUE(title.istschon);
    EXPECT_EQ(title.recno, 0u);

    // Without a row number, fromFoundRow reads the list's current row.
    l.setCurrent(1);
    EXPECT_EQ(Title::fromFoundRow(l).name, "a.mp3");
    EXPECT_FALSE(Title::fromFoundRow(l).istschon);
    // A row past the end, or any read from an empty list, gives an empty name.
    EXPECT_EQ(Title::fromFoundRow(l, 3).name, "");
    EXPECT_EQ(Title::fromFoundRow(FoundList()).name, "");
}

}  // namespace
