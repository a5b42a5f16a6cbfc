// Playback figures, each measured warm in one run:
//  - a timer tick while a title plays (state read, slide step, clock), with covers on and a
//    folder of cover pictures, against the same tick with covers off;
//  - the cover scan of a folder tree of N files, against a bare walk of the same tree with
//    std::filesystem (no filtering, no names kept);
//  - the slide show of a folder with a 24-megapixel JPEG and two small ones: the window
//    thread's time per slide step, and its busy share with the timer running at 80 ms, with
//    the longest wait an input event would have had meanwhile.
//   playback_bench [files]   (default 10000)
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/fakes.h"
#include "bench_support.h"
#include "libgen.h"
#include "media/cover_scan.h"
#include "ui/Playerlos.h"

namespace {

// A tree like a music collection: artist folders with album folders of 12 titles, a cover
// and a back picture each.
void makeTree(const QString& root, int files) {
    QImage cover(300, 300, QImage::Format_RGB32);
    cover.fill(Qt::darkBlue);
    QByteArray jpg;
    {
        QFile probe(root + "/probe.jpg");
        cover.save(&probe, "JPG");
    }
    {
        QFile probe(root + "/probe.jpg");
        probe.open(QIODevice::ReadOnly);
        jpg = probe.readAll();
        probe.remove();
    }
    int made = 0;
    for (int artist = 0; made < files; ++artist) {
        for (int album = 0; album < 5 && made < files; ++album) {
            const QString dir = QString("%1/Interpret %2/Album %3").arg(root).arg(artist).arg(album);
            QDir().mkpath(dir);
            for (int t = 0; t < 12 && made < files; ++t, ++made) {
                QFile f(QString("%1/%2 Titel.mp3").arg(dir).arg(t + 1, 2, 10, QChar('0')));
                f.open(QIODevice::WriteOnly);
            }
            for (const char* pic : {"/Folder.jpg", "/back.JPG"}) {
                if (made >= files) break;
                QFile f(dir + pic);
                f.open(QIODevice::WriteOnly);
                f.write(jpg);
                ++made;
            }
        }
    }
}

long bareWalk(const QString& root) {
    long n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root.toStdString())) {
        (void)e;
        ++n;
    }
    return n;
}

// A photo-sized JPEG with detail everywhere, so that decoding it costs what a photo costs.
void makeBigJpeg(const QString& file, int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb((x * 7 + y * 3) & 0xFF, ((x ^ y) * 5) & 0xFF, ((x * y) >> 6) & 0xFF);
    }
    img.save(file, "JPG", 90);
}

// CPU time of the calling thread, in seconds.
double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Runs the event loop for ms milliseconds.
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The slide show of a folder with a 24-megapixel picture: per slide step, and with the timer.
void bigPictureSlides(Playerlos& w, qvtest::FakeServices& fakes, const QString& folder) {
    QDir().mkpath(folder);
    makeBigJpeg(folder + "/gross.jpg", 6000, 4000);
    for (const char* small : {"/klein1.jpg", "/klein2.jpg"}) {
        QImage img(400, 400, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        img.save(folder + small, "JPG");
    }
    QDir::setCurrent(folder);
    w.state.mitCover = true;
    w.state.coverliste = qv::scanCovers(QDir::currentPath());
    w.state.coverindex = 1;
    w.state.covertakt = 0;
    fakes.player->state = qv::PlayState::Playing;

    // Slide by slide, the event loop running between slides for a timer period's three ticks.
    const int slides = 12;
    std::vector<double> slideMs;
    const double cpu0 = threadSeconds();
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < slides; ++i) {
        w.Timer1_OnTimeOut();
        w.Timer1_OnTimeOut();
        QElapsedTimer t;
        t.start();
        w.Timer1_OnTimeOut();
        slideMs.push_back(double(t.nsecsElapsed()) / 1e6);
        spin(240);
    }
    const double cpu = threadSeconds() - cpu0;
    std::printf("slide show of a 6000x4000 JPEG and two small ones, %d slides:\n", slides);
    std::printf("  slide step on the window thread, median %9.3f ms, longest %9.3f ms\n", qvbench::median(slideMs),
                *std::max_element(slideMs.begin(), slideMs.end()));
    std::printf("  window thread busy per slide (all its work)   %9.3f ms\n", cpu * 1e3 / slides);

    // The real timer at 80 ms for 6 s, with a probe that asks for the window thread every 10 ms.
    w.state.coverindex = 1;
    w.state.covertakt = 0;
    w.Timer1->setPeriod(80);
    w.Timer1->start();
    QTimer probe;
    QElapsedTimer since;
    double longestWait = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longestWait = std::max(longestWait, double(since.nsecsElapsed()) / 1e6);
        since.restart();
    });
    probe.start(10);
    since.start();
    const double busy0 = threadSeconds();
    wall.restart();
    spin(6000);
    const double busy = threadSeconds() - busy0;
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    probe.stop();
    w.Timer1->stop();
    std::printf(
        "  timer at 80 ms: window thread busy %.2f s of %.2f s (%.1f %%); longest gap of a 10 ms probe %.1f ms\n", busy,
        elapsed, 100.0 * busy / elapsed, longestWait);
}

}  // namespace

