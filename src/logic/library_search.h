// The search walk of the library: every record whose search key matches a wildcard pattern,
// copied into the found list. No widgets: the window shows the pattern, the hits and the
// error, if any.
#pragma once

#include <functional>
#include <string>

#include "logic/found_list.h"
#include "xbase/xbase.h"

namespace search {

// What a walk found; a walk that failed on the way keeps the hits found before.
struct WalkResult {
    long hits = 0;
    std::string error;  // why the library could not be read to its end; empty when it was
};

// Empties the found list and fills it with the library's records whose key of the order
// `such` matches the pattern, in that order, their fields as the library holds them. The
// order `such` must control. `storable` false (the search text holds a character the tables
// cannot store) finds nothing. The library is left where the walk ended; `progress`, if
// given, hears the number of hits after each one.
WalkResult findInLibrary(xbase::Table& liste, const std::string& pattern, bool storable, FoundList& found,
                         const std::function<void(long hits)>& progress = {});

}  // namespace search
