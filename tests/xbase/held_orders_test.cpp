// Orders held back during a long run of appends: the controlling order answers from its file
// and from memory, the files are rebuilt at the end, and what they hold then is what keeping
// them would have given.
#include "logic/tabledefs.h"
#include "support/file_limit.h"
#include "xbase/xbase.h"
#include "xbase_readers.h"
#include "xbase_testutil.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace held_orders_test {

using namespace xbase;
using namespace xbt;

namespace {

// The library's seven orders, as the program attaches them.
const auto& kOrders = qv::kLibraryIndexes;

// A library with a few records and its seven orders, order name in control.
Table& openLibrary(Engine& e, const TempDir& dir, bool fresh) {
    if (fresh) Engine::create(dir.file("liste.dbf"), listeFields());
    Table& t = e.use(dir.file("liste.dbf"), "LISTE", 1);
    for (const auto& o : kOrders) {
        if (fresh)
            t.createIndex(dir.file(o.file), o.expression);
        else
            t.attachIndex(dir.file(o.file));
    }
    t.setOrder(qv::kOrderName);
    return t;
}

// An import: a seek on name per file, then the record appended and written field by field.
// The same name comes twice, so that the second is passed over by the seek.
int importFiles(Table& t, int files) {
    int appended = 0;
    for (int i = 0; i < files; ++i) {
        const int n = i % 97 == 96 ? i - 1 : i;
        const std::string name = "Titel " + std::to_string(n * 7919 % 1000) + "-" + std::to_string(n) + ".mp3";
        std::string key = upperAscii(name);
        key.resize(100, ' ');
        if (t.seek(key)) continue;
        t.append();
        t.putString("NAME", name);
        t.putString("PFAD", "/musik/Interpret " + std::to_string(n % 13));
        t.putString("TITEL", "Titel " + std::to_string(n % 50));
        t.putString("INTERPRET", "Interpret " + std::to_string(n % 13));
        if (n % 3) t.putString("ALBUM", "Album " + std::to_string(n % 5));
        t.putString("GENRE", n % 4 ? "Pop" : "Unbekannt");
        ++appended;
    }
    return appended;
}

// The bytes of an index file that its contents decide: the header's change counter and the
// program's own marks at its end say how the file was reached, not what it holds.
std::string contents(const std::string& file) {
    std::string b = readAll(file);
    if (b.size() >= 1024) {
        b.replace(2, 2, 2, '\0');
        b.replace(992, 32, 32, '\0');
    }
    return b;
}

std::string orderFiles(const TempDir& dir) {
    std::string all;
    for (const auto& o : kOrders) all += contents(dir.file(std::string(o.file) + ".ntx")) + "|";
    return all;
}

// Whether an order's file holds exactly one key per record, in the engine's order.
void expectAgrees(Table& t, const TempDir& dir, int order) {
    SCOPED_TRACE(kOrders[order - 1].file);
    t.setOrder(order);
    const std::vector<uint32_t> visible = t.visibleRecnos();
    const std::vector<Entry> keys = dumpKeys(dir.file(std::string(kOrders[order - 1].file) + ".ntx"));
    EXPECT_EQ(keys.size(), t.recCount());
    std::vector<uint32_t> inFile;
    for (const Entry& k : keys) {
        t.go(k.recno);
        if (!t.deleted()) inFile.push_back(k.recno);
    }
    EXPECT_EQ(inFile, visible);
}

// Records appended during a hold, then a read through the order whose release finds no room
// (a full disk): the grown index files do not fit.
void holdAndRefuseRelease(Table& t) {
    importFiles(t, 20);
    t.holdOrders();
    importFiles(t, 200);
    qvtest::FileSizeLimit limit(1024);
    t.goTop();
}

}  // namespace

TEST(HeldOrders, AnImportThatHoldsTheOrdersEndsWithTheSameFilesAsOneThatKeepsThem) {
    TempDir kept, held;
    int keptCount = 0, heldCount = 0;
    {
        Engine e;
        Table& t = openLibrary(e, kept, true);
        keptCount = importFiles(t, 300);
        t.reindex();
    }
    {
        Engine e;
        Table& t = openLibrary(e, held, true);
        t.holdOrders();
        heldCount = importFiles(t, 300);
        t.reindex();
        // Nothing is held any more: a change reaches every order at once.
        t.go(5);
        const std::string genre = t.getString("GENRE");
        t.putString("GENRE", "Jazz");
        t.goTop();
        t.setOrder(qv::kOrderGenre);
        ASSERT_TRUE(t.seek("JAZZ"));
        EXPECT_EQ(t.recno(), 5u);
        t.go(5);
        t.putString("GENRE", genre);
        t.reindex();
    }
    EXPECT_EQ(heldCount, keptCount);
    for (const auto& o : kOrders) {
        SCOPED_TRACE(o.file);
        const std::string file = std::string(o.file) + ".ntx";
        EXPECT_EQ(ntxdump("keys", held.file(file)), ntxdump("keys", kept.file(file)));
        EXPECT_EQ(contents(held.file(file)), contents(kept.file(file)));
    }
}

