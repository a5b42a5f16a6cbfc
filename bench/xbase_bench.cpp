// Table engine figures on a synthetic library. Each time is also given as a ratio to reading
// the same files once (every byte, plain read) in the same run, and beside it the page faults
// and the counted system calls of the operation (they do not change with the machine's load
// and show where the time goes). Where an operation has a floor of plain system calls (an
// open: open the files, read each header and root page; a deletion: read and mark the
// records, one sync), that floor is measured too.
//   xbase_bench [records]   (default 100000)
#include "bench_support.h"
#include "io_probe.h"
#include "libgen.h"

#include "xbase/xbase.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qvbench::Clock;
using qvbench::IoProbe;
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

void report(const char* what, double ms, double base, const std::string& io, const std::string& extra = "") {
    std::printf("%-48s %9.3f ms %7.1f x read%s%s\n", what, ms, ms / base, io.c_str(), extra.c_str());
}

// Per-call counts of n calls, as text.
std::string perCall(const qvbench::IoCounts& c, int n) {
    char buf[120];
    std::snprintf(buf, sizeof buf, "  [per call: flt %.1f, sys %.1f: r %.1f w %.1f s %.1f m %.1f]",
                  double(c.minorFaults + c.majorFaults) / n, double(c.calls) / n, double(c.reads) / n,
                  double(c.writes) / n, double(c.syncs) / n, double(c.maps) / n);
    return buf;
}

void openLibrary(xbase::Engine& e, const std::string& dir) {
    xbase::Table& t = e.use(dir + "liste.DBF", qv::alias::kListe, 1);
    t.detachIndexes();
    for (const auto& o : qvbench::listeOrders()) t.attachIndex(dir + o.file + ".ntx");
}

