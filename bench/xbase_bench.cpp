// Table engine figures on a synthetic library. Each time is also given as a ratio to reading
// the same files once (every byte, plain read) in the same run.
//   xbase_bench [records]   (default 100000)
#include "bench_support.h"
#include "libgen.h"

#include "xbase/xbase.h"

#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qvbench::Clock;
using qvbench::msSince;

// Reads every byte of the files once; returns the milliseconds.
double readFiles(const std::vector<std::string>& files, size_t& total) {
    std::vector<char> buf(1 << 20);
    total = 0;
    auto t0 = Clock::now();
    for (const auto& f : files) {
        int fd = ::open(f.c_str(), O_RDONLY);
        if (fd < 0) continue;
        ssize_t n;
        while ((n = ::read(fd, buf.data(), buf.size())) > 0) total += size_t(n);
        ::close(fd);
    }
    return msSince(t0);
}

void report(const char* what, double ms, double base, const std::string& extra = "") {
    std::printf("%-46s %9.1f ms  %8.1f x read%s\n", what, ms, ms / base, extra.c_str());
}

void openLibrary(xbase::Engine& e, const std::string& dir) {
    xbase::Table& t = e.use(dir + "liste.DBF", "LISTE", 1);
    t.detachIndexes();
    for (const auto& o : qvbench::listeOrders()) t.attachIndex(dir + o.file + ".ntx");
}

}  // namespace

int main(int argc, char** argv) {
    int records = qvbench::argOr(argc, argv, 1, 100000);
    char tmpl[] = "/tmp/qv-xbase-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const std::string dir = std::string(tmpl) + "/";

    auto t0 = Clock::now();
    qvbench::makeLibrary(dir, records, 42);
    std::printf("library of %d records generated in %.0f ms\n", records, msSince(t0));

    std::vector<std::string> files{dir + "liste.DBF"};
    for (const auto& o : qvbench::listeOrders()) files.push_back(dir + o.file + ".ntx");
    size_t bytes = 0;
    readFiles(files, bytes);  // warm the page cache like the runs below
    double base = readFiles(files, bytes);
    std::printf("reading the table and its seven index files once (%.1f MB): %.1f ms\n\n", bytes / 1e6, base);

    {
        xbase::Engine e;
        xbase::Table& t = e.use(dir + "liste.DBF", "LISTE", 1);
        t0 = Clock::now();
        for (const auto& o : qvbench::listeOrders()) t.createIndex(dir + o.file + ".ntx", o.expression);
        report("build all seven orders", msSince(t0), base);
    }
    {
        t0 = Clock::now();
        xbase::Engine e;
        openLibrary(e, dir);
        xbase::Table& t = *e.area(1);
        t.setOrder(1);
        t.goTop();
        double ms = msSince(t0);
        report("open with seven orders, first record", ms, base, ms <= 300 ? "" : "  (goal 300 ms)");

        t0 = Clock::now();
        uint32_t n = 0;
        for (t.goTop(); !t.eof(); t.skip()) ++n;
        report("walk order name top to bottom", msSince(t0), base, "  (" + std::to_string(n) + " records)");

        std::vector<std::string> keys;
        std::mt19937 rng(1);
        for (int i = 0; i < 1000; ++i) keys.push_back(xbase::upperAscii(t.peekRaw(1 + rng() % t.recCount(), "NAME")));
        t0 = Clock::now();
        int found = 0;
        for (const auto& k : keys) found += t.seek(k) ? 1 : 0;
        report("1,000 random seeks on name", msSince(t0), base, "  (" + std::to_string(found) + " found)");

        // The first walk after opening meets the index file's memory for the first time (as
        // the first search after the start does); later searches find it at hand.
        t.setOrder(7);
        const std::string pattern = "*?ABBA?GOLD*";
        for (const char* what : {"wildcard walk over such, first after open", "wildcard walk over such, again"}) {
            t0 = Clock::now();
            int hits = 0;
            t.goTop();
            while (t.wildSeek(pattern)) ++hits;
            double wms = msSince(t0);
            report(what, wms, base, "  (" + std::to_string(hits) + " hits" + (wms <= 50 ? ")" : ", goal 50 ms)"));
        }

        // Appends as an import makes them, field by field. The first collection's keys all
        // sort together at one place of every order; the second's (titles like the library's
        // own) spread over the whole of each order, as a real collection's do.
        t.setOrder(1);
        auto appendTitles = [&](const char* what, auto titleOf) {
            t0 = Clock::now();
            for (int i = 0; i < 10000; ++i) {
                const qvbench::Title x = titleOf(i);
                t.append();
                t.putString("NAME", x.name);
                t.putString("PFAD", x.pfad);
                t.putString("GENRE", x.genre);
                t.putString("TITEL", x.titel);
                t.putString("INTERPRET", x.interpret);
                t.putString("ALBUM", x.album);
                t.putString("DATUM", x.jahr);
            }
            const double appendMs = msSince(t0);
            report(what, appendMs, base, appendMs <= 1000 ? "" : "  (goal 1000 ms)");
            return appendMs;
        };
        const double together = appendTitles("append 10,000 records together, seven orders", [](int i) {
            const std::string s = std::to_string(i);
            return qvbench::Title{"neu " + s + " - Titel.mp3",
                                  "/home/anna/Musik/Neu/Interpret " + s,
                                  "Pop",
                                  "Titel " + s,
                                  "Interpret " + s,
                                  "Album " + std::to_string(i % 100),
                                  "2026"};
        });
        std::mt19937 collection(7);
        const double spread = appendTitles("append 10,000 records spread, seven orders",
                                           [&](int i) { return qvbench::makeTitle(collection, records + 10000 + i); });
        std::printf("%-46s %9.2f\n", "  spread / together", spread / together);

        for (uint32_t r = 1; r <= t.recCount(); r += 97) {
            t.go(r);
            t.deleteRecord();
        }
        t0 = Clock::now();
        t.pack();
        report("pack (about 1% deleted), seven orders rebuilt", msSince(t0), base);
    }
    std::system(("rm -rf '" + std::string(tmpl) + "'").c_str());
    return 0;
}
