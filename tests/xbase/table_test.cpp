// Tables: create, open, fields, navigation, deletion, pack, zap, work areas, locks.
#include "xbase/xbase.h"
#include "xbase_testutil.h"

#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace table_test {

using namespace xbase;
using xbt::TempDir;

namespace {

// Collects the record numbers met from goTop by single skips up to eof, in the controlling order;
// the tests below show hidden deleted records are passed over.
std::vector<uint32_t> walk(Table& t) {
    std::vector<uint32_t> out;
    for (t.goTop(); !t.eof(); t.skip()) out.push_back(t.recno());
    return out;
}

// Walks back from goBottom by skip(-1); the eof test also ends the loop on an empty table, where
// goBottom leaves both bof and eof set.
std::vector<uint32_t> walkBack(Table& t) {
    std::vector<uint32_t> out;
    for (t.goBottom(); !t.bof() && !t.eof(); t.skip(-1)) out.push_back(t.recno());
    return out;
}

}  // namespace

TEST(Table, CreateWritesClipperHeaderAndEofMark) {
    TempDir dir;
    Engine::create(dir.file("param.DBF"), {{"timer", 'c', 3, 0}, {"MITJPG", 'C', 1, 0}, {"MITST", 'C', 1, 0}});
    std::string b = xbt::readAll(dir.file("param.DBF"));
    // 32-byte header, three 32-byte field descriptors, the 0x0D terminator and a 0x00, then the
    // 0x1A end mark: 131 bytes and no records yet.
    ASSERT_EQ(b.size(), 32u + 3 * 32 + 2 + 1);
    EXPECT_EQ(uint8_t(b[0]), 0x03);
    time_t now = time(nullptr);
    tm tm{};
    localtime_r(&now, &tm);
    EXPECT_EQ(uint8_t(b[1]), tm.tm_year);  // year - 1900
    // Header length, little-endian at bytes 8 and 9: 32 + 3 * 32 + 2 = 130.
    EXPECT_EQ(uint8_t(b[8]) | uint8_t(b[9]) << 8, 130);
    // Record length: one deletion-flag byte plus the widths 3 + 1 + 1 = 6.
    EXPECT_EQ(uint8_t(b[10]) | uint8_t(b[11]) << 8, 6);
    // The name given as "timer" is stored upper-cased and NUL-padded, and the lower-case type 'c'
    // is stored as 'C'.
    EXPECT_EQ(b.substr(32, 6), std::string("TIMER\0", 6));
    EXPECT_EQ(b[32 + 11], 'C');
    // Offset 128 = 32 + 3 * 32, where the terminator, the 0x00 and the end mark follow the
    // descriptors.
    EXPECT_EQ(b.substr(128, 3), std::string("\x0D\x00\x1A", 3));

    Engine e;
    // Given without an extension, the name still finds param.DBF, and the alias is the upper-cased
    // base name.
    Table& t = e.use(dir.file("param"));
    EXPECT_EQ(t.alias(), "PARAM");
    t.append();
    t.putString("TIMER", "80");
    t.putString("MITJPG", "1");
    t.sync();  // an appended record is written when it is left
    b = xbt::readAll(dir.file("param.DBF"));
    // 130-byte header, one 6-byte record, then the end mark.
    ASSERT_EQ(b.size(), 130u + 6 + 1);
    EXPECT_EQ(uint8_t(b[4]), 1);
    // A blank deletion flag, "80" left-aligned in three bytes as "80 ", "1", and the untouched
    // MITST as a blank.
    EXPECT_EQ(b.substr(130), std::string(" 80 1 \x1A"));
}

