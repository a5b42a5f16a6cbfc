// Playlist commands on a playlist of N entries (default 10000), each measured warm in one run
// through the window's handlers, grid refresh included:
//  - append from the library, insert after a row in the middle (renumbering half the list),
//    remove from the middle (pack and index rebuild), move up and down;
//  - against one plain read of every entry's NAME in play order, the least any command that
//    looks for a title has to do.
//   playlist_bench [entries]
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#include "bench_support.h"
#include "libgen.h"
#include "ui/Playerlos.h"
#include "logic/tabledefs.h"
#include "xbase/xbase.h"

namespace {

void writePlaylist(const std::string& path, int entries) {
    xbase::Engine::create(path, qv::playlistFields());
    xbase::Engine engine;
    xbase::Table& t = engine.use(path, "PL", 1);
    char name[32];
    for (int i = 1; i <= entries; ++i) {
        std::snprintf(name, sizeof name, "p%06d.mp3", i);
        t.append();
        t.putString(qv::field::kName, name);
        t.putString(qv::field::kPfad, "/home/musik/Sammlung/Interpret/Album");
        t.putString(qv::field::kTitel, name);
        t.putString(qv::field::kListname, "Abend");
        t.putNumber(qv::field::kNr, i);
    }
    engine.closeAll();
}

}  // namespace

int main(int argc, char** argv) {
    const auto app = qvbench::startApplication(argc, argv);
    const int entries = qvbench::argOr(argc, argv, 1, 10000);

    QTemporaryDir tmp;
    const QString program = tmp.path();
    qvbench::makeLibrary(program.toStdString(), 2000, 11);
    writePlaylist(QDir(program).filePath("playliste.DBF").toStdString(), entries);
    qvbench::Window window(program);
    Playerlos& w = *window;
    w.show();
    xbase::Table& pl = *w.tables.area(qv::alias::kPlayliste);
    auto middle = [&] { w.eigeneliste->setCurrentRowIndex(int(pl.countVisible() / 2)); };

    // The base: every NAME once, in play order.
    std::size_t bytes = 0;
    const double scan = qvbench::timed(20, [&] {
        for (uint32_t r : pl.visibleRecnos()) bytes += pl.peekRaw(r, qv::field::kName).size();
    });

    // Append: each call takes the library's next title (the library grid has the focus).
    w.mp3liste->takeFocus();
    const double append = qvbench::timed(50, [&] { w.Button_anhaengen_OnClick(); });

    // Insert after the middle row: the entries after it are renumbered.
    middle();
    w.mp3liste->takeFocus();
    const double insert = qvbench::timed(20, [&] {
        middle();
        w.Button_einfuegen_OnClick();
    });

    // Remove from the middle: pack and rebuild of the order.
    const double remove = qvbench::timed(20, [&] {
        middle();
        w.Button_rechts_raus_OnClick();
    });

    middle();
    bool up = true;
    const double move = qvbench::timed(200, [&] {
        if (up)
            w.Button_nach_oben_OnClick();
        else
            w.Button_nach_unten_OnClick();
        up = !up;
    });

    std::printf("playlist of %d entries (now %u), library of 2000 titles\n", entries, pl.countVisible());
    std::printf("read every NAME in play order     %9.3f ms\n", scan * 1e3);
    std::printf("append (from the library)         %9.3f ms   %6.2f x the read   (goal: at most 20 ms)\n", append * 1e3,
                append / scan);
    std::printf("insert after the middle row       %9.3f ms   %6.2f x the read   (goal: at most 20 ms)\n", insert * 1e3,
                insert / scan);
    std::printf("remove from the middle            %9.3f ms   %6.2f x the read   (goal: at most 20 ms)\n", remove * 1e3,
                remove / scan);
    std::printf("move up or down                   %9.3f ms   %6.2f x the read   (goal: at most 20 ms)\n", move * 1e3,
                move / scan);
    return bytes == 0;  // keeps the read from being optimised away
}
