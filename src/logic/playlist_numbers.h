// The arithmetic of the playlist's play positions (NR). The playlist is kept in ascending NR;
// numbers need not be contiguous. These functions work on the numbers in playlist order and
// say which numbers are to be written; the caller writes them into the table.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace playlist {

// NR is N(5,0): five characters, a minus sign included.
constexpr long kHighestNr = 99999;
constexpr long kLowestNr = -9999;
inline bool fitsNr(long n) { return n >= kLowestNr && n <= kHighestNr; }

// The number for an entry appended at the end: the last number + 1; an empty playlist
// reads 0 past its end, so its first entry gets 1.
long appendNumber(const std::vector<long>& nrs);

// What an insert after the cursor row writes.
struct InsertPlan {
    // (position in playlist order, number) in the order of writing: from the end towards
    // the beginning. Each position appears once, with the number it ends with.
    std::vector<std::pair<std::size_t, long>> writes;
    long newNr = 0;    // number of the new entry: the cursor row's number + 1
    bool fits = true;  // false: a number would not fit NR; nothing may be written
};

// The renumbering walk: the last entry gets its number + 1, and each entry before it one less
// than the entry after it, until an entry has received the cursor row's number + 2. Where the
// walk reaches the first entry it stays there, so the first entry ends with that number.
// When every entry after the cursor row holds the cursor row's number (duplicates), counting
// down from the last number + 1 would never reach the cursor row's number + 2; the walk then
// starts high enough to end exactly on the entry after the cursor row.
// Preconditions: cursor < nrs.size() - 1 (the cursor row is not the last entry).
InsertPlan planInsert(const std::vector<long>& nrs, std::size_t cursor);

// A move exchanges the cursor row with its neighbour.
struct MovePlan {
    long cursorNr = 0;     // the moved entry's new number
    long neighbourNr = 0;  // the neighbour's new number
    bool fits = true;
};
// Up: the cursor row gets k - 1, the entry before it k. Precondition: cursor row not first.
MovePlan planMoveUp(long cursorNr);
// Down: the entry after it gets k, the cursor row k + 1. Precondition: cursor row not last.
MovePlan planMoveDown(long cursorNr);

}  // namespace playlist
