// A field given new values in many records in one pass: the table and its index files end as
// the same changes made record by record leave them, over runs of records read and written
// whole, and only the orders on the field are built anew.
#include "logic/tabledefs.h"
#include "xbase/xbase.h"
#include "xbase_testutil.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace rewrite_field_test {

using namespace xbase;
using namespace xbt;

namespace {

// More than fit into one run of the pass (half a megabyte of records).
constexpr int kRecords = 2500;

// The folder's new value, or nothing to keep it.
using NewFolder = std::function<std::optional<std::string>(int record, const std::string& pfad)>;

// The library with its seven orders, name in control, every 7th record deleted.
Table& makeLibrary(Engine& e, const TempDir& dir) {
    Engine::create(dir.file("liste.dbf"), listeFields());
    Table& t = e.use(dir.file("liste.dbf"), "LISTE", 1);
    for (int i = 1; i <= kRecords; ++i) {
        t.append();
        t.putString("NAME", "Lied " + std::to_string(i * 7919 % kRecords) + ".mp3");
        t.putString("PFAD", "/mnt/alt/Band " + std::to_string(i % 37));
        t.putString("TITEL", "Titel " + std::to_string(i % 50));
        if (i % 7 == 0) t.deleteRecord();
    }
    for (const auto& o : qv::kLibraryIndexes) t.createIndex(dir.file(o.file), o.expression);
    t.setOrder(qv::kOrderName);
    t.go(kRecords / 2);
    return t;
}

// The changes made one by one, as a command would with putString while the orders are held.
void oneByOne(Table& t, const NewFolder& change) {
    const int was = t.order();
    t.setOrder(0);
    t.holdOrders();
    for (uint32_t r = 1; r <= t.recCount(); ++r) {
        t.go(r);
        if (t.deleted()) continue;
        if (const auto now = change(int(r), t.getTrimmed("PFAD"))) t.putString("PFAD", *now);
    }
    t.releaseOrders();
    t.setOrder(was);
}

void inOnePass(Table& t, const NewFolder& change) {
    int r = 0;
    t.rewriteField("PFAD", [&](bool deleted, std::string_view stored) -> std::optional<std::string> {
        ++r;
        if (deleted) return std::nullopt;
        return change(r, std::string(trimBlanks(stored)));
    });
}

// The bytes of an index file that its contents decide (not its change counter and marks).
std::string contents(const std::string& file) {
    std::string b = readAll(file);
    if (b.size() >= 1024) {
        b.replace(2, 2, 2, '\0');
        b.replace(992, 32, 32, '\0');
    }
    return b;
}

struct Outcome {
    std::string table;
    std::vector<std::string> orders;
    uint32_t current = 0;
    int order = 0;
};

Outcome changed(void (*how)(Table&, const NewFolder&), const NewFolder& change) {
    TempDir dir;
    Outcome out;
    {
        Engine e;
        Table& t = makeLibrary(e, dir);
        how(t, change);
        out.current = t.recno();
        out.order = t.order();
        t.sync();
    }
    out.table = readAll(dir.file("liste.dbf"));
    for (const auto& o : qv::kLibraryIndexes) out.orders.push_back(contents(dir.file(std::string(o.file) + ".ntx")));
    return out;
}

std::string moved(const std::string& pfad) { return "/mnt/neu" + pfad.substr(8); }

struct Case {
    const char* what;
    NewFolder change;
};

const Case kCases[] = {
    {"every record", [](int, const std::string& p) { return std::optional<std::string>(moved(p)); }},
    {"every third record",
     [](int r, const std::string& p) { return r % 3 ? std::nullopt : std::optional<std::string>(moved(p)); }},
    {"only the last record",
     [](int r, const std::string& p) { return r < kRecords ? std::nullopt : std::optional<std::string>(moved(p)); }},
    {"values cut to the field",
     [](int, const std::string& p) { return std::optional<std::string>(p + std::string(300, 'x')); }},
    {"the same values again", [](int, const std::string& p) { return std::optional<std::string>(p); }},
    {"no record", [](int, const std::string&) { return std::optional<std::string>(); }},
};

}  // namespace

TEST(RewriteField, EndsAsTheChangesMadeOneByOneDo) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Outcome want = changed(oneByOne, c.change);
        const Outcome got = changed(inOnePass, c.change);
        EXPECT_TRUE(got.table == want.table);
        ASSERT_EQ(got.orders.size(), want.orders.size());
        for (size_t i = 0; i < want.orders.size(); ++i)
            EXPECT_TRUE(got.orders[i] == want.orders[i]) << qv::kLibraryIndexes[i].file;
        // The current record stays where it was; the order too.
        EXPECT_EQ(got.current, uint32_t(kRecords / 2));
        EXPECT_EQ(got.order, want.order);
    }
}

TEST(RewriteField, BuildsOnlyTheOrdersOnTheFieldAndTheyAgreeWithTheTable) {
    TempDir dir;
    Engine e;
    Table& t = makeLibrary(e, dir);
    t.sync();
    std::vector<std::string> before;
    for (const auto& o : qv::kLibraryIndexes) before.push_back(readAll(dir.file(std::string(o.file) + ".ntx")));
    // Deleted records too: the pass leaves them to the caller.
    t.rewriteField("PFAD", [](bool, std::string_view stored) {
        return std::optional<std::string>(moved(std::string(trimBlanks(stored))));
    });
    t.sync();
    for (size_t i = 0; i < before.size(); ++i) {
        const std::string file = qv::kLibraryIndexes[i].file;
        const bool onFolder = file == "pfad" || file == "such";
        // A file not built anew keeps its pages; only its header may differ.
        EXPECT_EQ(readAll(dir.file(file + ".ntx")).substr(1024) == before[i].substr(1024), !onFolder) << file;
    }
    // Seeks on the rebuilt order find the new folders, none the old.
    t.setOrder(qv::kOrderPfad);
    EXPECT_TRUE(t.seek("/MNT/NEU/BAND 5"));
    EXPECT_EQ(t.getTrimmed("PFAD"), "/mnt/neu/Band 5");
    EXPECT_FALSE(t.seek("/MNT/ALT"));
}

}  // namespace rewrite_field_test
