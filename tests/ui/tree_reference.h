// The tree overview built the plain way: nested walks over the library table in `genre` order,
// every walk from the first record, the table moved back after each one. Slow, but it says
// the rules as they stand; the fast builder and the window are held against it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "logic/genre_tree.h"
#include "logic/tabledefs.h"
#include "xbase/xbase.h"

namespace treeref {

struct Node {
    int depth = 0;  // 0 genre, 1 artist, 2 title, 3 file name, 4 folder
    std::string text;
    bool operator==(const Node&) const = default;
};

struct Result {
    std::vector<Node> nodes;  // in the order they were added (depth first)
    genretree::LastNodes last;
    long lastShown = -1;    // the last counter shown, -1 when none was
    size_t walked = 0;      // records of the outer walk taken
    uint32_t standsOn = 0;  // the library's record number afterwards (count + 1 past the end)
};

inline bool present(const std::optional<std::string>& last, const std::string& value) {
    return last && (value.empty() || last->starts_with(value));
}

// t: the library with its `genre` order controlling. stopAfter: end the outer walk after this
// many records, as Esc does.
inline Result build(xbase::Table& t, genretree::LastNodes last = {}, size_t stopAfter = SIZE_MAX) {
    Result res;
    long counter = 0;
    t.goTop();
    while (!t.eof()) {
        const std::string genre = t.getTrimmed(qv::field::kGenre);
        if (!present(last.genre, genre)) {
            res.nodes.push_back({0, genre});
            last.genre = genre;
            const std::string curG = t.getRaw(qv::field::kGenre);
            const uint32_t r = t.recno();
            for (t.goTop(); !t.eof(); t.skip()) {
                if (t.getRaw(qv::field::kGenre) != curG || present(last.artist, t.getTrimmed(qv::field::kInterpret)))
                    continue;
                const std::string curA = t.getRaw(qv::field::kInterpret);
                res.nodes.push_back({1, curA});
                last.artist = curA;
                const uint32_t a = t.recno();
                for (t.goTop(); !t.eof(); t.skip()) {
                    if (t.getRaw(qv::field::kInterpret) != curA || t.getRaw(qv::field::kGenre) != curG ||
                        present(last.title, t.getTrimmed(qv::field::kTitel)))
                        continue;
                    const std::string curT = t.getRaw(qv::field::kTitel);
                    res.nodes.push_back({2, curT});
                    last.title = curT;
                    const uint32_t ti = t.recno();
                    for (t.goTop(); !t.eof(); t.skip()) {
                        if (t.getRaw(qv::field::kInterpret) != curA || t.getRaw(qv::field::kTitel) != curT ||
                            t.getRaw(qv::field::kGenre) != curG || present(last.file, t.getTrimmed(qv::field::kName)))
                            continue;
                        res.nodes.push_back({3, t.getTrimmed(qv::field::kName)});
                        last.file = t.getTrimmed(qv::field::kName);
                        res.nodes.push_back({4, t.getTrimmed(qv::field::kPfad)});
                        res.lastShown = counter;
                        ++counter;
                    }
                    t.go(ti);
                }
                t.go(a);
            }
            t.go(r);
        }
        t.skip();
        if (++res.walked >= stopAfter) break;
    }
    res.last = last;
    res.standsOn = t.recno();
    return res;
}

// The builder's nodes spelled out depth first, every node's children asked for.
inline std::vector<Node> spellOut(genretree::Builder& b) {
    std::vector<Node> out;
    std::function<void(genretree::Builder::NodeId)> visit = [&](genretree::Builder::NodeId n) {
        out.push_back({int(b.level(n)), b.text(n)});
        for (auto c : b.children(n)) visit(c);
    };
    for (auto g : b.genreNodes()) visit(g);
    return out;
}

}  // namespace treeref
