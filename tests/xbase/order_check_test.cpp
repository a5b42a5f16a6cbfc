// The check of the controlling order's pages: every unsound page in the tree is found and
// reported (or, with repairs on, the file built anew), a sound file passes, whoever wrote it.
#include "xbase/xbase.h"
#include "xbase_testutil.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace order_check_test {

using namespace xbase;
using xbt::TempDir;

namespace {

const std::string kData = QV_TEST_DATA "/formats/";

// jname.ntx: root at 3072 (a branch of 4 keys), leaves at 1024, 2048, 4096, 5120 and 6144;
// its table jbox.dbf has 200 records, and the file agrees with it.
constexpr size_t kRoot = 3072;
constexpr size_t kLeaf = 2048;

uint32_t get16(const std::string& b, size_t off) { return uint8_t(b[off]) | uint32_t(uint8_t(b[off + 1])) << 8; }
uint32_t get32(const std::string& b, size_t off) { return get16(b, off) | get16(b, off + 2) << 16; }
void put16(std::string& b, size_t off, uint32_t v) {
    b[off] = char(v & 0xFF);
    b[off + 1] = char((v >> 8) & 0xFF);
}
void put32(std::string& b, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}
// The offset of item i of the page at page.
size_t item(const std::string& b, size_t page, int i) { return page + get16(b, page + 2 + 2 * size_t(i)); }

std::string junk(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

struct Case {
    const char* what;
    std::function<void(std::string&)> change;
    bool damaged;
};

const Case kCases[] = {
    // clang-format off
    {"as the other tool wrote it", [](std::string&) {}, false},
    {"a page of junk in the middle", [](std::string& b) { b.replace(kLeaf, 1024, junk(1024, 5)); }, true},
    {"too many keys on a leaf", [](std::string& b) { put16(b, kLeaf, 999); }, true},
    {"two slots on one item", [](std::string& b) { put16(b, kLeaf + 4, get16(b, kLeaf + 2)); }, true},
    {"a record number past the table", [](std::string& b) { put32(b, item(b, kLeaf, 3) + 4, 201); }, true},
    {"a record number zero", [](std::string& b) { put32(b, item(b, kLeaf, 0) + 4, 0); }, true},
    {"a child past the end", [](std::string& b) { put32(b, item(b, kRoot, 1), 1 << 24); }, true},
    {"a child off the page grid", [](std::string& b) { put32(b, item(b, kRoot, 1), 2000); }, true},
    {"a child pointing back to the root", [](std::string& b) { put32(b, item(b, kRoot, 2), kRoot); }, true},
    {"two children on one page", [](std::string& b) { put32(b, item(b, kRoot, 1), get32(b, item(b, kRoot, 0))); }, true},
    {"junk on a page outside the tree", [](std::string& b) { b += junk(1024, 7); }, false},
    // clang-format on
};

// jbox.dbf with x.ntx, a copy of jname.ntx that a first attach found agreeing with its table
// and closed cleanly, changed after that close: its marks still say it can be trusted.
struct Fixture {
    explicit Fixture(const Case& c) {
        xbt::writeAll(table, xbt::readAll(kData + "jbox.dbf"));
        xbt::writeAll(index, xbt::readAll(kData + "jname.ntx"));
        {
            Engine e;
            e.use(table).attachIndex(index);
        }
        std::string b = xbt::readAll(index);
        c.change(b);
        xbt::writeAll(index, b);
    }
    TempDir dir;
    std::string table = dir.file("jbox.dbf");
    std::string index = dir.file("x.ntx");
};

}  // namespace

TEST(OrderCheck, UnsoundPagesAreReportedWithTheFile) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Fixture fx(c);
        Engine e;
        Table& t = e.use(fx.table);
        t.attachIndex(fx.index);
        ASSERT_EQ(t.order(), 1);
        if (!c.damaged) {
            EXPECT_NO_THROW(t.checkOrder());
            continue;
        }
        try {
            t.checkOrder();
            ADD_FAILURE() << "not found";
        } catch (const Error& err) {
            EXPECT_EQ(err.kind(), Error::Kind::Damaged);
            EXPECT_EQ(err.file(), fx.index);
        }
    }
}

TEST(OrderCheck, WithRepairsOnADamagedFileIsBuiltAnewAndNamed) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Fixture fx(c);
        Engine e;
        e.settings().repairIndexes = true;
        Table& t = e.use(fx.table);
        t.attachIndex(fx.index);
        EXPECT_NO_THROW(t.checkOrder());
        EXPECT_EQ(t.rebuiltIndexes(), c.damaged ? std::vector<std::string>{fx.index} : std::vector<std::string>{});
        EXPECT_EQ(t.visibleRecnos().size(), t.countVisible());
    }
}

// Trees of several levels built by the engine, and the empty tree, pass; the natural order
// has nothing to check.
TEST(OrderCheck, TreesBuiltHerePass) {
    for (const int records : {0, 1, 3000}) {
        SCOPED_TRACE(records);
        TempDir dir;
        Engine e;
        Engine::create(dir.file("t.dbf"), xbt::listeFields());
        Table& t = e.use(dir.file("t.dbf"));
        for (int i = 0; i < records; ++i) {
            t.append();
            t.putString("NAME", "titel " + std::to_string((i * 7919) % records) + ".mp3");
        }
        EXPECT_NO_THROW(t.checkOrder());
        t.createIndex(dir.file("name.ntx"), "upper(name)");
        t.createIndex(dir.file("such.ntx"), "upper(name+pfad+titel+interpret+album+genre)");
        for (int order : {1, 2}) {
            t.setOrder(order);
            EXPECT_NO_THROW(t.checkOrder());
        }
        // And after inserts, which split pages where they fall.
        for (int i = 0; i < 500; ++i) {
            t.append();
            t.putString("NAME", "neu " + std::to_string(i * 31 % 500));
        }
        for (int order : {1, 2}) {
            t.setOrder(order);
            EXPECT_NO_THROW(t.checkOrder());
        }
    }
}

}  // namespace order_check_test