// While held, the controlling order answers seeks and whole-order reads from its file and
// the new keys kept in memory: every answer is the one a kept order gives, and its file
// waits like the others. A change to a record from before the hold, or any other reading
// through the order, brings the orders up to date first.
TEST(HeldOrders, TheControllingOrderAnswersAsIfKeptWhileItsFileWaits) {
    TempDir keptDir, heldDir;
    Engine ek, eh;
    Table& kept = openLibrary(ek, keptDir, true);
    Table& held = openLibrary(eh, heldDir, true);
    importFiles(kept, 30);
    importFiles(held, 30);
    held.holdOrders();
    const std::string nameBefore = contents(heldDir.file("name.ntx"));
    const uint32_t firstNew = held.recCount() + 1;

    std::mt19937 rng(5);
    // Names of records from before the hold come again, so that file and memory hold equal keys.
    const std::string names[] = {"Titel 1",
                                 "titel 10",
                                 "Titel 2",
                                 "ABBA",
                                 "abba",
                                 "Zebra",
                                 "Titel 1 (2)",
                                 "\xC4rger",
                                 held.getTrimmed("NAME"),
                                 (held.go(7), held.getTrimmed("NAME"))};
    auto both = [&](const std::function<void(Table&)>& op) {
        op(kept);
        op(held);
    };
    auto sameSeek = [&](const std::string& key, bool soft) {
        SCOPED_TRACE("seek " + key + (soft ? " soft" : ""));
        const bool fk = kept.seek(key, soft), fh = held.seek(key, soft);
        EXPECT_EQ(fh, fk);
        EXPECT_EQ(held.recno(), kept.recno());
        EXPECT_EQ(held.eof(), kept.eof());
    };
    for (int step = 0; step < 600 && !HasFailure(); ++step) {
        const std::string name = names[rng() % std::size(names)] + (rng() % 3 ? "" : std::to_string(rng() % 40));
        switch (rng() % 6) {
        case 0:
        case 1: both([&](Table& t) { t.appendRecord({{"NAME", name}, {"PFAD", "/musik"}, {"GENRE", "Pop"}}); }); break;
        case 2:
            both([&](Table& t) {
                t.append();
                t.putString("NAME", name);
            });
            break;
        case 3: {
            // A record appended during the hold: deleted, or given another name.
            if (held.recCount() < firstNew) break;
            const uint32_t r = firstNew + uint32_t(rng() % (held.recCount() - firstNew + 1));
            if (rng() % 2)
                both([&](Table& t) {
                    t.go(r);
                    t.deleteRecord();
                });
            else
                both([&](Table& t) {
                    t.go(r);
                    t.putString("NAME", name + " neu " + std::to_string(step));
                });
            break;
        }
        default: sameSeek(upperAscii(name).substr(0, 1 + rng() % 8), rng() % 2 == 0); break;
        }
        if (step % 50 == 0) {
            EXPECT_EQ(held.visibleRecnos(), kept.visibleRecnos());
        }
    }
    EXPECT_EQ(held.visibleRecnos(), kept.visibleRecnos());
    EXPECT_EQ(contents(heldDir.file("name.ntx")), nameBefore);

    // A record from before the hold changes its name: the orders are brought up to date.
    both([](Table& t) {
        t.go(3);
        t.putString("NAME", "Aaa zuerst");
    });
    expectAgrees(held, heldDir, 1);
    sameSeek("AAA", false);
    std::vector<uint32_t> walkKept, walkHeld;
    for (kept.goTop(); !kept.eof(); kept.skip()) walkKept.push_back(kept.recno());
    for (held.goTop(); !held.eof(); held.skip()) walkHeld.push_back(held.recno());
    EXPECT_EQ(walkHeld, walkKept);
}

