// The table engine's side of reliability: an index file that a session of changes did not
// close cleanly, whose table changed without it, or that another tool wrote, is compared with
// the table when attached and built anew when it does not agree; a clean one is trusted after
// a look at its first and last key and left as it is; a change that finds no room on the disk
// is refused whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "support/file_limit.h"
#include "xbase/xbase.h"
#include "xbase/xbase_readers.h"

namespace index_check_test {

using xbase::Engine;
using xbase::Table;
using xbt::TempDir;

namespace {

const char* const kKey = "upper(name)";

// A table NAME C(40), NR N(5,0) of n records with the order on upper(name).
void makeTable(const TempDir& dir, int n) {
    Engine::create(dir.file("t.dbf"), {{"NAME", 'C', 40, 0}, {"NR", 'N', 5, 0}});
    Engine e;
    Table& t = e.use(dir.file("t.dbf"), "T", 1);
    t.createIndex(dir.file("t.ntx"), kKey);
    for (int i = 0; i < n; ++i)
        t.appendRecord({{"NAME", "titel " + std::to_string((i * 37) % n)}, {"NR", std::to_string(i)}});
}

// The record numbers of the order against what the table's names say they must be.
void expectOrderAgrees(const TempDir& dir) {
    Engine e;
    e.settings().deletedHidden = false;
    Table& t = e.use(dir.file("t.dbf"), "T", 1);
    std::vector<std::pair<std::string, uint32_t>> want;
    for (uint32_t r = 1; r <= t.recCount(); ++r) want.push_back({xbase::upperAscii(t.peekRaw(r, "NAME")), r});
    std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    t.attachIndex(dir.file("t.ntx"));
    std::vector<uint32_t> recs;
    for (const auto& w : want) recs.push_back(w.second);
    EXPECT_EQ(t.visibleRecnos(), recs);
    const std::string check = xbt::ntxdump("check", dir.file("t.ntx"));
    EXPECT_TRUE(xbt::problems(check).empty()) << check;
}

std::vector<std::string> rebuiltAtAttach(const TempDir& dir) {
    Engine e;
    Table& t = e.use(dir.file("t.dbf"), "T", 1);
    t.attachIndex(dir.file("t.ntx"));
    return t.rebuiltIndexes();
}

// Runs changes in a child process that is killed before it closes anything.
template <class Changes>
void killedDuring(const TempDir& dir, Changes&& changes) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Engine e;
        Table& t = e.use(dir.file("t.dbf"), "T", 1);
        t.attachIndex(dir.file("t.ntx"));
        changes(t);
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
}

}  // namespace

TEST(IndexCheck, CleanFileIsTrustedAndLeftAsItIs) {
    TempDir dir;
    makeTable(dir, 200);
    const std::string before = xbt::readAll(dir.file("t.ntx"));
    EXPECT_TRUE(rebuiltAtAttach(dir).empty());
    {
        // Read, sought and walked: no change, so nothing is written.
        Engine e;
        Table& t = e.use(dir.file("t.dbf"), "T", 1);
        t.attachIndex(dir.file("t.ntx"));
        EXPECT_TRUE(t.seek("TITEL 17"));
        EXPECT_EQ(t.visibleRecnos().size(), 200u);
    }
    EXPECT_EQ(xbt::readAll(dir.file("t.ntx")), before);
}

