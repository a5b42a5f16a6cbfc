#include "xbase/wildcard.h"

#include <cstring>

namespace xbase::detail {

WildPattern::WildPattern(const std::string& pattern) {
    // Runs of '*' act as one.
    for (char c : pattern)
        if (!(c == '*' && !pat_.empty() && pat_.back() == '*')) pat_ += c;
    litOff_.assign(pat_.size() + 1, -1);
    litLen_.assign(pat_.size() + 1, 0);
    for (size_t p = 0; p < pat_.size(); ++p) {
        size_t q = p;
        while (q < pat_.size() && pat_[q] != '*') {
            if (pat_[q] == '?') {
                ++q;
                continue;
            }
            size_t e = q;
            while (e < pat_.size() && pat_[e] != '*' && pat_[e] != '?') ++e;
            if (int(e - q) > litLen_[p]) {
                litOff_[p] = int(q - p);
                litLen_[p] = int(e - q);
            }
            q = e;
        }
    }
}

// Moves start to the first place from which the segment at seg can begin: where its longest
// literal run stands. False when there is none.
bool WildPattern::nextStart(size_t seg, size_t& start, const uint8_t* s, size_t n) const {
    if (start > n) return false;
    int off = litOff_[seg];
    if (off < 0) return true;
    size_t from = start + size_t(off);
    size_t len = size_t(litLen_[seg]);
    if (from + len > n) return false;
    const void* hit = len == 1 ? std::memchr(s + from, static_cast<unsigned char>(pat_[seg + size_t(off)]), n - from)
                               : ::memmem(s + from, n - from, pat_.data() + seg + size_t(off), len);
    if (!hit) return false;
    start = size_t(static_cast<const uint8_t*>(hit) - s) - size_t(off);
    return true;
}

bool WildPattern::match(const uint8_t* s, size_t n) const {
    const size_t plen = pat_.size();
    size_t p = 0, i = 0;
    size_t starP = std::string::npos, starI = 0;
    while (p < plen) {
        char pc = pat_[p];
        if (pc == '*') {
            starP = ++p;
            if (p == plen) return true;
            starI = i;
            if (!nextStart(starP, starI, s, n)) return false;
            i = starI;
            continue;
        }
        if (i < n && (pc == '?' || static_cast<uint8_t>(pc) == s[i])) {
            ++p;
            ++i;
            continue;
        }
        if (starP == std::string::npos) return false;
        // The segment after the last '*' failed here: try it one place further on.
        ++starI;
        if (!nextStart(starP, starI, s, n)) return false;
        p = starP;
        i = starI;
    }
    return true;
}

}  // namespace xbase::detail
