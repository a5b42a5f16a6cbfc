// What the engine writes, other readers read record for record and key for key.
#include "xbase/xbase.h"
#include "xbase_readers.h"
#include "xbase_testutil.h"

#include <gtest/gtest.h>

#include <random>

namespace roundtrip_test {

using namespace xbase;
using namespace xbt;

namespace {

// Each row gives the index file's base name, its key expression and the field whose raw bytes form
// the key; the order number is the row index plus one, as createIndex attaches them in this
// sequence. The last row joins six fields, so its field column is empty and the expected key is
// built from those six instead.
const char* const kOrders[][3] = {
    {"name", "upper(liste->name)", "NAME"},
    {"pfad", "upper(liste->pfad)", "PFAD"},
    {"titel", "upper(liste->titel)", "TITEL"},
    {"interpret", "upper(liste->interpret)", "INTERPRET"},
    {"album", "upper(liste->album)", "ALBUM"},
    {"genre", "upper(liste->genre)", "GENRE"},
    {"such", "upper(liste->name+liste->pfad+liste->titel+liste->interpret+liste->album+liste->genre)", ""},
};

// Windows-1252 texts with umlauts and lower case, duplicates included.
void fillLibrary(Table& t, int records) {
    // Entries that differ only in case upper-case to equal keys, and the empty entry gives blank
    // keys, so every order holds duplicates.
    const char* artists[] = {"ABBA", "Abba", "abba", "Die \xC4rzte", "\xE4rzte", "Queen", "Zaz", "", "M\xFCller"};
    const char* genres[] = {"Pop", "Rock", "Schlager", "", "Chanson"};
    // A fixed seed gives the same library on every run. Moving or adding an rng() call changes
    // every record after it.
    std::mt19937 rng(5);
    for (int i = 0; i < records; ++i) {
        std::string a = artists[rng() % 9];
        t.append();
        t.putString("NAME", a + " - Titel " + std::to_string(rng() % 40) + ".mp3");
        // A run of 0 to 179 'x' varies the path length, so the joined six-field key often passes
        // 256 bytes and must be cut.
        t.putString("PFAD", "/home/anna/Musik/" + a + "/" + std::string(rng() % 180, 'x') +
                                "/Gr\xFC\xDF"
                                "e");
        t.putString("GENRE", genres[rng() % 5]);
        t.putString("TITEL", "Titel " + std::to_string(rng() % 40));
        t.putString("INTERPRET", a);
        t.putString("ALBUM", "Album " + std::to_string(rng() % 7));
        t.putString("DATUM", std::to_string(1970 + rng() % 50));
        t.putLogical("ISTSCHON", rng() % 2);
        // About one record in ten is deleted. Its keys stay in the files until pack.
        if (rng() % 10 == 0) t.deleteRecord();
    }
}

void expectReadersAgree(Table& t, const std::string& dir) {
    // Both dumps cover records 1 to recCount, deleted ones included, and are compared as whole
    // strings.
    EXPECT_EQ(dbfreadDump(t.path()), ourDump(t, t.recCount()));
    for (int o = 1; o <= 7; ++o) {
        SCOPED_TRACE(kOrders[o - 1][0]);
        std::string file = dir + "/" + kOrders[o - 1][0] + ".ntx";
        EXPECT_EQ(problems(ntxdump("check", file)), std::vector<std::string>());
        std::vector<Entry> dumped = dumpKeys(file), perl = perlKeys(file, "C");
        t.setOrder(o);
        std::vector<uint32_t> ours = t.visibleRecnos();
        EXPECT_EQ(recnos(dumped), ours);
        EXPECT_EQ(recnos(perl), ours);
        // Stops here on a size mismatch, so the loop below never reads past the end of perl.
        ASSERT_EQ(perl.size(), ours.size());
        // Each stored key is the record's fields upper-cased (a-z only), blank padded, cut at 256.
        for (size_t i = 0; i < ours.size(); ++i) {
            std::string want;
            if (o == 7)
                for (const char* f : {"NAME", "PFAD", "TITEL", "INTERPRET", "ALBUM", "GENRE"})
                    want += t.peekRaw(ours[i], f);
            else
                want = t.peekRaw(ours[i], kOrders[o - 1][2]);
            // For a single field, substr does nothing. Only the joined key can exceed 256.
            want = upperAscii(want).substr(0, 256);
            ASSERT_EQ(perl[i].key, want) << "entry " << i;
        }
    }
}

}  // namespace

TEST(RoundTrip, LibraryWrittenRecordByRecordAndRebuilt) {
    TempDir dir;
    Engine::create(dir.file("liste.DBF"), listeFields());
    Engine e;
    // Deleted records stay visible, so visibleRecnos lists every record the index files hold and
    // can be compared with their dumps.
    e.settings().deletedHidden = false;
    Table& t = e.use(dir.file("liste.DBF"));
    for (const auto& o : kOrders) t.createIndex(dir.file(o[0]), o[1]);
    fillLibrary(t, 400);
    expectReadersAgree(t, dir.path());
    std::vector<std::vector<uint32_t>> before;
    for (int o = 1; o <= 7; ++o) {
        t.setOrder(o);
        before.push_back(t.visibleRecnos());
    }
    // The bulk build gives the same orders (equal keys in record order either way).
    t.reindex();
    expectReadersAgree(t, dir.path());
    for (int o = 1; o <= 7; ++o) {
        t.setOrder(o);
        EXPECT_EQ(t.visibleRecnos(), before[size_t(o - 1)]);
    }
    t.pack();
    expectReadersAgree(t, dir.path());
    // After pack no deleted record remains, so the visible count equals the record count.
    EXPECT_EQ(t.recCount(), t.countVisible());
}

TEST(RoundTrip, PlaylistNumbersAndDates) {
    TempDir dir;
    Engine::create(dir.file("playliste.DBF"), playlisteFields());
    Engine e;
    Table& t = e.use(dir.file("playliste.DBF"));
    t.createIndex(dir.file("playnr"), "playliste->nr");
    // Traced through the raise below: 5, 7, 8, 12, 40 and 900 become 6, 8, 9, 13, 41 and 901,
    // while 1, 2 and 3 stay. Sorted, that is the list expected further down.
    const int numbers[] = {5, 1, 12, 3, 900, 7, 2, 40, 8};
    for (int n : numbers) {
        t.append();
        t.putString("NAME", "Titel " + std::to_string(n));
        t.putNumber("NR", n);
    }
    t.go(2);
    t.putDate("DATUM", "20261214");
    // Inserting raises the numbers from a place on.
    for (uint32_t r : t.visibleRecnos()) {
        t.go(r);
        if (t.getNumber("NR") >= 5) t.putNumber("NR", t.getNumber("NR") + 1);
    }
    EXPECT_EQ(dbfreadDump(t.path()), ourDump(t, t.recCount()));
    std::string file = dir.file("playnr.ntx");
    EXPECT_EQ(problems(ntxdump("check", file)), std::vector<std::string>());
    std::vector<Entry> perl = perlKeys(file, "N");
    std::vector<uint32_t> ours = t.visibleRecnos();
    EXPECT_EQ(recnos(perl), ours);
    EXPECT_EQ(recnos(dumpKeys(file)), ours);
    std::vector<int> nrs;
    for (uint32_t r : ours) nrs.push_back(int(std::stod(t.peekRaw(r, "NR"))));
    EXPECT_EQ(nrs, (std::vector<int>{1, 2, 3, 6, 8, 9, 13, 41, 901}));
    std::vector<Entry> keys = dumpKeys(file);
    // Numeric keys are stored as zero-padded text: 1 becomes "00001" and 901 becomes "00901".
    EXPECT_EQ(keys.front().key, "00001");
    EXPECT_EQ(keys.back().key, "00901");
}

}  // namespace roundtrip_test
