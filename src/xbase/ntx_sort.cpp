#include "xbase/ntx_sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace xbase::detail {

namespace {

// One entry under sort: eight bytes of its key, read as a big-endian number so that number
// order is byte order, and its place in the list.
struct Item {
    uint64_t chunk;
    uint32_t idx;
};

// Past the key's end the chunk is filled with zeros, the same for every key.
uint64_t chunkAt(const uint8_t* key, size_t kl, size_t off, bool descending) {
    uint64_t v = 0;
    if (off + 8 <= kl) {
        std::memcpy(&v, key + off, 8);
    } else {
        std::memcpy(&v, key + off, kl - off);
    }
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return descending ? ~v : v;
}

// Below this many entries a comparison sort beats the passes of a radix sort.
constexpr ptrdiff_t kRadixFrom = 256;

// Sorts [b, e) by chunk, equal chunks in the order they have: a radix sort a byte at a time
// from the lowest, which is stable, and bytes that all entries share cost no pass. room holds
// as many entries as the range.
void sortByChunk(Item* b, Item* e, Item* room) {
    const size_t n = size_t(e - b);
    if (e - b < kRadixFrom) {
        // Equal chunks by place, as the radix sort leaves them.
        std::sort(b, e,
                  [](const Item& x, const Item& y) { return x.chunk != y.chunk ? x.chunk < y.chunk : x.idx < y.idx; });
        return;
    }
    std::array<std::array<uint32_t, 256>, 8> counts{};
    for (const Item* it = b; it != e; ++it) {
        const uint64_t c = it->chunk;
        for (int d = 0; d < 8; ++d) ++counts[size_t(d)][(c >> (8 * d)) & 0xFF];
    }
    Item* from = b;
    Item* to = room;
    for (int d = 0; d < 8; ++d) {
        const auto& count = counts[size_t(d)];
        const unsigned shift = unsigned(8 * d);
        if (count[(b->chunk >> shift) & 0xFF] == n) continue;  // this byte the same in all
        std::array<uint32_t, 256> at;
        uint32_t sum = 0;
        for (size_t v = 0; v < 256; ++v) {
            at[v] = sum;
            sum += count[v];
        }
        for (const Item* it = from; it != from + n; ++it) to[at[(it->chunk >> shift) & 0xFF]++] = *it;
        std::swap(from, to);
    }
    if (from != b) std::copy(from, from + n, b);
}

}  // namespace

// Keys are compared eight bytes at a time from a compact array rather than through memcmp on
// the scattered keys: the whole list is sorted on its first eight bytes, then each run that
// agrees on them on the next eight, and so on. Each sort keeps the order of equal chunks, and
// the list starts in place order, so equal keys end in the order given.
void sortedEntries(const NtxParams& p, const KeyList& keys, std::vector<uint32_t>& order) {
    const size_t kl = size_t(p.keyLength);
    const size_t n = keys.size();
    const uint8_t* base = keys.keys.data();
    const bool desc = p.descending;
    // Kept from sort to sort: fresh memory for every order of a rebuild costs more than the sort.
    static thread_local std::vector<Item> items, room;
    items.resize(n);
    room.resize(n);
    for (size_t i = 0; i < n; ++i) items[i] = {chunkAt(base + i * kl, kl, 0, desc), uint32_t(i)};

    struct Run {
        size_t from, to, off;
    };
    std::vector<Run> runs;
    if (n > 1) runs.push_back({0, n, 0});
    while (!runs.empty()) {
        const Run run = runs.back();
        runs.pop_back();
        Item* const b = items.data() + run.from;
        Item* const e = items.data() + run.to;
        if (run.off > 0)
            for (Item* it = b; it != e; ++it) it->chunk = chunkAt(base + size_t(it->idx) * kl, kl, run.off, desc);
        const uint64_t first = b->chunk;
        const bool allEqual = std::all_of(b, e, [&](const Item& it) { return it.chunk == first; });
        if (!allEqual) sortByChunk(b, e, room.data());
        if (run.off + 8 >= kl) continue;
        for (Item* s = b; s != e;) {
            Item* t = s + 1;
            while (t != e && t->chunk == s->chunk) ++t;
            if (t - s > 1) runs.push_back({size_t(s - items.data()), size_t(t - items.data()), run.off + 8});
            s = t;
        }
    }

    order.clear();
    order.reserve(n);
    for (const Item& it : items) {
        // The first of equal keys stays in a unique order: the lowest record number.
        if (p.unique && !order.empty() &&
            std::memcmp(base + size_t(order.back()) * kl, base + size_t(it.idx) * kl, kl) == 0)
            continue;
        order.push_back(it.idx);
    }
}

std::vector<uint32_t> sortedEntries(const NtxParams& p, const KeyList& keys) {
    std::vector<uint32_t> order;
    sortedEntries(p, keys, order);
    return order;
}

}  // namespace xbase::detail
