#include "logic/genre_tree.h"

#include <deque>
#include <string_view>
#include <unordered_map>

#include "xbase/xbase.h"

namespace genretree {

std::vector<Title> readRecords(xbase::Table& table) {
    std::vector<Title> out;
    const std::vector<uint32_t> recnos = table.visibleRecnos();
    out.reserve(recnos.size());
    for (uint32_t r : recnos) {
        Title title = Title::fromRecord(table, r);
        // Only the trimmed file name and folder ever show; the long blank tails are dropped.
        title.name = std::string(xbase::trimBlanks(title.name));
        title.pfad = std::string(xbase::trimBlanks(title.pfad));
        out.push_back(std::move(title));
    }
    return out;
}

namespace {

constexpr int32_t kNone = -1;  // no last node at that level
// Last-node texts of the levels genre, artist, title, file name, as ids of each level's pool.
using State = std::array<int32_t, 4>;

// Distinct texts of one level, numbered. The texts are views into the records, which stay put
// while the builder lives; texts from elsewhere are kept here.
struct Pool {
    std::unordered_map<std::string_view, int32_t> ids;
    std::vector<std::string_view> texts;
    std::deque<std::string> own;
    int32_t intern(std::string_view s) {
        auto [it, added] = ids.try_emplace(s, int32_t(texts.size()));
        if (added) texts.push_back(s);
        return it->second;
    }
    int32_t internCopy(const std::string& s) {
        auto it = ids.find(s);
        if (it != ids.end()) return it->second;
        own.push_back(s);
        return intern(own.back());
    }
};

// Consecutive records of a group with the same node text.
struct Run {
    uint32_t first = 0;  // position in the group
    uint32_t count = 0;
    int32_t value = 0;     // the trimmed field, tested against the last node
    int32_t last = 0;      // the text of the node it adds, the next last node
    bool repeats = false;  // the node's own text does not make the next equal record present
};

// The records one walk goes through, in `genre` order: one genre (artist walk), one genre
// and artist (title walk), or one genre, artist and title (file walk). Its records and runs
// are ranges of the builder's flat arrays.
struct Group {
    int level = 1;  // level of the nodes the walk adds
    uint32_t begin = 0, size = 0;
    uint32_t runBegin = 0, runCount = 0;
};

struct Counts {
    std::array<int64_t, 4> nodes{};  // by level: artists, titles, files (index 0 unused)
};

struct Outcome {
    Counts counts;
    State out{};
};

// What decides a walk's outcome: its group, the run it starts with, and for each level below
// either the run the first walk of that level starts with or, once such a walk adds nothing,
// the exact last nodes from there down.
struct Key {
    uint32_t group = 0;
    uint32_t start = 0;
    std::array<int32_t, 2> below{};
    bool operator==(const Key&) const = default;
};

struct KeyHash {
    size_t operator()(const Key& k) const {
        uint64_t h = (uint64_t(k.group) << 32) ^ k.start;
        h ^= (uint64_t(uint32_t(k.below[0])) << 17) * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t(uint32_t(k.below[1])) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
        return size_t(h ^ (h >> 29));
    }
};

struct NodeData {
    Level level;
    uint32_t rec;
    State state;  // last nodes right after this node was added
};

}  // namespace

struct Builder::Impl {
    std::vector<Title> records;
    std::array<Pool, 4> pools;  // node texts and trimmed values, per level

    // Per record, per level: trimmed value and node text.
    std::vector<std::array<int32_t, 4>> value, last;
    std::vector<std::array<uint32_t, 3>> groupOf;  // per record: its genre, artist and title group
    std::vector<Group> groups;
    std::vector<uint32_t> members;  // the records of every group, group after group
    std::vector<Run> runs;          // the runs of every group, group after group
    std::vector<int32_t> next;      // per run: the run the walk adds next, -2 not known yet

    std::unordered_map<Key, Outcome, KeyHash> memo;
    std::vector<NodeData> nodes;
    std::vector<NodeId> genreNodes;

