// The tree overview of the library: genre > artist > title > file name > folder.
//
// The tree follows fixed rules. The library is read in `genre` order; the outer walk takes
// every record R and adds a genre node unless R's genre counts as present; under a genre node
// an artist walk over every record of exactly that genre adds artist nodes, under each artist
// node a title walk over that genre and artist adds title nodes, and under each title node a
// file walk over that genre, artist and title adds a file-name node with its folder node.
// A value (trimmed field) counts as present at a level when the level has a last node and the
// value is empty or the last node's text begins with it. The last node of each level is the
// one added last anywhere in the tree; it is kept across parents, so an artist separated from
// itself by another artist gets a second node with all of its titles again, and a title equal
// to the previous artist's last title gets no node at first.
//
// Those repeats make the complete tree far larger than the library (an artist spread over a
// thousand places of a genre repeats its thousand titles a thousand times), so the tree is
// never spelled out as a whole. A walk's outcome (how many nodes it adds and which last nodes
// it leaves behind) depends only on the group of records it walks, on where it starts and on
// the few last nodes that decide where the walks below it start; outcomes are kept per such
// key and reused. Nodes are handed out on demand: the genre nodes as the outer walk adds
// them, the children of a node when someone asks for them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/title.h"

namespace xbase {
class Table;
}

namespace genretree {

// The visible records of the table in its controlling order (the caller chooses `genre`), as
// stored, except that the file name and folder are trimmed: only they ever show trimmed.
std::vector<Title> readRecords(xbase::Table& table);

enum class Level : uint8_t { Genre = 0, Artist = 1, Title = 2, File = 3, Folder = 4 };

// Texts of the last node added at the levels genre, artist, title and file name.
struct LastNodes {
    std::optional<std::string> genre, artist, title, file;
    bool operator==(const LastNodes&) const = default;
};

// Nodes of a whole tree by level (folder nodes equal file-name nodes).
struct NodeCounts {
    int64_t genres = 0, artists = 0, titles = 0, files = 0;
};

class Builder {
public:
    using NodeId = uint32_t;

    // records: the library in `genre` order. start: the last nodes left by earlier building.
    explicit Builder(std::vector<Title> records, const LastNodes& start = {});
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    // ---- the outer walk ----
    bool atEnd() const;
    // Takes the next record of the outer walk; true when it added a genre node (with all of
    // the nodes below it).
    bool step();
    void run();             // steps to the end
    size_t walked() const;  // records taken so far
    const std::vector<Title>& records() const;

    // File-name nodes added so far: the counter shown while building counts from 0, so the
    // last number shown is this minus one.
    int64_t fileNodes() const;
    NodeCounts counts() const;  // all nodes added so far, by level
    LastNodes lastNodes() const;

    // ---- nodes ----
    const std::vector<NodeId>& genreNodes() const;  // in the order they were added
    // The children of a node in the order they were added. Each call hands out new ids.
    std::vector<NodeId> children(NodeId node);
    bool hasChildren(NodeId node);
    // How many nodes lie below a node, at every depth (worked out, not spelled out).
    int64_t descendants(NodeId node);
    Level level(NodeId node) const;
    std::string text(NodeId node) const;     // the node's text in table bytes
    const Title& record(NodeId node) const;  // the record that added the node

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

}  // namespace genretree
