// The tree builder against the plain nested walks, and its rules on small libraries.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <random>

#include "support/text.h"
#include "support/window_fixture.h"
#include "logic/genre_tree.h"
#include "logic/tabledefs.h"
#include "ui/tree_reference.h"

namespace {

struct Rec {
    // pfad defaults to "/m", the folder fileUnder assumes when none is given.
    std::string genre, artist, title, name, pfad = "/m";
    bool deleted = false;
};

// Pads with blanks or cuts to exactly width, as fixed-width character fields are read back:
// pad("Pop", 20) is "Pop" and 17 blanks.
std::string pad(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    s.resize(width);
    return s;
}

// A library table with its `genre` order in a folder of its own.
class Library {
public:
    explicit Library(const std::vector<Rec>& recs) {
        std::vector<qvtest::Record> rows;
        for (const Rec& r : recs) {
            qvtest::Record row{{qv::field::kGenre, r.genre}, {qv::field::kInterpret, r.artist},
                               {qv::field::kTitel, r.title}, {qv::field::kName, r.name},
                               {qv::field::kPfad, r.pfad},   {qv::field::kIstschon, "F"}};
            // "_deleted" writes the row as a deleted record, which the builder and the plain walks
            // must skip.
            if (r.deleted) row["_deleted"] = "1";
            rows.push_back(row);
        }
        const std::string file = path("liste.DBF");
        // The records go to the table in the given order, so record numbers follow the vector
        // starting at 1.
        qvtest::writeTable(file, qv::libraryFields(), rows);
        table = &engine.use(file, qv::alias::kListe, 1);
        // Index numbers are 1-based, hence kOrderGenre - 1; setOrder(1) makes this genre index the
        // one reading follows.
        table->createIndex(path("genre.ntx"), qv::kLibraryIndexes[qv::kOrderGenre - 1].expression);
        table->setOrder(1);
    }
    std::string path(const char* name) const { return QDir(dir_.path()).filePath(name).toStdString(); }

