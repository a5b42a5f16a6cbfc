/*
 * Holds found rows in large blocks owned by a Room; each row is a header of cumulative text ends
 * plus a played byte, followed by its texts. rows_ keeps each row's position in 1-based order,
 * with current_, eof_ and bof_ as the cursor. Changing a text rewrites the row in place only when
 * it is the last one placed and still fits. Otherwise a new copy is placed and the old bytes are
 * counted as garbage until compact repacks every row.
 */
#include "logic/found_list.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "logic/tabledefs.h"

namespace {

// A field's place in this list is the number fieldIndex returns and the field number textAt and
// setText take.
const std::vector<std::string> kFoundFields = {qv::field::kName,  qv::field::kTitel,     qv::field::kAlbum,
                                               qv::field::kGenre, qv::field::kInterpret, qv::field::kDatum,
                                               qv::field::kPfad,  qv::field::kIstschon};

// A row's header: where each of its texts ends, counted from the first text (4 bytes each),
// then its played mark (1 byte). Its texts follow it.
constexpr size_t kEndsBytes = sizeof(uint32_t) * FoundList::kTextFields;
constexpr size_t kHeaderBytes = kEndsBytes + 1;

// Rows start at any byte offset, since the header's length is odd, so the ends are copied out
// rather than read through a uint32_t pointer.
void readEnds(const char* row, uint32_t (&ends)[FoundList::kTextFields]) { std::memcpy(ends, row, kEndsBytes); }

// A row's texts are counted in 32 bits; no field of a table comes near that.
uint32_t rowLength(uint64_t n) {
    // Throws before any room is taken, so a too-long row leaves the list unchanged.
    if (n > UINT32_MAX - kHeaderBytes) throw std::length_error("Fundliste: Zeile zu lang");
    return uint32_t(n);
}

}  // namespace

const std::vector<std::string>& FoundList::fieldNames() { return kFoundFields; }

// Only the asked name has its ASCII a-z raised; the list's own names are compared as they stand.
// An unknown name gives -1.
int FoundList::fieldIndex(std::string_view field) {
    for (size_t i = 0; i < kFoundFields.size(); ++i) {
        const std::string& n = kFoundFields[i];
        if (n.size() != field.size()) continue;
        bool same = true;
        for (size_t k = 0; k < n.size() && same; ++k) {
            char c = field[k];
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            same = c == n[k];
        }
        if (same) return int(i);
    }
    return -1;
}

// ---------------------------------------------------------------------------------------
// Room

uint64_t FoundList::Room::take(size_t n) {
    // A position holds the block in the high 32 bits and the offset in the low 32, so block 2,
    // offset 100 is 2<<32|100. A row never spans blocks: when the current block lacks n bytes, the
    // next block is used if it is large enough, else a new one of kBlockBytes or n, whichever is
    // larger.
    if (blocks_.empty() || blocks_[fill_].size - used_ < n) {
        const size_t next = blocks_.empty() ? 0 : fill_ + 1;
        // A block kept from before that is too small for this row is replaced; it holds no row.
        if (next == blocks_.size() || blocks_[next].size < n) {
            const size_t size = std::max(kBlockBytes, n);
            Block b{std::unique_ptr<char[]>(new char[size]), size};
            if (next == blocks_.size())
                blocks_.push_back(std::move(b));
            else
                blocks_[next] = std::move(b);
        }
        fill_ = next;
        used_ = 0;
    }
    const uint64_t where = uint64_t(fill_) << 32 | used_;
    used_ += n;
    return where;
}

bool FoundList::Room::isLast(uint64_t where, size_t n) const {
    // True only for the row ending exactly at the current block's fill point, so nothing follows
    // it.
    return (where >> 32) == fill_ && uint32_t(where) + n == used_;
}

// Checks the current block only, so it is asked only after isLast has held.
bool FoundList::Room::canGrowLast(uint64_t where, size_t n) const { return uint32_t(where) + n <= blocks_[fill_].size; }

size_t FoundList::Room::held() const {
    // Counts each block's whole size, used or not, and the vector's spare entries.
    size_t n = blocks_.capacity() * sizeof(Block);
    for (const Block& b : blocks_) n += b.size;
    return n;
}

// ---------------------------------------------------------------------------------------
// Rows

