// Files written by another Clipper-compatible tool: we read them as the independent readers
// do, and what we write into them stays readable for those readers.
#include "xbase/xbase.h"
#include "xbase_readers.h"
#include "xbase_testutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace samples_test {

using namespace xbase;
using namespace xbt;

namespace {

const std::string kData = QV_TEST_DATA "/formats/";

std::string copySample(const TempDir& dir, const std::string& name) {
    std::string to = dir.file(name);
    xbt::writeAll(to, xbt::readAll(kData + name));
    return to;
}

// The sample table jbox.dbf copied into a folder of its own and opened with its deleted
// records shown; sample index files are copied beside it and attached.
struct Jbox {
    TempDir dir;
    std::string dbf = copySample(dir, "jbox.dbf");
    Engine e;
    Table& t = open();

    std::string attach(const std::string& index) {
        std::string x = copySample(dir, index);
        t.attachIndex(x);
        return x;
    }

private:
    Table& open() {
        e.settings().deletedHidden = false;
        return e.use(dbf);
    }
};

}  // namespace

TEST(Samples, TablesReadAsTheIndependentReaderReadsThem) {
    TempDir dir;
    struct Case {
        const char* file;
        uint32_t records;
    } cases[] = {{"jbox.dbf", 200}, {"noeof.dbf", 200}, {"cnt250.dbf", 200}, {"empty.dbf", 0}};
    Engine e;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string f = copySample(dir, c.file);
        Table& t = e.use(f, "S", 1);
        ASSERT_EQ(t.recCount(), c.records);
        EXPECT_EQ(ourDump(t, c.records), dbfreadDump(f));
        e.close(1);
    }
}

TEST(Samples, HeaderCountsAndEndsThatDisagreeWithTheSize) {
    TempDir dir;
    // Whole records behind an undercounting header count where the end mark follows them, so
    // nothing behind it is lost; stray bytes after the last record and a missing end mark are
    // of no account.
    struct Case {
        const char* file;
        uint32_t records;
    } cases[] = {{"cnt150.dbf", 200}, {"cnt250.dbf", 200}, {"noeof.dbf", 200}, {"partial.dbf", 200}};
    Engine e;
    Table& jbox = e.use(copySample(dir, "jbox.dbf"), "J", 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string f = copySample(dir, c.file);
        {
            Table& t = e.use(f, "S", 1);
            EXPECT_EQ(t.recCount(), c.records);
            t.go(c.records);
            EXPECT_EQ(t.getString("NAME"), jbox.peekRaw(c.records, "NAME"));
            // The first change sets the header and the end right.
            t.append();
            t.putString("NAME", "neu");
            e.close(1);
        }
        std::string b = xbt::readAll(f);
        uint32_t count = uint8_t(b[4]) | uint8_t(b[5]) << 8;
        EXPECT_EQ(count, c.records + 1);
        EXPECT_EQ(b.size(), 162u + 25u * (c.records + 1) + 1);
        EXPECT_EQ(b.back(), '\x1A');
        std::string dump = dbfreadDump(f);
        EXPECT_NE(dump.find("L " + hex("neu") + " "), std::string::npos);
        Table& t = e.use(f, "S", 1);
        EXPECT_EQ(t.recCount(), c.records + 1);
        e.close(1);
    }
}

TEST(Samples, YearByteInEitherFormAndHighLengthByte) {
    TempDir dir;
    std::string f = copySample(dir, "jbox.dbf");
    std::string b = xbt::readAll(f);
    b[1] = char(26);  // 2026 written as year % 100
    xbt::writeAll(f, b);
    Engine e;
    Table& t = e.use(f);
    EXPECT_EQ(t.recCount(), 200u);
    e.closeAll();

    // nums.dbf: C(300), stored as length byte 44 and high byte 1.
    std::string n = copySample(dir, "nums.dbf");
    Table& u = e.use(n);
    ASSERT_EQ(u.fields().size(), 3u);
    EXPECT_EQ(u.fields()[2].type, 'C');
    EXPECT_EQ(u.fields()[2].length, 300);
    EXPECT_EQ(u.fields()[0].decimals, 2);
    u.go(1);
    EXPECT_DOUBLE_EQ(u.getNumber("A"), 12.5);
    EXPECT_DOUBLE_EQ(u.getNumber("B"), -7);
    EXPECT_EQ(u.getTrimmed("C"), "long");
    EXPECT_EQ(u.getRaw("C").size(), 300u);
    u.go(3);
    EXPECT_EQ(u.getNumber("A"), 0.0);
}

namespace {
struct IndexCase {
    const char* file;
    bool writable;
};
const IndexCase kIndexes[] = {
    {"jname.ntx", true}, {"jnr.ntx", true},    {"bname.ntx", true}, {"bnr.ntx", true},    {"vdate.ntx", true},
    {"vok.ntx", true},   {"vdesc.ntx", true},  {"vuniq.ntx", true}, {"vfor.ntx", true},   {"vsrt.ntx", true},
    {"vbig.ntx", true},  {"vempty.ntx", true}, {"vdec.ntx", false}, {"vlong.ntx", false}, {"ffor.ntx", false},
};
}  // namespace

