// The wildcard matcher of the continuing seek, on its own.
#include "xbase/wildcard.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace wildcard_test {

using xbase::detail::WildPattern;

namespace {

bool matches(const std::string& pattern, const std::string& key) {
    return WildPattern(pattern).match(reinterpret_cast<const uint8_t*>(key.data()), key.size());
}

// The rules written down as plainly as possible: '*' any run, '?' one byte, the rest equal,
// from the key's start, whatever follows allowed.
bool reference(const std::string& p, size_t pi, const std::string& k, size_t ki) {
    if (pi == p.size()) return true;
    if (p[pi] == '*') {
        for (size_t j = ki; j <= k.size(); ++j)
            if (reference(p, pi + 1, k, j)) return true;
        return false;
    }
    if (ki == k.size()) return false;
    if (p[pi] != '?' && p[pi] != k[ki]) return false;
    return reference(p, pi + 1, k, ki + 1);
}

}  // namespace

TEST(Wildcard, Cases) {
    struct Case {
        const char* pattern;
        const char* key;
        bool match;
    } cases[] = {
        {"*?ABBA?GOLD*", "X/POP/ABBA/GOLD   ", true},
        {"*?ABBA?GOLD*", "ABBA/GOLD", false},  // '?' needs a byte before ABBA
        {"*?ABBA?GOLD*", " ABBA GOLD", true},
        {"*?ABBA?GOLD*", "/ABBA/GOL", false},
        {"ABBA", "ABBA      ", true},  // trailing bytes allowed
        {"ABBA", "XABBA", false},      // from the key's start
        {"abba", "ABBA", false},       // case matters
        {"A*B", "AXXXB", true},
        {"A*B", "AXXX", false},
        {"*", "", true},
        {"", "anything", true},
        {"?", "", false},
        {"??", "a", false},
        {"*A*B*", "xxAyyBzz", true},
        {"*A*B*", "xxByyAzz", false},
        {"**A", "xA", true},
        {"*\xFC"
         "ber*",
         "x \xFC"
         "ber",
         true},  // other bytes compare as they are
        {"*\xFC"
         "ber*",
         "x \xDC"
         "BER",
         false},
        {"*AB?D*", "ABABXD", true},  // the run found late, after a false start
        {"*?*?X", "ab X", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.key);
        EXPECT_EQ(matches(c.pattern, c.key), c.match);
        EXPECT_EQ(reference(c.pattern, 0, c.key, 0), c.match);
    }
}

TEST(Wildcard, AgreesWithThePlainRulesOnRandomPatterns) {
    std::mt19937 rng(17);
    const char alphabet[] = "AB?*";
    for (int round = 0; round < 20000; ++round) {
        std::string p, k;
        size_t pl = rng() % 7, kl = rng() % 12;
        for (size_t i = 0; i < pl; ++i) p += alphabet[rng() % 4];
        for (size_t i = 0; i < kl; ++i) k += char('A' + rng() % 3);
        ASSERT_EQ(matches(p, k), reference(p, 0, k, 0)) << "pattern " << p << " key " << k;
    }
}

}  // namespace wildcard_test