    State state{kNone, kNone, kNone, kNone};
    size_t pos = 0;
    Counts counts;
    int64_t genreCount = 0;

    Impl(std::vector<Title> recs, const LastNodes& start) : records(std::move(recs)) {
        const size_t n = records.size();
        value.resize(n);
        last.resize(n);
        groupOf.resize(n);
        Pool rawGenres;
        std::unordered_map<int32_t, uint32_t> byGenre;
        std::unordered_map<uint64_t, uint32_t> byArtist, byTitle;
        byArtist.reserve(n);
        byTitle.reserve(n);
        auto groupFor = [&](auto& map, auto key, int level) {
            auto [it, added] = map.try_emplace(key, uint32_t(groups.size()));
            if (added) {
                groups.emplace_back();
                groups.back().level = level;
            }
            ++groups[it->second].size;
            return it->second;
        };
        for (size_t i = 0; i < n; ++i) {
            const Title& r = records[i];
            value[i][0] = last[i][0] = pools[0].intern(xbase::trimBlanks(r.genre));
            value[i][1] = pools[1].intern(xbase::trimBlanks(r.interpret));
            last[i][1] = pools[1].intern(r.interpret);
            value[i][2] = pools[2].intern(xbase::trimBlanks(r.titel));
            last[i][2] = pools[2].intern(r.titel);
            value[i][3] = last[i][3] = pools[3].intern(xbase::trimBlanks(r.name));

            const uint32_t gg = groupFor(byGenre, rawGenres.intern(r.genre), 1);
            const uint32_t ga = groupFor(byArtist, (uint64_t(gg) << 32) | uint32_t(last[i][1]), 2);
            const uint32_t gt = groupFor(byTitle, (uint64_t(ga) << 32) | uint32_t(last[i][2]), 3);
            groupOf[i] = {gg, ga, gt};
        }
        const std::optional<std::string>* s[4] = {&start.genre, &start.artist, &start.title, &start.file};
        for (int l = 0; l < 4; ++l)
            if (*s[l]) state[size_t(l)] = pools[size_t(l)].internCopy(**s[l]);

        // Lay the groups out one after the other, each in `genre` order, and find their runs.
        uint32_t offset = 0;
        for (Group& g : groups) {
            g.begin = offset;
            offset += g.size;
            g.size = 0;
        }
        members.resize(offset);
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t g : groupOf[i]) members[groups[g].begin + groups[g].size++] = i;
        runs.reserve(offset);
        for (Group& g : groups) {
            g.runBegin = uint32_t(runs.size());
            const size_t l = size_t(g.level);
            for (uint32_t i = 0; i < g.size; ++i) {
                const uint32_t rec = members[g.begin + i];
                if (runs.size() > g.runBegin && runs.back().last == last[rec][l]) {
                    ++runs.back().count;
                    continue;
                }
                Run run;
                run.first = i;
                run.count = 1;
                run.value = value[rec][l];
                run.last = last[rec][l];
                run.repeats = !present(g.level, run.last, run.value);
                runs.push_back(run);
            }
            g.runCount = uint32_t(runs.size()) - g.runBegin;
        }
        next.assign(runs.size(), -2);
    }

    // A value counts as present at a level when the level has a last node and the value is
    // empty or the last node's text begins with it.
    bool present(int level, int32_t lastNode, int32_t val) const {
        if (lastNode == kNone) return false;
        const std::string_view v = pools[size_t(level)].texts[size_t(val)];
        return v.empty() || pools[size_t(level)].texts[size_t(lastNode)].starts_with(v);
    }

    const Run& runOf(uint32_t g, uint32_t r) const { return runs[groups[g].runBegin + r]; }
    uint32_t recordOf(uint32_t g, uint32_t r, uint32_t i = 0) const {
        return members[groups[g].begin + runOf(g, r).first + i];
    }

