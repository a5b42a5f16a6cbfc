// Wildcard patterns over index keys: '*' any run, '?' one byte, other bytes equal (case
// matters), matched from the key's start with trailing bytes allowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xbase::detail {

class WildPattern {
public:
    explicit WildPattern(const std::string& pattern);
    // No allocation here: the walk over an order calls this once per key.
    bool match(const uint8_t* s, size_t n) const;

private:
    bool nextStart(size_t seg, size_t& start, const uint8_t* s, size_t n) const;

    std::string pat_;
    // For the segment that begins at pattern index p (after a '*'): its longest run of
    // literal bytes (offset in the segment, or -1 when it has none, and length). Candidates
    // are found by searching for that run.
    std::vector<int> litOff_;
    std::vector<int> litLen_;
};

}  // namespace xbase::detail
