// The record being appended: its field writes wait in the table's buffer until it is left.
// Every reader sees it as written, before and after; leaving, a sync and a close write it;
// a full disk met by the next append keeps it and refuses only the new one.
#include "xbase/dbf.h"
#include "xbase/xbase.h"
#include "xbase_testutil.h"
#include "support/file_limit.h"

#include <gtest/gtest.h>
#include <functional>

namespace held_append_test {

using namespace xbase;
using xbt::TempDir;

namespace {

const std::vector<FieldDef> kFields = {{"NAME", 'C', 10, 0}, {"NR", 'N', 5, 0}};

// Two records, "alt1" and "alt2", written and closed.
std::string makeTable(const TempDir& dir) {
    const std::string path = dir.file("t.dbf");
    Engine::create(path, kFields);
    Engine e;
    Table& t = e.use(path, "T", 1);
    t.appendRecord({{"NAME", "alt1"}, {"NR", "1"}});
    t.appendRecord({{"NAME", "alt2"}, {"NR", "2"}});
    return path;
}

// Record 3, "neu", 3, appended and written field by field through the table; it stays held.
void appendNew(Table& t) {
    t.append();
    t.putString("NAME", "neu");
    t.putNumber("NR", 3);
}

// Record 3 as the fields below write it: deleted, "neu", 3.
const std::string kNew = std::string("*neu       ") + "    3";

void fillNew(detail::Dbf& dbf) {
    const uint32_t r = dbf.appendBlank();
    ASSERT_EQ(r, 3u);
    dbf.writeBytes(r, dbf.fields()[0].offset, "neu", 3);
    dbf.writeBytes(r, dbf.fields()[1].offset, "    3", 5);
    dbf.setDeleted(r, true);
}

std::string asText(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

}  // namespace

// Each reader of the table, asked while the record waits in the buffer and again after it is
// written, sees the same third record.
TEST(HeldAppend, EveryReaderSeesTheRecordBeforeAndAfterItIsWritten) {
    struct Reader {
        const char* what;
        std::function<std::string(detail::Dbf&, const TempDir&)> read;  // record 3 as it reads it
        uint32_t count = 3;                                             // the table's count after
    };
    const Reader readers[] = {
        {"record", [](detail::Dbf& d, const TempDir&) { return asText(d.record(3), d.recordLength()); }},
        {"readRecords",
         [](detail::Dbf& d, const TempDir&) {
             std::vector<uint8_t> all(3 * d.recordLength());
             d.readRecords(1, 3, all.data());
             return asText(all.data() + 2 * d.recordLength(), d.recordLength());
         }},
        {"readRecords of the record alone",
         [](detail::Dbf& d, const TempDir&) {
             std::vector<uint8_t> one(d.recordLength());
             d.readRecords(3, 1, one.data());
             return asText(one.data(), d.recordLength());
         }},
        {"deletedCount", [](detail::Dbf& d, const TempDir&) { return d.deletedCount() == 1 ? kNew : "count"; }},
        {"a copy of the kept records",
         [](detail::Dbf& d, const TempDir& dir) {
             detail::writeTableFile(dir.file("kopie.dbf"), d.headerBytes(),
                                    asText(d.record(1), d.recordLength()) + asText(d.record(3), d.recordLength()), 2);
             detail::Dbf copy(dir.file("kopie.dbf"));
             return copy.count() == 2 ? asText(copy.record(2), copy.recordLength()) : "count";
         }},
        {"pack (record 1 dropped)",
         [](detail::Dbf& d, const TempDir&) {
             d.compact([](uint32_t r) { return r != 1; });
             return d.count() == 2 ? asText(d.record(2), d.recordLength()) : "count";
         },
         2},
    };
    for (const Reader& reader : readers) {
        for (const bool written : {false, true}) {
            SCOPED_TRACE(std::string(reader.what) + (written ? ", written" : ", held"));
            TempDir dir;
            const std::string path = makeTable(dir);
            {
                detail::Dbf dbf(path);
                fillNew(dbf);
                if (written) dbf.writeAppended();
                EXPECT_EQ(dbf.count(), 3u);
                EXPECT_EQ(reader.read(dbf, dir), kNew);
            }
            detail::Dbf again(path);
            ASSERT_EQ(again.count(), reader.count);
            EXPECT_EQ(asText(again.record(reader.count), again.recordLength()), kNew);
        }
    }
}

// The record goes to the file, as it was written, by whatever leaves it or ends the session.
TEST(HeldAppend, LeavingSyncingOrClosingWritesTheRecord) {
    struct Case {
        const char* what;
        std::function<void(Engine&, Table&)> leave;
    } cases[] = {
        {"sync", [](Engine&, Table& t) { t.sync(); }},
        {"going to another record", [](Engine&, Table& t) { t.go(1); }},
        {"a rewrite of a field of every record",
         [](Engine&, Table& t) {
             t.rewriteField("NAME", [](bool, std::string_view v) -> std::optional<std::string> {
                 if (v.substr(0, 3) == "alt") return "ALT" + std::string(v.substr(3));
                 return std::nullopt;
             });
         }},
        {"closing the table", [](Engine& e, Table&) { e.close(1); }},
        {"closing every table", [](Engine& e, Table&) { e.closeAll(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = makeTable(dir);
        const std::string before = xbt::readAll(path);
        Engine e;
        Table& t = e.use(path, "T", 1);
        appendNew(t);
        c.leave(e, t);
        const std::string b = xbt::readAll(path);
        ASSERT_EQ(b.size(), before.size() + 16);
        EXPECT_EQ(uint8_t(b[4]), 3);
        EXPECT_EQ(b.substr(before.size() - 1), " neu           3\x1A");
    }
}

// A full disk met by the next append: the record before it is written whole in its place, the
// new one is refused with the message of the write, and the file ends as before that append.
TEST(HeldAppend, AFullDiskAtTheNextAppendKeepsTheRecordBefore) {
    struct Case {
        const char* what;
        uint32_t room;  // bytes the new record may take from where the end mark is
        bool blank;     // append() rather than appendRecord()
    } cases[] = {
        {"no room at all", 0, true},
        {"the new record cut", 7, true},
        {"no room for the end mark", 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = makeTable(dir);
        const std::string two = xbt::readAll(path);
        {
            Engine e;
            Table& t = e.use(path, "T", 1);
            appendNew(t);
            const std::string three = xbt::readAll(path);  // with the record's blank place
            qvtest::FileSizeLimit limit(three.size() - 1 + c.room);
            try {
                if (c.blank)
                    t.append();
                else
                    t.appendRecord({{"NAME", "voll"}, {"NR", "4"}});
                ADD_FAILURE() << "the append found room";
            } catch (const Error& err) {
                EXPECT_EQ(std::string(err.what()), "Schreibfehler in Datei \"" + path + "\": Die Datei wird zu groß.");
            }
            EXPECT_EQ(t.recCount(), 3u);
        }
        const std::string b = xbt::readAll(path);
        ASSERT_EQ(b.size(), two.size() + 16);
        EXPECT_EQ(uint8_t(b[4]), 3);
        EXPECT_EQ(b.substr(two.size() - 1), " neu           3\x1A");
    }
}

}  // namespace held_append_test
