// MP3 import figures: a folder tree of tagged MP3 files imported into an empty library by
// the real window handler (the seven orders rebuilt at its end), against a bare walk of the
// same tree that reads each file's first 4 KB and last 128 bytes. Both run warm, in the same
// run, best of three rounds; the figure that counts is the ratio of their rates. The walk with
// the tag reading alone is shown as well, to tell the reading from the writing of the records.
//   import_bench [files]   (default 10000); QV_BENCH_KEEP=1 keeps the tree in /tmp
#include <QDir>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/support/fakes.h"
#include "bench_support.h"
#include "logic/tabledefs.h"
#include "media/file_search.h"
#include "media/id3.h"
#include "ui/Playerlos.h"

namespace {

using qvbench::Clock;
using qvbench::secondsSince;

std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string syncsafe(uint32_t v) {
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

std::string textFrame(int version, const std::string& id, const std::string& text, char encoding) {
    const std::string body = std::string(1, encoding) + text;
    const auto n = uint32_t(body.size());
    return id + (version == 4 ? syncsafe(n) : be32(n)) + std::string(2, '\0') + body;
}

// One file's bytes: a tag of one of the common kinds and audio-like filler.
std::string mp3Bytes(int i) {
    const std::string title = "Titel " + std::to_string(i);
    const std::string artist = "Interpret " + std::to_string(i / 100);
    std::string head;
    std::string tail;
    switch (i % 3) {
    case 0: {  // ID3v1 only
        tail = "TAG" + title;
        tail.resize(33, '\0');
        tail += artist;
        tail.resize(127, '\0');
        tail += char(i % 150);
        break;
    }
    case 1: {  // ID3v2.3, Latin-1, with padding
        std::string frames = textFrame(3, "TIT2", title, 0) + textFrame(3, "TPE1", artist, 0) +
                             textFrame(3, "TCON", "(17)", 0);
        frames.resize(1024, '\0');
        head = "ID3\x03" + std::string(2, '\0') + syncsafe(uint32_t(frames.size())) + frames;
        break;
    }
    default: {  // ID3v2.4, UTF-8; every tenth with a cover picture before the texts
        std::string frames;
        if (i % 10 == 2) {
            const std::string pic = std::string("\0image/jpeg\0\x03\0", 14) + std::string(30000, '\x5A');
            frames += "APIC" + syncsafe(uint32_t(pic.size())) + std::string(2, '\0') + pic;
        }
        frames += textFrame(4, "TCON", "Pop", 3) + textFrame(4, "TIT2", title + " \xC3\xBC", 3) +
                  textFrame(4, "TPE1", artist, 3);
        head = "ID3\x04" + std::string(2, '\0') + syncsafe(uint32_t(frames.size())) + frames;
        break;
    }
    }
    std::string audio(8192, '\0');
    for (std::size_t k = 0; k < audio.size(); k += 418) {  // frame sync words now and then
        audio[k] = char(0xFF);
        if (k + 1 < audio.size()) audio[k + 1] = char(0xFB);
    }
    return head + audio + tail;
}

std::vector<std::string> makeTree(const std::string& root, int files) {
    std::vector<std::string> made;
    for (int i = 0; i < files; ++i) {
        const std::string dir = root + "/Interpret " + std::to_string(i / 100) + "/Album " +
                                std::to_string(i / 10 % 10);
        QDir().mkpath(QString::fromStdString(dir));
        const std::string path = dir + "/Titel " + std::to_string(i) + ".mp3";
        const std::string bytes = mp3Bytes(i);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
            std::perror(path.c_str());
            std::exit(1);
        }
        ::close(fd);
        made.push_back(path);
    }
    return made;
}

// The bare walk: the same search, then each file's first 4 KB and last 128 bytes.
double bareWalk(const std::string& root, long& bytesRead) {
    const auto t0 = Clock::now();
    bytesRead = 0;
    char head[4096];
    char tail[128];
    for (const std::string& f : filesearch::findFiles(root, "*.mp3")) {
        const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const off_t size = ::lseek(fd, 0, SEEK_END);
        bytesRead += ::pread(fd, head, sizeof head, 0);
        if (size >= 128) bytesRead += ::pread(fd, tail, sizeof tail, size - 128);
        ::close(fd);
    }
    return secondsSince(t0);
}

// The walk with the tag reading of the import, without the tables: what the import costs
// before any record is written.
double tagsOnly(const std::string& root, long& titled) {
    const id3::GenreNames genres(147, "Genre");
    const auto t0 = Clock::now();
    titled = 0;
    for (const std::string& f : filesearch::findFiles(root, "*.mp3"))
        if (id3::fromFile(f, genres).titel.find_first_not_of(' ') != std::string::npos) ++titled;
    return secondsSince(t0);
}

// The import by the window's own handler into an empty library in a fresh program folder.
double import(const std::string& root, const std::string& programFolder, long& records) {
    QDir().mkpath(QString::fromStdString(programFolder));
    qvbench::Window w(QString::fromStdString(programFolder));
    w.fakes().dialogs->files.push_back(QString::fromStdString(root + "/MP3 Verzeichniss"));
    const auto t0 = Clock::now();
    w->mp3import_OnClick();
    const double s = secondsSince(t0);
    records = long(w->tables.area(qv::kAreaListe)->countVisible());
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const auto app = qvbench::startApplication(argc, argv);
    const int files = qvbench::argOr(argc, argv, 1, 10000);

    char tmpl[] = "/tmp/qv-import-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const std::string base = tmpl;
    const std::string tree = base + "/musik";

    auto t0 = Clock::now();
    makeTree(tree, files);
    std::printf("tree of %d MP3 files made in %.1f s\n", files, secondsSince(t0));

    long bytes = 0;
    bareWalk(tree, bytes);  // warms the cache
    // Three rounds of the three runs, each import into a fresh program folder; the best time
    // of each counts, so that a moment of load on the machine does not decide the ratio.
    double bare = 1e9, tags = 1e9, imported = 1e9;
    long titled = 0, records = 0;
    for (int round = 0; round < 3; ++round) {
        bare = std::min(bare, bareWalk(tree, bytes));
        tags = std::min(tags, tagsOnly(tree, titled));
        long got = 0;
        const double once = import(tree, base + "/programm" + std::to_string(round), got);
        std::printf("round %d: import %.3f s\n", round + 1, once);
        imported = std::min(imported, once);
        if (round == 0 || got != files) records = got;
    }

    std::printf("bare walk (first 4 KB + last 128 B)  %8.3f s  %9.0f files/s\n", bare, files / bare);
    std::printf("walk and tag reading, no tables      %8.3f s  %9.0f files/s\n", tags, files / tags);
    std::printf("import with index rebuild            %8.3f s  %9.0f files/s  (%ld records)\n", imported,
                files / imported, records);
    std::printf("import rate / bare walk rate         %8.2f   (goal: at least 0.50)\n", bare / imported);

    if (!qEnvironmentVariableIsSet("QV_BENCH_KEEP")) QDir(QString::fromStdString(base)).removeRecursively();
    return records == files ? 0 : 1;
}
