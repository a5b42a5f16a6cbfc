// Start of the main window (offscreen) up to the shown, drawn library grid with the focus:
// construction with the load (tables and seven orders opened, playlist packed, counts),
// showing and the first drawing. Measured for a large and a small library in one run, so
// that the ratio tells what the library's size costs; also checks that the window holds the
// same number of widgets whatever the size of the library (no widget per row).
//   startup_bench [records]   (default 100000)
#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

#include "../tests/support/fakes.h"
#include "bench_support.h"
#include "libgen.h"
#include "ui/Playerlos.h"

namespace {

using qvbench::Clock;

struct Start {
    double seconds = 0;
    int rows = 0;
    int widgets = 0;
    bool focused = false;
};

// One start in a folder prepared with the given library.
Start startOnce(const QString& folder) {
    QDir::setCurrent(folder);
    qvtest::FakeServices fakes;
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
    const int small = 1000;

    QTemporaryDir large, little;
    qvbench::makeLibrary(large.path().toStdString(), records, 7);
    qvbench::makeLibrary(little.path().toStdString(), small, 7);

    const Start a = best(large.path(), 4);
    const Start b = best(little.path(), 4);

    std::printf("start to the shown, focused library grid\n");
    std::printf("  %7d records: %8.1f ms  (%d rows, %d widgets, focus %s)\n", records, a.seconds * 1000, a.rows,
                a.widgets, a.focused ? "yes" : "NO");
    std::printf("  %7d records: %8.1f ms  (%d rows, %d widgets, focus %s)\n", small, b.seconds * 1000, b.rows,
                b.widgets, b.focused ? "yes" : "NO");
    std::printf("  ratio large/small: %.2f\n", a.seconds / b.seconds);
    const bool sameWidgets = a.widgets == b.widgets;
    std::printf("  widgets independent of the library's size: %s\n", sameWidgets ? "yes" : "NO");
    return (sameWidgets && a.focused && b.focused && a.rows == records && b.rows == small) ? 0 : 1;
}
