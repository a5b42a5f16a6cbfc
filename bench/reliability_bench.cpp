// What the checks at open cost on a large library: opening with seven orders after a clean
// end, after a session of changes that did not end (every order compared with the table), and
// after a kill that left a record without its keys (every order compared and built anew).
// Times are also given as ratios to reading the table and its index files once, same run.
// Then what the sync at the end of a command costs: an import of 2,000 titles into the
// library and a remove from a playlist of 10,000 entries, each with and without the sync.
//   reliability_bench [records]   (default 100000)
#include "bench_support.h"
#include "libgen.h"

#include "xbase/xbase.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qvbench::Clock;
using qvbench::msSince;

double readFiles(const std::vector<std::string>& files) {
    std::vector<char> buf(1 << 20);
    auto t0 = Clock::now();
    for (const auto& f : files) {
        int fd = ::open(f.c_str(), O_RDONLY);
        if (fd < 0) continue;
        while (::read(fd, buf.data(), buf.size()) > 0) {}
        ::close(fd);
    }
    return msSince(t0);
}

// Opens the library with its seven orders as the load does; returns the milliseconds and
// how many index files were built anew.
double openLibrary(const std::string& dir, size_t& rebuilt) {
    auto t0 = Clock::now();
    xbase::Engine e;
    xbase::Table& t = e.use(dir + "liste.DBF", qv::alias::kListe, 1);
    for (const auto& o : qvbench::listeOrders()) t.attachIndex(dir + o.file + ".ntx");
    t.setOrder(1);
    t.goTop();
    const double ms = msSince(t0);
    rebuilt = t.rebuiltIndexes().size();
    return ms;
}

// Marks every index file as left in the middle of a session of changes (as a kill does).
void markOpen(const std::string& dir) {
    for (const auto& o : qvbench::listeOrders()) {
        int fd = ::open((dir + o.file + ".ntx").c_str(), O_WRONLY);
        const char mark[3] = {'Q', 'V', 1};
        if (fd >= 0 && ::pwrite(fd, mark, 3, 1008) != 3) std::perror("mark");
        if (fd >= 0) ::close(fd);
    }
}

// The median of `rounds` runs of f, in milliseconds.
template <class F>
double median(int rounds, F f) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        f();
        ms.push_back(msSince(t0));
    }
    return qvbench::median(ms);
}

// An import as the MP3 import runs it: the orders held, 2,000 records appended, every order
// rebuilt, then (with sync) the table and its index files synced. The records go again after.
double importRun(const std::string& dir, bool sync) {
    xbase::Engine e;
    xbase::Table& t = e.use(dir + "liste.DBF", qv::alias::kListe, 1);
    for (const auto& o : qvbench::listeOrders()) t.attachIndex(dir + o.file + ".ntx");
    const uint32_t before = t.recCount();
    auto t0 = Clock::now();
    t.holdOrders();
    for (int i = 0; i < 2000; ++i)
        t.appendRecord({{qv::field::kName, "neu" + std::to_string(i) + ".mp3"},
                        {qv::field::kPfad, "/musik/neu"},
                        {qv::field::kTitel, "Neu"}});
    t.reindex();
    if (sync) t.sync();
    const double ms = msSince(t0);
    t.setOrder(0);
    for (uint32_t r = before + 1; r <= t.recCount(); ++r) {
        t.go(r);
        t.deleteRecord();
    }
    t.pack();
    t.sync();
    return ms;
}

