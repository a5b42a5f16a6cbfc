// Breaks at exact moments and full disks: a process killed after any number of written bytes
// (pack, appends), a write that finds no room, a new table that cannot be written whole. What
// is left opens as a table that other readers see the same, with orders that agree.
#include "xbase/file.h"
#include "xbase/xbase.h"
#include "xbase_readers.h"
#include "xbase_testutil.h"
#include "support/file_limit.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <dirent.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace breaks_test {

using namespace xbase;
using xbt::TempDir;

namespace {

uint32_t headerCount(const std::string& path) {
    const std::string b = xbt::readAll(path);
    if (b.size() < 8) return 0;
    return uint32_t(uint8_t(b[4])) | uint32_t(uint8_t(b[5])) << 8 | uint32_t(uint8_t(b[6])) << 16 |
           uint32_t(uint8_t(b[7])) << 24;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The files of makeTable, kept to be put back before each kill.
struct Saved {
    std::string table, index;
};
Saved saved(const TempDir& dir) { return {xbt::readAll(dir.file("t.dbf")), xbt::readAll(dir.file("nr.ntx"))}; }

// Puts the saved files back and runs change on the table, opened with its order, in a child
// process that is killed after `bytes` written bytes; true when the change ended before that
// (the child then closes its tables and ends).
template <class Change>
bool killedDuring(const TempDir& dir, const Saved& files, uint64_t bytes, Change&& change) {
    xbt::writeAll(dir.file("t.dbf"), files.table);
    xbt::writeAll(dir.file("nr.ntx"), files.index);
    pid_t pid = ::fork();
    if (pid == 0) {
        {
            Engine e;
            Table& t = e.use(dir.file("t.dbf"), "T", 1);
            t.attachIndex(dir.file("nr.ntx"));
            detail::killAfterBytes(bytes);
            change(t);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The records as (NR, deleted) in file order, as opened by the engine.
std::vector<std::pair<int, bool>> records(Table& t) {
    std::vector<std::pair<int, bool>> out;
    for (uint32_t r = 1; r <= t.recCount(); ++r) {
        t.go(r);
        out.push_back({int(t.getNumber("NR")), t.deleted()});
    }
    return out;
}

// After a break: the table opens, its header counts what the engine counts, dbfread sees as
// many records, and the order on NR (checked at attach) walks the records by NR. With
// readers, the independent readers look at the files too.
void expectSound(const TempDir& dir, std::vector<std::pair<int, bool>>* recs, bool readers) {
    {
        Engine e;
        e.settings().deletedHidden = false;
        Table& t = e.use(dir.file("t.dbf"), "T", 1);
        *recs = records(t);
        t.attachIndex(dir.file("nr.ntx"));
        std::vector<std::pair<int, uint32_t>> want;
        for (uint32_t r = 1; r <= recs->size(); ++r) want.push_back({(*recs)[r - 1].first, r});
        std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<uint32_t> order;
        for (const auto& w : want) order.push_back(w.second);
        EXPECT_EQ(t.visibleRecnos(), order);
    }
    EXPECT_EQ(headerCount(dir.file("t.dbf")), recs->size());
    if (!readers) return;
    const std::string dump = xbt::dbfreadDump(dir.file("t.dbf"));
    EXPECT_EQ(size_t(std::count(dump.begin(), dump.end(), '\n')), recs->size()) << dump;
    const std::string check = xbt::ntxdump("check", dir.file("nr.ntx"));
    EXPECT_TRUE(xbt::problems(check).empty()) << check;
}

// NAME C(20), NR N(5,0) with records NR 1..n and the order nr.ntx on NR.
void makeTable(const TempDir& dir, int n, const std::vector<uint32_t>& deleted = {}) {
    Engine::create(dir.file("t.dbf"), {{"NAME", 'C', 20, 0}, {"NR", 'N', 5, 0}});
    Engine e;
    Table& t = e.use(dir.file("t.dbf"), "T", 1);
    for (int i = 1; i <= n; ++i) t.appendRecord({{"NAME", "lied " + std::to_string(i)}, {"NR", std::to_string(i)}});
    for (uint32_t r : deleted) {
        t.go(r);
        t.deleteRecord();
    }
    t.createIndex(dir.file("nr.ntx"), "nr");
}

}  // namespace

// A pack killed after any number of written bytes leaves the old table or the packed one,
// never records copied twice; the order agrees with whichever it is after the next open.
TEST(Breaks, PackKilledAtAnyMomentLeavesTheOldTableOrTheNew) {
    TempDir dir;
    makeTable(dir, 12, {2, 5, 11});
    const Saved files = saved(dir);
    std::vector<std::pair<int, bool>> before, after;
    for (int i = 1; i <= 12; ++i) {
        before.push_back({i, i == 2 || i == 5 || i == 11});
        if (i != 2 && i != 5 && i != 11) after.push_back({i, false});
    }
    int kills = 0, packed = 0;
    for (uint64_t bytes = 0;; bytes += 29) {
        SCOPED_TRACE("killed after " + std::to_string(bytes) + " bytes");
        const bool ended = killedDuring(dir, files, bytes, [](Table& t) { t.pack(); });
        std::vector<std::pair<int, bool>> recs;
        expectSound(dir, &recs, kills % 5 == 0 || ended);
        EXPECT_TRUE(recs == before || recs == after) << recs.size() << " records";
        if (recs == after) ++packed;
        if (HasFailure()) return;
        if (ended) break;
        ++kills;
    }
    EXPECT_GT(kills, 20);
    EXPECT_GT(packed, 0);
}

// An order built anew over its old file (on another key of the same length, so that both
// files have as many pages) and killed after any number of written bytes: the next attach
// finds the old order whole, the new one whole, or a damaged file; never the old header over
// the new pages.
TEST(Breaks, OrderBuiltOverItsOldFileAndKilledIsOldNewOrDamaged) {
    TempDir dir;
    constexpr uint32_t kRecords = 300;
    std::vector<uint32_t> byA, byB;
    {
        Engine::create(dir.file("t.dbf"), {{"A", 'C', 12, 0}, {"B", 'C', 12, 0}});
        Engine e;
        Table& t = e.use(dir.file("t.dbf"), "T", 1);
        for (uint32_t i = 1; i <= kRecords; ++i) {
            const std::string n = std::to_string(10000 + i);
            t.appendRecord({{"A", "a" + n}, {"B", "b" + std::to_string(10000 + kRecords - i)}});
            byA.push_back(i);
            byB.insert(byB.begin(), i);
        }
        t.createIndex(dir.file("nr.ntx"), "a");
    }
    const Saved files = saved(dir);
    int olds = 0, news = 0, damaged = 0;
    for (uint64_t bytes = 0;; bytes += 997) {
        SCOPED_TRACE("killed after " + std::to_string(bytes) + " bytes");
        const bool ended = killedDuring(dir, files, bytes, [&](Table& t) { t.createIndex(dir.file("nr.ntx"), "b"); });
        Engine e;
        Table& t = e.use(dir.file("t.dbf"), "T", 1);
        try {
            t.attachIndex(dir.file("nr.ntx"));
            t.setOrder(1);
            const std::string expr = t.orderKeyExpression(1);
            EXPECT_EQ(t.visibleRecnos(), expr == "b" ? byB : byA) << expr;
            ++(expr == "b" ? news : olds);
        } catch (const Error& err) {
            EXPECT_FALSE(ended) << err.what();
            EXPECT_EQ(err.kind(), Error::Kind::Damaged) << err.what();
            ++damaged;
        }
        if (HasFailure() || ended) break;
    }
    EXPECT_GT(olds + damaged, 0);
    EXPECT_GT(news, 0);
}

// Appends killed after any number of written bytes: the records whole in the file are all
// taken at the next open, and the header then counts them too.
TEST(Breaks, AppendsKilledAtAnyMomentLeaveHeaderAndOrderAgreeing) {
    TempDir dir;
    makeTable(dir, 5);
    const Saved files = saved(dir);
    std::set<size_t> counts;
    for (uint64_t bytes = 0, round = 0;; bytes += 5, ++round) {
        SCOPED_TRACE("killed after " + std::to_string(bytes) + " bytes");
        const bool ended = killedDuring(dir, files, bytes, [](Table& t) {
            for (int i = 6; i <= 8; ++i) t.appendRecord({{"NAME", "neu"}, {"NR", std::to_string(i)}});
        });
        std::vector<std::pair<int, bool>> recs;
        expectSound(dir, &recs, round % 5 == 0 || ended);
        for (size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(recs[i].first, int(i + 1));
        counts.insert(recs.size());
        if (HasFailure() || ended) break;
    }
    EXPECT_EQ(counts, (std::set<size_t>{5, 6, 7, 8}));
}

// Appends written field by field (the record held in the table's buffer until it is left),
// killed after any number of written bytes: every record before the kill is whole, the one
// being entered is there blank or whole, and header and order agree.
TEST(Breaks, AppendsFieldByFieldKilledAtAnyMomentLeaveASoundTable) {
    TempDir dir;
    makeTable(dir, 5);
    const Saved files = saved(dir);
    std::set<size_t> counts;
    for (uint64_t bytes = 0, round = 0;; bytes += 13, ++round) {
        SCOPED_TRACE("killed after " + std::to_string(bytes) + " bytes");
        const bool ended = killedDuring(dir, files, bytes, [](Table& t) {
            for (int i = 6; i <= 8; ++i) {
                t.append();
                t.putString("NAME", "neu");
                t.putNumber("NR", i);
            }
        });
        std::vector<std::pair<int, bool>> recs;
        expectSound(dir, &recs, round % 5 == 0 || ended);
        for (size_t i = 0; i < recs.size(); ++i) {
            const bool entering = i + 1 == recs.size() && i >= 5;
            const bool whole = recs[i].first == int(i + 1), blank = recs[i].first == 0;
            EXPECT_TRUE(whole || (entering && blank)) << "record " << i + 1;
        }
        counts.insert(recs.size());
        if (HasFailure() || ended) break;
    }
    EXPECT_EQ(counts, (std::set<size_t>{5, 6, 7, 8}));
}

// A full disk in the middle of an append: the file goes back to what it was, its end mark
// included, whether the record was cut or only its end mark found no room.
TEST(Breaks, FullDiskDuringAnAppendLeavesTheFileAsItWas) {
    struct Case {
        const char* what;
        bool blank;     // append() rather than appendRecord()
        uint32_t room;  // bytes the file may grow by
    } cases[] = {
        {"record cut", false, 13},
        {"record whole, no room for the end mark", false, 26},
        {"blank record cut", true, 13},
        {"blank record whole, no room for the end mark", true, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        makeTable(dir, 5);
        const std::string before = xbt::readAll(dir.file("t.dbf"));
        {
            Engine e;
            Table& t = e.use(dir.file("t.dbf"), "T", 1);
            qvtest::FileSizeLimit limit(before.size() - 1 + c.room);  // the record is 26 bytes
            if (c.blank)
                EXPECT_THROW(t.append(), Error);
            else
                EXPECT_THROW(t.appendRecord({{"NAME", "voll"}, {"NR", "6"}}), Error);
        }
        EXPECT_EQ(xbt::readAll(dir.file("t.dbf")), before);
        Engine e;
        EXPECT_EQ(e.use(dir.file("t.dbf"), "T", 1).recCount(), 5u);
        const std::string dump = xbt::dbfreadDump(dir.file("t.dbf"));
        EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 5) << dump;
    }
}

// A new table that cannot be written whole (a full disk) leaves no file behind, and one that
// was to be replaced stays as it was.
TEST(Breaks, NewTableIsWrittenWholeOrNotAtAll) {
    TempDir dir;
    const std::vector<FieldDef> fields = {{"TIMER", 'C', 3, 0}, {"MITJPG", 'C', 1, 0}, {"MITST", 'C', 1, 0}};
    {
        qvtest::FileSizeLimit limit(100);  // less than the header
        EXPECT_THROW(Engine::create(dir.file("param.DBF"), fields), Error);
    }
    EXPECT_TRUE(filesIn(dir.path()).empty());

    makeTable(dir, 40);
    const std::string before = xbt::readAll(dir.file("t.dbf"));
    {
        Engine e;
        Table& t = e.use(dir.file("t.dbf"), "T", 1);
        qvtest::FileSizeLimit limit(300);
        EXPECT_THROW(t.copyTo(dir.file("kopie.dbf")), Error);
    }
    {
        qvtest::FileSizeLimit limit(100);
        EXPECT_THROW(Engine::create(dir.file("t.dbf"), fields), Error);
    }
    EXPECT_EQ(xbt::readAll(dir.file("t.dbf")), before);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"nr.ntx", "t.dbf"}));
    Engine::create(dir.file("param.DBF"), fields);
    EXPECT_EQ(xbt::readAll(dir.file("param.DBF")).size(), 32u + 3 * 32 + 2 + 1);
}

// A header that claims fewer records than the file holds whole (a break between a record and
// its count): the open takes them and sets the header right; one that claims more (records
// lost) is left as it is.
TEST(Breaks, OpenSetsAnUndercountingHeaderRight) {
    TempDir dir;
    makeTable(dir, 4);
    std::string b = xbt::readAll(dir.file("t.dbf"));
    b[4] = 2;
    xbt::writeAll(dir.file("t.dbf"), b);
    {
        Engine e;
        EXPECT_EQ(e.use(dir.file("t.dbf"), "T", 1).recCount(), 4u);
    }
    EXPECT_EQ(headerCount(dir.file("t.dbf")), 4u);

    b[4] = 9;
    xbt::writeAll(dir.file("t.dbf"), b);
    {
        Engine e;
        Table& t = e.use(dir.file("t.dbf"), "T", 1);
        EXPECT_TRUE(t.cutShort());
    }
    EXPECT_EQ(xbt::readAll(dir.file("t.dbf")), b);
}

// What follows the records a header counts. Whole records with the end mark right after them
// (a break between a record and its count) are taken and counted; anything else (stray bytes
// after the end mark, the old tail of a pack another tool broke off after it wrote the count
// and the end mark, a record without its end mark) is cut off at the open, and the counted
// records stand. Either way the file then ends right, so other readers see the same.
TEST(Breaks, OpenTakesRecordsBehindTheCountOnlyWithTheirEndMark) {
    TempDir dir;
    makeTable(dir, 6);
    const std::string good = xbt::readAll(dir.file("t.dbf"));
    const size_t hdr = 32 + 2 * 32 + 2, len = 1 + 20 + 5;
    ASSERT_EQ(good.size(), hdr + 6 * len + 1);
    auto rec = [&](int nr) { return good.substr(hdr + size_t(nr - 1) * len, len); };
    // The header with its count, the records of these NR, then tail.
    auto table = [&](uint32_t count, const std::vector<int>& nrs, const std::string& tail) {
        std::string b = good.substr(0, hdr);
        for (int i = 0; i < 4; ++i) b[size_t(4 + i)] = char((count >> (8 * i)) & 0xFF);
        for (int nr : nrs) b += rec(nr);
        return b + tail;
    };
    const std::string eof = "\x1A";
    const std::vector<int> all = {1, 2, 3, 4, 5, 6};
    const struct {
        const char* what;
        std::string bytes;
        std::vector<int> nrs;  // the records of the table after the open
    } cases[] = {
        {"600 zero bytes after the end mark", table(6, all, eof + std::string(600, '\0')), all},
        {"pack broken off with count and end mark written",
         table(4, {1, 2, 4, 5}, eof + rec(5).substr(1) + rec(6) + eof),
         {1, 2, 4, 5}},
        {"a record written, its count not", table(5, all, eof), all},
        {"two records written, their count not", table(4, all, eof), all},
        {"a record written without its end mark", table(5, all, ""), {1, 2, 3, 4, 5}},
        {"a record followed by bytes that are no end mark", table(5, all, std::string(30, 'x')), {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        xbt::writeAll(dir.file("t.dbf"), c.bytes);
        {
            Engine e;
            Table& t = e.use(dir.file("t.dbf"), "T", 1);
            std::vector<int> nrs;
            for (const auto& r : records(t)) nrs.push_back(r.first);
            EXPECT_EQ(nrs, c.nrs);
        }
        EXPECT_EQ(xbt::readAll(dir.file("t.dbf")), table(uint32_t(c.nrs.size()), c.nrs, eof));
        const std::string dump = xbt::dbfreadDump(dir.file("t.dbf"));
        EXPECT_EQ(size_t(std::count(dump.begin(), dump.end(), '\n')), c.nrs.size()) << dump;
    }
}

// A table opened through a symbolic link is written anew where the link points: the link stays.
TEST(Breaks, TableBehindALinkIsReplacedWhereTheLinkPoints) {
    TempDir dir;
    makeTable(dir, 6, {3});
    ASSERT_EQ(::symlink(dir.file("t.dbf").c_str(), dir.file("link.dbf").c_str()), 0);
    {
        Engine e;
        Table& t = e.use(dir.file("link.dbf"), "T", 1);
        t.pack();
    }
    char target[4096] = {};
    ASSERT_GT(::readlink(dir.file("link.dbf").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), dir.file("t.dbf"));
    Engine e;
    EXPECT_EQ(e.use(dir.file("t.dbf"), "T", 1).recCount(), 5u);
}

}  // namespace breaks_test
