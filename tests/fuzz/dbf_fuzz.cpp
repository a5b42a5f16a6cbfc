// Fuzz target for the table reader: any bytes as a .dbf file either open, or are refused with
// xbase::Error; any other exception, a crash or a hang is a finding. A table that opened can
// be read record by record, indexed, changed, packed and copied, and what the engine wrote
// opens again with the records it said it holds.
//   cmake -S . -B build-fuzz -G Ninja -DQV_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
//   build-fuzz/dbf_fuzz -max_len=8192 tests/data/fuzz/dbf
#include <cstdint>
#include <string>

#include "fuzz_files.h"
#include "xbase/xbase.h"

namespace {

using fuzzfiles::check;

// Reads every field of every record the way the windows do.
void readAll(xbase::Table& t) {
    const uint32_t n = t.recCount();
    for (uint32_t r = 1; r <= n + 1; ++r) {
        t.go(r);
        for (const xbase::FieldDef& f : t.fields()) {
            std::string raw = t.getRaw(f.name);
            check(r > n || raw.size() == size_t(f.length));
            switch (f.type) {
            case 'N': (void)t.getNumber(f.name); break;
            case 'L': (void)t.getLogical(f.name); break;
            case 'D': check(t.getDate(f.name).size() == 8); break;
            default: (void)t.getTrimmed(f.name);
            }
            (void)t.peekRaw(r, f.name);
        }
        (void)t.deleted();
    }
}

// Walks the controlling order both ways; a walk never sees more records than there are.
void walk(xbase::Table& t) {
    uint32_t steps = 0;
    for (t.goTop(); !t.eof(); t.skip()) check(++steps <= t.recCount());
    steps = 0;
    for (t.goBottom(); !t.bof() && !t.eof(); t.skip(-1)) check(++steps <= t.recCount());
    check(t.visibleRecnos().size() <= t.recCount());
    (void)t.countVisible();
}

// The name of the first field of a type, "" when there is none.
std::string firstOfType(const xbase::Table& t, char type) {
    for (const xbase::FieldDef& f : t.fields())
        if (f.type == type) return f.name;
    return std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = fuzzfiles::path("t.dbf");
    const std::string index = fuzzfiles::path("t.ntx");
    const std::string copy = fuzzfiles::path("c.dbf");
    fuzzfiles::write(file, data, size);

    xbase::Engine e;
    e.settings().deletedHidden = (size & 1) == 0;
    xbase::Table* t = nullptr;
    try {
        t = &e.use(file, "T", 1);
    } catch (const xbase::Error& err) {
        check(!err.file().empty());
        return 0;
    }
    try {
        readAll(*t);
        walk(*t);
        t->seek("A");

        const std::string c = firstOfType(*t, 'C');
        const std::string n = firstOfType(*t, 'N');
        if (!c.empty()) {
            t->createIndex(index, "upper(" + c + ")");
            walk(*t);
            t->seek("M", true);
            for (t->goTop(); t->wildSeek("*A?");) {}
        }

        // Changes, then the same table read back by a new open.
        t->append();
        const uint32_t appended = t->recno();
        if (!c.empty()) t->putString(c, "neu angelegt");
        if (!n.empty()) t->putNumber(n, 42);
        const std::string record = c.empty() ? std::string() : t->getRaw(c);
        t->go(1);
        t->deleteRecord();
        t->copyTo(copy);
        const uint32_t visible = t->countVisible();
        e.close(1);

        xbase::Engine again;
        again.settings().deletedHidden = true;
        xbase::Table& u = again.use(file, "U", 1);
        check(u.recCount() == appended);
        u.go(appended);
        if (!c.empty()) check(u.getRaw(c) == record);
        const uint32_t kept = u.countVisible();
        u.pack();
        check(u.recCount() == kept);
        readAll(u);
        xbase::Table& cp = again.use(copy, "C", 2);
        check(cp.recCount() == visible);
        cp.zap();
        check(cp.recCount() == 0);
    } catch (const xbase::Error& err) {
        check(!err.file().empty());
    }
    return 0;
}
