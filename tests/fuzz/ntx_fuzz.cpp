// Fuzz target for the index reader: any bytes as an .ntx file attached to a small table either
// attach, or are refused with xbase::Error; any other exception, a crash or a hang is a
// finding. An attached order can be walked, sought and changed with the table.
//   cmake -S . -B build-fuzz -G Ninja -DQV_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
//   build-fuzz/ntx_fuzz -max_len=8192 tests/data/fuzz/ntx
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz_files.h"
#include "xbase/xbase.h"

namespace {

using fuzzfiles::check;

// The table the seeds were made for: NAME C(10), NR N(5,0), DATUM D, OK L, 200 records with
// repeated names, negative numbers, blank dates and blank logicals. Made once, kept as bytes.
const std::string& tableBytes() {
    static const std::string bytes = [] {
        const std::string file = fuzzfiles::path("seed.dbf");
        xbase::Engine::create(file, {{"NAME", 'C', 10, 0}, {"NR", 'N', 5, 0}, {"DATUM", 'D', 8, 0}, {"OK", 'L', 1, 0}});
        {
            xbase::Engine e;
            xbase::Table& t = e.use(file, "SEED", 1);
            const char* names[] = {"abba", "Beatles1", "cream", "ABBA", "doors", "Ärzte", "zz top", ""};
            for (int i = 0; i < 200; ++i) {
                t.append();
                t.putString("NAME", names[(i * 7) % 8]);
                t.putNumber("NR", (i % 9 == 0) ? -i : (i * 37) % 229);
                if (i % 3) t.putDate("DATUM", "2026" + std::string(i % 2 ? "1214" : "0101"));
                if (i % 4) t.putLogical("OK", i % 4 == 1);
                if (i == 16) t.deleteRecord();
            }
        }
        return fuzzfiles::read(file);
    }();
    return bytes;
}

// Walks the order both ways. A damaged index may list a record twice, so a walk is only held
// to the number of entries the file can hold.
void walk(xbase::Table& t, size_t indexSize) {
    const uint64_t bound = uint64_t(t.recCount()) + (indexSize / 1024 + 1) * 256;
    uint64_t steps = 0;
    for (t.goTop(); !t.eof() && steps <= bound; t.skip()) ++steps;
    steps = 0;
    for (t.goBottom(); !t.bof() && !t.eof() && steps <= bound; t.skip(-1)) ++steps;
    (void)t.visibleRecnos();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& table = tableBytes();
    const std::string file = fuzzfiles::path("j.dbf");
    const std::string index = fuzzfiles::path("x.ntx");
    fuzzfiles::write(file, table.data(), table.size());
    fuzzfiles::write(index, data, size);

    xbase::Engine e;
    e.settings().deletedHidden = (size & 1) == 0;
    xbase::Table& t = e.use(file, "J", 1);
    try {
        t.attachIndex(index);
    } catch (const xbase::Error& err) {
        check(err.file() == index);
        check(t.orderCount() == 0);
        return 0;
    }
    try {
        walk(t, size);
        t.seek("ABBA");
        t.seek("C", true);
        t.seek(17.0);
        t.seek(-18.0, true);
        t.goTop();
        for (int i = 0; i < 300 && t.wildSeek("*A*"); ++i) {}
        t.locate([](const xbase::Table& r) { return r.getTrimmed("NAME") == "nirgends"; });
        t.evaluate([](xbase::Table& r) { (void)r.getNumber("NR"); });
        // Changes go into the order: a changed key, a new record, a deleted one.
        t.go(5);
        t.putString("NAME", "anders");
        t.putNumber("NR", 5);
        t.append();
        t.putString("NAME", "neu");
        t.putNumber("NR", 77);
        t.putLogical("OK", true);
        t.go(9);
        t.deleteRecord();
        walk(t, size);
        t.seek("NEU");
    } catch (const xbase::Error& err) {
        check(!err.file().empty());
    }
    e.closeAll();

    // The same file marked as left in the middle of changes: it is compared with the table
    // when attached, and one built anew from it is sound.
    {
        std::fstream f(index, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(1008);
        f.write("QV\1", 3);
    }
    xbase::Engine again;
    again.settings().deletedHidden = false;
    xbase::Table& u = again.use(file, "J", 1);
    try {
        u.attachIndex(index);
    } catch (const xbase::Error& err) {
        check(err.file() == index);
        return 0;
    }
    if (!u.rebuiltIndexes().empty()) {
        try {
            const auto recs = u.visibleRecnos();
            check(recs.size() <= u.recCount());
            walk(u, size);
        } catch (const xbase::Error&) {
            check(false);
        }
    }
    return 0;
}