    xbase::Engine engine;
    xbase::Table* table = nullptr;

private:
    QTemporaryDir dir_;
};

using qvtest::rtrim;

// The nodes one to a line, indented by level, trailing blanks left off.
std::vector<std::string> outline(const std::vector<treeref::Node>& nodes) {
    std::vector<std::string> lines;
    // Two blanks per level, so depth 3 indents by six.
    for (const auto& n : nodes) lines.push_back(std::string(size_t(2 * n.depth), ' ') + rtrim(n.text));
    return lines;
}

genretree::Builder builderFor(Library& lib, const genretree::LastNodes& start = {}) {
    // start stands for the last nodes left by earlier building, against which the first records
    // are compared.
    return genretree::Builder(genretree::readRecords(*lib.table), start);
}

// ---- the rules, case by case ----

struct RuleCase {
    const char* what;
    std::vector<Rec> recs;
    std::vector<std::string> tree;
    // fileNodes() - 1, so a tree without file nodes gives -1.
    long lastShown;
};

std::vector<std::string> fileUnder(int depth, const std::string& name, const std::string& pfad = "/m") {
    // A file node and its folder one level deeper: fileUnder(3, "a1") gives six blanks and "a1",
    // then eight blanks and "/m".
    return {std::string(size_t(2 * depth), ' ') + name, std::string(size_t(2 * depth + 2), ' ') + pfad};
}

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// gtest prints a case through this, so a failure names the rule instead of dumping the records.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.what; }

class TreeRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(TreeRules, BuildsTheTreeTheRulesGive) {
    const RuleCase& c = GetParam();
    Library lib(c.recs);
    genretree::Builder b = builderFor(lib);
    b.run();
    // spellOut writes the builder's tree out node by node, comparable with the plain walks' nodes.
    EXPECT_EQ(outline(treeref::spellOut(b)), c.tree) << c.what;
    EXPECT_EQ(b.fileNodes() - 1, c.lastShown) << c.what;
    // The plain walks agree, which keeps them honest as the reference below.
    EXPECT_EQ(outline(treeref::build(*lib.table).nodes), c.tree) << c.what;
}

// Title X at depth 2 with file a1 and its folder below it, a piece that recurs in several cases.
const std::vector<std::string> kAX = join({{"    X"}, fileUnder(3, "a1")});

INSTANTIATE_TEST_SUITE_P(
    Cases, TreeRules,
    ::testing::Values(
        RuleCase{"an artist separated from itself gets a second node with all its titles",
                 {{"Pop", "A", "X", "a1", "/p/a1"}, {"Pop", "B", "Y", "b1", "/p/b1"}, {"Pop", "A", "Z", "a2", "/p/a2"}},
                 join({{"Pop", "  A", "    X"},
                       fileUnder(3, "a1", "/p/a1"),
                       {"    Z"},
                       fileUnder(3, "a2", "/p/a2"),
                       {"  B", "    Y"},
                       fileUnder(3, "b1", "/p/b1"),
                       {"  A", "    X"},
                       fileUnder(3, "a1", "/p/a1"),
                       {"    Z"},
                       fileUnder(3, "a2", "/p/a2")}),
                 4},
        RuleCase{"a title equal to the last title node gets no node; an artist may stay empty",
                 {{"Pop", "A", "X", "a1"}, {"Pop", "B", "X", "b1"}, {"Pop", "C", "X", "c1"}, {"Pop", "C", "Y", "c2"}},
                 join({{"Pop", "  A"}, kAX, {"  B", "  C", "    Y"}, fileUnder(3, "c2")}),
                 1},
        RuleCase{"empty artist, title and name make no node once their level has one",
                 {{"Pop", "A", "X", "a1"}, {"Pop", "", "Y", "b1"}, {"Pop", "A", "", "a2"}, {"Pop", "A", "X", ""}},
                 join({{"Pop", "  A"}, kAX}),
                 0},
        RuleCase{"an empty artist as the very first artist makes a node",
                 {{"Pop", "", "X", "a1"}, {"Pop", "B", "", "b1"}},
                 join({{"Pop", "  "}, kAX, {"  B"}}),
                 0},
        RuleCase{"genres differing in case alternate, each node with its exact form",
                 {{"Pop", "A", "X", "a1"}, {"POP", "B", "Y", "b1"}, {"Pop", "C", "Z", "c1"}},
                 join({{"Pop", "  A"},
                       kAX,
                       {"  C", "    Z"},
                       fileUnder(3, "c1"),
                       {"POP", "  B", "    Y"},
                       fileUnder(3, "b1"),
                       {"Pop", "  A"},
                       kAX,
                       {"  C", "    Z"},
                       fileUnder(3, "c1")}),
                 4},
        RuleCase{
            "an empty genre makes a node only as the first genre node",
            {{"", "A", "X", "a1"}, {"Pop", "B", "Y", "b1"}, {"", "C", "Z", "c1"}},
            join({{"", "  A"}, kAX, {"  C", "    Z"}, fileUnder(3, "c1"), {"Pop", "  B", "    Y"}, fileUnder(3, "b1")}),
            2},
        RuleCase{
            "an artist with a leading blank never counts as present: a node per record",
            {{"Pop", " A", "X", "a1"}, {"Pop", " A", "Y", "a2"}},
            join({{"Pop", "   A"}, kAX, {"    Y"}, fileUnder(3, "a2"), {"   A"}, kAX, {"    Y"}, fileUnder(3, "a2")}),
            3},
        RuleCase{"a file name the last file name begins with is left out, with its folder",
                 {{"Pop", "A", "X", "song1", "/one"},
                  {"Pop", "A", "X", "song", "/two"},
                  {"Pop", "A", "X", "song2", "/three"}},
                 join({{"Pop", "  A", "    X"}, fileUnder(3, "song1", "/one"), fileUnder(3, "song2", "/three")}),
                 1},
        RuleCase{"a genre with a leading blank sorts first and stands for the unblanked one",
                 {{"Rock", "B", "Y", "b1"}, {" Rock", "A", "X", "a1"}},
                 join({{"Rock", "  A"}, kAX}),
                 0},
        RuleCase{"deleted records are not part of the library",
                 {{"Pop", "A", "X", "a1"}, {"Pop", "B", "Y", "b1", "/m", true}, {"Pop", "A", "Z", "a2"}},
                 join({{"Pop", "  A"}, kAX, {"    Z"}, fileUnder(3, "a2")}),
                 1},
        RuleCase{"an empty library gives no node", {}, {}, -1}));

// ---- the fast builder equals the plain walks ----

template <size_t N>
const std::string& pick(std::mt19937& rng, const std::array<std::string, N>& from, size_t upTo) {
    // Picks only among the first min(N, upTo) values, so a small upTo makes equal values meet
    // often.
    return from[rng() % std::min(N, upTo)];
}

TEST(TreeBuilder, EqualsThePlainWalksOnRandomLibraries) {
    // Few values, so that equal, prefixed, empty, case-differing and blank-led values meet.
    const std::array<std::string, 8> genres = {"Pop", "Rock", "POP", "", "pop", " Pop", "Po", "Pop Rock"};
    const std::array<std::string, 8> artists = {"A", "B", "AB", "", "a", " A", "A B", "C"};
    const std::array<std::string, 7> titles = {"X", "Y", "XY", "", " X", "x", "Z"};
    const std::array<std::string, 7> names = {"a1", "a", "a12", "b", "", " a1", "c"};
    const std::array<std::string, 4> folders = {"/m", "/m/x", "", " /n"};
    // A fixed seed makes every run build the same 300 libraries, so a failing round can be
    // repeated.
    std::mt19937 rng(20240607);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Between 2 and 8 values of each kind.
        const size_t spread = 2 + rng() % 7;  // how many values of each kind this library uses
        // From 0 to 23 records, the empty library included.
        std::vector<Rec> recs(rng() % 24);
        for (Rec& r : recs) {
            r.genre = pick(rng, genres, spread);
            r.artist = pick(rng, artists, spread);
            r.title = pick(rng, titles, spread);
            r.name = pick(rng, names, spread + 1);
            r.pfad = pick(rng, folders, 4);
            // About one record in ten is deleted.
            r.deleted = rng() % 10 == 0;
        }
        // Now and then last nodes left by earlier building, stored texts as the tree keeps them.
        genretree::LastNodes start;
        if (rng() % 4 == 0) {
            if (rng() % 2) start.genre = pick(rng, genres, 8);
            // Artist and title are padded to 30 like the stored texts the tree keeps.
            if (rng() % 2) start.artist = pad(pick(rng, artists, 8), 30);
            if (rng() % 2) start.title = pad(pick(rng, titles, 7), 30);
            if (rng() % 2) start.file = pick(rng, names, 7);
        }
        // Now and then the outer walk ends early, as Esc ends it.
        const size_t stopAfter = rng() % 4 == 0 ? 1 + rng() % 6 : SIZE_MAX;

        Library lib(recs);
        const treeref::Result want = treeref::build(*lib.table, start, stopAfter);

        genretree::Builder b = builderFor(lib, start);
        while (!b.atEnd() && b.walked() < stopAfter) b.step();
        const std::vector<treeref::Node> got = treeref::spellOut(b);
        ASSERT_EQ(got, want.nodes) << "library of " << recs.size();
        EXPECT_EQ(b.lastNodes(), want.last);
        EXPECT_EQ(b.fileNodes() - 1, want.lastShown);
        EXPECT_EQ(b.walked(), want.walked);

        genretree::NodeCounts byDepth;
        // Depths 0 to 3 are genre, artist, title and file; the folder nodes at depth 4 are not
        // counted.
        for (const auto& n : want.nodes) {
            if (n.depth == 0) ++byDepth.genres;
            if (n.depth == 1) ++byDepth.artists;
            if (n.depth == 2) ++byDepth.titles;
            if (n.depth == 3) ++byDepth.files;
        }
        const genretree::NodeCounts counts = b.counts();
        EXPECT_EQ(counts.genres, byDepth.genres);
        EXPECT_EQ(counts.artists, byDepth.artists);
        EXPECT_EQ(counts.titles, byDepth.titles);
        EXPECT_EQ(counts.files, byDepth.files);

        // The nodes below each genre node, worked out, match those spelled out.
        std::vector<int64_t> below;
        // Each genre node opens a new count, and every later node adds to the last one, so each
        // count is that genre's descendants.
        for (const auto& n : want.nodes) {
            if (n.depth == 0)
                below.push_back(0);
            else
                ++below.back();
        }
        ASSERT_EQ(b.genreNodes().size(), below.size());
        for (size_t i = 0; i < below.size(); ++i) EXPECT_EQ(b.descendants(b.genreNodes()[i]), below[i]);

        // Asking twice for the same children gives the same nodes.
        if (!b.genreNodes().empty()) {
            // Children are worked out on demand, so two requests for them must give the same
            // texts.
            const auto g = b.genreNodes().front();
            std::vector<std::string> first, second;
            for (auto c : b.children(g)) first.push_back(b.text(c));
            for (auto c : b.children(g)) second.push_back(b.text(c));
            EXPECT_EQ(first, second);
            EXPECT_EQ(b.hasChildren(g), !first.empty());
        }
    }
}