void durabilityCost(const std::string& dir) {
    std::printf("\nthe sync at the end of a command (median of 5, same run):\n");
    const double importPlain = median(5, [&] { importRun(dir, false); });
    const double importSynced = median(5, [&] { importRun(dir, true); });
    std::printf("%-58s %8.1f ms\n%-58s %8.1f ms %7.2f x\n", "import of 2,000 titles, no sync", importPlain,
                "import of 2,000 titles, synced", importSynced, importSynced / importPlain);

    const std::string pl = dir + "bench_pl.dbf";
    xbase::Engine::create(
        pl, {{qv::field::kName, 'C', 100, 0}, {qv::field::kPfad, 'C', 230, 0}, {qv::field::kNr, 'N', 5, 0}});
    xbase::Engine e;
    xbase::Table& t = e.use(pl, "PL", 1);
    for (int i = 1; i <= 10000; ++i)
        t.appendRecord({{qv::field::kName, "p" + std::to_string(i) + ".mp3"}, {qv::field::kNr, std::to_string(i)}});
    t.createIndex(dir + "bench_nr.ntx", "nr");
    t.sync();
    auto remove = [&](bool sync) {
        t.goTop();
        t.skip(long(t.recCount() / 2));
        t.deleteRecord();
        t.pack();
        if (sync) t.sync();
    };
    const double removePlain = median(21, [&] { remove(false); });
    const double removeSynced = median(21, [&] { remove(true); });
    std::printf("%-58s %8.1f ms\n%-58s %8.1f ms %7.2f x\n", "remove from a playlist of 10,000 (pack), no sync",
                removePlain, "remove from a playlist of 10,000 (pack), synced", removeSynced,
                removeSynced / removePlain);
    auto append = [&](bool sync) {
        t.appendRecord({{qv::field::kName, "dazu.mp3"}, {qv::field::kNr, std::to_string(t.recCount() + 1)}});
        if (sync) t.sync();
    };
    const double appendPlain = median(51, [&] { append(false); });
    const double appendSynced = median(51, [&] { append(true); });
    std::printf("%-58s %8.3f ms\n%-58s %8.3f ms %7.2f x\n", "one append to the playlist, no sync", appendPlain,
                "one append to the playlist, synced (not done by the program)", appendSynced,
                appendSynced / appendPlain);
}

}  // namespace

int main(int argc, char** argv) {
    const int records = qvbench::argOr(argc, argv, 1, 100000);
    char tmpl[] = "/tmp/qv-reliability-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const std::string dir = std::string(tmpl) + "/";
    qvbench::makeLibrary(dir, records, 42);
    {
        // The generator's files get this engine's marks of a clean close.
        xbase::Engine e;
        xbase::Table& t = e.use(dir + "liste.DBF", qv::alias::kListe, 1);
        for (const auto& o : qvbench::listeOrders()) t.createIndex(dir + o.file + ".ntx", o.expression);
    }
    std::vector<std::string> files{dir + "liste.DBF"};
    for (const auto& o : qvbench::listeOrders()) files.push_back(dir + o.file + ".ntx");
    readFiles(files);
    const double base = readFiles(files);
    std::printf("library of %d records; reading the table and its seven index files once: %.1f ms\n\n", records, base);

    size_t rebuilt = 0;
    double ms = openLibrary(dir, rebuilt);
    std::printf("%-58s %8.1f ms %7.1f x read  (%zu built anew)\n", "open after a clean end", ms, ms / base, rebuilt);

    markOpen(dir);
    ms = openLibrary(dir, rebuilt);
    std::printf("%-58s %8.1f ms %7.1f x read  (%zu built anew)\n", "open after a session broken off, orders agree", ms,
                ms / base, rebuilt);

    {
        // A record reached the table, then the program was killed before its keys.
        xbase::Engine e;
        e.use(dir + "liste.DBF", qv::alias::kListe, 1)
            .appendRecord({{qv::field::kName, "zuletzt.mp3"}, {qv::field::kPfad, "/musik"}});
    }
    markOpen(dir);
    ms = openLibrary(dir, rebuilt);
    std::printf("%-58s %8.1f ms %7.1f x read  (%zu built anew)\n", "open after a kill that left a record without keys",
                ms, ms / base, rebuilt);

    ms = openLibrary(dir, rebuilt);
    std::printf("%-58s %8.1f ms %7.1f x read  (%zu built anew)\n", "the next open", ms, ms / base, rebuilt);

    durabilityCost(dir);
    std::system(("rm -rf '" + std::string(tmpl) + "'").c_str());
    return 0;
}
