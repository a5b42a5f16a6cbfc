// Search and sorting figures on a large library, in the real window (offscreen), each
// measured warm in one run:
//  - the search: pattern, walk over the stored keys of order `such`, filling the found list,
//    showing the found grid and drawing it; for a rare text (every 50th title), a text that
//    is found nowhere, and a text found in every title;
//  - the bare engine walk of the same pattern (the first record's key tested as the window
//    tests it, then continuing wildcard seeks; no window), to tell the walk from the rest,
//    and the search's time as a ratio to it;
//  - the memory the found list holds per row after the search that finds every title;
//  - a column-header click: the order switched and the library grid redisplayed and drawn.
//   search_bench [records]   (default 100000)
#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "logic/tabledefs.h"
#include "ui/Playerlos.h"
#include "logic/search_pattern.h"

using qvbench::Clock;
using qvbench::secondsSince;

int main(int argc, char** argv) {
    const auto app = qvbench::startApplication(argc, argv);
    const int records = qvbench::argOr(argc, argv, 1, 100000);

    const qvbench::WindowOnLibrary window(records, 11);
    Playerlos& w = *window;

    // One search as the user leaves the field: from the library grid, so every round does
    // the whole work (switching back is not measured).
    auto search = [&](const char* text) {
        w.suchen->setText(text);
        w.suchen_OnKillFocus();
        QApplication::processEvents();  // the found grid is drawn
    };
    auto back = [&] {
        w.state.fundlisteAktiv = true;
        w.button_umschalten_OnClick();
        QApplication::processEvents();
    };

    std::printf("library of %d titles\n", records);
    struct Case {
        const char* label;
        const char* text;
        double goal;  // most search / walk allowed; 0: none
        bool memory;  // the found list's memory is measured after it
    };
    const Case cases[] = {{"rare text (\"abba gold\")", "abba gold", 1.5, false},
                          {"text found nowhere (\"zzqq\")", "zzqq", 0, false},
                          {"text in every title (\"mp3\")", "mp3", 2.0, true}};
    xbase::Table* liste = w.tables.area(qv::kAreaListe);
    for (const Case& c : cases) {
        // The same walk in the engine alone, counting what the window counts: the continuing
        // wildcard seek passes over the first record's key, so it is tested first.
        const std::string pattern = search::buildPattern(c.text);
        int bareHits = 0;
        auto walk = [&] {
            bareHits = 0;
            liste->goTop();
            if (liste->eof()) return;
            const std::string firstKey = search::suchKey(
                liste->getRaw(qv::field::kName), liste->getRaw(qv::field::kPfad), liste->getRaw(qv::field::kTitel),
                liste->getRaw(qv::field::kInterpret), liste->getRaw(qv::field::kAlbum),
                liste->getRaw(qv::field::kGenre));
            if (search::wildMatch(pattern, firstKey)) ++bareHits;
            while (liste->wildSeek(pattern)) ++bareHits;
        };

        // Search and walk take turns, so that both meet the same load of the machine; the
        // median of each is compared.
        int hits = 0;
        const int rounds = 21;
        std::vector<double> searches, walks;
        search(c.text);
        back();
        walk();
        for (int i = 0; i < rounds; ++i) {
            auto t0 = Clock::now();
            search(c.text);
            searches.push_back(secondsSince(t0));
            hits = w.gefunden.count();
            back();
            t0 = Clock::now();
            walk();
            walks.push_back(secondsSince(t0));
        }
        const double windowSearch = qvbench::median(searches);
        const double bare = qvbench::median(walks);
        const double ratio = windowSearch / bare;
        std::printf("search, %-32s %6d rows   %8.2f ms   (goal: at most 50 ms)\n", c.label, hits, windowSearch * 1e3);
        std::printf("  bare wildcard walk in the engine          %6d hits   %8.2f ms   search / walk %6.2f", bareHits,
                    bare * 1e3, ratio);
        if (c.goal > 0) std::printf("   (goal: at most %.1f%s)", c.goal, ratio <= c.goal ? "" : ", MISSED");
        std::printf("\n");
        if (bareHits > 0 && bareHits != hits) std::printf("  the window and the walk disagree on the hits\n");

        if (c.memory) {
            // The list as the last search left it (emptying keeps its room for the next).
            const double perRow = double(w.gefunden.heldBytes()) / w.gefunden.count();
            std::printf("  found list: %.1f MB held, %.0f bytes per row   (goal: at most 500%s)\n",
                        w.gefunden.heldBytes() / 1e6, perRow, perRow <= 500 ? "" : ", MISSED");
        }
    }

    // Header clicks, alternating between two orders so that each click changes the order.
    w.tables.area(qv::kAreaListe)->goTop();
    w.tables.area(qv::kAreaListe)->skip(records / 2);
    w.mp3liste->refresh();
    QApplication::processEvents();
    bool flip = false;
    const double click = qvbench::timed(20, [&] {
        flip = !flip;
        if (flip)
            w.mp3titel_OnHeaderClick();
        else
            w.mp3pfad_OnHeaderClick();
        QApplication::processEvents();  // the library grid is drawn
    });
    const double redisplay = qvbench::timed(20, [&] {
        w.mp3liste->refresh();
        QApplication::processEvents();
    });
    std::printf("header click (order switched, grid redisplayed)      %8.2f ms   (goal: at most 50 ms)\n", click * 1e3);
    std::printf("  redisplay without a change                         %8.2f ms   click / redisplay %6.2f\n",
                redisplay * 1e3, click / redisplay);
    return 0;
}
