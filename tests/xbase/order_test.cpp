// Orders: key maintenance against a model, seek, soft seek, wildcard seek, the 256 cut.
#include "xbase/xbase.h"
#include "xbase_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace order_test {

using namespace xbase;
using xbt::TempDir;

namespace {

// Runs the checking script with a subcommand ("check", "hdr" or "keys") on one index file. The
// tests search whatever xbt::run returns as text.
std::string ntxdump(const std::string& cmd, const std::string& file) {
    return xbt::run("/usr/bin/python3 '" QV_TEST_DATA "/formats/ntxdump.py' " + cmd + " '" + file + "'");
}

// The model of an order: record numbers in key order, a new or changed key after equal keys.
struct Model {
    // Kept sorted by key; for equal keys the entry inserted last comes last.
    std::vector<std::pair<std::string, uint32_t>> seq;
    void insert(const std::string& k, uint32_t r) {
        // upper_bound places the new entry after every equal key. For example, keys A(2), B(5)
        // plus B for record 7 give A(2), B(5), B(7).
        auto it = std::upper_bound(seq.begin(), seq.end(), k,
                                   [](const std::string& a, const auto& e) { return a < e.first; });
        seq.insert(it, {k, r});
    }
    void erase(uint32_t r) {
        // Every change erases before it inserts, so each record number appears at most once.
        seq.erase(std::find_if(seq.begin(), seq.end(), [&](const auto& e) { return e.second == r; }));
    }
    std::vector<uint32_t> recnos() const {
        std::vector<uint32_t> out;
        for (const auto& e : seq) out.push_back(e.second);
        return out;
    }
};

// Pads with blanks to n, then cuts to n: "ab" at 4 gives "ab  ", and "abcdef" at 4 gives "abcd".
std::string pad(std::string s, size_t n) {
    if (s.size() < n) s.append(n - s.size(), ' ');
    s.resize(n);
    return s;
}

}  // namespace

