// What the benchmarks share: the clock and its averages, the application, and the main window
// on a program folder with stand-ins for the outside world, offscreen.
#pragma once

#include <QApplication>

#include <chrono>
#include <memory>
#include <vector>

class Playerlos;
class QTemporaryDir;
namespace qvtest {
struct FakeServices;
}

namespace qvbench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }
inline double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Average time of `rounds` calls of f, in seconds, the first call included (a cold start).
template <typename F>
double averageTime(int rounds, F&& f) {
    const auto t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) f();
    return secondsSince(t0) / rounds;
}

// Average time of `rounds` calls of f, in seconds, after one warm-up call.
template <typename F>
double timed(int rounds, F&& f) {
    f();
    return averageTime(rounds, f);
}

// The middle value (of an even count, the upper of the two in the middle).
double median(std::vector<double> v);

// The index-th command-line argument as a number, or `fallback` when it is not given.
int argOr(int argc, char** argv, int index, int fallback);

// The application: offscreen unless a platform is set, and printf's numbers with a decimal
// point whatever the user's locale (QApplication takes the user's over).
std::unique_ptr<QApplication> startApplication(int& argc, char** argv);

// The main window on the program folder `folder`, which becomes the current folder, with its
// timer stopped. Ends the benchmark when the load fails.
class Window {
public:
    explicit Window(const QString& folder);
    ~Window();
    Playerlos& operator*() const { return *window_; }
    Playerlos* operator->() const { return window_.get(); }
    qvtest::FakeServices& fakes() const { return *fakes_; }

    // Shown at 1024 x 768 as the active window, and drawn.
    void showActive();

private:
    std::unique_ptr<qvtest::FakeServices> fakes_;
    std::unique_ptr<Playerlos> window_;
};

// A library of `records` titles made with `seed` in a temporary program folder, and the
// window on it shown as the active window.
class WindowOnLibrary {
public:
    WindowOnLibrary(int records, unsigned seed);
    ~WindowOnLibrary();
    Playerlos& operator*() const { return *window_; }

private:
    std::unique_ptr<QTemporaryDir> folder_;
    Window window_;
};

}  // namespace qvbench
