// What the checks at open cost on a large library: opening with seven orders after a clean
// end, after a session of changes that did not end (every order compared with the table), and
// after a kill that left a record without its keys (every order compared and built anew).
// Times are also given as ratios to reading the table and its index files once, same run.
//   reliability_bench [records]   (default 100000)
#include "libgen.h"

#include "xbase/xbase.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double readFiles(const std::vector<std::string>& files) {
    std::vector<char> buf(1 << 20);
    auto t0 = Clock::now();
    for (const auto& f : files) {
        int fd = ::open(f.c_str(), O_RDONLY);
        if (fd < 0) continue;
        while (::read(fd, buf.data(), buf.size()) > 0) {
        }
        ::close(fd);
    }
    return msSince(t0);
}

// Opens the library with its seven orders as the load does; returns the milliseconds and
// how many index files were built anew.
double openLibrary(const std::string& dir, size_t& rebuilt) {
    auto t0 = Clock::now();
    xbase::Engine e;
    xbase::Table& t = e.use(dir + "liste.DBF", "LISTE", 1);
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

}  // namespace

int main(int argc, char** argv) {
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    char tmpl[] = "/tmp/qv-reliability-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const std::string dir = std::string(tmpl) + "/";
    qvbench::makeLibrary(dir, records, 42);
    {
        // The generator's files get this engine's marks of a clean close.
        xbase::Engine e;
        xbase::Table& t = e.use(dir + "liste.DBF", "LISTE", 1);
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
        e.use(dir + "liste.DBF", "LISTE", 1).appendRecord({{"NAME", "zuletzt.mp3"}, {"PFAD", "/musik"}});
    }
    markOpen(dir);
    ms = openLibrary(dir, rebuilt);
    std::printf("%-58s %8.1f ms %7.1f x read  (%zu built anew)\n", "open after a kill that left a record without keys",
                ms, ms / base, rebuilt);

    ms = openLibrary(dir, rebuilt);
    std::printf("%-58s %8.1f ms %7.1f x read  (%zu built anew)\n", "the next open", ms, ms / base, rebuilt);
    std::system(("rm -rf '" + std::string(tmpl) + "'").c_str());
    return 0;
}
