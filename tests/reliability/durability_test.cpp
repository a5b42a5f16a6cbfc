// Durability: each command that changes a table ends with the changed files synced to the
// disk, and a file written under a temporary name is synced before it is renamed into place
// (its folder after). The system calls of this process are watched by interposing them.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>

#include "reliability/library_check.h"
#include "logic/tabledefs.h"
#include "support/window_fixture.h"

namespace {

// Records file syncs and renames while it points at a vector; null turns recording off. Each test
// points it at a local vector only around the calls it watches, and TearDown clears it so no
// dangling pointer outlives a test.
std::vector<std::string>* events = nullptr;  // "sync PATH", "rename FROM > TO"

// Resolves the descriptor through its /proc/self/fd link. readlink writes no terminating zero, so
// the returned length bounds the string; on failure the path is empty.
std::string pathOf(int fd) {
    char buf[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

}  // namespace

// Stands in for the C library's fdatasync in this process: it logs the path, then makes the system
// call directly, so it never calls back into itself.
extern "C" int fdatasync(int fd) {
    if (events) events->push_back("sync " + pathOf(fd));
    return int(::syscall(SYS_fdatasync, fd));
}

extern "C" int fsync(int fd) {
    if (events) events->push_back("sync " + pathOf(fd));
    return int(::syscall(SYS_fsync, fd));
}

// renameat2 with AT_FDCWD on both sides and flags 0 behaves like a plain rename of paths relative
// to the working directory.
extern "C" int rename(const char* from, const char* to) {
    if (events) events->push_back(std::string("rename ") + from + " > " + to);
    return int(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

namespace {

// What a run of events did for the file that ends up as `target`: whether its bytes were
// synced (under whatever names it had) before its last rename, and whether the folder was
// synced after it. A file synced in place counts too.
struct Fate {
    bool synced = false;
    bool folderAfter = false;
};
// Follows the file's sync state from name to name. A rename hands its source's state to its
// target, and a rename onto target restarts the folder check, so only a folder sync after the last
// rename counts. Example: "sync F/t.tmp", "rename F/t.tmp > F/t", "sync F" gives synced true
// (carried over) and folderAfter true (the folder sync comes after the rename).
Fate fateOf(const std::vector<std::string>& ev, const std::string& target, const std::string& folder) {
    std::map<std::string, bool> synced;
    Fate f;
    bool renamed = false;
    for (const std::string& e : ev) {
        if (e.rfind("sync ", 0) == 0) {
            const std::string p = e.substr(5);
            synced[p] = true;
            // A folder sync before the rename does not count.
            if (p == folder && renamed) f.folderAfter = true;
            if (p == target) f.synced = true;
        } else {
            const size_t mid = e.find(" > ");
            // Offset 7 skips the "rename " prefix.
            const std::string from = e.substr(7, mid - 7), to = e.substr(mid + 3);
            // A name never synced reads as false here.
            synced[to] = synced[from];
            if (to == target) {
                f.synced = synced[from];
                renamed = true;
                f.folderAfter = false;
            }
        }
    }
    // A file written in place needs no folder sync, so it passes.
    if (!renamed) f.folderAfter = true;
    return f;
}

class Durability : public ::testing::Test {
protected:
    void SetUp() override {
        fx.library({{{qv::field::kName, "a.mp3"},
                     {qv::field::kPfad, "/mnt/alt"},
                     {qv::field::kTitel, "A"},
                     {qv::field::kIstschon, "T"}},
                    {{qv::field::kName, "b.mp3"}, {qv::field::kPfad, "/mnt/alt"}, {qv::field::kTitel, "B"}}});
        fx.playlist({{{qv::field::kName, "a.mp3"}, {qv::field::kPfad, "/mnt/alt"}, {qv::field::kNr, "1"}},
                     {{qv::field::kName, "b.mp3"}, {qv::field::kPfad, "/mnt/alt"}, {qv::field::kNr, "2"}},
                     {{qv::field::kName, "c.mp3"}, {qv::field::kPfad, "/mnt/alt"}, {qv::field::kNr, "3"}}});
        music = QDir(fx.folder()).filePath("musik");
        QDir().mkpath(music);
        for (const char* t : {"Eins", "Zwei"})
            reliability::writeMp3(QDir(music).filePath(QString(t) + ".mp3").toStdString(), t, "Band", "Platte", "2024",
                                  17);
        // Answers yes to every confirmation, such as overwriting a saved playlist.
        fx.fakes.dialogs->defaultYes = true;
        w = fx.start(false);
        ASSERT_FALSE(w->loadFailed());
        w->Timer1->stop();
        // Canonical, because the paths pathOf reads from /proc are resolved; a folder reached
        // through a link would otherwise never match.
        folder = QDir(fx.folder()).canonicalPath().toStdString();
    }
    void TearDown() override { events = nullptr; }

    std::string at(const std::string& name) const { return folder + "/" + name; }

    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;
    QString music;
    std::string folder;
};

}  // namespace

// The cases share one window and run in order, so each sees what the earlier ones did; "playlist
// loaded" opens the abend.dbf that "playlist saved" wrote.
TEST_F(Durability, EveryCommandThatChangesATableEndsWithItsFilesSynced) {
    const std::vector<std::string> library = {"liste.DBF",     "name.ntx",  "pfad.ntx",  "titel.ntx",
                                              "interpret.ntx", "album.ntx", "genre.ntx", "such.ntx"};
    const std::vector<std::string> playlist = {"playliste.DBF", "playnr.ntx"};
    const struct {
        const char* command;
        std::function<void()> run;
        std::vector<std::string> files;  // synced by the command's end
    } cases[] = {
        {"entry removed",
         [&] {
             w->tables.select(qv::kAreaPlayliste);
             w->tables.area(qv::alias::kPlayliste)->goTop();
             w->Button_rechts_raus_OnClick();
         },
         playlist},
        {"playlist saved",
         [&] {
             w->playname->setText("abend");
             w->Button_playlistespeichern_OnClick();
         },
         {"abend.dbf"}},
        {"playlist loaded",
         [&] {
             fx.fakes.dialogs->files.push_back(QString::fromStdString(at("abend.dbf")));
             w->Button_playlisteladen_OnClick();
         },
         playlist},
        {"playlist emptied", [&] { w->rechtsloesch_OnClick(); }, playlist},
        {"MP3 import",
         [&] {
             fx.fakes.dialogs->files.push_back(QDir(music).filePath("x"));
             w->mp3import_OnClick();
         },
         library},
        {"drive changed",
         [&] {
             w->playlistenlaufwerk->addItem("/mnt/neu\tTEST");
             w->playlistenlaufwerk->setCurrentIndex(w->playlistenlaufwerk->count() - 1);
             w->CoolMenuItem18_OnClick();
         },
         {"liste.DBF", "pfad.ntx", "such.ntx"}},
        {"played marks cleared", [&] { w->markloesch_OnClick(); }, {"liste.DBF"}},
        {"library emptied", [&] { w->linksloesch_OnClick(); }, library},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::vector<std::string> ev;
        // Recording covers only the command itself, not the setup of the case.
        events = &ev;
        c.run();
        events = nullptr;
        std::string all;
        for (const std::string& e : ev) all += e + "\n";
        for (const std::string& f : c.files) {
            const Fate fate = fateOf(ev, at(f), folder);
            EXPECT_TRUE(fate.synced) << f << " not synced:\n" << all;
            EXPECT_TRUE(fate.folderAfter) << f << ": its folder not synced after the rename:\n" << all;
        }
        // Nothing is renamed into place before it is synced.
        for (const std::string& e : ev)
            if (e.rfind("rename ", 0) == 0) {
                const std::string to = e.substr(e.find(" > ") + 3);
                EXPECT_TRUE(fateOf(ev, to, folder).synced) << e << "\n" << all;
            }
    }
}

// Appends inside a command are not synced one by one.
TEST_F(Durability, SingleAppendsAreNotSynced) {
    std::vector<std::string> ev;
    xbase::Table& pl = *w->tables.area(qv::alias::kPlayliste);
    events = &ev;
    for (int i = 0; i < 20; ++i)
        pl.appendRecord({{qv::field::kName, "neu.mp3"}, {qv::field::kNr, std::to_string(10 + i)}});
    events = nullptr;
    // The message is built only on failure, when ev has at least one entry, so front() has an
    // element to read.
    EXPECT_TRUE(ev.empty()) << ev.front();
    events = &ev;
    // One sync of the table syncs exactly its data file and its index file, each once.
    pl.sync();
    events = nullptr;
    EXPECT_EQ(std::set<std::string>(ev.begin(), ev.end()),
              (std::set<std::string>{"sync " + at("playliste.DBF"), "sync " + at("playnr.ntx")}));
}
