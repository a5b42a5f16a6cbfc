// The sort of a bulk build against a plain stable sort of the same keys.
#include "xbase/ntx_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

namespace ntx_sort_test {

using namespace xbase::detail;

namespace {

// Builds the expected result: the positions 0..n-1 of the keys, sorted stably by memcmp over
// keyLength bytes. Descending only flips the test, so equal keys keep their insertion order either
// way. With unique on, each run of equal keys keeps only its first position, which is the lowest
// one because the sort is stable.
std::vector<uint32_t> reference(const NtxParams& p, const KeyList& keys) {
    const size_t kl = size_t(p.keyLength);
    std::vector<uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        // Keys lie back to back, kl bytes each, so position i starts at byte i * kl; a * kl is
        // computed in size_t because kl is a size_t.
        int c = std::memcmp(keys.keys.data() + a * kl, keys.keys.data() + b * kl, kl);
        return p.descending ? c > 0 : c < 0;
    });
    if (p.unique) {
        std::vector<uint32_t> kept;
        // After the sort equal keys are adjacent, so comparing with the last kept key is enough to
        // drop repeats.
        for (uint32_t i : order)
            if (kept.empty() || std::memcmp(keys.keys.data() + kept.back() * kl, keys.keys.data() + i * kl, kl) != 0)
                kept.push_back(i);
        order = kept;
    }
    return order;
}

// Keys like a library's: a long shared start (a folder), a few words, blanks behind, some
// bytes above 127 (umlauts) and many keys equal.
KeyList makeKeys(int keyLength, size_t count, int distinct, size_t sharedStart, unsigned seed) {
    std::mt19937 rng(seed);
    KeyList keys;
    keys.keyLength = keyLength;
    // substr clamps to the string's length, so 33, the largest start the cases use, takes the
    // whole string and 0 takes none of it.
    const std::string start = std::string("/HOME/ANNA/MUSIK/SAMMLUNG/\xC4LTERE/").substr(0, sharedStart);
    for (size_t i = 0; i < count; ++i) {
        std::string k = start;
        // v lies in [0, distinct), so distinct bounds how many different keys there are. For
        // example, v = 10 gives 10 % 7 = 3 and 10 % 3 = 1, hence the byte above 127 followed by
        // "10".
        const int v = int(rng() % unsigned(distinct));
        k += "TITEL " + std::to_string(v % 7) + (v % 3 ? "\xFC" : "u") + std::to_string(v);
        // Blank padding up to the key length, or a cut when the key is shorter. At length 1 with
        // no shared start every key is the same byte, whatever distinct is.
        k.resize(size_t(keyLength), ' ');
        // Record numbers count from 1.
        keys.add(reinterpret_cast<const uint8_t*>(k.data()), uint32_t(i + 1));
    }
    return keys;
}

}  // namespace

TEST(NtxSort, AgreesWithAStableSortOfTheKeys) {
    struct Case {
        int keyLength;
        size_t count;
        int distinct;
        size_t sharedStart;
        bool descending, unique;
    } cases[] = {
        {1, 500, 3, 0, false, false},       {5, 2000, 2000, 0, false, false},    {10, 3000, 40, 0, false, false},
        {13, 3000, 3000, 8, true, false},   {20, 3000, 17, 0, false, true},      {30, 5000, 5000, 33, false, false},
        {100, 4000, 900, 20, false, false}, {256, 3000, 3000, 33, false, false}, {256, 2000, 1, 33, false, false},
        {256, 2000, 50, 16, true, true},    {7, 0, 1, 0, false, false},          {9, 1, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.keyLength) + " bytes, " + std::to_string(c.count) + " keys, " +
                     std::to_string(c.distinct) + " distinct" + (c.descending ? ", descending" : "") +
                     (c.unique ? ", unique" : ""));
        NtxParams p;
        p.keyLength = c.keyLength;
        p.descending = c.descending;
        p.unique = c.unique;
        // Seeding with the key length gives each case its own keys but the same ones on every run.
        const KeyList keys = makeKeys(c.keyLength, c.count, c.distinct, c.sharedStart, unsigned(c.keyLength));
        // The empty and single-key cases at the end of the table check the sort's edges against
        // the same reference.
        EXPECT_EQ(sortedEntries(p, keys), reference(p, keys));
    }
}

}  // namespace ntx_sort_test