// Every way out of holding leaves each order agreeing with its table.
TEST(HeldOrders, EveryWayOfReleasingBringsTheOrdersUpToDate) {
    struct Case {
        const char* what;
        std::function<void(Engine&, Table&)> release;
    } cases[] = {
        {"rebuild", [](Engine&, Table& t) { t.reindex(); }},
        {"release", [](Engine&, Table& t) { t.releaseOrders(); }},
        {"choosing a held order",
         [](Engine&, Table& t) {
             for (int o = 2; o <= 7; ++o) t.setOrder(o);
         }},
        {"pack", [](Engine&, Table& t) { t.pack(); }},
        {"first record", [](Engine&, Table& t) { t.goTop(); }},
        {"skip", [](Engine&, Table& t) { t.skip(); }},
        {"wildcard seek", [](Engine&, Table& t) { t.wildSeek("*X*"); }},
        {"a record from before the hold renamed",
         [](Engine&, Table& t) {
             t.go(2);
             t.putString("NAME", "Anders.mp3");
             t.go(1);
         }},
        {"detach", [](Engine&, Table& t) { t.detachIndexes(); }},
        {"close", [](Engine& e, Table&) { e.close(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        {
            Engine e;
            Table& t = openLibrary(e, dir, true);
            importFiles(t, 20);
            t.holdOrders();
            importFiles(t, 60);
            c.release(e, t);
        }
        Engine e;
        Table& t = openLibrary(e, dir, false);
        for (int o = 1; o <= 7; ++o) expectAgrees(t, dir, o);
    }
}

TEST(HeldOrders, OrdersThatNoChangeReachedAreNotRebuilt) {
    TempDir dir;
    Engine e;
    Table& t = openLibrary(e, dir, true);
    importFiles(t, 40);
    t.goTop();
    const std::string before = orderFiles(dir);
    t.holdOrders();
    t.seek("TITEL");  // seeks and a grid's reading change nothing
    t.visibleRecnos();
    t.releaseOrders();
    EXPECT_EQ(orderFiles(dir), before);
}

// Records from before the hold changed in natural order (a drive change rewriting the folders):
// at the release only the orders whose keys use the changed field are built anew, and they
// agree with the table; the other orders' files stay byte for byte as they were.
TEST(HeldOrders, ChangedRecordsRebuildOnlyTheOrdersOnTheChangedField) {
    TempDir dir;
    Engine e;
    Table& t = openLibrary(e, dir, true);
    importFiles(t, 120);
    t.goTop();
    std::vector<std::string> before;
    for (const auto& o : kOrders) before.push_back(contents(dir.file(std::string(o.file) + ".ntx")));
    t.setOrder(0);
    t.holdOrders();
    for (uint32_t r = 1; r <= t.recCount(); r += 2) {
        t.go(r);
        t.putString("PFAD", "/media/neu" + t.getTrimmed("PFAD"));
    }
    t.releaseOrders();
    for (size_t i = 0; i < std::size(kOrders); ++i) {
        const int order = int(i) + 1;
        const bool onPfad = order == qv::kOrderPfad || order == qv::kOrderSuch;
        SCOPED_TRACE(kOrders[i].file);
        EXPECT_EQ(contents(dir.file(std::string(kOrders[i].file) + ".ntx")) == before[i], !onPfad);
        expectAgrees(t, dir, order);
    }
    t.setOrder(qv::kOrderPfad);
    t.goTop();
    EXPECT_EQ(t.getTrimmed("PFAD").rfind("/media/neu/musik/", 0), 0u) << t.getTrimmed("PFAD");
}

// A release that finds no room (a full disk) lets reading go on in the files as they are. Once
// the orders are rebuilt, that is over: a new hold is released again where reading needs it.
TEST(HeldOrders, AHoldAfterARefusedReleaseIsReleasedAgain) {
    TempDir dir;
    Engine e;
    Table& t = openLibrary(e, dir, true);
    holdAndRefuseRelease(t);
    t.reindex();
    t.holdOrders();
    t.appendRecord({{"NAME", "Aaa zuerst.mp3"}, {"PFAD", "/musik"}});
    t.goTop();
    EXPECT_EQ(t.getTrimmed("NAME"), "Aaa zuerst.mp3");
    t.releaseOrders();
    for (int o = 1; o <= 7; ++o) expectAgrees(t, dir, o);
}

// The order waiting in memory is built anew under its file's name while the release is
// refused: the keys kept for it go with it and are not read as another order's.
TEST(HeldOrders, AnOrderBuiltAnewDuringAHoldLeavesNoKeptKeysBehind) {
    TempDir dir;
    Engine e;
    Table& t = openLibrary(e, dir, true);
    holdAndRefuseRelease(t);
    t.createIndex(dir.file("name"), kOrders[0].expression);
    t.setOrder(1);  // the order of PFAD now
    EXPECT_EQ(t.visibleRecnos().size(), t.recCount());
    t.releaseOrders();
    EXPECT_EQ(t.visibleRecnos().size(), t.recCount());
}

}  // namespace held_orders_test
