// The sort of a bulk build: the keys of a whole table in the order's sequence.
#pragma once

#include "xbase/ntx.h"

#include <cstdint>
#include <vector>

namespace xbase::detail {

// Indexes into keys in the order's sequence: by key in the order's direction, equal keys in
// the order given (record order, as a stable sort keeps them). A unique order keeps the
// first of equal keys only.
std::vector<uint32_t> sortedEntries(const NtxParams& params, const KeyList& keys);
// The same into order, whose room is used again.
void sortedEntries(const NtxParams& params, const KeyList& keys, std::vector<uint32_t>& order);

}  // namespace xbase::detail