    // The first run the walk of group g adds a node for, given the level's last node.
    uint32_t firstAdded(uint32_t g, int32_t lastNode) const {
        const Group& grp = groups[g];
        uint32_t r = 0;
        while (r < grp.runCount && present(grp.level, lastNode, runs[grp.runBegin + r].value)) ++r;
        return r;
    }

    // The run the walk adds a node for after run r.
    uint32_t nextAdded(uint32_t g, uint32_t r) {
        const Group& grp = groups[g];
        int32_t& cached = next[grp.runBegin + r];
        if (cached == -2) {
            const int32_t lastNode = runs[grp.runBegin + r].last;
            uint32_t s = r + 1;
            while (s < grp.runCount && present(grp.level, lastNode, runs[grp.runBegin + s].value)) ++s;
            cached = int32_t(s);
        }
        return uint32_t(cached);
    }

    // The group walked below a node of `level` added by record rec.
    uint32_t childGroup(int level, uint32_t rec) const { return groupOf[rec][size_t(level)]; }

    Key keyOf(uint32_t g, uint32_t start, const State& d) const {
        Key key;
        key.group = g;
        key.start = start;
        uint32_t cg = g, ck = start;
        int i = 0;
        for (int m = groups[g].level + 1; m <= 3; ++m, ++i) {
            const uint32_t c = childGroup(groups[cg].level, recordOf(cg, ck));
            const uint32_t km = firstAdded(c, d[size_t(m)]);
            if (km == groups[c].runCount) {
                for (; m <= 3; ++m, ++i) key.below[size_t(i)] = -2 - d[size_t(m)];
                break;
            }
            key.below[size_t(i)] = int32_t(km);
            cg = c;
            ck = km;
        }
        return key;
    }

    // The walk of group g with the last nodes d: the nodes it adds (with everything below
    // them) and the last nodes it leaves.
    Outcome walk(uint32_t g, const State& d) {
        const int l = groups[g].level;
        const uint32_t start = firstAdded(g, d[size_t(l)]);
        if (start == groups[g].runCount) return Outcome{Counts{}, d};
        const Key key = keyOf(g, start, d);
        auto found = memo.find(key);
        if (found == memo.end()) {
            Outcome o{Counts{}, d};
            forEachAdded(
                g, start, o.out, [](uint32_t) {}, &o.counts);
            found = memo.emplace(key, o).first;
        }
        Outcome result = found->second;
        for (int m = 0; m < l; ++m) result.out[size_t(m)] = d[size_t(m)];
        return result;
    }

    // Goes through the walk of group g from run `start`, calling added(rec) for every node
    // it adds, with the last nodes in d kept up to date. Counts what is added if asked.
    template <typename F>
    void forEachAdded(uint32_t g, uint32_t start, State& d, F&& added, Counts* counted) {
        const int l = groups[g].level;
        const uint32_t end = groups[g].runCount;
        for (uint32_t r = start; r < end; r = nextAdded(g, r)) {
            const Run run = runOf(g, r);
            const uint32_t times = run.repeats ? run.count : 1;
            for (uint32_t i = 0; i < times; ++i) {
                const uint32_t rec = recordOf(g, r, i);
                d[size_t(l)] = run.last;
                added(rec);
                if (counted) ++counted->nodes[size_t(l)];
                if (l < 3) {
                    const Outcome below = walk(childGroup(l, rec), d);
                    for (int m = l + 1; m <= 3; ++m) d[size_t(m)] = below.out[size_t(m)];
                    if (counted)
                        for (int m = l + 1; m <= 3; ++m) counted->nodes[size_t(m)] += below.counts.nodes[size_t(m)];
                }
            }
        }
    }

    NodeId addNode(Level level, uint32_t rec, const State& s) {
        nodes.push_back(NodeData{level, rec, s});
        return NodeId(nodes.size() - 1);
    }

