/*
 * Edits a playlist table whose order rests on the numeric NR field. append numbers a new entry one
 * past the last row. insertAfterCursor asks planInsert which NR values to rewrite, and the moves
 * give the cursor's row and its neighbour the numbers planned for them. findByName matches names
 * by prefix and moves the record pointer as it does, so several paths put the cursor back before
 * they return.
 */
#include "ui/playlist_table.h"

#include <algorithm>
#include <cstdlib>

#include "ui/playlist_numbers.h"

namespace playlist {

namespace {

// A stored N(5,0) value; blanks or an overflow mark ('*') read as 0, as the engine reads them.
long parseNr(const std::string& raw) {
    const char* s = raw.c_str();
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (end == s) return 0;
    // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
    return long(v < 0 ? v - 0.5 : v + 0.5);
}

// From this many renumbered entries on, an insert builds the order anew.
constexpr std::size_t kRebuildFrom = 256;

// A stored name matches when it starts with the source name, so a padded field value "Song   "
// matches "Song".
bool nameEquals(const std::string& entryName, const std::string& sourceName) {
    return entryName.size() >= sourceName.size() &&
           entryName.compare(0, sourceName.size(), sourceName) == 0;
}

}  // namespace

Rows rowsInOrder(xbase::Table& t) {
    Rows rows;
    rows.recnos = t.visibleRecnos();
    rows.nrs.reserve(rows.recnos.size());
    for (uint32_t r : rows.recnos) rows.nrs.push_back(parseNr(t.peekRaw(r, "NR")));
    return rows;
}

long currentNr(const xbase::Table& t) { return t.eof() ? 0 : parseNr(t.getRaw("NR")); }

bool findByName(xbase::Table& t, const std::string& name) {
    for (uint32_t r : t.visibleRecnos()) {
        if (nameEquals(t.peekRaw(r, "NAME"), name)) {
            t.go(r);
            return true;
        }
    }
    // When nothing matches, the table is positioned at record 0.
    t.go(0);
    return false;
}

void addEntry(xbase::Table& t, const Entry& e, const std::string& listname, long nr) {
    t.append();
    t.putString("LISTNAME", listname);
    t.putString("NAME", e.name);
    t.putString("PFAD", e.pfad);
    t.putString("GENRE", e.genre);
    t.putString("TITEL", e.titel);
    t.putString("INTERPRET", e.interpret);
    t.putString("ALBUM", e.album);
    t.putNumber("NR", double(nr));
}

Outcome append(xbase::Table& t, const Entry& e, const std::string& listname) {
    // Kept so that a refused append can return to it; it is 0 at end of file.
    const uint32_t before = t.eof() ? 0 : t.recno();
    if (findByName(t, e.name)) return Outcome::Present;
    t.goBottom();
    // The NR of the bottom row plus one: a last NR of 41 gives 42.
    const long nr = currentNr(t) + 1;
    if (!fitsNr(nr)) {
        t.go(before);
        return Outcome::TooHigh;
    }
    addEntry(t, e, listname, nr);
    return Outcome::Done;
}

Outcome insertAfterCursor(xbase::Table& t, const Entry& e, const std::string& listname,
                          long* cursorNr, const OrderFile* order) {
    if (t.eof()) return Outcome::Nothing;
    const uint32_t cursor = t.recno();
    const Rows rows = rowsInOrder(t);
    const auto it = std::find(rows.recnos.begin(), rows.recnos.end(), cursor);
    // No insert when the cursor is not among the visible rows or sits on the last row; append
    // covers the end.
    if (it == rows.recnos.end() || it + 1 == rows.recnos.end()) return Outcome::Nothing;
    const std::size_t idx = std::size_t(it - rows.recnos.begin());
    const long k = rows.nrs[idx];
    // Reported even when the insert is refused later.
    if (cursorNr) *cursorNr = k;

    if (findByName(t, e.name)) return Outcome::Present;

    const InsertPlan plan = planInsert(rows.nrs, idx);
    if (!plan.fits) {
        t.go(cursor);
        return Outcome::TooHigh;
    }
    auto write = [&] {
        for (const auto& [pos, nr] : plan.writes) {
            t.go(rows.recnos[pos]);
            t.putNumber("NR", double(nr));
        }
        addEntry(t, e, listname, plan.newNr);
    };

    // Moving thousands of keys one by one costs more than building the order once.
    const bool rebuild = order && plan.writes.size() >= kRebuildFrom && t.orderCount() == 1 &&
                         xbase::upperAscii(t.orderKeyExpression(1)) == xbase::upperAscii(order->expression);
    if (!rebuild) {
        write();
        return Outcome::Done;
    }
    // The indexes are dropped so the writes do not move keys one at a time; the order is built
    // again afterwards.
    t.detachIndexes();
    try {
        write();
    } catch (...) {
        // On failure the index is rebuilt before the error goes on, so the table does not stay
        // without its order.
        t.createIndex(order->path, order->expression);
        t.setOrder(1);
        throw;
    }
    // The new record's number, kept so the cursor can be put back on it after the index is built.
    const uint32_t added = t.recno();
    t.createIndex(order->path, order->expression);
    t.setOrder(1);
    t.go(added);
    return Outcome::Done;
}

long removeCurrent(xbase::Table& t) {
    const long r = currentNr(t);
    // The pack runs at eof too; the NR returned is 0 there.
    if (!t.eof()) t.deleteRecord();
    t.pack();
    return r;
}

Outcome moveUp(xbase::Table& t) {
    if (t.eof()) return Outcome::Nothing;
    const uint32_t cursor = t.recno();
    t.skip(-1);
    // No neighbour above: either bof, or a skip that stayed on the same record.
    if (t.bof() || t.recno() == cursor) {
        t.go(cursor);
        return Outcome::Nothing;
    }
    const uint32_t before = t.recno();
    t.go(cursor);
    const MovePlan p = planMoveUp(currentNr(t));
    // On TooHigh the cursor is already back on its own record.
    if (!p.fits) return Outcome::TooHigh;
    t.putNumber("NR", double(p.cursorNr));
    t.go(before);
    t.putNumber("NR", double(p.neighbourNr));
    t.go(cursor);
    return Outcome::Done;
}

Outcome moveDown(xbase::Table& t) {
    if (t.eof()) return Outcome::Nothing;
    const uint32_t cursor = t.recno();
    t.skip(1);
    if (t.eof() || t.recno() == cursor) {
        t.go(cursor);
        return Outcome::Nothing;
    }
    const uint32_t after = t.recno();
    t.go(cursor);
    const MovePlan p = planMoveDown(currentNr(t));
    if (!p.fits) return Outcome::TooHigh;
    // The neighbour is written first here, the reverse of moveUp; in both the cursor ends on its
    // own record.
    t.go(after);
    t.putNumber("NR", double(p.neighbourNr));
    t.go(cursor);
    t.putNumber("NR", double(p.cursorNr));
    return Outcome::Done;
}

}  // namespace playlist