uint64_t FoundList::placeRow(const uint32_t (&ends)[kTextFields], bool istschon) {
    // The last end is the length of all texts, so ends whose last is 20 give a row of the header
    // plus 20 bytes.
    const size_t n = kHeaderBytes + ends[kTextFields - 1];
    const uint64_t where = room_.take(n);
    char* row = room_.at(where);
    std::memcpy(row, ends, kEndsBytes);
    row[kEndsBytes] = istschon ? 1 : 0;
    // taken_ counts every row ever placed, including copies later left as garbage.
    taken_ += n;
    return where;
}

void FoundList::append() {
    const uint32_t ends[kTextFields] = {};
    // The slot is pushed before room is taken so that a failing push leaves the room untouched,
    // and a failing placement pops it again.
    rows_.push_back(0);
    try {
        rows_.back() = placeRow(ends, false);
    } catch (...) {
        rows_.pop_back();  // out of memory: the list stays as it was
        throw;
    }
    // The new row becomes current: with three rows, current_ is 3.
    current_ = int(rows_.size());
    ++changes_;
}

void FoundList::appendRow(const std::string_view (&texts)[kTextFields], bool istschon) {
    uint32_t ends[kTextFields];
    uint64_t at = 0;
    // Ends are running sums: texts of 3, 0 and 5 bytes give ends 3, 3, 8.
    for (int i = 0; i < kTextFields; ++i) ends[i] = rowLength(at += texts[i].size());
    rows_.push_back(0);
    uint64_t where;
    try {
        where = placeRow(ends, istschon);
    } catch (...) {
        rows_.pop_back();
        throw;
    }
    // Texts read from this list stay where they are: placing takes fresh room only.
    char* to = room_.at(where) + kHeaderBytes;
    for (const std::string_view& t : texts) {
        if (!t.empty()) std::memcpy(to, t.data(), t.size());
        to += t.size();
    }
    rows_.back() = where;
    current_ = int(rows_.size());
    ++changes_;
}

void FoundList::empty() {
    rows_.clear();
    room_.restart();
    garbage_ = taken_ = 0;
    current_ = 0;
    ++changes_;
}

void FoundList::goTop() {
    const bool none = rows_.empty();
    current_ = none ? 0 : 1;
    eof_ = bof_ = none;
}

// With 5 rows and current 4, skip(3) targets 7 and stops at row 5 with eof set; skip(-9) stops at
// row 1 with bof set. On an empty list both flags are set and current stays 0.
void FoundList::skip(long n) {
    const long count = long(rows_.size());
    const bool none = count == 0;
    const long target = long(current_) + n;
    if (target > count) {
        current_ = int(count);
        eof_ = true;
        bof_ = none;
    } else if (target < 1) {
        current_ = none ? 0 : 1;
        bof_ = true;
        eof_ = none;
    } else {
        current_ = int(target);
        bof_ = false;
        eof_ = none;
    }
}

// Row 0 becomes 1 and row 99 of five becomes 5; an empty list is left untouched.
void FoundList::setCurrent(int row) {
    if (rows_.empty()) return;
    current_ = std::clamp(row, 1, int(rows_.size()));
    eof_ = bof_ = false;
}

std::string FoundList::get(const std::string& field) const { return getAt(current_, field); }

bool FoundList::getLogical(const std::string& field) const { return getLogicalAt(current_, field); }

// The view points into the room and holds only until the row is rewritten, the list is compacted
// or emptied.
std::string_view FoundList::textAt(int row, int field) const {
    if (row < 1 || row > int(rows_.size()) || field < 0 || field >= kTextFields) return {};
    const char* r = room_.at(rows_[size_t(row - 1)]);
    uint32_t ends[kTextFields];
    readEnds(r, ends);
    // With ends 3, 3, 8, field 1 is empty and field 2 is bytes 3 to 8.
    const uint32_t from = field == 0 ? 0 : ends[field - 1];
    return std::string_view(r + kHeaderBytes + from, ends[field] - from);
}

std::string FoundList::getAt(int row, const std::string& field) const {
    const int i = fieldIndex(field);
    if (row < 1 || row > int(rows_.size()) || i < 0) return std::string();
    if (i == Istschon) return getLogicalAt(row, field) ? "T" : "F";
    return std::string(textAt(row, i));
}

