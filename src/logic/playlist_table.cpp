#include "logic/playlist_table.h"

#include <algorithm>
#include <cstdlib>

#include "logic/playlist_numbers.h"
#include "logic/tabledefs.h"

namespace playlist {

namespace {

// A stored N(5,0) value; blanks or an overflow mark ('*') read as 0, as the engine reads them.
long parseNr(const std::string& raw) {
    const char* s = raw.c_str();
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (end == s) return 0;
    return long(v < 0 ? v - 0.5 : v + 0.5);
}

// From this many renumbered entries on, an insert builds the order anew.
constexpr std::size_t kRebuildFrom = 256;

bool nameEquals(const std::string& entryName, const std::string& sourceName) {
    return entryName.size() >= sourceName.size() && entryName.compare(0, sourceName.size(), sourceName) == 0;
}

}  // namespace

Rows rowsInOrder(xbase::Table& t) {
    Rows rows;
    rows.recnos = t.visibleRecnos();
    rows.nrs.reserve(rows.recnos.size());
    for (uint32_t r : rows.recnos) rows.nrs.push_back(parseNr(t.peekRaw(r, qv::field::kNr)));
    return rows;
}

long currentNr(const xbase::Table& t) { return t.eof() ? 0 : parseNr(t.getRaw(qv::field::kNr)); }

bool findByName(xbase::Table& t, const std::string& name) {
    for (uint32_t r : t.visibleRecnos()) {
        if (nameEquals(t.peekRaw(r, qv::field::kName), name)) {
            t.go(r);
            return true;
        }
    }
    t.go(0);
    return false;
}

// Written in one piece: a kill leaves the entry whole or not there, never a blank one.
void addEntry(xbase::Table& t, const Title& e, const std::string& listname, long nr) {
    t.appendRecord({{qv::field::kListname, listname},
                    {qv::field::kName, e.name},
                    {qv::field::kPfad, e.pfad},
                    {qv::field::kGenre, e.genre},
                    {qv::field::kTitel, e.titel},
                    {qv::field::kInterpret, e.interpret},
                    {qv::field::kAlbum, e.album},
                    {qv::field::kNr, std::to_string(nr)}});
}

// Gives two entries new numbers one after the other. When the first's new number is the
// second's old one (a swap of neighbours), the second steps aside to a free number first,
// so that no moment, a kill among them, leaves two entries with one number.
void renumberPair(xbase::Table& t, uint32_t first, long firstNr, uint32_t second, long secondNr) {
    t.go(second);
    if (currentNr(t) == firstNr) {
        t.goBottom();
        const long aside = currentNr(t) + 1;
        if (fitsNr(aside)) {
            t.go(second);
            t.putNumber(qv::field::kNr, double(aside));
        }
    }
    t.go(first);
    t.putNumber(qv::field::kNr, double(firstNr));
    t.go(second);
    t.putNumber(qv::field::kNr, double(secondNr));
}

Outcome append(xbase::Table& t, const Title& e, const std::string& listname) {
    const uint32_t before = t.eof() ? 0 : t.recno();
    if (findByName(t, e.name)) return Outcome::Present;
    t.goBottom();
    const long nr = currentNr(t) + 1;
    if (!fitsNr(nr)) {
        t.go(before);
        return Outcome::TooHigh;
    }
    addEntry(t, e, listname, nr);
    return Outcome::Done;
}

Outcome insertAfterCursor(xbase::Table& t, const Title& e, const std::string& listname, long* cursorNr,
                          const OrderFile* order) {
    if (t.eof()) return Outcome::Nothing;
    const uint32_t cursor = t.recno();
    const Rows rows = rowsInOrder(t);
    const auto it = std::find(rows.recnos.begin(), rows.recnos.end(), cursor);
    if (it == rows.recnos.end() || it + 1 == rows.recnos.end()) return Outcome::Nothing;
    const std::size_t idx = std::size_t(it - rows.recnos.begin());
    const long k = rows.nrs[idx];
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
            t.putNumber(qv::field::kNr, double(nr));
        }
        addEntry(t, e, listname, plan.newNr);
    };

    // Moving thousands of keys one by one costs more than building the order once.
    const bool rebuild = order && plan.writes.size() >= kRebuildFrom && t.orderCount() == 1 &&
                         xbase::upperAscii(t.orderKeyExpression(qv::kOrderPlaynr)) ==
                             xbase::upperAscii(order->expression);
    if (!rebuild) {
        write();
        return Outcome::Done;
    }
    t.detachIndexes();
    try {
        write();
    } catch (...) {
        t.createIndex(order->path, order->expression);
        t.setOrder(qv::kOrderPlaynr);
        throw;
    }
    const uint32_t added = t.recno();
    t.createIndex(order->path, order->expression);
    t.setOrder(qv::kOrderPlaynr);
    t.go(added);
    return Outcome::Done;
}

long removeCurrent(xbase::Table& t) {
    const long r = currentNr(t);
    if (!t.eof()) t.deleteRecord();
    t.pack();
    return r;
}

Outcome moveUp(xbase::Table& t) {
    if (t.eof()) return Outcome::Nothing;
    const uint32_t cursor = t.recno();
    t.skip(-1);
    if (t.bof() || t.recno() == cursor) {
        t.go(cursor);
        return Outcome::Nothing;
    }
    const uint32_t before = t.recno();
    t.go(cursor);
    const MovePlan p = planMoveUp(currentNr(t));
    if (!p.fits) return Outcome::TooHigh;
    renumberPair(t, cursor, p.cursorNr, before, p.neighbourNr);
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
    renumberPair(t, after, p.neighbourNr, cursor, p.cursorNr);
    t.go(cursor);
    return Outcome::Done;
}

}  // namespace playlist