    bool step() {
        if (pos >= records.size()) return false;
        const uint32_t rec = uint32_t(pos++);
        if (present(0, state[0], value[rec][0])) return false;
        state[0] = last[rec][0];
        genreNodes.push_back(addNode(Level::Genre, rec, state));
        ++genreCount;
        const Outcome below = walk(childGroup(0, rec), state);
        for (int m = 1; m <= 3; ++m) {
            state[size_t(m)] = below.out[size_t(m)];
            counts.nodes[size_t(m)] += below.counts.nodes[size_t(m)];
        }
        return true;
    }
};

Builder::Builder(std::vector<Title> records, const LastNodes& start)
    : d(std::make_unique<Impl>(std::move(records), start)) {}
Builder::~Builder() = default;

bool Builder::atEnd() const { return d->pos >= d->records.size(); }
bool Builder::step() { return d->step(); }
void Builder::run() {
    while (!atEnd()) d->step();
}
size_t Builder::walked() const { return d->pos; }
const std::vector<Title>& Builder::records() const { return d->records; }
int64_t Builder::fileNodes() const { return d->counts.nodes[3]; }

NodeCounts Builder::counts() const {
    return NodeCounts{d->genreCount, d->counts.nodes[1], d->counts.nodes[2], d->counts.nodes[3]};
}

LastNodes Builder::lastNodes() const {
    LastNodes out;
    std::optional<std::string>* s[4] = {&out.genre, &out.artist, &out.title, &out.file};
    for (int l = 0; l < 4; ++l)
        if (d->state[size_t(l)] != kNone) *s[l] = d->pools[size_t(l)].texts[size_t(d->state[size_t(l)])];
    return out;
}

const std::vector<Builder::NodeId>& Builder::genreNodes() const { return d->genreNodes; }

std::vector<Builder::NodeId> Builder::children(NodeId node) {
    const NodeData n = d->nodes.at(node);
    std::vector<NodeId> out;
    if (n.level == Level::Folder) return out;
    if (n.level == Level::File) {
        out.push_back(d->addNode(Level::Folder, n.rec, n.state));
        return out;
    }
    const int l = int(n.level);
    const uint32_t g = d->childGroup(l, n.rec);
    State s = n.state;
    const uint32_t start = d->firstAdded(g, s[size_t(l + 1)]);
    d->forEachAdded(
        g, start, s, [&](uint32_t rec) { out.push_back(d->addNode(Level(l + 1), rec, s)); }, nullptr);
    return out;
}

bool Builder::hasChildren(NodeId node) {
    const NodeData& n = d->nodes.at(node);
    switch (n.level) {
    case Level::Folder: return false;
    case Level::File: return true;
    default: {
        const int l = int(n.level);
        const uint32_t g = d->childGroup(l, n.rec);
        return d->firstAdded(g, n.state[size_t(l + 1)]) < d->groups[g].runCount;
    }
    }
}

int64_t Builder::descendants(NodeId node) {
    const NodeData n = d->nodes.at(node);
    switch (n.level) {
    case Level::Folder: return 0;
    case Level::File: return 1;
    default: {
        const int l = int(n.level);
        const Outcome below = d->walk(d->childGroup(l, n.rec), n.state);
        int64_t sum = below.counts.nodes[3];  // the folder nodes
        for (int m = l + 1; m <= 3; ++m) sum += below.counts.nodes[size_t(m)];
        return sum;
    }
    }
}

Level Builder::level(NodeId node) const { return d->nodes.at(node).level; }

std::string Builder::text(NodeId node) const {
    const NodeData& n = d->nodes.at(node);
    const Title& r = d->records[n.rec];
    switch (n.level) {
    case Level::Genre: return std::string(xbase::trimBlanks(r.genre));
    case Level::Artist: return r.interpret;
    case Level::Title: return r.titel;
    case Level::File: return std::string(xbase::trimBlanks(r.name));
    case Level::Folder: return std::string(xbase::trimBlanks(r.pfad));
    }
    return {};
}

const Title& Builder::record(NodeId node) const { return d->records[d->nodes.at(node).rec]; }

}  // namespace genretree
