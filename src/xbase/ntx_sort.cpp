#include "xbase/ntx_sort.h"

#include <algorithm>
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

bool before(const Item& a, const Item& b) { return a.chunk != b.chunk ? a.chunk < b.chunk : a.idx < b.idx; }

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

}  // namespace

// Keys are compared eight bytes at a time from a compact array rather than through memcmp on
// the scattered keys: the whole list is sorted on its first eight bytes, then each run that
// agrees on them on the next eight, and so on. Each sort orders equal chunks by place, so a
// run is in place order already when its next chunks are all equal, and equal keys end in
// the order given.
void sortedEntries(const NtxParams& p, const KeyList& keys, std::vector<uint32_t>& order) {
    const size_t kl = size_t(p.keyLength);
    const size_t n = keys.size();
    const uint8_t* base = keys.keys.data();
    const bool desc = p.descending;
    // Kept from sort to sort: fresh memory for every order of a rebuild costs more than the sort.
    static thread_local std::vector<Item> items;
    items.resize(n);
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
        const bool allEqual = std::all_of(b, e, [&](const Item& it) { return it.chunk == b->chunk; });
        if (!allEqual) std::sort(b, e, before);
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
