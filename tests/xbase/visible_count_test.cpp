// The count of visible records is kept with every change (it is read without a walk of the
// records at the next start, where grids and captions need it at once); rows are read
// around a record in controlling order without moving the current record.
#include "xbase/xbase.h"
#include "xbase_testutil.h"

#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace visible_count_test {

using namespace xbase;
using xbt::TempDir;

namespace {

// Counted the slow way: a walk of every record.
uint32_t walked(Table& t) {
    uint32_t n = 0;
    for (t.goTop(); !t.eof(); t.skip()) ++n;
    return n;
}

// A table of n records "k0000" ... in file order, with an order on K (descending in file).
Table& makeTable(Engine& e, const TempDir& dir, int n) {
    Engine::create(dir.file("t.dbf"), {{"K", 'C', 8, 0}});
    Table& t = e.use(dir.file("t.dbf"));
    for (int i = 0; i < n; ++i) {
        char k[16];
        std::snprintf(k, sizeof k, "k%04d", n - 1 - i);
        t.appendRecord({{"K", k}});
    }
    t.createIndex(dir.file("k.ntx"), "K");
    return t;
}

// The table made by makeTable, opened again with its order.
Table& openWithOrder(Engine& e, const TempDir& dir) {
    Table& t = e.use(dir.file("t.dbf"));
    t.attachIndex(dir.file("k.ntx"));
    return t;
}

}  // namespace

struct Step {
    const char* what;
    std::function<void(Table&)> apply;
};

// Every kind of change of the deletion marks and of the records.
std::vector<Step> changes() {
    return {
        {"delete three",
         [](Table& x) {
             for (uint32_t r : {3u, 7u, 11u}) x.go(r), x.deleteRecord();
         }},
        {"delete one twice", [](Table& x) { x.go(3), x.deleteRecord(); }},
        {"recall one", [](Table& x) { x.go(7), x.recall(); }},
        {"append",
         [](Table& x) {
             x.appendRecord({{"K", "zz"}});
         }},
        {"append blank, deleted", [](Table& x) { x.append(), x.deleteRecord(); }},
        {"pack", [](Table& x) { x.pack(); }},
        {"delete after pack", [](Table& x) { x.go(1), x.deleteRecord(); }},
        {"zap", [](Table& x) { x.zap(); }},
        {"append after zap",
         [](Table& x) {
             x.appendRecord({{"K", "a"}});
         }},
    };
}

TEST(VisibleCount, KeptThroughEveryChange) {
    TempDir dir;
    Engine e;
    Table& t = makeTable(e, dir, 40);
    for (const Step& s : changes()) {
        s.apply(t);
        EXPECT_EQ(t.countVisible(), walked(t)) << s.what;
    }
    e.settings().deletedHidden = false;
    EXPECT_EQ(t.countVisible(), t.recCount());
}

// The count the orders' marks keep from a clean close is the table's at the next open, after
// every kind of change, with and without the count known at the close.
TEST(VisibleCount, RightAtTheNextOpenAfterEveryChange) {
    TempDir dir;
    {
        Engine e;
        makeTable(e, dir, 40);
    }
    for (bool countedBeforeClose : {true, false})
        for (const Step& s : changes()) {
            {
                Engine e;
                Table& t = openWithOrder(e, dir);
                s.apply(t);
                if (countedBeforeClose) (void)t.countVisible();
            }
            Engine e;
            Table& t = openWithOrder(e, dir);
            const uint32_t counted = t.countVisible();
            EXPECT_EQ(counted, walked(t)) << s.what << (countedBeforeClose ? ", counted" : "");
            t.setOrder(0);
            EXPECT_EQ(counted, walked(t)) << s.what << ", natural order";
        }
}

// A clock too coarse to tell two changes apart (a drive with a FAT file system keeps times to
// two seconds) gives the table the time of the last clean close after a later change. A
// process killed after deletions that followed a sync leaves no count that the next open
// could take for the table's.
TEST(VisibleCount, NoKeptCountOutlivesAKillWhenTheTimeStaysTheSame) {
    TempDir dir;
    {
        Engine e;
        makeTable(e, dir, 30);
    }
    for (const bool recall : {false, true}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Engine e;
            Table& t = openWithOrder(e, dir);
            if (!recall) t.go(2), t.deleteRecord();
            (void)t.countVisible();
            t.sync();
            if (recall)
                t.go(2), t.recall();
            else
                t.go(4), t.deleteRecord();
            ::kill(::getpid(), SIGKILL);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // The table's time and size set back to those its orders' marks remember.
        const std::string header = xbt::readAll(dir.file("k.ntx")).substr(992, 16);
        auto word = [&](size_t at, size_t n) {
            uint64_t v = 0;
            for (size_t i = 0; i < n; ++i) v |= uint64_t(uint8_t(header[at + i])) << (8 * i);
            return v;
        };
        const struct timespec times[2] = {{time_t(word(0, 8)), long(word(8, 4))},
                                          {time_t(word(0, 8)), long(word(8, 4))}};
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("t.dbf").c_str(), times, 0), 0);
        Engine e;
        Table& t = openWithOrder(e, dir);
        EXPECT_EQ(t.countVisible(), recall ? 29u : 28u) << (recall ? "recalled" : "deleted");
        EXPECT_EQ(walked(t), recall ? 29u : 28u);
    }
}