// Every case is expected to throw Error, so each can reuse x.dbf.
TEST(Table, RejectsBadStructures) {
    TempDir dir;
    struct Case {
        const char* what;
        std::vector<FieldDef> fields;
    } cases[] = {
        {"no fields", {}},
        {"bad type", {{"A", 'X', 3, 0}}},
        {"long name", {{"ABCDEFGHIJK", 'C', 3, 0}}},
        {"name with blank", {{"A B", 'C', 3, 0}}},
        {"duplicate", {{"A", 'C', 3, 0}, {"a", 'C', 3, 0}}},
        {"zero length", {{"A", 'C', 0, 0}}},
        {"numeric too wide", {{"A", 'N', 30, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The "duplicate" case shows names are compared without regard to case.
        EXPECT_THROW(Engine::create(dir.file("x.dbf"), c.fields), Error);
    }
}

TEST(Table, FieldValuesAreStoredInTheirWidth) {
    TempDir dir;
    Engine::create(dir.file("f.dbf"),
                   {{"S", 'C', 5, 0}, {"N", 'N', 8, 2}, {"I", 'N', 3, 0}, {"D", 'D', 8, 0}, {"L", 'L', 1, 0}});
    Engine e;
    Table& t = e.use(dir.file("f.dbf"));
    t.append();
    // A blank append fills every field with spaces; a blank number reads as 0 and a blank logical
    // as false.
    EXPECT_EQ(t.getRaw("S"), "     ");
    EXPECT_EQ(t.getNumber("N"), 0.0);
    EXPECT_FALSE(t.getLogical("L"));
    EXPECT_EQ(t.getDate("D"), "        ");

    // The field name is looked up without regard to case, and the value is cut to the width 5.
    t.putString("s", "abcdefgh");
    EXPECT_EQ(t.getString("S"), "abcde");
    // Leading blanks are kept and the rest is padded on the right; getTrimmed strips both ends.
    t.putString("S", " ab");
    EXPECT_EQ(t.getRaw("S"), " ab  ");
    EXPECT_EQ(t.getTrimmed("S"), "ab");

    // Numbers are right-aligned and rounded to the field's decimals: -0.256 becomes "-0.26" in 8
    // bytes, and 1000 does not fit into 3 bytes, so it is stored as "***".
    struct NumCase {
        const char* field;
        double v;
        const char* stored;
    } nums[] = {{"N", 12.5, "   12.50"}, {"N", -0.256, "   -0.26"}, {"I", 17, " 17"},
                {"I", -11, "-11"},       {"I", 1000, "***"},        {"N", 2.345, "    2.35"}};
    for (const auto& c : nums) {
        SCOPED_TRACE(c.stored);
        t.putNumber(c.field, c.v);
        EXPECT_EQ(t.getRaw(c.field), c.stored);
    }
    EXPECT_EQ(t.getNumber("I"), 0.0);  // '*'-filled reads as 0
    t.putNumber("I", -11);
    EXPECT_EQ(t.getNumber("I"), -11.0);

    t.putDate("D", "20261214");
    EXPECT_EQ(t.getDate("D"), "20261214");
    t.putLogical("L", true);
    EXPECT_TRUE(t.getLogical("L"));
    EXPECT_EQ(t.getRaw("L"), "T");
    t.putLogical("L", false);
    EXPECT_EQ(t.getRaw("L"), "F");

    EXPECT_THROW(t.getRaw("NOSUCH"), Error);
    // Indexes are zero-based and found without regard to case; an unknown name gives -1 here,
    // while getRaw throws.
    EXPECT_EQ(t.fieldIndex("n"), 1);
    EXPECT_EQ(t.fieldIndex("nosuch"), -1);
}

// With three records, the end record is number 4, recCount + 1.
TEST(Table, EndOfTableRecord) {
    TempDir dir;
    xbt::makeNames(dir.file("t.dbf"), {"a", "b", "c"});
    Engine e;

    // The cases run one after another on one table, and each move sets its own start position
    // first.
    struct Case {
        const char* what;
        std::function<void(Table&)> move;
        uint32_t recno;
        bool eof, bof;
    } cases[] = {
        {"go 0", [](Table& t) { t.go(0); }, 4, true, true},
        {"go past count", [](Table& t) { t.go(9); }, 4, true, true},
        {"go 2", [](Table& t) { t.go(2); }, 2, false, false},
        {"skip past last",
         [](Table& t) {
             t.goBottom();
             t.skip();
         },
         4, true, false},
        {"skip on end stays",
         [](Table& t) {
             t.go(0);
             t.skip();
         },
         4, true, false},
        {"skip before first",
         [](Table& t) {
             t.goTop();
             t.skip(-1);
         },
         1, false, true},
        {"skip -5 from 2",
         [](Table& t) {
             t.go(2);
             t.skip(-5);
         },
         1, false, true},
        {"skip back from end",
         [](Table& t) {
             t.go(0);
             t.skip(-1);
         },
         3, false, false},
        {"skip 2",
         [](Table& t) {
             t.goTop();
             t.skip(2);
         },
         3, false, false},
    };
    Table& t = e.use(dir.file("t.dbf"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.move(t);
        EXPECT_EQ(t.recno(), c.recno);
        EXPECT_EQ(t.eof(), c.eof);
        EXPECT_EQ(t.bof(), c.bof);
    }

    // The end record reads as blanks, and writes and deletion there are dropped: the change count
    // stays the same, record 1 is untouched and the count stays 3.
    t.go(0);
    EXPECT_EQ(t.getRaw("NAME"), std::string(10, ' '));
    EXPECT_EQ(t.getNumber("NR"), 0.0);
    uint64_t before = t.changeCount();
    t.putString("NAME", "zzz");
    t.deleteRecord();
    EXPECT_EQ(t.changeCount(), before);
    EXPECT_EQ(t.peekRaw(1, "NAME"), "a         ");
    EXPECT_EQ(t.peekRaw(4, "NAME"), std::string(10, ' '));
    EXPECT_EQ(t.recCount(), 3u);
}

// Each of the natural order (0) and the name index (1) is checked. goTop on an empty table sets
// both flags and gives record 1, the end record of zero records.
TEST(Table, EmptyTableFirstAndLastGiveEndRecord) {
    TempDir dir;
    xbt::makeNames(dir.file("t.dbf"), {});
    Engine e;
    Table& t = e.use(dir.file("t.dbf"));
    t.createIndex(dir.file("tn"), "upper(name)");
    for (int ord : {0, 1}) {
        t.setOrder(ord);
        t.goTop();
        EXPECT_TRUE(t.eof() && t.bof());
        EXPECT_EQ(t.recno(), 1u);
        t.goBottom();
        EXPECT_TRUE(t.eof() && t.bof());
        t.skip(-1);
        EXPECT_TRUE(t.eof() && t.bof());
    }
}

// Records 1 to 5 hold d a c b e; records 2 (a) and 5 (e) get deleted.
TEST(Table, DeletedRecordsHiddenButReachableByNumber) {
    TempDir dir;
    xbt::makeNames(dir.file("t.dbf"), {"d", "a", "c", "b", "e"});
    Engine e;
    Table& t = e.use(dir.file("t.dbf"));
    t.createIndex(dir.file("tn"), "upper(name)");
    t.go(2);  // a
    t.deleteRecord();
    t.go(5);  // e
    t.deleteRecord();
    EXPECT_TRUE(t.deleted());

    t.setOrder(0);
    // In natural order only 1, 3 and 4 remain visible, and the walk back mirrors them.
    EXPECT_EQ(walk(t), (std::vector<uint32_t>{1, 3, 4}));
    EXPECT_EQ(walkBack(t), (std::vector<uint32_t>{4, 3, 1}));
    t.setOrder(1);
    // In the upper(name) order the visible ones are b(4), c(3) and d(1).
    EXPECT_EQ(walk(t), (std::vector<uint32_t>{4, 3, 1}));  // b c d
    EXPECT_EQ(walkBack(t), (std::vector<uint32_t>{1, 3, 4}));
    EXPECT_EQ(t.visibleRecnos(), (std::vector<uint32_t>{4, 3, 1}));
    EXPECT_EQ(t.countVisible(), 3u);
    EXPECT_EQ(t.recCount(), 5u);
    // A key whose only record is deleted is not found, and the failed seek leaves eof set.
    EXPECT_FALSE(t.seek("A"));
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.seek("B"));
    EXPECT_EQ(t.recno(), 4u);
    t.go(2);
    EXPECT_EQ(t.recno(), 2u);
    EXPECT_TRUE(t.deleted());
    t.skip();  // from a hidden record the walk goes on in key order
    EXPECT_EQ(t.recno(), 4u);

    int steps = 0;
    // evaluate visits each visible record once, here 3 of them; locate searches only those, so the
    // deleted "a" is not found and eof is set.
    t.evaluate([&](Table&) { ++steps; });
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(t.locate([](const Table& r) { return r.getTrimmed("NAME") == "d"; }));
    EXPECT_EQ(t.recno(), 1u);
    EXPECT_FALSE(t.locate([](const Table& r) { return r.getTrimmed("NAME") == "a"; }));
    EXPECT_TRUE(t.eof());

    // Showing deleted records, the name order gives a(2) b(4) c(3) d(1) e(5).
    e.settings().deletedHidden = false;
    EXPECT_EQ(walk(t), (std::vector<uint32_t>{2, 4, 3, 1, 5}));
    EXPECT_EQ(t.countVisible(), 5u);
    e.settings().deletedHidden = true;

    t.go(2);
    // Recalling record 2 brings the visible count from 3 to 4.
    t.recall();
    EXPECT_EQ(t.countVisible(), 4u);
}

// Records 1 (d) and 4 (b) get deleted, so pack leaves a, c and e as records 1 to 3.
TEST(Table, PackRenumbersAndRebuildsOrders) {
    TempDir dir;
    xbt::makeNames(dir.file("t.dbf"), {"d", "a", "c", "b", "e"});
    Engine e;
    Table& t = e.use(dir.file("t.dbf"));
    t.createIndex(dir.file("tn"), "upper(name)");
    t.createIndex(dir.file("tnr"), "nr");
    for (uint32_t r : {1u, 4u}) {
        t.go(r);
        t.deleteRecord();
    }
    t.pack();
    EXPECT_EQ(t.recCount(), 3u);
    std::vector<std::string> names;
    for (uint32_t r = 1; r <= 3; ++r) names.push_back(t.peekRaw(r, "NAME").substr(0, 1));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "e"}));
    EXPECT_EQ(walk(t), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_TRUE(t.seek("E"));
    EXPECT_EQ(t.recno(), 3u);
    t.setOrder(2);
    EXPECT_TRUE(t.seek(3.0));
    EXPECT_EQ(t.recno(), 2u);
    std::string b = xbt::readAll(dir.file("t.dbf"));
    // Record length 16 = 1 flag + NAME 10 + NR 5, so the file is 98 header bytes + 3 * 16 + the
    // end mark.
    EXPECT_EQ(b.size(), 32u + 64 + 2 + 3 * 16 + 1);
    EXPECT_EQ(b.back(), '\x1A');

    // zap leaves only the header and the end mark, 99 bytes, and puts the table at its end.
    t.zap();
    EXPECT_EQ(t.recCount(), 0u);
    EXPECT_TRUE(t.eof());
    t.goTop();
    EXPECT_TRUE(t.eof() && t.bof());
    EXPECT_EQ(xbt::readAll(dir.file("t.dbf")).size(), 32u + 64 + 2 + 1);
    // The first append after zap is record 1, and the name index takes its key at once.
    t.append();
    t.putString("NAME", "x");
    t.putNumber("NR", 1);
    EXPECT_EQ(t.recno(), 1u);
    EXPECT_EQ(walk(t), (std::vector<uint32_t>{1}));
    t.setOrder(1);
    EXPECT_TRUE(t.seek("X"));
}

// Areas are numbered from 1; area 1 is selected from the start, with no table in it yet.
TEST(Table, WorkAreasAndAliases) {
    TempDir dir;
    xbt::makeNames(dir.file("liste.DBF"), {"a"});
    xbt::makeNames(dir.file("playliste.DBF"), {"b", "c"});
    xbt::makeNames(dir.file("param.DBF"), {});
    Engine e;
    EXPECT_EQ(e.selected(), 1);
    EXPECT_EQ(e.current(), nullptr);
    Table& l = e.use(dir.file("liste.DBF"));
    EXPECT_EQ(e.area(1), &l);
    EXPECT_EQ(l.alias(), "LISTE");
    e.select(5);
    Table& p = e.use(dir.file("param"), "PARAM");
    EXPECT_EQ(e.area(5), &p);
    EXPECT_EQ(e.selected(), 5);
    // Areas 1 and 5 are taken, so 2 is the lowest free one.
    EXPECT_EQ(e.lowestFreeArea(), 2);
    // The selected area is taken: the lowest free one.
    Table& pl = e.use(dir.file("playliste"), "", 0);
    EXPECT_EQ(e.area(2), &pl);
    EXPECT_EQ(e.selected(), 2);
    // Aliases are found without regard to case.
    EXPECT_EQ(e.area("pLaYlIsTe"), &pl);
    EXPECT_TRUE(e.select("liste"));
    EXPECT_EQ(e.current(), &l);
    // A failed select leaves area 1 selected.
    EXPECT_FALSE(e.select("nosuch"));
    EXPECT_EQ(e.selected(), 1);

    struct Bad {
        const char* alias;
    } bad[] = {{"1abc"}, {"a-b"}, {"a b"}, {"ä"}, {"LISTE"}, {"liste"}};
    // The refused aliases start with a digit, hold a hyphen, a blank or a non-ASCII letter, or
    // repeat LISTE in either case; after each failure area 7 stays empty.
    for (const auto& b : bad) {
        SCOPED_TRACE(b.alias);
        xbt::makeNames(dir.file("other.dbf"), {});
        EXPECT_THROW(e.use(dir.file("other.dbf"), b.alias, 7), Error);
        EXPECT_EQ(e.area(7), nullptr);
    }
    EXPECT_THROW(e.use(dir.file("my-list.dbf"), "", 8), Error);  // the file name is no alias
    // An alias may start with an underscore and hold digits.
    e.use(dir.file("other.dbf"), "_x1", 7);
    EXPECT_NE(e.area("_X1"), nullptr);

    // Closing area 2 frees it, so it is again the lowest free one; closeAll also drops every
    // alias.
    e.close(2);
    EXPECT_EQ(e.area(2), nullptr);
    EXPECT_EQ(e.lowestFreeArea(), 2);
    e.closeAll();
    EXPECT_EQ(e.area(1), nullptr);
    EXPECT_EQ(e.area("liste"), nullptr);
}

TEST(Table, NameWithoutFolderMeansCurrentFolderAndAnyCase) {
    TempDir dir;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // Relative names below resolve in the temporary folder.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    Engine::create("param.DBF", {{"TIMER", 'C', 3, 0}});
    EXPECT_TRUE(fileExistsAnyCase("Param.DBF"));
    EXPECT_TRUE(fileExistsAnyCase(dir.file("PARAM.dbf")));
    EXPECT_FALSE(fileExistsAnyCase("Liste.DBF"));
    {
        Engine e;
        Table& t = e.use("param");
        // path() gives the folder and the file name in the case it has on disk.
        EXPECT_EQ(t.path(), dir.file("param.DBF"));
        t.createIndex("timer", "timer");
        t.detachIndexes();
        t.attachIndex("TIMER.NTX");
        EXPECT_EQ(t.orderCount(), 1);
    }
    EXPECT_TRUE(fileExistsAnyCase("timer.ntx"));
    ASSERT_EQ(chdir(old), 0);
}

// Engine a keeps the table open while Engine b, in the same process, tries to open it; the error
// names the table file.
TEST(Table, SecondOpenOfALockedFileFails) {
    TempDir dir;
    xbt::makeNames(dir.file("t.dbf"), {"a"});
    Engine a;
    Table& t = a.use(dir.file("t.dbf"));
    t.createIndex(dir.file("tn.ntx"), "name");
    Engine b;
    try {
        b.use(dir.file("t.dbf"));
        FAIL() << "second open succeeded";
    } catch (const Error& err) {
        EXPECT_EQ(err.file(), dir.file("t.dbf"));
        EXPECT_NE(std::string(err.what()).find("wird bereits von einem anderen Programm benutzt"), std::string::npos);
    }
    // The same file in a second area of one program is refused with its own message.
    try {
        a.use(dir.file("t.dbf"), "T2", 2);
        FAIL() << "opened twice";
    } catch (const Error& err) {
        EXPECT_NE(std::string(err.what()).find("bereits im Arbeitsbereich 1"), std::string::npos) << err.what();
    }
    // Another process is refused too, and a replace of the open index file is refused.
    int status = 0;
    // The flock tool's non-blocking try fails, so the engine's lock is one that flock sees from
    // another process.
    xbt::run("flock -n '" + dir.file("t.dbf") + "' true", &status);
    EXPECT_NE(status, 0);
    xbt::makeNames(dir.file("u.dbf"), {"a"});
    Table& u = b.use(dir.file("u.dbf"));
    // tn.ntx is open in engine a, so creating an index over it from u is refused, and so is
    // creating t.dbf anew; the table keeps its one record.
    EXPECT_THROW(u.createIndex(dir.file("tn.ntx"), "name"), Error);
    EXPECT_THROW(Engine::create(dir.file("t.dbf"), {{"A", 'C', 1, 0}}), Error);
    EXPECT_EQ(t.recCount(), 1u);
    a.closeAll();
    // Once a has closed everything the lock is gone; b already has u in area 1, so this open goes
    // to area 3.
    EXPECT_NO_THROW(b.use(dir.file("t.dbf"), "", 3));
}

// Records d a c b; record 3 (c) gets deleted, so the copy in name order holds a, b, d and
// overwrites the old contents of copy.dbf.
TEST(Table, CopyToWritesVisibleRecordsInOrder) {
    TempDir dir;
    xbt::makeNames(dir.file("t.dbf"), {"d", "a", "c", "b"});
    Engine e;
    Table& t = e.use(dir.file("t.dbf"));
    t.createIndex(dir.file("tn"), "upper(name)");
    t.go(3);
    t.deleteRecord();
    xbt::writeAll(dir.file("copy.dbf"), "old contents");
    t.copyTo(dir.file("copy.dbf"));
    Table& c = e.use(dir.file("copy.dbf"), "", 2);
    ASSERT_EQ(c.recCount(), 3u);
    std::string names;
    for (uint32_t r = 1; r <= 3; ++r) names += c.peekRaw(r, "NAME").substr(0, 1);
    EXPECT_EQ(names, "abd");
    EXPECT_EQ(c.fields().size(), 2u);
    // "a" was record 2, so the copy's first record has NR 2, which shows the field values are
    // copied as they are.
    EXPECT_EQ(c.peekRaw(1, "NR"), "    2");
}

TEST(Table, ChangeCountGrowsWithChanges) {
    TempDir dir;
    xbt::makeNames(dir.file("t.dbf"), {"a", "b"});
    Engine e;
    Table& t = e.use(dir.file("t.dbf"));
    uint64_t c0 = t.changeCount();
    // Moving alone does not raise the count; a write of the same value does not either, while an
    // index creation and a change of order both do.
    t.goBottom();
    t.skip(-1);
    EXPECT_EQ(t.changeCount(), c0);
    t.putString("NAME", "x");
    uint64_t c1 = t.changeCount();
    EXPECT_GT(c1, c0);
    t.putString("NAME", "x");  // same value: nothing changes
    EXPECT_EQ(t.changeCount(), c1);
    t.createIndex(dir.file("tn"), "name");
    uint64_t c2 = t.changeCount();
    EXPECT_GT(c2, c1);
    t.setOrder(0);
    EXPECT_GT(t.changeCount(), c2);
}

// Every change is in the files as it happens: a process killed without closing anything
// leaves tables and index files complete (and its locks go with it).
TEST(Table, KilledProcessLeavesCompleteFiles) {
    TempDir dir;
    Engine::create(dir.file("t.dbf"), {{"NAME", 'C', 40, 0}, {"NR", 'N', 5, 0}});
    // The child builds 300 records with two indexes, deletes record 7 and kills itself with
    // SIGKILL, so no destructor or close runs.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Engine e;
        Table& t = e.use(dir.file("t.dbf"));
        t.createIndex(dir.file("tn"), "upper(name)");
        t.createIndex(dir.file("tnr"), "nr");
        for (int i = 0; i < 300; ++i) {
            t.append();
            // 37 and 300 share no factor, so i * 37 % 300 gives each of 0 to 299 once; 111 comes
            // at i = 3.
            t.putString("NAME", "titel " + std::to_string((i * 37) % 300));
            t.putNumber("NR", i);
        }
        t.go(7);
        t.deleteRecord();
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    Engine e;
    // Deleted records are shown, so all 300 entries count, record 7 among them.
    e.settings().deletedHidden = false;
    Table& t = e.use(dir.file("t.dbf"));
    EXPECT_EQ(t.recCount(), 300u);
    t.go(7);
    EXPECT_TRUE(t.deleted());
    t.attachIndex(dir.file("tn"));
    t.attachIndex(dir.file("tnr"));
    EXPECT_EQ(t.visibleRecnos().size(), 300u);
    // The index key is upper(name), so the seek uses the upper-cased text.
    EXPECT_TRUE(t.seek("TITEL 111"));
    EXPECT_EQ(t.getTrimmed("NAME"), "titel 111");
    t.setOrder(2);
    // In the NR order the last key is 299, the NR of the last append.
    t.goBottom();
    EXPECT_EQ(t.getNumber("NR"), 299.0);
    // The external checker of the index file is expected to print a line starting "OK".
    std::string chk = xbt::run("/usr/bin/python3 '" QV_TEST_DATA "/formats/ntxdump.py' check '" + dir.file("tn.ntx") +
                               "'");
    EXPECT_NE(chk.find("\nOK"), std::string::npos) << chk;
}

}  // namespace table_test