int main(int argc, char** argv) {
    const auto app = qvbench::startApplication(argc, argv);
    const int files = qvbench::argOr(argc, argv, 1, 10000);

    QTemporaryDir tmp;
    const QString tree = tmp.path() + "/tree";
    QDir().mkpath(tree);
    makeTree(tree, files);
    const long entries = bareWalk(tree);

    // ---- the scan ----
    int pictures = 0;
    const double bare = qvbench::timed(20, [&] { bareWalk(tree); });
    const double scan = qvbench::timed(20, [&] { pictures = int(qv::scanCovers(tree).size()); });
    std::printf("tree of %d files (%ld entries with folders), %d pictures\n", files, entries, pictures);
    std::printf("bare walk (std::filesystem)        %9.3f ms\n", bare * 1e3);
    std::printf("cover scan                         %9.3f ms   (goal: at most 50 ms)\n", scan * 1e3);
    std::printf("cover scan / bare walk             %9.2f\n", scan / bare);

    // ---- the tick ----
    const QString program = tmp.path() + "/program";
    QDir().mkpath(program);
    qvbench::makeLibrary(program.toStdString(), 200, 7);
    QImage(120, 120, QImage::Format_RGB32).save(program + "/qv.bmp", "BMP");
    qvbench::Window window(program);
    Playerlos& w = *window;
    w.show();
    // A title plays from an album folder with its two pictures.
    QDir::setCurrent(tree + "/Interpret 0/Album 0");
    w.state.coverliste = qv::scanCovers(QDir::currentPath());
    window.fakes().player->state = qv::PlayState::Playing;

    const int rounds = 30000;
    w.state.mitCover = true;
    const double withCovers = qvbench::timed(rounds, [&] { w.Timer1_OnTimeOut(); });
    w.state.mitCover = false;
    const double withoutCovers = qvbench::timed(rounds, [&] { w.Timer1_OnTimeOut(); });
    w.state.mitCover = true;
    w.state.coverliste.clear();
    const double defaultPicture = qvbench::timed(rounds, [&] { w.Timer1_OnTimeOut(); });
    std::printf("tick, covers on (slide of a 300x300 JPEG every 3rd tick) %8.2f us   (goal: at most 50 us)\n",
                withCovers * 1e6);
    std::printf("tick, covers on, no pictures (default picture)          %8.2f us\n", defaultPicture * 1e6);
    std::printf("tick, covers off (state read and clock only)            %8.2f us\n", withoutCovers * 1e6);
    std::printf("covers on / covers off                                  %8.2f\n", withCovers / withoutCovers);

    bigPictureSlides(w, window.fakes(), tmp.path() + "/gross");
    return 0;
}