// More deleted records than the marks can keep: the count is taken from the records.
TEST(VisibleCount, ManyDeletedRecordsAreCountedAtTheNextOpen) {
    TempDir dir;
    constexpr uint32_t kRecords = 70000;
    {
        Engine::create(dir.file("t.dbf"), {{"K", 'C', 1, 0}});
        Engine e;
        Table& t = e.use(dir.file("t.dbf"));
        for (uint32_t i = 0; i < kRecords; ++i) t.append();
        t.createIndex(dir.file("k.ntx"), "K");
        for (uint32_t r = 2; r <= kRecords; ++r) t.go(r), t.deleteRecord();
        EXPECT_EQ(t.countVisible(), 1u);
    }
    Engine e;
    Table& t = openWithOrder(e, dir);
    EXPECT_EQ(t.countVisible(), 1u);
    t.go(kRecords);
    t.recall();
    EXPECT_EQ(t.countVisible(), 2u);
}

// A table changed by a killed process, and one changed by another tool between two opens:
// the count read at the next open is the table's as it is.
TEST(VisibleCount, RightAfterAKillAndAfterAnotherTool) {
    TempDir dir;
    {
        Engine e;
        makeTable(e, dir, 30);
    }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Engine e;
        Table& t = openWithOrder(e, dir);
        (void)t.countVisible();
        for (uint32_t r : {2u, 4u, 6u, 8u}) t.go(r), t.deleteRecord();
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    {
        Engine e;
        Table& t = openWithOrder(e, dir);
        EXPECT_EQ(t.countVisible(), 26u);
        EXPECT_EQ(walked(t), 26u);
    }
    // Another tool marks record 1 deleted and recalls record 2, byte by byte in the file.
    {
        std::fstream f(dir.file("t.dbf"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(8);
        unsigned char h[4];
        f.read(reinterpret_cast<char*>(h), 4);
        const unsigned header = h[0] | unsigned(h[1]) << 8, length = h[2] | unsigned(h[3]) << 8;
        f.seekp(header);
        f.put('*');
        f.seekp(header + length);
        f.put(' ');
    }
    Engine e;
    Table& t = openWithOrder(e, dir);
    EXPECT_EQ(t.countVisible(), 26u);
    EXPECT_EQ(walked(t), 26u);
}

// Runs from the top, the bottom and a record in the middle, both ways, pass over deleted
// records, and leave the current record where it was.
TEST(VisibleCount, RunsAroundARecordLeaveTheCurrentOne) {
    TempDir dir;
    Engine e;
    Table& t = makeTable(e, dir, 50);  // in order k0000..k0049 = records 50..1
    t.go(25);
    t.deleteRecord();  // k0025
    t.go(10);          // k0040
    for (int order : {1, 0}) {
        t.setOrder(order);
        t.go(10);
        const std::vector<uint32_t> all = t.visibleRecnos();
        struct Case {
            const char* what;
            uint32_t from;
            size_t n;
            bool forward;
        };
        const Case cases[] = {{"top", 0, 5, true},           {"bottom", 0, 5, false},
                              {"middle on", 30, 6, true},    {"middle back", 30, 6, false},
                              {"from deleted", 25, 3, true}, {"past the end", 0, 99, true},
                              {"none", 0, 0, true}};
        for (const Case& c : cases) {
            std::vector<uint32_t> want;
            std::vector<uint32_t> seq = all;
            if (!c.forward) std::reverse(seq.begin(), seq.end());
            size_t at = 0;
            if (c.from != 0) {
                // The first visible one at or after the record's place in this walk's direction.
                std::vector<uint32_t> every(t.recCount());
                at = size_t(std::find(seq.begin(), seq.end(), c.from) - seq.begin());
                if (at == seq.size()) {
                    // Deleted: its place is that of its neighbour in the order.
                    const uint32_t next = order == 1 ? (c.forward ? c.from - 1 : c.from + 1)
                                                     : (c.forward ? c.from + 1 : c.from - 1);
                    at = size_t(std::find(seq.begin(), seq.end(), next) - seq.begin());
                }
            }
            for (size_t i = at; i < seq.size() && want.size() < c.n; ++i) want.push_back(seq[i]);
            EXPECT_EQ(t.visibleRun(c.from, c.n, c.forward), want) << c.what << ", order " << order;
            EXPECT_EQ(t.recno(), 10u) << c.what;
        }
        t.skip(1);
        EXPECT_EQ(t.recno(), order == 1 ? 9u : 11u) << "the walk goes on from the current record";
    }
    EXPECT_EQ(t.peekView(3, 0), t.peekRaw(3, "K"));
    EXPECT_EQ(t.peekView(99, 0), std::string(8, ' '));
    EXPECT_THROW((void)t.peekView(1, 5), Error);
}

}  // namespace visible_count_test