// The floor of an open: each file opened and locked, its header read, for the index files
// their root page too (found through the header), then closed again.
void openFloor(const std::vector<std::string>& files) {
    char buf[1024];
    for (size_t i = 0; i < files.size(); ++i) {
        const int fd = ::open(files[i].c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        ::flock(fd, LOCK_EX | LOCK_NB);
        if (::pread(fd, buf, sizeof buf, 0) > 0 && i > 0) {
            const uint32_t root = uint32_t(uint8_t(buf[4])) | uint32_t(uint8_t(buf[5])) << 8 |
                                  uint32_t(uint8_t(buf[6])) << 16 | uint32_t(uint8_t(buf[7])) << 24;
            if (::pread(fd, buf, sizeof buf, off_t(root)) < 0) std::perror("pread");
        }
        ::close(fd);
    }
}

// The floor of a deletion of records: each record's flag read and marked, one sync.
void deleteFloor(const std::string& table, const std::vector<uint32_t>& recnos, int hdrLen, int recLen) {
    const int fd = ::open(table.c_str(), O_RDWR | O_CLOEXEC);
    char flag = 0;
    for (uint32_t r : recnos) {
        const off_t at = off_t(hdrLen) + off_t(r - 1) * recLen;
        if (::pread(fd, &flag, 1, at) != 1) std::perror("pread");
        flag = '*';
        if (::pwrite(fd, &flag, 1, at) != 1) std::perror("pwrite");
    }
    ::fdatasync(fd);
    ::close(fd);
}

void putTitle(xbase::Table& t, const qvbench::Title& x) {
    t.append();
    t.putString(qv::field::kName, x.name);
    t.putString(qv::field::kPfad, x.pfad);
    t.putString(qv::field::kGenre, x.genre);
    t.putString(qv::field::kTitel, x.titel);
    t.putString(qv::field::kInterpret, x.interpret);
    t.putString(qv::field::kAlbum, x.album);
    t.putString(qv::field::kDatum, x.jahr);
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
        // Appends into a table without orders, as many as the library holds, then a sync.
        const std::string plain = dir + "ohne.dbf";
        {
            xbase::Engine e;
            const xbase::Table& lib = e.use(dir + "liste.DBF", qv::alias::kListe, 1);
            xbase::Engine::create(plain, lib.fields());
        }
        xbase::Engine e;
        xbase::Table& t = e.use(plain, "OHNE", 1);
        std::mt19937 rng(3);
        std::vector<qvbench::Title> titles;
        for (int i = 0; i < records; ++i) titles.push_back(qvbench::makeTitle(rng, i));
        IoProbe io;
        t0 = Clock::now();
        for (const auto& x : titles) putTitle(t, x);
        t.sync();
        report("appends without orders + sync", msSince(t0), base, io.text(),
               "  (" + std::to_string(records) + " records)");
        e.closeAll();
        ::unlink(plain.c_str());
    }
    {
        xbase::Engine e;
        xbase::Table& t = e.use(dir + "liste.DBF", qv::alias::kListe, 1);
        IoProbe io;
        t0 = Clock::now();
        for (const auto& o : qvbench::listeOrders()) t.createIndex(dir + o.file + ".ntx", o.expression);
        t.sync();
        report("build all seven orders + sync", msSince(t0), base, io.text());
    }
    {
        // Close and open again, many times: the figure is the mean of one.
        constexpr int kOpens = 100;
        auto openClose = [&](int rows) {
            IoProbe io;
            t0 = Clock::now();
            for (int i = 0; i < kOpens; ++i) {
                xbase::Engine e;
                openLibrary(e, dir);
                xbase::Table& t = *e.area(1);
                t.setOrder(1);
                t.goTop();
                for (int r = 0; r < rows && !t.eof(); ++r, t.skip())
                    for (int f = 0; f < 7; ++f) (void)t.fieldView(f);
            }
            return std::make_pair(msSince(t0) / kOpens, io.counts());
        };
        auto [openMs, openIo] = openClose(0);
        report("close + open with seven orders + first record", openMs, base, perCall(openIo, kOpens));
        auto [rowsMs, rowsIo] = openClose(25);
        report("the same + 25 rows read", rowsMs, base, perCall(rowsIo, kOpens));
        IoProbe floorIo;
        t0 = Clock::now();
        for (int i = 0; i < kOpens; ++i) openFloor(files);
        report("  floor: open 8 files, read headers and roots", msSince(t0) / kOpens, base,
               perCall(floorIo.counts(), kOpens));
    }
    {
        xbase::Engine e;
        openLibrary(e, dir);
        xbase::Table& t = *e.area(1);
        std::vector<std::string> keys;
        std::mt19937 rng(1);
        for (int i = 0; i < 1000; ++i)
            keys.push_back(xbase::upperAscii(t.peekRaw(1 + rng() % t.recCount(), qv::field::kName)));
        e.closeAll();
        openLibrary(e, dir);
        xbase::Table& u = *e.area(1);
        u.setOrder(1);
        int found = 0;
        for (const char* what : {"1,000 random seeks on name, first after open", "1,000 random seeks on name, warm"}) {
            IoProbe io;
            t0 = Clock::now();
            found = 0;
            for (const auto& k : keys) found += u.seek(k) ? 1 : 0;
            report(what, msSince(t0), base, io.text(), "  (" + std::to_string(found) + " found)");
        }
    }
    {
        IoProbe openIo;
        t0 = Clock::now();
        xbase::Engine e;
        openLibrary(e, dir);
        xbase::Table& t = *e.area(1);
        t.setOrder(1);
        t.goTop();
        double ms = msSince(t0);
        report("open with seven orders, first record", ms, base, openIo.text(), ms <= 300 ? "" : "  (goal 300 ms)");

        for (const char* what : {"walk order name top to bottom", "walk order name top to bottom, warm"}) {
            IoProbe io;
            t0 = Clock::now();
            uint32_t n = 0;
            for (t.goTop(); !t.eof(); t.skip()) ++n;
            report(what, msSince(t0), base, io.text(), "  (" + std::to_string(n) + " records)");
        }

        // The first walk after opening meets the index file's memory for the first time (as
        // the first search after the start does); later searches find it at hand.
        t.setOrder(7);
        const std::string pattern = "*?ABBA?GOLD*";
        for (const char* what : {"wildcard walk over such, first after open", "wildcard walk over such, again"}) {
            IoProbe io;
            t0 = Clock::now();
            int hits = 0;
            t.goTop();
            while (t.wildSeek(pattern)) ++hits;
            double wms = msSince(t0);
            report(what, wms, base, io.text(),
                   "  (" + std::to_string(hits) + " hits" + (wms <= 50 ? ")" : ", goal 50 ms)"));
        }

        // Appends as an import makes them, field by field. The first collection's keys all
        // sort together at one place of every order; the second's (titles like the library's
        // own) spread over the whole of each order, as a real collection's do.
        t.setOrder(1);
        auto appendTitles = [&](const char* what, auto titleOf) {
            IoProbe io;
            t0 = Clock::now();
            for (int i = 0; i < 10000; ++i) putTitle(t, titleOf(i));
            t.sync();
            const double appendMs = msSince(t0);
            report(what, appendMs, base, io.text(), appendMs <= 1000 ? "" : "  (goal 1000 ms)");
            return appendMs;
        };
        const double together = appendTitles("append 10,000 together, seven orders + sync", [](int i) {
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
        const double spread = appendTitles("append 10,000 spread, seven orders + sync",
                                           [&](int i) { return qvbench::makeTitle(collection, records + 10000 + i); });
        std::printf("%-48s %9.2f\n", "  spread / together", spread / together);

        // One record in a hundred deleted, as the program deletes them (the keys stay).
        std::vector<uint32_t> doomed;
        for (uint32_t r = 1; r <= t.recCount(); r += 100) doomed.push_back(r);
        {
            IoProbe io;
            t0 = Clock::now();
            for (uint32_t r : doomed) {
                t.go(r);
                t.deleteRecord();
            }
            t.sync();
            report("delete 1 % + sync", msSince(t0), base, io.text(),
                   "  (" + std::to_string(doomed.size()) + " records)");
        }
        {
            const std::string copy = dir + "kopie.dbf";
            std::system(("cp '" + dir + "liste.DBF' '" + copy + "'").c_str());
            const int hdrLen = 32 + 32 * int(t.fields().size()) + 2;
            int recLen = 1;
            for (const auto& f : t.fields()) recLen += f.length;
            IoProbe io;
            t0 = Clock::now();
            deleteFloor(copy, doomed, hdrLen, recLen);
            report("  floor: read and mark the records, one sync", msSince(t0), base, io.text());
            ::unlink(copy.c_str());
        }
        IoProbe io;
        t0 = Clock::now();
        t.pack();
        t.sync();
        report("pack (about 1% deleted), seven orders rebuilt + sync", msSince(t0), base, io.text());
    }
    std::system(("rm -rf '" + std::string(tmpl) + "'").c_str());
    return 0;
}
