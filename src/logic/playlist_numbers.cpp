#include "logic/playlist_numbers.h"

namespace playlist {

long appendNumber(const std::vector<long>& nrs) { return (nrs.empty() ? 0 : nrs.back()) + 1; }

InsertPlan planInsert(const std::vector<long>& nrs, std::size_t cursor) {
    InsertPlan plan;
    const std::size_t n = nrs.size();
    const long k = nrs[cursor];
    const long m = nrs[n - 1];
    const long stop = k + 2;
    plan.newNr = k + 1;

    // With the last number above the cursor row's, counting down from m + 1 meets k + 2.
    // Otherwise the entries after the cursor row all hold k; give them k + 2 upwards.
    const long after = long(n - 1 - cursor);
    const long top = m > k ? m + 1 : k + after + 1;

    std::size_t pos = n - 1;
    long value = top;
    for (;;) {
        if (pos == 0) {
            // The walk stays on the first entry and counts it down to k + 2.
            plan.writes.emplace_back(0, stop);
            break;
        }
        plan.writes.emplace_back(pos, value);
        if (value == stop) break;
        --value;
        --pos;
    }

    plan.fits = fitsNr(plan.newNr) && fitsNr(top) && fitsNr(stop);
    return plan;
}

MovePlan planMoveUp(long cursorNr) {
    MovePlan p{cursorNr - 1, cursorNr, true};
    p.fits = fitsNr(p.cursorNr) && fitsNr(p.neighbourNr);
    return p;
}

MovePlan planMoveDown(long cursorNr) {
    MovePlan p{cursorNr + 1, cursorNr, true};
    p.fits = fitsNr(p.cursorNr) && fitsNr(p.neighbourNr);
    return p;
}

}  // namespace playlist