// Long keys give few keys per page, so a few hundred records split, join and share pages
// at every level.
TEST(Order, KeysFollowAppendsAndChangesLikeTheModel) {
    // The first pass draws from only 18 two-letter values, so many keys are equal. The second pass
    // gives each append its own scattered value, so appends do not arrive in key order.
    for (bool duplicates : {true, false}) {
        SCOPED_TRACE(duplicates ? "with equal keys" : "unique keys");
        TempDir dir;
        Engine::create(dir.file("t.dbf"), {{"K", 'C', 100, 0}, {"N", 'N', 6, 0}});
        Engine e;
        e.settings().deletedHidden = false;
        Table& t = e.use(dir.file("t.dbf"));
        // Order 1 is upper(k), order 2 is n, matching the setOrder calls below.
        t.createIndex(dir.file("tk"), "upper(t->k)");
        t.createIndex(dir.file("tn"), "n");
        Model mk;
        std::mt19937 rng(7);
        int serial = 0;
        auto value = [&]() {
            if (duplicates) return std::string(1, char('a' + rng() % 6)) + std::string(1, char('a' + rng() % 3));
            return "k" + std::to_string(100000 + serial++ * 7919 % 100003);
        };
        for (int step = 0; step < 1500; ++step) {
            uint32_t n = t.recCount();
            // Until there are 20 records every step appends. After that one step in three, on
            // average, rewrites a random existing record instead.
            if (n < 20 || rng() % 3 != 0) {
                std::string v = value();
                t.append();
                // A fresh record's key is 100 blanks, so the model files it there first, then
                // moves it when the name is written, as the order must.
                mk.insert(pad(std::string(100, ' '), 100), t.recno());
                t.putString("K", v);
                mk.erase(t.recno());
                mk.insert(pad(upperAscii(v), 100), t.recno());
                // N is a whole number in -1000..999.
                t.putNumber("N", double(int(rng() % 2000) - 1000));
            } else {
                uint32_t r = 1 + rng() % n;
                t.go(r);
                std::string v = value();
                std::string old = upperAscii(t.getString("K"));
                t.putString("K", v);
                // The model moves a record only when its upper-cased, padded key really changes. A
                // rewrite to an equal key must leave it in place among its equals.
                if (old != pad(upperAscii(v), 100)) {
                    mk.erase(r);
                    mk.insert(pad(upperAscii(v), 100), r);
                }
            }
        }
        t.setOrder(1);
        // ASSERT, because the walks below assume this order is right.
        ASSERT_EQ(t.visibleRecnos(), mk.recnos());
        // Backward walk is the exact reverse.
        std::vector<uint32_t> back;
        // Walks from the last key back to the first; the result reversed must equal the forward
        // order.
        for (t.goBottom(); !t.bof(); t.skip(-1)) back.push_back(t.recno());
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, mk.recnos());

        t.setOrder(2);
        std::vector<double> nums;
        for (uint32_t r : t.visibleRecnos()) nums.push_back(std::stod(t.peekRaw(r, "N")));
        EXPECT_TRUE(std::is_sorted(nums.begin(), nums.end()));
        // No record is deleted, so order 2 must list every record.
        EXPECT_EQ(nums.size(), t.recCount());

        // With equal keys only the count and the absence of three specific reports are demanded.
        // The final OK line is required only when every key is unique.
        std::string chk = ntxdump("check", dir.file("tk.ntx"));
        EXPECT_NE(chk.find("keys=" + std::to_string(t.recCount())), std::string::npos) << chk;
        if (!duplicates) {
            EXPECT_NE(chk.find("\nOK"), std::string::npos) << chk;
        }
        EXPECT_EQ(chk.find("not a permutation"), std::string::npos) << chk;
        EXPECT_EQ(chk.find("different depths"), std::string::npos) << chk;
        EXPECT_EQ(chk.find("duplicate record"), std::string::npos) << chk;
        std::string chkn = ntxdump("check", dir.file("tn.ntx"));
        EXPECT_NE(chkn.find("\nOK"), std::string::npos) << chkn;

        // A rebuild gives the same order where equal keys were in record order.
        t.reindex();
        t.setOrder(2);
        std::vector<double> again;
        for (uint32_t r : t.visibleRecnos()) again.push_back(std::stod(t.peekRaw(r, "N")));
        // The rebuild must give the same sequence of N values as the keys maintained step by step.
        EXPECT_EQ(again, nums);
        EXPECT_NE(ntxdump("check", dir.file("tk.ntx")).find("\nOK"), std::string::npos);
    }
}

TEST(Order, ShrinkingToEmptyAndGrowingAgainKeepsAValidTree) {
    TempDir dir;
    Engine::create(dir.file("t.dbf"), {{"K", 'C', 120, 0}});
    Engine e;
    Table& t = e.use(dir.file("t.dbf"));
    t.createIndex(dir.file("tk"), "k");
    for (int i = 0; i < 300; ++i) {
        t.append();
        // 37 and 300 share no factor, so i from 0 to 299 yields each of 1000..1299 once, out of
        // order; i = 1 gives v1037.
        t.putString("K", "v" + std::to_string(1000 + (i * 37) % 300));
    }
    // Every key moves to the end of the order, one by one: pages empty out on the left.
    for (uint32_t r = 1; r <= 300; ++r) {
        t.go(r);
        // Every z key sorts after every v key, and the new values rise with r. So each change
        // moves one key to the right end, and the final order equals record order, hence records 1
        // and 300 at top and bottom.
        t.putString("K", "z" + std::to_string(1000 + r));
    }
    std::string chk = ntxdump("check", dir.file("tk.ntx"));
    EXPECT_NE(chk.find("keys=300"), std::string::npos) << chk;
    EXPECT_NE(chk.find("\nOK"), std::string::npos) << chk;
    // Pages given up are on the free list, none is lost.
    EXPECT_NE(chk.find("unreferenced=[]"), std::string::npos) << chk;
    EXPECT_EQ(t.visibleRecnos().size(), 300u);
    t.goTop();
    EXPECT_EQ(t.recno(), 1u);
    t.goBottom();
    EXPECT_EQ(t.recno(), 300u);
}

class SeekTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Records 1 to 7 carry these names; record 5 has an empty name. The numeric cases below
        // find record k under key k.
        xbt::makeNames(dir.file("t.dbf"), {"Beatles", "abba", "ABBA", "Queen", "", "Abbey", "queen2"});
        t = &e.use(dir.file("t.dbf"));
        t->createIndex(dir.file("tn"), "upper(name)");
        t->createIndex(dir.file("tnr"), "nr");
        t->setOrder(1);
    }
    TempDir dir;
    Engine e;
    Table* t = nullptr;
};

TEST_F(SeekTest, ExactAndSoft) {
    // Keys in order: "" (5), ABBA (2), ABBA (3), ABBEY (6), BEATLES (1), QUEEN (4), QUEEN2 (7)
    struct Case {
        const char* key;
        bool soft;
        bool found;
        // There are seven records, so 8 is one past the last.
        uint32_t recno;  // 8 = end-of-table record
    } cases[] = {
        {"ABBA", false, true, 2},        {"ABB", false, true, 2},    {"ABBE", false, true, 6},
        {"abba", false, false, 8},       {"ABC", false, false, 8},   {"ABC", true, false, 1},
        {"QUEEN", false, true, 4},       {"QUEEN2", false, true, 7}, {"QUEEN3", true, false, 8},
        {"ZZZ", true, false, 8},         {"", false, true, 5},       {"BEATLES  x", false, false, 8},
        {"BEATLES    ", false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.soft ? " soft" : ""));
        t->goTop();
        // A seek matches a key's leading bytes ("ABB" finds ABBA) and compares case as given
        // ("abba" fails because the keys are upper-cased). A failed soft seek stops at the next
        // greater key, as "ABC" lands on BEATLES.
        EXPECT_EQ(t->seek(c.key, c.soft), c.found);
        EXPECT_EQ(t->found(), c.found);
        EXPECT_EQ(t->recno(), c.recno);
        EXPECT_EQ(t->eof(), c.recno == 8);
    }
    // A key longer than the key length is cut to it.
    EXPECT_TRUE(t->seek("BEATLES   and more"));
    EXPECT_EQ(t->recno(), 1u);
}

