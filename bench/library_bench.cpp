// What a large library costs the commands that change only a little of it: a single file
// imported by the window's own handler, and the drive of every title's folder changed, with
// the time, page faults and system calls of each.
//   library_bench [records [kept]]   (records default 1000000)
// With `kept`, a folder, the library is made there once and copied for each run (making a
// million titles takes minutes; the run changes its copy).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../tests/support/fakes.h"
#include "bench_support.h"
#include "io_probe.h"
#include "libgen.h"
#include "logic/playlist_files.h"
#include "logic/tabledefs.h"
#include "ui/Playerlos.h"

namespace {

using qvbench::Clock;
using qvbench::msSince;

void writeFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::perror(path.c_str());
    if (fd >= 0) ::close(fd);
}

// The library of `records` titles kept in folder `kept` (made there when it is not yet),
// copied into dir.
void copyKeptLibrary(const QString& kept, const std::string& dir, int records) {
    const QDir from(kept);
    if (!from.exists(QStringLiteral("liste.DBF"))) {
        QDir().mkpath(kept);
        qvbench::makeLibrary(kept.toStdString(), records, 11);
    }
    for (const QString& file : from.entryList(QDir::Files)) {
        const std::string source = from.filePath(file).toStdString(), copy = dir + "/" + file.toStdString();
        // The copy keeps the time of its last change: the index files' marks name it, and a
        // start that finds it changed compares every order with the table.
        struct stat st {};
        if (!QFile::copy(QString::fromStdString(source), QString::fromStdString(copy)) ||
            ::stat(source.c_str(), &st) != 0) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(file));
            std::exit(1);
        }
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, copy.c_str(), times, 0);
        // On the disk before the runs: else the first sync of a run writes the copy's pages
        // too, which takes hundreds of milliseconds while other programs write.
        const int fd = ::open(copy.c_str(), O_RDONLY);
        if (fd >= 0) ::fdatasync(fd);
        if (fd >= 0) ::close(fd);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const auto app = qvbench::startApplication(argc, argv);
    const int records = qvbench::argOr(argc, argv, 1, 1000000);
    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    auto t0 = Clock::now();
    if (argc > 2)
        copyKeptLibrary(argv[2], dir, records);
    else
        qvbench::makeLibrary(dir, records, 11);
    std::printf("library of %d titles ready in %.1f s\n", records, msSince(t0) / 1000);

    const std::string song = dir + "/musik";
    QDir().mkpath(QString::fromStdString(song));
    writeFile(song + "/Ein Lied.mp3", "TAG" + std::string(125, ' '));

    qvbench::Window w(folder.path());
    {
        w.fakes().dialogs->files.push_back(QString::fromStdString(song + "/Ein Lied.mp3"));
        const qvbench::IoProbe io;
        t0 = Clock::now();
        w->datenimport_OnClick();
        const double ms = msSince(t0);
        std::printf("single-file import                   %9.1f ms%s  (%u records, goal 50 ms)\n", ms,
                    io.text().c_str(), w->tables.area(qv::kAreaListe)->recCount());
    }
    {
        xbase::Table& liste = *w->tables.area(qv::kAreaListe);
        const QVector<qv::Drive> drives{{"/home", "home", false}, {"/media/neu", "neu", true}};
        const qvbench::IoProbe io;
        t0 = Clock::now();
        const playlist::DriveChange done = playlist::changeDrive(liste, QStringLiteral("/media/neu"), drives);
        const double changing = msSince(t0);
        w->tables.sync();
        const double ms = msSince(t0);
        std::printf("drive change of the library + sync   %9.1f ms%s  (%d changed, the sync %.0f ms, goal 8000 ms)\n",
                    ms, io.text().c_str(), done.changed, ms - changing);
    }
    return 0;
}
