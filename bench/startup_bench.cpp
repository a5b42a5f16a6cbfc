// Start of the main window (offscreen) up to the shown, drawn library grid with the focus:
// construction with the load (tables and seven orders opened, playlist packed, counts),
// showing and the first drawing. Measured for a large and a small library in one run, so
// that the ratio tells what the library's size costs; also checks that the window holds the
// same number of widgets whatever the size of the library (no widget per row).
//   startup_bench [records] [small]   (defaults 100000 and 0, an empty library)
#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

#include "../tests/support/fakes.h"
#include "bench_support.h"
#include "io_probe.h"
#include "libgen.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include "ui/Playerlos.h"

namespace {

using qvbench::Clock;

struct Start {
    double seconds = 0;
    long faults = 0;
    uint64_t calls = 0;
    long mappedKb = 0;  // resident pages of mappings of the program folder's files
    int rows = 0;
    int widgets = 0;
    bool focused = false;
};

// The resident kilobytes of this process's mappings of files in folder.
long mappedIn(const QString& folder) {
    std::ifstream smaps("/proc/self/smaps");
    const std::string prefix = QDir(folder).canonicalPath().toStdString() + "/";
    long kb = 0;
    bool inFolder = false;
    for (std::string line; std::getline(smaps, line);) {
        const size_t slash = line.find(" /");
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 16)
            inFolder = slash != std::string::npos && line.compare(slash + 1, prefix.size(), prefix) == 0;
        else if (inFolder && line.rfind("Rss:", 0) == 0)
            kb += std::atol(line.c_str() + 4);
    }
    return kb;
}

// One start in a folder prepared with the given library.
Start startOnce(const QString& folder) {
    QDir::setCurrent(folder);
    qvtest::FakeServices fakes;
    const qvbench::IoProbe io;
    const auto t0 = Clock::now();
    Start s;
    {
        Playerlos w(fakes.services(folder));
        if (w.loadFailed()) {
            std::fprintf(stderr, "the window's load failed in %s\n", qPrintable(folder));
            std::exit(1);
        }
        w.setWindowState(Qt::WindowNoState);
        w.resize(1024, 768);
        w.show();
        QApplication::setActiveWindow(&w);
        QElapsedTimer wait;
        wait.start();
        while (!w.isActiveWindow() && wait.elapsed() < 5000) QCoreApplication::processEvents();
        w.mp3liste->view()->viewport()->repaint();  // the first rows drawn
        s.seconds = qvbench::secondsSince(t0);
        const qvbench::IoCounts c = io.counts();
        s.faults = c.minorFaults + c.majorFaults;
        s.calls = c.calls;
        s.mappedKb = mappedIn(folder);
        s.rows = w.mp3liste->rowCount();
        s.widgets = int(w.findChildren<QWidget*>().size());
        s.focused = QApplication::focusWidget() == w.mp3liste->view();
        w.Timer1->stop();
    }
    return s;
}

// The best of a few starts (the first warms the file cache).
Start best(const QString& folder, int rounds) {
    Start b = startOnce(folder);
    for (int i = 1; i < rounds; ++i) {
        const Start s = startOnce(folder);
        if (s.seconds < b.seconds) b = s;
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const auto app = qvbench::startApplication(argc, argv);
    const int records = qvbench::argOr(argc, argv, 1, 100000);
    const int small = qvbench::argOr(argc, argv, 2, 0);

    QTemporaryDir large, little;
    qvbench::makeLibrary(large.path().toStdString(), records, 7);
    qvbench::makeLibrary(little.path().toStdString(), small, 7);

    const Start a = best(large.path(), 4);
    const Start b = best(little.path(), 4);

    std::printf("start to the shown, focused library grid\n");
    for (const auto& [n, s] : {std::pair{records, a}, std::pair{small, b}})
        std::printf(
            "  %7d records: %8.1f ms  (%d rows, %d widgets, focus %s)  [flt %ld, sys %llu, files mapped %ld KB]\n", n,
            s.seconds * 1000, s.rows, s.widgets, s.focused ? "yes" : "NO", s.faults,
            static_cast<unsigned long long>(s.calls), s.mappedKb);
    std::printf("  ratio large/small: time %.2f, mapped memory %.2f (goal: at most 1.30 each)\n", a.seconds / b.seconds,
                double(a.mappedKb) / double(std::max(1L, b.mappedKb)));
    const bool sameWidgets = a.widgets == b.widgets;
    std::printf("  widgets independent of the library's size: %s\n", sameWidgets ? "yes" : "NO");
    return (sameWidgets && a.focused && b.focused && a.rows == records && b.rows == small) ? 0 : 1;
}