TEST(IndexCheck, SessionsThatDidNotEndCleanly) {
    struct Case {
        const char* what;
        std::function<void(Table&)> changes;
        bool disagrees;  // what the index holds at the kill
    } cases[] = {
        {"a field written, its key not yet",
         [](Table& t) {
             t.go(3);
             t.putString("NAME", "aaa zuerst");
         },
         true},
        {"records appended whole",
         [](Table& t) {
             for (int i = 0; i < 50; ++i) t.appendRecord({{"NAME", "neu " + std::to_string(i)}});
         },
         false},
        {"a record appended, fields still coming",
         [](Table& t) {
             t.append();
             t.putString("NAME", "halb");
         },
         true},
        {"orders held back during appends",
         [](Table& t) {
             t.setOrder(0);
             t.holdOrders();
             for (int i = 0; i < 50; ++i) t.appendRecord({{"NAME", "gehalten " + std::to_string(i)}});
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        makeTable(dir, 200);
        killedDuring(dir, c.changes);
        const auto rebuilt = rebuiltAtAttach(dir);
        if (c.disagrees) {
            ASSERT_EQ(rebuilt.size(), 1u);
            EXPECT_EQ(rebuilt[0], dir.file("t.ntx"));
        } else {
            EXPECT_TRUE(rebuilt.empty());
        }
        expectOrderAgrees(dir);
        EXPECT_TRUE(rebuiltAtAttach(dir).empty()) << "checked again after a clean close";
    }
}

TEST(IndexCheck, TableChangedWithoutItsIndexFile) {
    TempDir dir;
    makeTable(dir, 120);
    {
        Engine e;
        Table& t = e.use(dir.file("t.dbf"), "T", 1);  // no index attached
        t.appendRecord({{"NAME", "ohne index"}});
        t.go(1);
        t.deleteRecord();
    }
    EXPECT_EQ(rebuiltAtAttach(dir).size(), 1u);
    expectOrderAgrees(dir);
}

// After every clean close the marks agree with the file, so the next open looks at nothing:
// whether the rebuild at attach wrote the file over in place or had to grow it first.
TEST(IndexCheck, MarksOfACleanCloseAgreeWithTheFile) {
    for (int added : {1, 400}) {
        SCOPED_TRACE(std::to_string(added) + " records added without the index");
        TempDir dir;
        makeTable(dir, 300);
        {
            Engine e;
            Table& t = e.use(dir.file("t.dbf"), "T", 1);
            for (int i = 0; i < added; ++i) t.appendRecord({{"NAME", "dazu " + std::to_string(i)}});
        }
        EXPECT_EQ(rebuiltAtAttach(dir).size(), 1u);
        const std::string h = xbt::readAll(dir.file("t.ntx"));
        ASSERT_GE(h.size(), 2048u);
        auto u16 = [&](size_t o) { return unsigned(uint8_t(h[o])) | unsigned(uint8_t(h[o + 1])) << 8; };
        auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
        EXPECT_EQ(h.substr(1008, 4), std::string("QV\0\1", 4));
        EXPECT_EQ(u32(1012), 300u + unsigned(added));
        EXPECT_EQ(u32(1004), xbt::readAll(dir.file("t.dbf")).size());
        EXPECT_EQ(u32(1016), h.size() / 1024);
        EXPECT_EQ(u16(1020), u16(2)) << "the header's change counter and the mark differ";
        expectOrderAgrees(dir);
    }
}

// Sets a file's time of last change some seconds on, as a later change by another tool does.
void changedLater(const std::string& path) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const struct timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 10, st.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Another tool changed the table and kept its record count, in place or by replacing the
// file: the marks of the clean close no longer fit the table, so the order is compared with
// it and built anew.
TEST(IndexCheck, TableChangedByAnotherToolKeepingItsCount) {
    const size_t recLen = 1 + 40 + 5;
    const struct {
        const char* what;
        std::function<void(const TempDir&)> change;
    } cases[] = {
        {"a name edited in place",
         [&](const TempDir& dir) {
             std::string b = xbt::readAll(dir.file("t.dbf"));
             const size_t hdr = uint8_t(b[8]) | uint8_t(b[9]) << 8;
             b.replace(hdr + 1, 10, "aaa zuerst");
             xbt::writeAll(dir.file("t.dbf"), b);
             changedLater(dir.file("t.dbf"));
         }},
        {"replaced by a copy with two records swapped",
         [&](const TempDir& dir) {
             std::string b = xbt::readAll(dir.file("t.dbf"));
             const size_t hdr = uint8_t(b[8]) | uint8_t(b[9]) << 8;
             const std::string first = b.substr(hdr, recLen);
             b.replace(hdr, recLen, b.substr(hdr + recLen, recLen));
             b.replace(hdr + recLen, recLen, first);
             xbt::writeAll(dir.file("neu.dbf"), b);
             changedLater(dir.file("neu.dbf"));
             ASSERT_EQ(::rename(dir.file("neu.dbf").c_str(), dir.file("t.dbf").c_str()), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        makeTable(dir, 60);
        c.change(dir);
        const auto rebuilt = rebuiltAtAttach(dir);
        ASSERT_EQ(rebuilt.size(), 1u);
        EXPECT_EQ(rebuilt[0], dir.file("t.ntx"));
        expectOrderAgrees(dir);
        EXPECT_TRUE(rebuiltAtAttach(dir).empty()) << "checked again after a clean close";
    }
}

// Marks written before they held the table's state are checked once and then brought to
// the new form; a file that agrees is not built anew.
TEST(IndexCheck, MarksOfTheOlderFormAreCheckedOnce) {
    TempDir dir;
    makeTable(dir, 80);
    std::string h = xbt::readAll(dir.file("t.ntx"));
    h.replace(992, 16, std::string(16, '\0'));
    h[1011] = 0;
    xbt::writeAll(dir.file("t.ntx"), h);
    EXPECT_TRUE(rebuiltAtAttach(dir).empty());
    EXPECT_EQ(xbt::readAll(dir.file("t.ntx")).substr(1008, 4), std::string("QV\0\1", 4));
    expectOrderAgrees(dir);
}

// An index file without this program's clean marks (another tool wrote it) is compared with
// its table when attached: one that agrees keeps its keys and gets the marks, so that the next
// open trusts it without a look; one whose table another tool changed since is built anew.
TEST(IndexCheck, FilesOfOtherToolsAreComparedAndThenMarked) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> change;  // of record 1, by Perl's XBase
    } cases[] = {
        {"table as the other tool left it", {}},
        {"a name changed in place by another tool", {{"NAME", "aaaa"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string sample = xbt::readAll(QV_TEST_DATA "/formats/jname.ntx");
        xbt::writeAll(dir.file("j.dbf"), xbt::readAll(QV_TEST_DATA "/formats/jbox.dbf"));
        xbt::writeAll(dir.file("j.ntx"), sample);
        if (!c.change.empty()) {
            ASSERT_TRUE(xbt::perlWrite(dir.file("j.dbf"), 1, c.change));
        }
        auto attach = [&](Engine& e) -> Table& {
            Table& t = e.use(dir.file("j.dbf"), "J", 1);
            t.attachIndex(dir.file("j.ntx"));
            return t;
        };
        {
            Engine e;
            Table& t = attach(e);
            EXPECT_EQ(t.rebuiltIndexes().size(), c.change.empty() ? 0u : 1u);
            EXPECT_EQ(t.visibleRecnos().size(), 199u);
            EXPECT_EQ(t.seek("AAAA"), !c.change.empty());
            if (!c.change.empty()) {
                EXPECT_EQ(t.recno(), 1u);
            }
        }
        const std::string marked = xbt::readAll(dir.file("j.ntx"));
        if (c.change.empty()) {
            EXPECT_EQ(marked.substr(0, 992), sample.substr(0, 992)) << "keys left as they were";
        }
        EXPECT_EQ(marked.substr(1008, 4), std::string("QV\0\1", 4));
        const std::string check = xbt::ntxdump("check", dir.file("j.ntx"));
        EXPECT_TRUE(xbt::problems(check).empty()) << check;
        {
            Engine e;
            EXPECT_TRUE(attach(e).rebuiltIndexes().empty());
        }
        EXPECT_EQ(xbt::readAll(dir.file("j.ntx")), marked) << "trusted by its marks now";
    }
}

// Where the first or the last key of a clean file lies: the file offset of that entry's key.
size_t endKeyOffset(const std::string& ntx, bool last) {
    auto u16 = [&](size_t o) { return size_t(uint8_t(ntx[o])) | size_t(uint8_t(ntx[o + 1])) << 8; };
    auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
    size_t page = u32(4);
    for (;;) {
        const size_t n = u16(page);
        // The leftmost child, or the one after the last entry (its item holds only a child).
        const size_t item = page + u16(page + 2 + 2 * (last ? n : 0));
        const size_t child = u32(item);
        if (child == 0) return page + u16(page + 2 + 2 * (last ? n - 1 : 0)) + 8;
        page = child;
    }
}

// A byte changed inside the first or the last key of a file whose marks say it is clean: the
// look at both ends when it is attached finds it, and the file is built anew.
TEST(IndexCheck, ChangedByteInTheFirstOrLastKeyOfACleanFile) {
    for (const bool last : {false, true}) {
        SCOPED_TRACE(last ? "last key" : "first key");
        TempDir dir;
        makeTable(dir, 300);
        std::string b = xbt::readAll(dir.file("t.ntx"));
        ASSERT_EQ(b.substr(1008, 4), std::string("QV\0\1", 4));
        b[endKeyOffset(b, last) + 2] ^= 0x01;
        xbt::writeAll(dir.file("t.ntx"), b);
        const auto rebuilt = rebuiltAtAttach(dir);
        ASSERT_EQ(rebuilt.size(), 1u);
        EXPECT_EQ(rebuilt[0], dir.file("t.ntx"));
        expectOrderAgrees(dir);
        EXPECT_TRUE(rebuiltAtAttach(dir).empty());
    }
}

// A full disk: a record whose keys need a new index page is refused whole, and a rebuild
// that needs more room leaves the old file as it was.
TEST(IndexCheck, NoRoomRefusesTheChangeWhole) {
    TempDir dir;
    makeTable(dir, 300);
    const std::string table = xbt::readAll(dir.file("t.dbf"));
    const std::string index = xbt::readAll(dir.file("t.ntx"));
    {
        Engine e;
        Table& t = e.use(dir.file("t.dbf"), "T", 1);
        t.attachIndex(dir.file("t.ntx"));
        qvtest::FileSizeLimit limit(std::max(table.size(), index.size()) + 100);
        int appended = 0;
        try {
            for (; appended < 1000; ++appended) t.appendRecord({{"NAME", "voll " + std::to_string(appended)}});
            FAIL() << "the limit was never reached";
        } catch (const xbase::Error& err) {
            EXPECT_NE(std::string(err.what()).find("Die Datei wird zu groß"), std::string::npos) << err.what();
        }
        EXPECT_EQ(t.recCount(), 300u + unsigned(appended));
        EXPECT_EQ(t.visibleRecnos().size(), t.recCount());
        const std::string grown = xbt::readAll(dir.file("t.ntx"));
        try {
            t.reindex();
        } catch (const xbase::Error&) {
            EXPECT_EQ(xbt::readAll(dir.file("t.ntx")), grown) << "a rebuild without room changed the file";
        }
        EXPECT_TRUE(t.seek("VOLL 0"));
    }
    EXPECT_TRUE(rebuiltAtAttach(dir).empty());
    expectOrderAgrees(dir);
}

// Orders held back during a run of appends, then no room to bring them up to date: reading
// goes on without an error, an explicit release reports the full disk, and the next open
// builds the index file anew.
TEST(IndexCheck, HeldOrdersWithoutRoomToCatchUp) {
    TempDir dir;
    makeTable(dir, 300);
    {
        std::optional<qvtest::FileSizeLimit> limit;  // still there when the table is closed
        Engine e;
        Table& t = e.use(dir.file("t.dbf"), "T", 1);
        t.attachIndex(dir.file("t.ntx"));
        t.holdOrders();
        for (int i = 0; i < 600; ++i) t.appendRecord({{"NAME", "gehalten " + std::to_string(i)}});
        limit.emplace(xbt::readAll(dir.file("t.ntx")).size() + 100);
        uint32_t seen = 0;
        EXPECT_NO_THROW(for (t.goTop(); !t.eof() && seen <= t.recCount(); t.skip())++ seen);
        EXPECT_LE(seen, t.recCount());
        EXPECT_THROW(t.releaseOrders(), xbase::Error);
        EXPECT_NO_THROW(t.goBottom());
    }
    EXPECT_EQ(rebuiltAtAttach(dir).size(), 1u);
    expectOrderAgrees(dir);
}

// A page garbled inside an index file that looks whole from outside. With repairs on (as
// while the program loads its tables) the read that meets it builds the file anew from the
// table and goes on. Without, the read reports the damage and the file is marked, so that
// its next attach checks it and builds it anew.
TEST(IndexCheck, DamageMetWhileReading) {
    for (bool repair : {true, false}) {
        SCOPED_TRACE(repair ? "repairs on" : "repairs off");
        TempDir dir;
        makeTable(dir, 400);
        std::string bytes = xbt::readAll(dir.file("t.ntx"));
        ASSERT_GE(bytes.size(), 6u * 1024);
        const size_t page = bytes.size() / 1024 / 2 * 1024;
        for (size_t i = 0; i < 1024; ++i) bytes[page + i] = char(0xEE);
        xbt::writeAll(dir.file("t.ntx"), bytes);
        {
            Engine e;
            e.settings().repairIndexes = repair;
            Table& t = e.use(dir.file("t.dbf"), "T", 1);
            t.attachIndex(dir.file("t.ntx"));
            if (repair) {
                EXPECT_EQ(t.visibleRecnos().size(), 400u);
                ASSERT_EQ(t.rebuiltIndexes().size(), 1u);
                EXPECT_TRUE(t.seek("TITEL 399"));
            } else {
                try {
                    t.visibleRecnos();
                    ADD_FAILURE() << "the damage was not reported";
                } catch (const xbase::Error& err) {
                    EXPECT_EQ(err.file(), dir.file("t.ntx"));
                    EXPECT_EQ(err.kind(), xbase::Error::Kind::Damaged);
                }
                EXPECT_TRUE(t.rebuiltIndexes().empty());
            }
        }
        EXPECT_EQ(rebuiltAtAttach(dir).size(), repair ? 0u : 1u);
        expectOrderAgrees(dir);
    }
}

}  // namespace index_check_test
