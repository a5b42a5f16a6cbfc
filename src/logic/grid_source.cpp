#include "logic/grid_source.h"

#include <algorithm>
#include <stdexcept>

#include "logic/found_list.h"
#include "logic/tabledefs.h"
#include "xbase/xbase.h"

namespace {

bool isTrue(std::string_view raw) {
    return !raw.empty() && (raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y');
}

class TableRow : public GridRow {
public:
    TableRow(const xbase::Table* t, uint32_t recno) : t_(t), recno_(recno) {}
    std::string text(const std::string& field) const override { return t_->peekRaw(recno_, field); }
    bool logical(const std::string& field) const override { return isTrue(t_->peekRaw(recno_, field)); }

private:
    const xbase::Table* t_;
    uint32_t recno_;
};

class FoundRow : public GridRow {
public:
    FoundRow(const FoundList* l, int row) : l_(l), row_(row) {}
    std::string text(const std::string& field) const override { return l_->getAt(row_, field); }
    bool logical(const std::string& field) const override { return l_->getLogicalAt(row_, field); }

private:
    const FoundList* l_;
    int row_;
};

}  // namespace

// ---- the found list ----

void FoundListSource::addColumn(const std::string& field) { fields_.push_back(FoundList::fieldIndex(field)); }

char FoundListSource::columnType(int column) const {
    if (column < 0 || size_t(column) >= fields_.size()) return 'C';
    return fields_[size_t(column)] == FoundList::Istschon ? 'L' : 'C';
}

bool FoundListSource::stale() const { return list_->changeCount() != change_ || list_->count() != rows_; }

bool FoundListSource::reload() {
    const bool same = read_ && list_->count() == rows_;
    rows_ = list_->count();
    change_ = list_->changeCount();
    read_ = true;
    return !same;
}

int FoundListSource::currentRow() {
    const int c = list_->current();
    return (c >= 1 && c <= rows_) ? c - 1 : -1;
}

void FoundListSource::moveTo(int row) {
    if (row >= 0 && row < rows_) list_->setCurrent(row + 1);
}

bool FoundListSource::skip() {
    list_->skip(1);
    return true;
}

std::string_view FoundListSource::cell(int row, int column) {
    if (row < 0 || row >= rows_ || column < 0 || size_t(column) >= fields_.size()) return {};
    const int f = fields_[size_t(column)];
    if (f == FoundList::Istschon) return list_->getLogicalAt(row + 1, qv::field::kIstschon) ? "T" : "F";
    return list_->textAt(row + 1, f);
}

int FoundListSource::image(int row, const std::function<int(const GridRow&)>& query) {
    if (row < 0 || row >= rows_) return 0;
    return query(FoundRow(list_, row + 1));
}

// ---- a table ----

TableSource::TableSource(xbase::Engine* engine, const std::string& alias)
    : engine_(engine), alias_(xbase::upperAscii(alias)) {
    area_ = engine_ ? engine_->areaOf(alias_) : 0;
    if (area_ == 0) throw std::invalid_argument("no table is open under the alias " + alias);
    adopt(engine_->area(area_));
}

void TableSource::addColumn(const std::string& field) {
    names_.push_back(xbase::upperAscii(field));
    fields_.push_back(-1);
    types_.push_back('C');
    resolveFields();
}

char TableSource::columnType(int column) const {
    return column >= 0 && size_t(column) < types_.size() ? types_[size_t(column)] : 'C';
}

// The field numbers of the table now bound; a table opened again may be laid out otherwise.
void TableSource::resolveFields() {
    for (size_t c = 0; c < names_.size(); ++c) {
        fields_[c] = table_ ? table_->fieldIndex(names_[c]) : -1;
        types_[c] = fields_[c] >= 0 ? table_->fields()[size_t(fields_[c])].type : 'C';
    }
}

void TableSource::adopt(xbase::Table* t) {
    table_ = t;
    serial_ = t ? t->openSerial() : 0;
    whole_ = disagrees_ = false;
    resolveFields();
}

void TableSource::forget() {
    blocks_.clear();
    anchors_.clear();
    anchorRow_.clear();
    all_.clear();
}

// Compared by address first: a table closed since is never looked at. One opened again at
// the same address has another open serial.
xbase::Table* TableSource::live() const {
    xbase::Table* t = engine_->area(area_);
    return t && t == table_ && t->openSerial() == serial_ ? t : nullptr;
}

xbase::Table* TableSource::liveOrNotice() const {
    xbase::Table* t = live();
    if ((!t || t->changeCount() != change_) && !noticed_ && staleNoticed) {
        noticed_ = true;
        staleNoticed();
    }
    return t;
}

bool TableSource::stale() const {
    const xbase::Table* t = live();
    if (!t) return true;
    return t->changeCount() != change_ || disagrees_;
}

void TableSource::settle() {
    if (xbase::Table* t = underAlias(); t && t->eof()) t->goBottom();
}

// The table open under the alias now, which may be another one than the rows were read
// from: a table closed and opened again is followed, in whichever area.
xbase::Table* TableSource::underAlias() {
    xbase::Table* t = engine_->area(area_);
    if (t && t->alias() == alias_) return t;
    if (const int area = engine_->areaOf(alias_); area != 0) area_ = area;
    t = engine_->area(area_);
    return t && t->alias() == alias_ ? t : nullptr;
}

bool TableSource::reload() {
    xbase::Table* t = underAlias();
    const bool sameTable = read_ && t == table_ && (!t || t->openSerial() == serial_);
    const uint32_t before = rows_;
    if (!sameTable) adopt(t);
    const bool wasWhole = whole_;
    if (disagrees_ || (t && !t->staleIndexes().empty())) whole_ = true;
    forget();
    noticed_ = false;
    disagrees_ = false;
    change_ = t ? t->changeCount() : 0;
    if (!t) {
        rows_ = 0;
    } else if (whole_) {
        all_ = t->visibleRecnos();
        rows_ = uint32_t(all_.size());
    } else {
        rows_ = t->countVisible();
        // The top and the current record are looked up in the order now, in the command that
        // asked for the redisplay: damage met there is told to the user, not passed over
        // while the rows are drawn.
        if (rows_ > 0) {
            (void)t->visibleRun(0, 1, true);
            if (!t->eof() && t->recno() <= t->recCount()) (void)t->visibleRun(t->recno(), 1, true);
        }
    }
    read_ = true;
    return !sameTable || rows_ != before || whole_ != wasWhole;
}

uint32_t TableSource::recnoAt(int row) {
    if (row < 0 || uint32_t(row) >= rows_) return 0;
    if (whole_) return size_t(row) < all_.size() ? all_[size_t(row)] : 0;
    const int block = row / kBlock;
    auto it = blocks_.find(block);
    if (it == blocks_.end()) {
        if (!readBlock(block)) return 0;
        it = blocks_.find(block);
        if (it == blocks_.end()) return 0;
    }
    const size_t at = size_t(row - block * kBlock);
    return at < it->second.size() ? it->second[at] : 0;
}

// Walks to the block from the nearest row whose record is known (the top, the bottom, a
// mark left by an earlier walk) and keeps its rows.
bool TableSource::readBlock(int block) {
    xbase::Table* t = live();
    if (!t) return false;
    const int first = block * kBlock;
    const int last = std::min<int>(int(rows_), first + kBlock) - 1;
    // Forward from a row at or before first (the top: row 0, record 0), or backward from
    // a row at or after last (the bottom: the last row, record 0).
    int fromRow = 0;
    uint32_t fromRec = 0;
    bool forward = true;
    int distance = first;
    if (auto a = anchors_.upper_bound(first); a != anchors_.begin()) {
        --a;
        if (first - a->first < distance) {
            fromRow = a->first;
            fromRec = a->second;
            distance = first - a->first;
        }
    }
    auto consider = [&](int row, uint32_t rec) {
        if (row - last < distance) {
            fromRow = row;
            fromRec = rec;
            forward = false;
            distance = row - last;
        }
    };
    consider(int(rows_) - 1, 0);
    if (auto a = anchors_.lower_bound(last); a != anchors_.end()) consider(a->first, a->second);
    if (blocks_.size() >= kMaxBlocks) blocks_.clear();
    try {
        if (forward) {
            const size_t want = size_t(last - fromRow + 1);
            const std::vector<uint32_t> run = t->visibleRun(fromRec, want, true);
            if (run.size() != want || (fromRec != 0 && run[0] != fromRec)) return mismatch(), false;
            keep(fromRow, run, true);
        } else {
            const size_t want = size_t(fromRow - first + 1);
            const std::vector<uint32_t> run = t->visibleRun(fromRec, want, false);
            if (run.size() != want || (fromRec != 0 && run[0] != fromRec)) return mismatch(), false;
            keep(fromRow, run, false);
        }
    } catch (const std::exception&) {
        // A damaged order is reported where the user acts on the table; the rows read blank.
        return false;
    }
    return true;
}

// Keeps the rows of a walk that lie in wanted blocks (the last one's) and marks along it.
void TableSource::keep(int fromRow, const std::vector<uint32_t>& recnos, bool forward) {
    const int n = int(recnos.size());
    const int lastWalked = forward ? fromRow + n - 1 : fromRow - n + 1;
    const int block = lastWalked / kBlock;
    std::vector<uint32_t>& rows = blocks_[block];
    rows.assign(size_t(std::min<int>(int(rows_), (block + 1) * kBlock) - block * kBlock), 0);
    for (int i = 0; i < n; ++i) {
        const int row = forward ? fromRow + i : fromRow - i;
        if (row / kBlock == block) rows[size_t(row - block * kBlock)] = recnos[size_t(i)];
        if (row % kAnchorStep == 0 && !anchors_.count(row)) {
            anchors_[row] = recnos[size_t(i)];
            anchorRow_[recnos[size_t(i)]] = row;
        }
    }
}

// The counts disagree: the order does not hold what the table's count says. The rows are
// read whole at the next reload, which the owner is asked for.
void TableSource::mismatch() {
    disagrees_ = true;
    if (!noticed_ && staleNoticed) {
        noticed_ = true;
        staleNoticed();
    }
}

int TableSource::knownRow(uint32_t recno) const {
    if (whole_) {
        const auto it = std::find(all_.begin(), all_.end(), recno);
        return it == all_.end() ? -1 : int(it - all_.begin());
    }
    for (const auto& [block, rows] : blocks_) {
        const auto it = std::find(rows.begin(), rows.end(), recno);
        if (it != rows.end()) return block * kBlock + int(it - rows.begin());
    }
    const auto a = anchorRow_.find(recno);
    return a == anchorRow_.end() ? -1 : a->second;
}

int TableSource::currentRow() {
    xbase::Table* t = live();
    if (!t || t->eof() || t->recno() > t->recCount()) return -1;
    const uint32_t r = t->recno();
    int row = knownRow(r);
    if (row < 0 && !whole_) row = locate(r);
    // The rows around it are read now, where a damaged order can still be repaired (the
    // start reads with repairs on), not first while they are drawn.
    if (row >= 0) (void)recnoAt(row);
    return row;
}

// The row of a record not read yet: walks out from it both ways, each time further, until
// it meets a known row, the top or the bottom. The record is marked at its row.
int TableSource::locate(uint32_t recno) {
    // Most often it stands on the first or the last row (after a start, a goTop, an End).
    if (const int end = endRow(recno); end >= 0) return end;
    for (size_t n = kBlock;; n *= 4) {
        const int row = locateStep(recno, n);
        if (row == -2) continue;
        if (row >= 0 && row < int(rows_)) {
            anchors_[row] = recno;
            anchorRow_[recno] = row;
            return row;
        }
        return -1;
    }
}

// The first or the last row when the record is shown there, else -1.
int TableSource::endRow(uint32_t recno) {
    xbase::Table* t = live();
    if (!t || rows_ == 0) return -1;
    try {
        for (const bool top : {true, false}) {
            const std::vector<uint32_t> end = t->visibleRun(0, 1, top);
            if (end.size() == 1 && end[0] == recno) return top ? 0 : int(rows_) - 1;
        }
    } catch (const std::exception&) {}
    return -1;
}

// -2: nothing met within n rows either way.
int TableSource::locateStep(uint32_t recno, size_t n) {
    xbase::Table* t = live();
    if (!t) return -1;
    std::vector<uint32_t> back, ahead;
    try {
        back = t->visibleRun(recno, n, false);
        if (back.empty() || back[0] != recno) return -1;  // hidden: not shown
        ahead = t->visibleRun(recno, n, true);
    } catch (const std::exception&) {
        return -1;
    }
    for (size_t i = 1; i < back.size(); ++i)
        if (const int row = knownRow(back[i]); row >= 0) return row + int(i);
    for (size_t i = 1; i < ahead.size(); ++i)
        if (const int row = knownRow(ahead[i]); row >= 0) return row - int(i);
    if (back.size() < n) return int(back.size()) - 1;
    if (ahead.size() < n) return int(rows_) - int(ahead.size());
    return -2;
}

void TableSource::moveTo(int row) {
    xbase::Table* t = live();
    if (!t) return;
    if (const uint32_t r = recnoAt(row); r != 0) t->go(r);
}

bool TableSource::skip() {
    xbase::Table* t = underAlias();
    if (!t) return false;
    t->skip(1);
    return true;
}

std::string_view TableSource::cell(int row, int column) {
    xbase::Table* t = liveOrNotice();
    if (!t || column < 0 || size_t(column) >= fields_.size() || fields_[size_t(column)] < 0) return {};
    const uint32_t r = recnoAt(row);
    if (r == 0) return {};
    const std::string_view raw = t->peekView(r, fields_[size_t(column)]);
    if (types_[size_t(column)] == 'L') return isTrue(raw) ? "T" : "F";
    return raw;
}

int TableSource::image(int row, const std::function<int(const GridRow&)>& query) {
    xbase::Table* t = liveOrNotice();
    if (!t) return 0;
    const uint32_t r = recnoAt(row);
    return r == 0 ? 0 : query(TableRow(t, r));
}

size_t TableSource::rowsHeld() const {
    size_t n = all_.size();
    for (const auto& [block, rows] : blocks_) n += rows.size();
    return n;
}
