// Damaged, truncated and foreign files give xbase::Error naming the file: never a crash, a
// hang or silent garbage.
#include "xbase/xbase.h"
#include "xbase_testutil.h"

#include <gtest/gtest.h>

#include <random>

namespace damaged_test {

using namespace xbase;
using xbt::TempDir;

namespace {

// Reference files for every case; each case copies jbox.dbf or jname.ntx from here and damages
// only the copy.
const std::string kData = QV_TEST_DATA "/formats/";

// Writes the low 16 bits of v little-endian at off and off+1; higher bits are dropped, e.g. 60000
// is 0xEA60 and becomes the bytes 0x60, 0xEA.
void put16(std::string& b, size_t off, uint32_t v) {
    b[off] = char(v & 0xFF);
    b[off + 1] = char((v >> 8) & 0xFF);
}
// Same as put16 over four bytes, low byte first: 1 << 20 is stored as 00 00 10 00.
void put32(std::string& b, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// Runs every kind of operation; returns how many threw Error. Anything else escapes.
int exercise(Table& t) {
    // Counted per operation, so IndexFiles can tell whether the damage was reported at all.
    int errors = 0;
    // Each operation runs alone, so one that throws does not skip the rest; an Error must name a
    // file and repeat that name in its message, and any other exception is left uncaught and fails
    // the test.
    auto attempt = [&](const std::function<void()>& f) {
        try {
            f();
        } catch (const Error& e) {
            EXPECT_FALSE(e.file().empty());
            EXPECT_NE(std::string(e.what()).find(e.file()), std::string::npos) << e.what();
            ++errors;
        }
    };
    attempt([&] { t.visibleRecnos(); });
    attempt([&] {
        int n = 0;
        // The cap of 100000 steps ends a walk that cycles through damaged pages instead of
        // hanging; the count itself is not checked.
        for (t.goTop(); !t.eof() && n < 100000; t.skip()) ++n;
    });
    attempt([&] {
        int n = 0;
        // Stops on eof as well as bof, so a backward walk that lands at the end does not spin.
        for (t.goBottom(); !t.bof() && !t.eof() && n < 100000; t.skip(-1)) ++n;
    });
    attempt([&] { t.seek("ABBA"); });
    attempt([&] { t.seek("M", true); });
    attempt([&] {
        t.goTop();
        // Ends only when wildSeek returns false.
        while (t.wildSeek("*A*")) {}
    });
    // Writes come after all reads, so they run on whatever position and state the reads left
    // behind.
    attempt([&] {
        t.append();
        t.putString("NAME", "neu");
        t.putNumber("NR", 77);
    });
    attempt([&] {
        t.go(5);
        t.putString("NAME", "anders");
    });
    attempt([&] { t.reindex(); });
    return errors;
}

}  // namespace

TEST(Damaged, TablesThatCannotBeOpened) {
    const std::string jbox = xbt::readAll(kData + "jbox.dbf");
    struct Case {
        const char* what;
        std::function<std::string()> bytes;
    } cases[] = {
        // clang-format off
        {"empty file", [] { return std::string(); }},
        {"cut inside the header", [&] { return jbox.substr(0, 20); }},
        {"cut inside the fields", [&] { return jbox.substr(0, 100); }},
        {"text file", [] {
             // About 4800 bytes of plain text, longer than any header, so only the content can
             // make it fail.
             std::string s;
             for (int i = 0; i < 200; ++i) s += "Dies ist keine Tabelle.\n";
             return s;
         }},
        {"random bytes", [] {
             // Fixed seed 3, so the random bytes are the same on every run.
             std::mt19937 rng(3);
             std::string s(5000, '\0');
             for (char& c : s) c = char(rng());
             return s;
         }},
        {"unknown version", [&] { std::string b = jbox; b[0] = 0x30; return b; }},
        {"header length past the end", [&] { std::string b = jbox; put16(b, 8, 60000); return b; }},
        {"header length too small", [&] { std::string b = jbox; put16(b, 8, 40); return b; }},
        {"record length zero", [&] { std::string b = jbox; put16(b, 10, 0); return b; }},
        {"record length disagrees", [&] { std::string b = jbox; put16(b, 10, 26); return b; }},
        {"unknown field type", [&] { std::string b = jbox; b[32 + 11] = 'X'; return b; }},
        {"no end of the field list", [&] { std::string b = jbox; b[160] = 'A'; return b; }},
        {"empty field name", [&] { std::string b = jbox; b[32] = 0; return b; }},
        {"field name twice", [&] { std::string b = jbox; b.replace(64, 11, b.substr(32, 11)); return b; }},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string f = dir.file("x.dbf");
        xbt::writeAll(f, c.bytes());
        Engine e;
        // Every case here must throw from use itself; reaching the next line means the table
        // opened.
        try {
            e.use(f);
            ADD_FAILURE() << "opened";
        } catch (const Error& err) {
            EXPECT_EQ(err.file(), f);
            EXPECT_NE(std::string(err.what()).find(f), std::string::npos);
        }
        // A refused open leaves nothing in area 1.
        EXPECT_EQ(e.area(1), nullptr);
    }
}

TEST(Damaged, TableCutInsideTheRecordsOpensWithTheWholeRecords) {
    TempDir dir;
    std::string f = dir.file("x.dbf");
    xbt::writeAll(f, xbt::readAll(kData + "jbox.dbf").substr(0, 3000));
    Engine e;
    Table& t = e.use(f);
    // Header 162 bytes, records 25 bytes: (3000 - 162) / 25 = 2838 / 25 = 113 whole records; the
    // 13 bytes of the cut record are not counted.
    EXPECT_EQ(t.recCount(), (3000u - 162u) / 25u);
    t.goBottom();
    // The last counted record still holds a name, so the partial record is not read as one.
    EXPECT_FALSE(t.getTrimmed("NAME").empty());
}

TEST(Damaged, IndexFiles) {
    const std::string jname = xbt::readAll(kData + "jname.ntx");  // root 3072, pages of 50 keys
    struct Case {
        const char* what;
        std::function<std::string()> bytes;
        bool atAttach;  // refused when attached; otherwise when used
    } cases[] = {
        // clang-format off
        {"empty file", [] { return std::string(); }, true},
        {"header only", [&] { return jname.substr(0, 1024); }, true},
        {"unknown type", [&] { std::string b = jname; put16(b, 0, 0x0005); return b; }, true},
        {"compound file", [&] { std::string b = jname; put16(b, 0, 0x8006); return b; }, true},
        {"key length zero", [&] { std::string b = jname; put16(b, 14, 0); return b; }, true},
        {"item size disagrees", [&] { std::string b = jname; put16(b, 12, 30); return b; }, true},
        {"max items too many for a page", [&] { std::string b = jname; put16(b, 18, 200); return b; }, true},
        {"no key expression", [&] { std::string b = jname; b[22] = 0; return b; }, true},
        {"root past the end", [&] { std::string b = jname; put32(b, 4, 1 << 20); return b; }, true},
        {"root not on a page", [&] { std::string b = jname; put32(b, 4, 3000); return b; }, true},
        {"root is the header", [&] { std::string b = jname; put32(b, 4, 0); return b; }, true},
        {"too many keys on the root", [&] { std::string b = jname; put16(b, 3072, 999); return b; }, true},
        {"cut after the root", [&] { return jname.substr(0, 4096); }, false},
        {"slot outside the page", [&] { std::string b = jname; put16(b, 3072 + 2, 1020); return b; }, false},
        {"child past the end", [&] {
             std::string b = jname;
             // The 16-bit word two bytes into the root page at 3072 gives a slot offset within
             // that page; the first four bytes at that offset are overwritten with a child page
             // position.
             size_t slot = uint8_t(b[3072 + 2]) | uint8_t(b[3072 + 3]) << 8;
             put32(b, 3072 + slot, 1 << 24);
             return b;
         }, false},
        {"child points back to the root", [&] {
             std::string b = jname;
             size_t slot = uint8_t(b[3072 + 2]) | uint8_t(b[3072 + 3]) << 8;
             put32(b, 3072 + slot, 3072);
             return b;
         }, false},
        {"leaf turned branch pointing to itself", [&] {
             std::string b = jname;
             // The same edit on the page at 1024, pointing it at its own position.
             size_t slot = uint8_t(b[1024 + 2]) | uint8_t(b[1024 + 3]) << 8;
             put32(b, 1024 + slot, 1024);
             return b;
         }, false},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string f = dir.file("jbox.dbf");
        xbt::writeAll(f, xbt::readAll(kData + "jbox.dbf"));
        std::string x = dir.file("x.ntx");
        xbt::writeAll(x, c.bytes());
        Engine e;
        Table& t = e.use(f);
        if (c.atAttach) {
            try {
                // These cases must be refused here, with a message containing "Indexdatei" and the
                // index path as the error's file.
                t.attachIndex(x);
                ADD_FAILURE() << "attached";
            } catch (const Error& err) {
                EXPECT_EQ(err.file(), x);
                EXPECT_NE(std::string(err.what()).find("Indexdatei"), std::string::npos) << err.what();
            }
            // A refused attach leaves no order on the table.
            EXPECT_EQ(t.orderCount(), 0);
            continue;
        }
        try {
            // A case meant to fail on use may also be refused here; that passes if the error names
            // the index.
            t.attachIndex(x);
        } catch (const Error& err) {
            EXPECT_EQ(err.file(), x);
            continue;
        }
        // The damage is reported, or the index file is built anew from the table when a read
        // meets it.
        const int errors = exercise(t);
        // Either some operation reported the damage or the table rebuilt the index file, and a
        // rebuild must name x.
        EXPECT_TRUE(errors > 0 || !t.rebuiltIndexes().empty());
        if (!t.rebuiltIndexes().empty()) {
            EXPECT_EQ(t.rebuiltIndexes()[0], x);
        }
    }
}

TEST(Damaged, RandomlyChangedBytesNeverCrashOrHang) {
    const std::string jname = xbt::readAll(kData + "jname.ntx");
    const std::string jbox = xbt::readAll(kData + "jbox.dbf");
    // Fixed seed 11, so every run damages the same bytes.
    std::mt19937 rng(11);
    TempDir dir;
    for (int round = 0; round < 150; ++round) {
        std::string b = jname;
        int flips = 1 + int(rng() % 12);
        for (int i = 0; i < flips; ++i) {
            // Mostly in the header words and the page heads, where damage matters most.
            size_t off = rng() % 3 == 0 ? rng() % 24 : (1 + rng() % 6) * 1024 + rng() % 64;
            // Offsets past the end of the file are skipped, not appended.
            if (off < b.size()) b[off] = char(rng());
        }
        // Separate names per round keep each round's files apart in the shared directory.
        std::string f = dir.file("t" + std::to_string(round) + ".dbf");
        std::string x = dir.file("t" + std::to_string(round) + ".ntx");
        std::string d = jbox;
        // Every fifth round also changes one of bytes 8 to 11 of the table header, so use itself
        // may fail.
        if (round % 5 == 0) d[8 + rng() % 4] = char(rng());
        xbt::writeAll(f, d);
        xbt::writeAll(x, b);
        Engine e;
        try {
            Table& t = e.use(f);
            t.attachIndex(x);
            // Only Error is caught; a crash, a hang or any other exception fails the test.
            exercise(t);
        } catch (const Error&) {}
    }
}

}  // namespace damaged_test