// ---- size ----

TEST(TreeBuilder, CountsATreeFarLargerThanItsLibraryWithoutSpellingItOut) {
    // One genre, two artists taking turns, every title their own: every record starts a new
    // artist node, and each artist node repeats all of that artist's titles.
    const int k = 2000;
    // 4000 records alternating A and B; each artist node repeats all k titles of its artist, so 2k
    // artist nodes carry 2k² title nodes, 8,000,000 here.
    std::vector<Title> recs;
    for (int i = 0; i < 2 * k; ++i) {
        Title r;
        // Record numbers start at 1, and the fields are padded as readRecords returns them.
        r.recno = uint32_t(i + 1);
        r.genre = pad("Pop", 20);
        r.interpret = pad(i % 2 ? "B" : "A", 30);
        r.titel = pad("T" + std::to_string(i), 30);
        r.name = "f" + std::to_string(i);
        r.pfad = "/m";
        recs.push_back(r);
    }
    // The builder works straight from the records, no table needed.
    genretree::Builder b(recs);
    b.run();
    const genretree::NodeCounts c = b.counts();
    EXPECT_EQ(c.genres, 1);
    EXPECT_EQ(c.artists, 2 * k);
    EXPECT_EQ(c.titles, int64_t(2) * k * k);
    EXPECT_EQ(c.files, int64_t(2) * k * k);
    // The last record is i = 3999, so the last title is T3999 and the last file f3999.
    EXPECT_EQ(b.lastNodes().title, pad("T" + std::to_string(2 * k - 1), 30));
    EXPECT_EQ(b.lastNodes().file, "f" + std::to_string(2 * k - 1));

    // Each file node has a folder node below it, hence twice the files.
    EXPECT_EQ(b.descendants(b.genreNodes().front()), c.artists + c.titles + 2 * c.files);

    // Any node's children can still be had: the third artist node is A again with all of A's titles.
    const auto artists = b.children(b.genreNodes().front());
    ASSERT_EQ(artists.size(), size_t(2 * k));
    // A's titles are those of even i (T0, T2, ...), so titlesOfA[1] is T2, whose file f2 is record
    // 3.
    const auto titlesOfA = b.children(artists[2]);
    ASSERT_EQ(titlesOfA.size(), size_t(k));
    EXPECT_EQ(rtrim(b.text(titlesOfA[1])), "T2");
    const auto files = b.children(titlesOfA[1]);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(b.text(files[0]), "f2");
    // k titles, k files and k folders give 3k.
    EXPECT_EQ(b.descendants(artists[2]), 3 * k);
    // A file node's only descendant is its folder.
    EXPECT_EQ(b.descendants(files[0]), 1);
    EXPECT_EQ(b.record(files[0]).recno, 3u);
}

// ---- reading the library ----

TEST(TreeBuilder, ReadsTheVisibleRecordsInTheControllingOrder) {
    // Names and folders carry blanks to be trimmed, record 3 is deleted, and "pop" and "Pop"
    // differ only in case.
    Library lib({{"Rock", "A", "X", "  a1  ", "  /r  "},
                 {"pop", "B", "Y", "b1"},
                 {"Jazz", "C", "Z", "c1", "/m", true},
                 {"Pop", "D", "W", "d1"}});
    const std::vector<Title> recs = genretree::readRecords(*lib.table);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].recno, 2u);  // "pop" and "Pop" sort together, in record order
    EXPECT_EQ(recs[1].recno, 4u);
    EXPECT_EQ(recs[2].recno, 1u);
    // Genre, artist and title stay padded to their field widths, while name and folder come back
    // trimmed.
    EXPECT_EQ(recs[0].genre, pad("pop", 20));
    EXPECT_EQ(recs[0].interpret, pad("B", 30));
    EXPECT_EQ(recs[0].titel, pad("Y", 30));
    EXPECT_EQ(recs[2].name, "a1");
    EXPECT_EQ(recs[2].pfad, "/r");
}

}  // namespace