bool FoundList::getLogicalAt(int row, const std::string& field) const {
    if (row < 1 || row > int(rows_.size()) || fieldIndex(field) != Istschon) return false;
    return room_.at(rows_[size_t(row - 1)])[kEndsBytes] != 0;
}

void FoundList::set(const std::string& field, const std::string& value) {
    const int i = fieldIndex(field);
    if (current_ < 1 || current_ > int(rows_.size()) || i < 0) return;
    if (i == Istschon) {
        // A value starting with T, t, Y or y sets the mark; any other, or an empty one, clears it.
        setLogical(field, !value.empty() && std::string("TtYy").find(value[0]) != std::string::npos);
        return;
    }
    setText(size_t(current_ - 1), i, value);
    ++changes_;
}

void FoundList::setLogical(const std::string& field, bool value) {
    const int i = fieldIndex(field);
    if (current_ < 1 || current_ > int(rows_.size()) || i != Istschon) return;
    room_.at(rows_[size_t(current_ - 1)])[kEndsBytes] = value ? 1 : 0;
    ++changes_;
}

// The row placed last changes in place while its block has room; any other row is written
// anew after it, and the room it leaves is taken back once it is most of what the rows use.
void FoundList::setText(size_t index, int field, std::string_view value) {
    const uint64_t where = rows_[index];
    const char* old = room_.at(where);
    uint32_t ends[kTextFields];
    readEnds(old, ends);
    const uint32_t from = field == 0 ? 0 : ends[field - 1];
    const uint32_t oldSize = ends[kTextFields - 1];
    // Computed in 64 bits and checked, so a long value cannot wrap the row length.
    const uint32_t newSize = rowLength(uint64_t(oldSize) - (ends[field] - from) + value.size());
    const uint32_t rest = oldSize - ends[field];  // bytes of the fields after this one
    uint32_t newEnds[kTextFields];
    // Ends before the field stay, the rest shift by the change: ends 3, 3, 8 with field 1 set to
    // "ab" become 3, 5, 10.
    for (int k = 0; k < kTextFields; ++k)
        newEnds[k] = k < field ? ends[k] : uint32_t(int64_t(ends[k]) + int64_t(newSize) - int64_t(oldSize));

    if (room_.isLast(where, kHeaderBytes + oldSize) && room_.canGrowLast(where, kHeaderBytes + newSize)) {
        char* texts = room_.at(where) + kHeaderBytes;
        // memmove because the later fields slide within the same row, overlapping their old bytes;
        // they move before the value is written so growing does not overwrite them.
        std::memmove(texts + from + value.size(), texts + ends[field], rest);
        if (!value.empty()) std::memcpy(texts + from, value.data(), value.size());
        std::memcpy(room_.at(where), newEnds, kEndsBytes);
        room_.growLast(where, kHeaderBytes + newSize);
        taken_ = taken_ + newSize - oldSize;
        return;
    }
    // old was read before placing; fresh placement leaves its bytes in place for the copy below.
    const uint64_t to = placeRow(newEnds, old[kEndsBytes] != 0);
    const char* source = old + kHeaderBytes;
    char* texts = room_.at(to) + kHeaderBytes;
    std::memcpy(texts, source, from);
    if (!value.empty()) std::memcpy(texts + from, value.data(), value.size());
    std::memcpy(texts + from + value.size(), source + ends[field], rest);
    rows_[index] = to;
    garbage_ += kHeaderBytes + oldSize;
    // Compaction runs only once garbage exceeds four blocks and is more than half of all bytes
    // taken, so small lists never repack.
    if (garbage_ > 4 * Room::kBlockBytes && garbage_ * 2 > taken_) compact();
}

// Every row moves, in order, to a fresh room, so any view from textAt becomes invalid; taken_ then
// counts live bytes only.
void FoundList::compact() {
    Room packed;
    std::vector<uint64_t> moved(rows_.size());
    uint64_t taken = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const char* row = room_.at(rows_[i]);
        uint32_t ends[kTextFields];
        readEnds(row, ends);
        const size_t n = kHeaderBytes + ends[kTextFields - 1];
        moved[i] = packed.take(n);
        std::memcpy(packed.at(moved[i]), row, n);
        taken += n;
    }
    room_ = std::move(packed);
    rows_ = std::move(moved);
    garbage_ = 0;
    taken_ = taken;
}

size_t FoundList::heldBytes() const { return room_.held() + rows_.capacity() * sizeof(uint64_t); }
