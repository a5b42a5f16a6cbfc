// Tree overview figures, in the real window (offscreen), measured in one run:
//  - the build as the user asks for it on a large library: the menu item on a tree not yet
//    built (library read in `genre` order, the tree worked out, the genre nodes filled into
//    TreeView1, shown and drawn), and the rebuild key;
//  - its parts: reading the library, working out the tree, opening the largest genre node and
//    the artist node that repeats most;
//  - the size the complete tree has by the tree's rules, which is why nodes below the genres
//    become items only when they are opened;
//  - the plain nested walks against the builder on a small library, as a ratio.
//   tree_bench [records] [small records]   (defaults 100000 and 1500)
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#include "../tests/ui/tree_reference.h"
#include "bench_support.h"
#include "libgen.h"
#include "logic/tabledefs.h"
#include "platform/keys.h"
#include "ui/Playerlos.h"
#include "logic/genre_tree.h"

using qvbench::Clock;
using qvbench::secondsSince;

namespace {

void rebuildKey(Playerlos& w) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Period, Qt::KeypadModifier, ".");
    QApplication::sendEvent(w.TreeView1, &key);
    QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    const auto app = qvbench::startApplication(argc, argv);
    const int records = qvbench::argOr(argc, argv, 1, 100000);
    const int small = qvbench::argOr(argc, argv, 2, 1500);

    const qvbench::WindowOnLibrary window(records, 11);
    Playerlos& w = *window;
    std::printf("library of %d titles\n", records);

    // The first use of the menu item, cold as the user meets it.
    auto t0 = Clock::now();
    w.Baumauswertung_OnClick();
    QApplication::processEvents();  // the tree is drawn
    const double first = secondsSince(t0);
    std::printf("menu item, tree not built yet                 %8.1f ms   (goal: at most 2000 ms)\n", first * 1e3);
    const double rebuild = qvbench::averageTime(3, [&] { rebuildKey(w); });
    std::printf("rebuild key                                   %8.1f ms\n", rebuild * 1e3);

    // The parts.
    xbase::Table& liste = *w.tables.area(qv::kAreaListe);
    std::vector<Title> recs;
    const double read = qvbench::averageTime(3, [&] { recs = genretree::readRecords(liste); });
    std::printf("  reading the library in genre order          %8.1f ms   share of the build %5.2f\n", read * 1e3,
                read / rebuild);
    genretree::NodeCounts counts;
    double work = 0;
    for (int i = 0; i < 3; ++i) {
        std::vector<Title> copy = recs;  // the builder takes its records over
        const auto start = Clock::now();
        genretree::Builder b(std::move(copy));
        b.run();
        counts = b.counts();
        work += secondsSince(start) / 3;
    }
    std::printf("  working out the tree                        %8.1f ms   share of the build %5.2f\n", work * 1e3,
                work / rebuild);
    std::printf(
        "  the complete tree by its rules: %lld genre, %lld artist, %lld title, %lld file-name and as many folder "
        "nodes\n",
        (long long)counts.genres, (long long)counts.artists, (long long)counts.titles, (long long)counts.files);

    // Opening nodes: the genre with the most artist nodes, then its artist node with the most titles.
    QTreeWidgetItem* largest = nullptr;
    {
        genretree::Builder b(recs);
        b.run();
        size_t most = 0;
        for (size_t i = 0; i < b.genreNodes().size(); ++i) {
            const size_t n = b.children(b.genreNodes()[i]).size();
            if (n > most) {
                most = n;
                largest = w.TreeView1->topLevelItem(int(i));
            }
        }
    }
    if (largest) {
        t0 = Clock::now();
        largest->setExpanded(true);
        QApplication::processEvents();
        const double openGenre = secondsSince(t0);
        std::printf("opening genre node \"%s\" (%d artist nodes)      %8.1f ms\n",
                    largest->text(0).toUtf8().constData(), largest->childCount(), openGenre * 1e3);
        QTreeWidgetItem* abba = nullptr;
        for (int i = 0; i < largest->childCount() && !abba; ++i)
            if (largest->child(i)->text(0).trimmed() == "ABBA") abba = largest->child(i);
        if (abba) {
            t0 = Clock::now();
            abba->setExpanded(true);
            QApplication::processEvents();
            std::printf("opening an artist node \"ABBA\" (%d title nodes)  %8.1f ms\n", abba->childCount(),
                        secondsSince(t0) * 1e3);
        }
    }

    // The plain walks against the builder, on a small library.
    {
        QTemporaryDir smallDir;
        qvbench::makeLibrary(smallDir.path().toStdString(), small, 11);
        xbase::Engine e;
        xbase::Table& t = e.use(QDir(smallDir.path()).filePath("liste.DBF").toStdString(), qv::alias::kListe, 1);
        t.attachIndex(QDir(smallDir.path()).filePath("genre.ntx").toStdString());
        t.setOrder(1);
        size_t plainNodes = 0;
        const double plain = qvbench::averageTime(1, [&] { plainNodes = treeref::build(t).nodes.size(); });
        const double fast = qvbench::averageTime(20, [&] {
            genretree::Builder b(genretree::readRecords(t));
            b.run();
        });
        std::printf("library of %d titles (%zu nodes): plain nested walks %8.1f ms, builder %6.2f ms, ratio %7.0f\n",
                    small, plainNodes, plain * 1e3, fast * 1e3, plain / fast);
        std::printf("  (the build waited up to one second for a key after every record: %d s more)\n", small);
    }
    return 0;
}
