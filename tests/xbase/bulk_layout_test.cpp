// The bulk build lays its pages out as it always has: files built from the same table are
// the same bytes as those kept in the test data (made before the build was made faster),
// apart from the change counter and the program's marks in the header.
#include "xbase/xbase.h"
#include "xbase_testutil.h"

#include <gtest/gtest.h>

namespace bulk_layout_test {

using namespace xbase;
using namespace xbt;

namespace {

const std::string kData = QV_TEST_DATA "/bulk/";

void fill(Table& t, int records) {
    for (int i = 0; i < records; ++i) {
        t.append();
        t.putString("K", std::string(1, char('a' + (i * 7) % 5)) + std::to_string((i * 37) % 23));
        t.putNumber("N", double((i * 53) % 41) - 20);
        t.putString("LANG", "/musik/sammlung/" + std::to_string(i % 4));
    }
}

std::string layout(std::string bytes) {
    if (bytes.size() >= 1024) {
        bytes.replace(2, 2, 2, '\0');
        bytes.replace(992, 32, 32, '\0');
    }
    return bytes;
}

}  // namespace

TEST(BulkLayout, BuildAndRebuildWriteTheSameBytesAsBefore) {
    const char* const orders[][2] = {{"bulk_k", "upper(k)"}, {"bulk_n", "n"}, {"bulk_lang", "upper(lang+k)"}};
    for (bool rebuild : {false, true}) {
        SCOPED_TRACE(rebuild ? "rebuilt" : "built");
        TempDir dir;
        Engine::create(dir.file("bulk.dbf"), {{"K", 'C', 10, 0}, {"N", 'N', 5, 0}, {"LANG", 'C', 200, 0}});
        Engine e;
        Table& t = e.use(dir.file("bulk.dbf"));
        if (rebuild) {
            // Orders kept record by record first, then built anew over their old files.
            for (const auto& o : orders) t.createIndex(dir.file(o[0]), o[1]);
            fill(t, 150);
            t.reindex();
        } else {
            fill(t, 150);
            for (const auto& o : orders) t.createIndex(dir.file(o[0]), o[1]);
        }
        e.closeAll();
        for (const auto& o : orders) {
            SCOPED_TRACE(o[0]);
            const std::string name = std::string(o[0]) + ".ntx";
            EXPECT_EQ(layout(readAll(dir.file(name))), layout(readAll(kData + name)));
        }
    }
}

// A file already under the name is written over and cut to size: what was there, longer or
// shorter, an index or not, leaves nothing in the new file.
TEST(BulkLayout, BuildOverAnOldFileWritesTheSameBytesAsOverNone) {
    const std::string longer = readAll(kData + "bulk_lang.ntx");
    const struct {
        const char* what;
        std::string bytes;
    } olds[] = {{"a longer index", longer},
                {"a shorter index", longer.substr(0, 2048)},
                {"a few bytes", "kein Index"},
                {"text longer than the index", std::string(300000, 'x')}};
    for (const auto& old : olds) {
        SCOPED_TRACE(old.what);
        TempDir dir;
        writeAll(dir.file("bulk_k.ntx"), old.bytes);
        Engine::create(dir.file("bulk.dbf"), {{"K", 'C', 10, 0}, {"N", 'N', 5, 0}, {"LANG", 'C', 200, 0}});
        Engine e;
        Table& t = e.use(dir.file("bulk.dbf"));
        fill(t, 150);
        t.createIndex(dir.file("bulk_k.ntx"), "upper(k)");
        e.closeAll();
        EXPECT_EQ(layout(readAll(dir.file("bulk_k.ntx"))), layout(readAll(kData + "bulk_k.ntx")));
    }
}

}  // namespace bulk_layout_test