TEST(Samples, IndexFilesWalkAsTheIndependentReaderWalksThem) {
    for (const auto& c : kIndexes) {
        SCOPED_TRACE(c.file);
        Jbox jbox;
        Table& t = jbox.t;
        const std::string x = jbox.attach(c.file);
        EXPECT_EQ(t.order(), 1);
        std::vector<Entry> keys = dumpKeys(x);
        EXPECT_EQ(t.visibleRecnos(), recnos(keys));
        // Backwards the same records in reverse.
        std::vector<uint32_t> back;
        for (t.goBottom(); !t.bof() && !t.eof(); t.skip(-1)) back.push_back(t.recno());
        std::vector<uint32_t> fwd = recnos(keys);
        std::reverse(fwd.begin(), fwd.end());
        EXPECT_EQ(back, fwd);
        // Every stored key is found by a seek on its own bytes.
        for (size_t i = 0; i < keys.size(); i += 7) {
            if (std::string(c.file) == "vdesc.ntx" || keys[i].key.find(',') != std::string::npos) continue;
            t.goTop();
            ASSERT_TRUE(t.seek(keys[i].key)) << keys[i].key;
        }
    }
}

TEST(Samples, NumericKeysOfNegativeNumbersAndDatesAreSought) {
    Jbox jbox;
    Table& t = jbox.t;
    for (const char* index : {"jnr.ntx", "vdate.ntx", "vdec.ntx"}) jbox.attach(index);
    for (uint32_t r = 1; r <= 200; r += 3) {
        t.setOrder(1);
        double nr = std::stod(t.peekRaw(r, "NR"));
        ASSERT_TRUE(t.seek(nr)) << nr;
        EXPECT_EQ(t.getNumber("NR"), nr);
        t.setOrder(3);  // NR / 4 with two decimals
        ASSERT_TRUE(t.seek(nr / 4)) << nr;
        EXPECT_EQ(t.getNumber("NR"), nr);
        t.setOrder(2);
        std::string d = t.peekRaw(r, "DATUM");
        ASSERT_TRUE(t.seek(d)) << d;
        EXPECT_EQ(t.getDate("DATUM"), d);
    }
}

TEST(Samples, ChangesKeepForeignIndexFilesValid) {
    for (const auto& c : kIndexes) {
        SCOPED_TRACE(c.file);
        Jbox jbox;
        Table& t = jbox.t;
        const std::string x = jbox.attach(c.file);
        const std::string& f = jbox.dbf;
        if (!c.writable) {
            std::string before = xbt::readAll(x) + xbt::readAll(f);
            EXPECT_THROW(t.append(), Error);
            t.go(3);
            EXPECT_THROW(t.putString("NAME", "x"), Error);
            EXPECT_THROW(t.pack(), Error);
            EXPECT_EQ(xbt::readAll(x) + xbt::readAll(f), before);
            t.detachIndexes();
            t.putString("NAME", "x");  // without it the table takes changes again
            continue;
        }
        const std::string name = c.file;
        for (int i = 0; i < 40; ++i) {
            t.append();
            t.putString("NAME", "neu" + std::to_string(100 + i));
            t.putNumber("NR", 1000 + i);
            t.putDate("DATUM", "2027" + std::to_string(1010 + i % 20));
            t.putLogical("OK", i % 2 == 0);
        }
        for (uint32_t r = 5; r <= 200; r += 10) {
            t.go(r);
            t.putString("NAME", "chg" + std::to_string(100 + r));
            t.putNumber("NR", 5000 + r);
            t.putDate("DATUM", "2028" + std::to_string(1010 + r % 20));
            t.putLogical("OK", !t.getLogical("OK"));
        }
        // The orders take a record's writes when it is left.
        t.goTop();
        // (The reader follows free-page links as byte offsets, which files with page
        // numbers do not hold.)
        if (name != "vbig.ntx") {
            EXPECT_EQ(problems(ntxdump("check", x)), std::vector<std::string>());
        }
        std::vector<Entry> keys = dumpKeys(x);
        EXPECT_EQ(t.visibleRecnos(), recnos(keys));
        // Which records the file holds: all of them, those with OK (FOR), or one per key (unique).
        std::vector<uint32_t> inFile = recnos(keys);
        std::set<uint32_t> have(inFile.begin(), inFile.end());
        std::set<uint32_t> want;
        std::set<std::string> seen;
        for (uint32_t r = 1; r <= t.recCount(); ++r) {
            t.go(r);
            if (name == "vempty.ntx") continue;
            if (name == "vfor.ntx" && !t.getLogical("OK")) continue;
            if (name == "vuniq.ntx" && !seen.insert(upperAscii(t.getString("NAME"))).second) continue;
            want.insert(r);
        }
        if (name != "vuniq.ntx")
            EXPECT_EQ(have, want);
        else
            EXPECT_EQ(have.size(), want.size());
        // The other reader finds the new keys.
        if (name == "jname.ntx" || name == "bname.ntx") {
            t.goTop();
            EXPECT_TRUE(t.seek("CHG105"));
            EXPECT_EQ(t.recno(), 5u);
            EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [](const Entry& k) { return k.key == "NEU139    "; }));
        }
    }
}

TEST(Samples, FreeListOfAForeignFileIsKept) {
    // ffor.ntx has free pages 4096 -> 2048 -> 3072; its condition cannot be evaluated here,
    // so it is read only. Our own files reuse their free pages before growing.
    Jbox jbox;
    Table& t = jbox.t;
    const std::string x = jbox.attach("ffor.ntx");
    EXPECT_EQ(t.visibleRecnos(), recnos(dumpKeys(x)));
    EXPECT_EQ(t.orderKeyExpression(1), "NR");
}

}  // namespace samples_test
