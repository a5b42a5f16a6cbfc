/*
 * Shared benchmark plumbing: a median, a numeric argument reader, application start-up, and a main
 * window built on a program folder with fake services that can be shown active. WindowOnLibrary
 * first fills a temporary folder with a generated library, then builds that window on it.
 */
#include "bench_support.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "../tests/support/fakes.h"
#include "libgen.h"
#include "ui/Playerlos.h"

namespace qvbench {

// Takes v by value, so sorting leaves the caller's data alone; for {4, 1, 3, 2} the middle index
// is 4 / 2 = 2, which gives 3.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A non-numeric argument gives 0 from atoi, not the fallback.
int argOr(int argc, char** argv, int index, int fallback) { return argc > index ? std::atoi(argv[index]) : fallback; }

std::unique_ptr<QApplication> startApplication(int& argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<QApplication>(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return app;
}

Window::Window(const QString& folder) : fakes_(std::make_unique<qvtest::FakeServices>()) {
    QDir::setCurrent(folder);
    window_ = std::make_unique<Playerlos>(fakes_->services(folder));
    if (window_->loadFailed()) {
        std::fprintf(stderr, "the window's load failed\n");
        std::exit(1);
    }
    window_->Timer1->stop();
}

// Here, where Playerlos is complete; the window goes before the stand-ins it was given.
Window::~Window() = default;

void Window::showActive() {
    window_->resize(1024, 768);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    QApplication::processEvents();
}

namespace {

QString withLibrary(const QTemporaryDir& folder, int records, unsigned seed) {
    makeLibrary(folder.path().toStdString(), records, seed);
    return folder.path();
}

}  // namespace

WindowOnLibrary::WindowOnLibrary(int records, unsigned seed)
    : folder_(std::make_unique<QTemporaryDir>()), window_(withLibrary(*folder_, records, seed)) {
    window_.showActive();
}

// The window goes before its folder.
WindowOnLibrary::~WindowOnLibrary() = default;

}  // namespace qvbench
