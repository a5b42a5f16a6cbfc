// The playlist commands as far as they concern the table PLAYLISTE (order playnr on NR):
// presence test, appending, inserting with the renumbering walk, removing and moving.
// No widgets: the window's handlers add the captions, grids, focus and work areas.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logic/title.h"
#include "xbase/xbase.h"

namespace playlist {

// The record numbers and NR values of the visible entries in playlist order.
struct Rows {
    std::vector<uint32_t> recnos;
    std::vector<long> nrs;
};
Rows rowsInOrder(xbase::Table& t);  // the current record stays

long currentNr(const xbase::Table& t);  // 0 past the end

// Presence test by NAME: the first entry in playlist order whose NAME begins with `name`
// byte for byte (an empty name matches every entry) becomes current and true is returned;
// otherwise the table stands past its end.
bool findByName(xbase::Table& t, const std::string& name);

// Appends a record with the title's NAME, PFAD, GENRE, TITEL, INTERPRET and ALBUM, LISTNAME
// and NR; it becomes current.
void addEntry(xbase::Table& t, const Title& e, const std::string& listname, long nr);

enum class Outcome {
    Done,     // the entry was added or moved
    Present,  // the NAME is in the playlist already; the cursor stands on that entry
    Nothing,  // nothing to do; the cursor stays where it was
    TooHigh,  // a number would not fit NR; nothing was written, the cursor stays
};

// Append at the end: presence test, then the last number + 1.
Outcome append(xbase::Table& t, const Title& e, const std::string& listname);

// The file and key expression of the playlist's one order (playnr).
struct OrderFile {
    std::string path;
    std::string expression;
};

// Insert after the cursor row. `cursorNr` receives the cursor row's number (k), which the
// caller seeks afterwards. Nothing when the cursor row is the last entry or there is none.
// With `order` given, a walk that renumbers many entries builds that order once afterwards
// instead of moving every key on its own.
Outcome insertAfterCursor(xbase::Table& t, const Title& e, const std::string& listname, long* cursorNr,
                          const OrderFile* order = nullptr);

// Removes the current entry and packs (also without a current entry). Returns the removed
// entry's number, 0 when there was none.
long removeCurrent(xbase::Table& t);

// Exchange the current entry with the one before or after it; the cursor stays on it.
Outcome moveUp(xbase::Table& t);
Outcome moveDown(xbase::Table& t);

}  // namespace playlist