TEST_F(SeekTest, NumericOrder) {
    t->setOrder(2);
    struct Case {
        double key;
        bool soft;
        bool found;
        uint32_t recno;
    } cases[] = {{3, false, true, 3}, {7, false, true, 7},  {8, false, false, 8},
                 {0, true, false, 1}, {-1, true, false, 1}, {-1, false, false, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(t->seek(c.key, c.soft), c.found);
        EXPECT_EQ(t->recno(), c.recno);
    }
    // A string seek is compared with the key's bytes as they are, here the number right-aligned
    // with blanks.
    EXPECT_TRUE(t->seek(std::string("    4")));
    EXPECT_EQ(t->recno(), 4u);
    t->go(2);
    t->putNumber("NR", -18);
    EXPECT_TRUE(t->seek(-18.0));
    EXPECT_EQ(t->recno(), 2u);
    t->goTop();
    EXPECT_EQ(t->recno(), 2u);  // negative numbers sort first
}

TEST_F(SeekTest, WildcardSeekContinuesAfterTheCurrentKey) {
    // Order: "" (5), ABBA (2), ABBA (3), ABBEY (6), BEATLES (1), QUEEN (4), QUEEN2 (7)
    struct Case {
        const char* what;
        uint32_t start;  // record to start on; 0: end-of-table record
        const char* pattern;
        bool found;
        uint32_t recno;
    } cases[] = {
        {"own key is not tested", 2, "ABBA", true, 3},
        {"from the first", 5, "ABBA", true, 2},
        {"star any run", 5, "*EY", true, 6},
        {"question mark one byte", 5, "?BB?Y", true, 6},
        {"case matters", 5, "*abba*", false, 0},
        {"trailing bytes allowed", 5, "QUEEN", true, 4},
        {"anchored at the start", 5, "UEEN", false, 0},
        {"star then text", 4, "*EEN*", true, 7},
        {"nothing after", 7, "*", false, 0},
        {"from the end-of-table record", 0, "*", false, 0},
        {"blank key padded", 6, "*N ", true, 4},
        {"consecutive stars", 5, "**T**S", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // go(0) puts the table on the end-of-table record. From there, and from the last key,
        // nothing is left to test.
        t->go(c.start);
        EXPECT_EQ(t->wildSeek(c.pattern), c.found);
        EXPECT_EQ(t->found(), c.found);
        // On a miss the table ends on the end-of-table record with eof set.
        EXPECT_EQ(t->recno(), c.found ? c.recno : 8u);
        EXPECT_EQ(t->eof(), !c.found);
    }
    // Deleted records are passed over.
    t->go(3);
    t->deleteRecord();
    t->go(2);
    // Starting after ABBA (2), the next ABBA (3) is deleted and passed over, so ABBEY (6) is the
    // first match.
    EXPECT_TRUE(t->wildSeek("AB*"));
    EXPECT_EQ(t->recno(), 6u);
}

TEST_F(SeekTest, WalkWithWildcardSeekFindsEveryMatchOnce) {
    // As the library's search does: test the first record, then continue.
    std::vector<uint32_t> hits;
    t->goTop();
    const std::string pattern = "*E*";
    // wildSeek never tests the current key, so the first record is checked by hand. It is record 5
    // with the empty name, so the hits begin at ABBEY.
    if (t->getString("NAME").find('E') != std::string::npos) hits.push_back(t->recno());
    while (t->wildSeek(pattern)) hits.push_back(t->recno());
    EXPECT_EQ(hits, (std::vector<uint32_t>{6, 1, 4, 7}));
    EXPECT_TRUE(t->eof());
}

TEST(Order, LibrarySearchKeyIsCutAt256) {
    TempDir dir;
    Engine::create(dir.file("liste.DBF"), xbt::listeFields());
    Engine e;
    Table& t = e.use(dir.file("liste.DBF"));
    // Six fields joined and upper-cased; the order's key keeps only the first 256 bytes.
    const std::string such = "upper(liste->name+liste->pfad+liste->titel+liste->interpret+liste->album+liste->genre)";
    t.createIndex(dir.file("such"), such);
    auto add = [&](const std::string& name, const std::string& pfad, const std::string& titel) {
        t.append();
        t.putString("NAME", name);
        t.putString("PFAD", pfad);
        t.putString("TITEL", titel);
    };
    add("aaa.mp3", "/x", "");
    add("abba.mp3", std::string(150, 'p') + "gold/x", "Waterloo");  // GOLD at 250..253 of the key
    add("zz.mp3", std::string(160, 'p') + "gold", "");              // GOLD past the cut
    EXPECT_EQ(t.orderKeyExpression(1), such);

    std::string hdr = ntxdump("hdr", dir.file("such.ntx"));
    EXPECT_NE(hdr.find("key_size     256"), std::string::npos) << hdr;
    // A 256-byte key leaves room for two items per page, per the header dump.
    EXPECT_NE(hdr.find("max_item     2 "), std::string::npos) << hdr;
    EXPECT_NE(hdr.find("half_page    1 "), std::string::npos) << hdr;
    EXPECT_NE(hdr.find(such), std::string::npos);

    t.goTop();
    ASSERT_EQ(t.recno(), 1u);
    EXPECT_TRUE(t.wildSeek("*GOLD*"));
    EXPECT_EQ(t.recno(), 2u);
    // No second match: record 3's GOLD lies past the cut.
    EXPECT_FALSE(t.wildSeek("*GOLD*"));
    t.goTop();
    // WATERLOO is in the title field, which starts beyond byte 256, so no key holds it.
    EXPECT_FALSE(t.wildSeek("*WATERLOO*"));
    t.goTop();
    // The search starts after record 1, so record 2 matches: "ABBA.MP3" followed by a blank byte,
    // which ? accepts.
    EXPECT_TRUE(t.wildSeek("*A.MP3?*"));  // a match may run from the name's blanks into the folder
    EXPECT_EQ(t.recno(), 2u);

    std::string keys = ntxdump("keys", dir.file("such.ntx"));
    // The dump shows record 2's key ending in the folder's last bytes, proving the cut falls right
    // after them.
    EXPECT_NE(keys.find("PPPPGOLD/X' rec=2"), std::string::npos) << keys;
    EXPECT_EQ(keys.find("WATERLOO"), std::string::npos);
}

}  // namespace order_test
