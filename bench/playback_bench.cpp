// Playback figures, each measured warm in one run:
//  - a timer tick while a title plays (state read, slide step, clock), with covers on and a
//    folder of cover pictures, against the same tick with covers off;
//  - the cover scan of a folder tree of N files, against a bare walk of the same tree with
//    std::filesystem (no filtering, no names kept).
//   playback_bench [files]   (default 10000)
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <string>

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
    return 0;
}
