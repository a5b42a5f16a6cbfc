// A record written field by field: its bytes reach the table file with every write, its keys
// reach the index files once, when the record is left or looked at through an order.
#include "xbase/xbase.h"
#include "xbase_readers.h"
#include "xbase_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace record_keys_test {

using namespace xbase;
using namespace xbt;

namespace {

bool holds(const std::vector<Entry>& keys, const std::string& keyStart, uint32_t recno) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](const Entry& e) { return e.recno == recno && e.key.rfind(keyStart, 0) == 0; });
}

// A table NAME, TITEL with the orders UPPER(NAME) and the join UPPER(NAME+TITEL).
struct Library {
    TempDir dir;
    Engine e;
    Table* t = nullptr;
    Library() {
        Engine::create(dir.file("t.dbf"), {{"NAME", 'C', 20, 0}, {"TITEL", 'C', 20, 0}});
        t = &e.use(dir.file("t.dbf"), "T", 1);
        t->createIndex(dir.file("tname"), "upper(t->name)");
        t->createIndex(dir.file("tsuch"), "upper(t->name+t->titel)");
        for (const char* n : {"delta", "alpha", "charlie"}) {
            t->append();
            t->putString("NAME", n);
            t->putString("TITEL", "x");
        }
        t->setOrder(1);
        t->goTop();
    }
    std::string name() const { return dir.file("tname.ntx"); }
    std::string such() const { return dir.file("tsuch.ntx"); }
};

}  // namespace

TEST(RecordKeys, EveryWayOfLeavingOrLookingThroughAnOrderWritesTheKeys) {
    struct Case {
        const char* what;
        std::function<void(Engine&, Table&, const TempDir&)> act;
    } cases[] = {
        {"go", [](Engine&, Table& t, const TempDir&) { t.go(1); }},
        {"go to the same record", [](Engine&, Table& t, const TempDir&) { t.go(t.recno()); }},
        {"skip", [](Engine&, Table& t, const TempDir&) { t.skip(); }},
        {"skip back", [](Engine&, Table& t, const TempDir&) { t.skip(-1); }},
        {"first", [](Engine&, Table& t, const TempDir&) { t.goTop(); }},
        {"last", [](Engine&, Table& t, const TempDir&) { t.goBottom(); }},
        {"seek", [](Engine&, Table& t, const TempDir&) { t.seek("ALPHA"); }},
        {"wildcard seek", [](Engine&, Table& t, const TempDir&) { t.wildSeek("*Q*"); }},
        {"another order", [](Engine&, Table& t, const TempDir&) { t.setOrder(2); }},
        {"append", [](Engine&, Table& t, const TempDir&) { t.append(); }},
        {"count", [](Engine&, Table& t, const TempDir&) { t.countVisible(); }},
        {"rows of a grid", [](Engine&, Table& t, const TempDir&) { t.visibleRecnos(); }},
        {"locate", [](Engine&, Table& t, const TempDir&) { t.locate([](const Table&) { return false; }); }},
        {"evaluate", [](Engine&, Table& t, const TempDir&) { t.evaluate([](Table&) {}); }},
        {"copy", [](Engine&, Table& t, const TempDir& d) { t.copyTo(d.file("kopie.dbf")); }},
        {"detach", [](Engine&, Table& t, const TempDir&) { t.detachIndexes(); }},
        {"close", [](Engine& e, Table&, const TempDir&) { e.close(1); }},
        {"close all", [](Engine& e, Table&, const TempDir&) { e.closeAll(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Library lib;
        Table& t = *lib.t;
        ASSERT_TRUE(t.seek("DELTA"));
        const uint32_t r = t.recno();
        t.putString("NAME", "echo");
        t.putString("TITEL", "quebec");
        // The record itself is in the table file at once.
        const std::string table = readAll(lib.dir.file("t.dbf"));
        EXPECT_NE(table.find("echo                quebec"), std::string::npos);

        c.act(lib.e, t, lib.dir);
        const std::vector<Entry> name = dumpKeys(lib.name()), such = dumpKeys(lib.such());
        EXPECT_TRUE(holds(name, "ECHO ", r));
        EXPECT_FALSE(holds(name, "DELTA", r));
        EXPECT_TRUE(holds(such, "ECHO                QUEBEC", r));
        EXPECT_EQ(such.size(), 3u);
    }
}

TEST(RecordKeys, AnAppendedRecordGoesIntoEachOrderOnceWithTheFieldsWrittenByThen) {
    Library lib;
    Table& t = *lib.t;
    t.append();
    const uint32_t r = t.recno();
    t.putString("NAME", "bravo");
    t.putString("TITEL", "two");
    t.putString("NAME", "Bravo");  // written twice: still one key
    t.append();                    // a record left without any write keeps its blank keys
    t.goTop();
    const std::vector<Entry> name = dumpKeys(lib.name()), such = dumpKeys(lib.such());
    ASSERT_EQ(name.size(), 5u);
    EXPECT_EQ(name[0].recno, r + 1);  // the blank key sorts first
    EXPECT_EQ(name[0].key, std::string(20, ' '));
    EXPECT_TRUE(holds(name, "BRAVO", r));
    EXPECT_TRUE(holds(such, "BRAVO               TWO", r));
    EXPECT_EQ(std::count_if(such.begin(), such.end(), [&](const Entry& e) { return e.recno == r; }), 1);
    EXPECT_EQ(t.visibleRecnos(), (std::vector<uint32_t>{r + 1, 2, r, 3, 1}));
}

// A key changed and changed back within one visit stays where it was among equal keys; a key
// that changed goes after the keys equal to it.
TEST(RecordKeys, EqualKeysKeepTheirPlaceUnlessTheKeyChanged) {
    TempDir dir;
    xbt::makeNames(dir.file("t.dbf"), {"other", "same", "same"});
    Engine e;
    Table& t = e.use(dir.file("t.dbf"));
    t.createIndex(dir.file("tn"), "upper(name)");
    t.go(1);
    t.putString("NAME", "x");
    t.putString("NAME", "Same");
    t.goTop();
    EXPECT_EQ(t.visibleRecnos(), (std::vector<uint32_t>{2, 3, 1}));
    t.go(2);
    t.putString("NAME", "x");
    t.putString("NAME", "same");
    t.goTop();
    EXPECT_EQ(t.visibleRecnos(), (std::vector<uint32_t>{2, 3, 1}));
}

}  // namespace record_keys_test
