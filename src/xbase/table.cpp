#include "xbase/xbase.h"

#include "xbase/dbf.h"
#include "xbase/held_orders.h"
#include "xbase/keyexpr.h"
#include "xbase/ntx.h"
#include "xbase/order.h"
#include "xbase/paths.h"
#include "xbase/wildcard.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

namespace xbase {

using detail::Dbf;
using detail::Field;
using detail::KeyExpr;
using detail::KeyList;
using detail::Ntx;
using detail::NtxParams;

namespace {

// Room for n bytes in v, whose bytes are not needed (the room is taken as kLargeRoom says).
void reserveLarge(detail::KeyBytes& v, size_t n) {
    if (v.capacity() >= n) return;
    v = detail::KeyBytes();
    v.reserve(n);
}

}  // namespace

struct Table::Impl {
    const Settings* settings = nullptr;
    std::string alias;
    std::unique_ptr<Dbf> dbf;
    std::vector<FieldDef> defs;
    std::vector<std::unique_ptr<Order>> orders;
    int order = 0;

    uint32_t rec = 0;
    bool atEnd = true;
    bool eof = true;
    bool bof = true;
    bool found = false;
    uint64_t changes = 0;

    // The position of the current record in the controlling order, while nothing changed.
    Ntx::Cursor cur;
    bool curValid = false;
    int curOrder = 0;
    uint64_t curGen = 0;
    uint32_t curRec = 0;

    // Field writes store the record at once (an appended one's in the table's buffer, written
    // when it is left, see Dbf); the orders follow once per record, when it is left or looked
    // at through an order (flush), so a record written field by field costs one delete and one
    // insert per changed order, not one per field.
    bool pending = false;     // some order saved the record's old key
    bool pendingNew = false;  // appended: its keys are in no order yet
    uint32_t pendingRec = 0;
    std::vector<uint8_t> pendingOld;  // the record as it was before its first write

    // Orders whose files wait during a run of appends. Reading through the controlling order
    // other than by seek or as a whole brings them up to date first (leaveMemory).
    HeldOrders held;

    // Index files found at attach not to agree with the table and built anew.
    std::vector<std::string> rebuilt;
    // Of those, the ones that could be read and only lagged behind the table.
    std::vector<std::string> outdated;
    // Index files found at attach not to agree with the table that could not be built anew.
    std::vector<Table::StaleIndex> stale;

    const std::string& path() const { return dbf->path(); }
    uint32_t count() const { return dbf->count(); }

    bool hidden(uint32_t r) const {
        if (r == 0 || r > dbf->count()) return true;
        return settings->deletedHidden && dbf->deleted(r);
    }
    // For a record number read from an order's file: one that the table does not have means
    // the file is damaged (orders are kept with their table, so none is ever stale).
    bool hiddenIn(const Ntx& n, uint32_t r) const {
        if (r == 0 || r > dbf->count()) n.damaged("Eintrag für einen Datensatz, den die Tabelle nicht hat");
        return hidden(r);
    }
    detail::TableState state() const { return {count(), dbf->stamp(), dbf->knownDeletedCount()}; }
    void setRec(uint32_t r) {
        rec = r;
        atEnd = false;
        eof = bof = false;
    }
    void setEnd(bool bofFlag) {
        atEnd = true;
        rec = 0;
        eof = true;
        bof = bofFlag;
        curValid = false;
    }
    void remember(const Ntx::Cursor& c) {
        cur = c;
        curValid = true;
        curOrder = order;
        curGen = orders[size_t(order - 1)]->ntx->generation();
        curRec = rec;
    }
    const uint8_t* record() const { return atEnd ? nullptr : dbf->record(rec); }
    // From the open of the table through the attaches of its orders, the files keep what
    // they read (an order's check and the next order's read the same records and pages);
    // the first other use of the table ends that, and its files are read as they are then.
    bool opening = true;
    int openSteps = 0;  // open steps at work, which do not end the open
    struct OpenStep {
        Impl& t;
        explicit OpenStep(Impl& table) : t(table) { ++t.openSteps; }
        // An order attached after the open ended reads its file as the others do.
        ~OpenStep() {
            if (--t.openSteps == 0 && !t.opening) t.endOpening();
        }
        OpenStep(const OpenStep&) = delete;
        OpenStep& operator=(const OpenStep&) = delete;
    };
    void endOpening() noexcept {
        opening = false;
        dbf->file().forgetReads();
        for (auto& o : orders) o->ntx->file().forgetReads();
    }

    int field(const std::string& name) const {
        for (size_t i = 0; i < defs.size(); ++i) {
            const std::string& n = defs[i].name;
            if (n.size() != name.size()) continue;
            bool eq = true;
            for (size_t k = 0; k < n.size() && eq; ++k) {
                char c = name[k];
                if (c >= 'a' && c <= 'z') c = char(c - 32);
                eq = c == n[k];
            }
            if (eq) return int(i);
        }
        return -1;
    }
    size_t fieldNumber(int f) const {
        if (f < 0 || size_t(f) >= defs.size())
            throw Error(path(), "Die Tabelle \"" + path() + "\" hat kein Feld Nummer " + std::to_string(f + 1) + ".");
        return size_t(f);
    }
    size_t fieldOrThrow(const std::string& name) const {
        int f = field(name);
        if (f < 0) throw Error(path(), "Das Feld \"" + name + "\" gibt es in der Tabelle \"" + path() + "\" nicht.");
        return size_t(f);
    }

    void requireWritableOrders() const {
        for (const auto& o : orders)
            if (!o->writable)
                throw Error(o->ntx->path(),
                            "Die Indexdatei \"" + o->ntx->path() +
                                "\" hat einen Schlüsselausdruck, den dieses Programm nicht auswerten kann; "
                                "solange sie verbunden ist, kann die Tabelle nicht geändert werden.");
    }

    Order& ctl() { return *orders[size_t(order - 1)]; }

    // Positions c on the current record's entry (exact), or where it would be (the first
    // entry after it; false when none is after it).
    bool cursorAtCurrent(Ntx::Cursor& c, bool& exact) {
        Order& o = ctl();
        if (curValid && curOrder == order && curGen == o.ntx->generation() && curRec == rec) {
            c = cur;
            exact = true;
            return true;
        }
        const uint8_t* r = dbf->record(rec);
        if (o.writable) {
            o.newKey.resize(size_t(o.ntx->keyLength()));
            o.expr.eval(r, dbf->fields(), o.newKey.data());
            if (o.included(r, dbf->fields()) && o.ntx->find(c, o.newKey.data(), rec)) {
                exact = true;
                return true;
            }
            exact = false;
            return o.ntx->upperBound(c, o.newKey.data(), rec);
        }
        exact = o.ntx->findByWalk(c, rec);
        return exact;
    }

    // From cursor c (ok: on an entry) onwards in direction, the first visible record.
    bool settle(Ntx::Cursor& c, bool ok, bool forward) {
        Ntx& n = *ctl().ntx;
        uint64_t bound = n.entryBound();
        for (uint64_t steps = 0; ok; ++steps) {
            if (steps > bound) n.damaged("Schleife in der Schlüsselfolge");
            uint32_t r = n.recno(c);
            if (!hiddenIn(n, r)) {
                setRec(r);
                remember(c);
                return true;
            }
            ok = forward ? n.next(c) : n.prev(c);
        }
        return false;
    }

    // In natural order, from record r on in direction, the first visible record.
    bool settleNatural(uint32_t r, bool forward) {
        for (; r >= 1 && r <= count(); forward ? ++r : --r)
            if (!hidden(r)) {
                setRec(r);
                return true;
            }
        return false;
    }

    bool top() {
        if (order == 0) return settleNatural(1, true);
        Ntx::Cursor c;
        return settle(c, ctl().ntx->first(c), true);
    }
    bool bottom() {
        if (order == 0) return settleNatural(count(), false);
        Ntx::Cursor c;
        return settle(c, ctl().ntx->last(c), false);
    }
    bool stepForward() {
        if (order == 0) return settleNatural(rec + 1, true);
        Ntx::Cursor c;
        bool exact = false;
        bool ok = cursorAtCurrent(c, exact);
        if (ok && exact) ok = ctl().ntx->next(c);
        return settle(c, ok, true);
    }
    bool stepBackward() {
        if (order == 0) return settleNatural(std::min(rec, count() + 1) - 1, false);
        Ntx::Cursor c;
        bool exact = false;
        bool ok = cursorAtCurrent(c, exact);
        if (ok)
            ok = ctl().ntx->prev(c);
        else
            ok = ctl().ntx->last(c);
        return settle(c, ok, false);
    }

    void touch() { ++changes; }

    // The orders' marks keep the count of deleted records no longer once a mark changes.
    void forgetDeletedCount() {
        for (auto& o : orders) o->ntx->forgetDeleted();
    }

    // Before the table itself changes, every order's file is marked as in a session of
    // changes: a break before the orders are brought up to date shows at the next open.
    void beginChange() {
        for (auto& o : orders) o->ntx->beginSession();
    }

    // The clean close of the orders' files (after flush). A held order lags behind its table
    // and keeps its mark of changes under way, to be compared at the next open.
    void sealOrders() {
        for (auto& o : orders) {
            if (held.holds(*o)) continue;
            try {
                o->ntx->seal(state());
            } catch (const std::exception&) {}
        }
    }

    // The keys of every record for a bulk build of o. They are built in one buffer that the
    // next order's build uses again (see Keys), since fresh memory costs more than the keys.
    const KeyList& keysOf(Order& o) {
        return keysBy(o.expr, size_t(o.ntx->keyLength()),
                      [&](const uint8_t* p) { return o.included(p, dbf->fields()); });
    }
    // The keys of kl bytes that expr makes of every record that include admits.
    template <class Include>
    const KeyList& keysBy(const KeyExpr& expr, size_t kl, Include&& include) {
        KeyList& keys = scratch;
        requireKeyRoom(kl);
        keys.keyLength = int(kl);
        roomForKeys(kl);
        keys.keys.resize(size_t(count()) * kl);
        keys.recnos.resize(count());
        size_t n = 0;
        for (uint32_t r = 1; r <= count(); ++r) {
            const uint8_t* p = dbf->record(r);
            if (!include(p)) continue;
            expr.eval(p, dbf->fields(), keys.keys.data() + n * kl);
            keys.recnos[n++] = r;
        }
        keys.keys.resize(n * kl);
        keys.recnos.resize(n);
        return keys;
    }

    // The keys of every record are built in memory: a count that no memory holds (a table
    // whose size claims billions of records, mostly holes) is refused before any of it is
    // taken, with the table named.
    bool keyRoomFits(size_t keyLength) const {
        const uint64_t need = uint64_t(count()) * (keyLength + 2 * sizeof(uint32_t));
        const uint64_t memory = uint64_t(::sysconf(_SC_PHYS_PAGES)) * uint64_t(::sysconf(_SC_PAGESIZE));
        return need <= memory / 2;
    }
    void requireKeyRoom(size_t keyLength) const {
        if (keyRoomFits(keyLength)) return;
        throw Error(path(),
                    "Die Tabelle \"" + path() + "\" ist beschädigt: nach ihrer Größe hätte sie " +
                        std::to_string(count()) + " Datensätze, mehr als der Arbeitsspeicher fasst.",
                    Error::Kind::Damaged);
    }

    // Keeps the buffer of keysOf for a run of builds, room for the longest key made at once,
    // and lets it go at the end of the run.
    KeyList scratch;
    // Room in scratch for keys of kl bytes of every record; where memory allows, for the
    // longest key there is, so that no later order of the run moves the keys to fresh memory.
    // Room not written to costs nothing.
    void roomForKeys(size_t kl) {
        const size_t room = keyRoomFits(size_t(detail::kMaxKey)) ? std::max(kl, size_t(detail::kMaxKey)) : kl;
        reserveLarge(scratch.keys, room * count());
        scratch.recnos.reserve(count());
    }
    struct Keys {
        Impl& t;
        explicit Keys(Impl& table) : t(table) {
            size_t kl = 0;
            for (auto& o : t.orders) kl = std::max(kl, size_t(o->ntx->keyLength()));
            t.requireKeyRoom(kl);
            t.roomForKeys(kl);
        }
        ~Keys() { t.scratch = KeyList{}; }
    };

    // Writes bytes into field f of the current record. The orders whose keys use the field
    // keep the key they hold for the record, to be brought up to date by flush().
    void putField(size_t f, const uint8_t* bytes) {
        if (atEnd) return;
        const Field& fd = dbf->fields()[f];
        const uint8_t* r = dbf->record(rec);
        if (std::memcmp(r + fd.offset, bytes, size_t(fd.def.length)) == 0) return;
        requireWritableOrders();
        if ((pending || pendingNew) && pendingRec != rec) flush();
        // A record from before the hold holds its key in the file, which cannot follow it.
        if (held.changeNeedsRelease(rec, f)) releaseHeld();
        beginChange();
        if (!pending && !pendingNew) pendingOld.assign(r, r + dbf->recordLength());
        if (!pendingNew) {
            for (auto& op : orders) {
                Order& o = *op;
                if (held.waits(o)) {
                    if (o.usesField(f)) held.fallBehind(o);
                    continue;
                }
                if (o.saved || !o.usesField(f)) continue;
                o.oldKey.resize(size_t(o.ntx->keyLength()));
                o.expr.eval(r, dbf->fields(), o.oldKey.data());
                o.savedIn = o.included(r, dbf->fields());
                o.saved = true;
                pending = true;
                pendingRec = rec;
            }
        }
        dbf->writeBytes(rec, fd.offset, bytes, size_t(fd.def.length));
        touch();
    }

    // Brings every order up to date with the record written since the last flush: one insert
    // and one delete per order whose key changed. A changed key goes after the keys equal to
    // it. The new keys go in first: should one not fit (a full disk), those put in come out
    // again and the record is what it was before (an appended one goes again), so that table
    // and orders still agree when the error is reported.
    // An appended record whose keys go into no order's file is written with the next append,
    // when that follows (appendFollows).
    void flush(const uint8_t* bytes = nullptr, bool appendFollows = false) {
        if (!pending && !pendingNew) return;
        const bool fresh = pendingNew;
        const uint32_t r = pendingRec;
        // Cleared first: a write error below must not make a later flush add a key twice.
        pending = pendingNew = false;
        std::vector<Change> todo;
        todo.reserve(orders.size());
        for (auto& op : orders) {
            if ((fresh && !held.waits(*op)) || op->saved) todo.push_back({op.get(), !fresh && op->savedIn, false});
            op->saved = false;
        }
        if (r == 0 || r > dbf->count()) return;
        // The record as just written, when the caller has it at hand: its page of the table
        // need not be read in. An appended one is still in the table's buffer, where its bytes
        // stay after it is written.
        const uint8_t* p = bytes ? bytes : dbf->record(r);
        // The table before its orders: a break in between shows at the next open.
        if (fresh && (!todo.empty() || !appendFollows)) writeAppended();
        size_t n = 0;
        for (Change& ch : todo) {
            Order& o = *ch.o;
            o.newKey.resize(size_t(o.ntx->keyLength()));
            o.expr.eval(p, dbf->fields(), o.newKey.data());
            ch.isIn = o.included(p, dbf->fields());
            if (!fresh && ch.isIn == ch.wasIn && (!ch.isIn || o.oldKey == o.newKey)) continue;
            if (held.inMemory(o)) {
                if (ch.wasIn) held.eraseKey(o.oldKey, r);
                if (ch.isIn) held.addKey(o.newKey, r);
                continue;
            }
            todo[n++] = ch;
        }
        todo.resize(n);
        size_t inserted = 0;
        try {
            for (; inserted < todo.size(); ++inserted)
                if (todo[inserted].isIn) todo[inserted].o->ntx->insert(todo[inserted].o->newKey.data(), r);
        } catch (...) {
            undoFlush(todo, inserted, fresh, r);
            throw;
        }
        for (const Change& ch : todo)
            if (ch.wasIn) ch.o->ntx->remove(ch.o->oldKey.data(), r);
    }

    // The appended record goes to the file; should it find no room, it goes again, as does
    // an append whose keys do not fit.
    void writeAppended() {
        try {
            dbf->writeAppended();
        } catch (...) {
            settleAfterUndo();
            throw;
        }
    }

    struct Change {
        Order* o;
        bool wasIn;
        bool isIn;
    };

    void undoFlush(const std::vector<Change>& todo, size_t inserted, bool fresh, uint32_t r) {
        try {
            for (size_t i = 0; i < inserted; ++i)
                if (todo[i].isIn) todo[i].o->ntx->remove(todo[i].o->newKey.data(), r);
            if (fresh) {
                if (r == dbf->count()) dbf->dropLast();
            } else if (pendingOld.size() == dbf->recordLength()) {
                dbf->writeRecord(r, pendingOld.data());
            }
        } catch (const std::exception&) {
            // Damage met on the way back: the orders' files stay marked as changed and are
            // compared with the table at the next open.
        }
        settleAfterUndo();
    }
    void settleAfterUndo() {
        curValid = false;
        touch();
        if (!atEnd && rec > dbf->count()) setEnd(false);
    }

    // The pass of rewriteField over the records of field f, in runs read and written whole: a
    // run is written back from its first changed record to its last. The held orders on the
    // field fall behind before the first record changes.
    using FieldChange = std::function<std::optional<std::string>(bool, std::string_view)>;
    void rewriteRuns(size_t f, const FieldChange& change) {
        const Field& fd = dbf->fields()[f];
        constexpr size_t kRunBytes = 512 * 1024;
        const size_t len = dbf->recordLength(), width = size_t(fd.def.length);
        const uint32_t per = uint32_t(std::max<size_t>(1, kRunBytes / len));
        std::vector<uint8_t> run(per * len);
        std::string value;
        for (uint32_t first = 1; first <= count(); first += per) {
            const uint32_t n = std::min(per, count() - first + 1);
            dbf->readRecords(first, n, run.data());
            uint32_t lo = n, hi = 0;
            for (uint32_t i = 0; i < n; ++i) {
                uint8_t* r = run.data() + i * len;
                uint8_t* v = r + fd.offset;
                const std::optional<std::string> now = change(
                    r[0] == '*', std::string_view(reinterpret_cast<const char*>(v), width));
                if (!now) continue;
                value.assign(*now, 0, width);
                value.resize(width, ' ');
                if (std::memcmp(v, value.data(), width) == 0) continue;
                std::memcpy(v, value.data(), width);
                lo = std::min(lo, i);
                hi = i + 1;
            }
            if (hi <= lo) continue;
            for (auto& o : orders)
                if (o->usesField(f)) held.fallBehind(*o);
            dbf->writeRecords(first + lo, hi - lo, run.data() + size_t(lo) * len);
            curValid = false;
            touch();
        }
    }

    // Rebuilds the held orders from the table, so that they agree with it again; while no
    // record changed they agree already.
    void releaseHeld() {
        flush();
        // The buffer of the keys only where an order is to be built: at each close and detach
        // it would cost a large allocation for nothing.
        std::optional<Keys> keys;
        held.release(orders, [&](Order& o) {
            if (held.behind(o)) {
                if (!keys) keys.emplace(*this);
                o.ntx->rebuild(keysOf(o));
            }
            o.saved = false;
            curValid = false;
        });
    }

    // A record just appended becomes current; its keys go into the orders at the next flush.
    void appended(uint32_t r) {
        touch();
        pendingNew = true;
        pendingRec = r;
        if (held.any()) held.fallBehind();
        found = false;
        setRec(r);
    }

    // Every order built anew from the table as it is now; a hold ends with it.
    void rebuildOrders() {
        Keys keys(*this);
        for (auto& o : orders) {
            o->ntx->rebuild(keysOf(*o));
            held.letGo(*o);
        }
        held.clear();
        curValid = false;
        touch();
    }

    // Pack and zap: rewriteTable(dbf) writes the table anew (beside the old one and renamed
    // over it, see Dbf), then every order is built from it. The orders' files are marked as in
    // change before the table is touched, so that a break in between shows at their next open.
    template <class RewriteTable>
    void rewrite(RewriteTable&& rewriteTable) {
        beginChange();
        rewriteTable(*dbf);
        touch();
        rebuildOrders();
    }

    bool ctlInMemory() { return order > 0 && held.inMemory(ctl()); }

    // A read that meets damage in an order's file: with repairs on, the file is built anew
    // from the table, where it can be, and the read runs once more from where it began (the
    // repair is listed with those made at attach); else the file is marked for a check at its
    // next attach and the damage reported.
    struct Position {
        uint32_t rec;
        bool atEnd, eof, bof, found;
    };
    template <class Read>
    auto healing(Read&& read) -> decltype(read()) {
        const Position at{rec, atEnd, eof, bof, found};
        try {
            return read();
        } catch (const Error& e) {
            if (e.kind() != Error::Kind::Damaged || !rebuildDamaged(e.file())) throw;
            rec = at.rec;
            atEnd = at.atEnd;
            eof = at.eof;
            bof = at.bof;
            found = at.found;
            curValid = false;
            return read();
        }
    }
    bool rebuildDamaged(const std::string& file) {
        for (auto& o : orders) {
            if (o->ntx->path() != file) continue;
            if (!settings->repairIndexes) {
                o->ntx->markBroken();
                return false;
            }
            if (!o->writable || held.holds(*o) || o->ntx->readOnly()) return false;
            o->ntx->rebuild(keysOf(*o));
            rebuilt.push_back(file);
            touch();
            return true;
        }
        return false;
    }

    // Before the controlling order is read other than by seek or as a whole: the pending keys
    // go in, and an order waiting in memory brings the held orders up to date.
    void leaveMemory() {
        flush();
        if (!held.memory() || held.refused()) return;
        try {
            releaseHeld();
        } catch (const Error&) {
            // No room to bring the held orders up to date (a full disk): reading goes on with
            // the files as they are, which keep their marks of changes under way and are built
            // anew at the next open. reindex() and releaseOrders() try again and report.
            held.refuse();
        }
    }

    // A walk through the controlling order (not a seek nor a whole-order read), healed where
    // it meets damage.
    template <class Walk>
    auto walkOrder(Walk&& walk) -> decltype(walk()) {
        leaveMemory();
        return healing(walk);
    }

    // Seek on the controlling order while its new keys are kept in memory: the first visible
    // entry not before k in the file and among the kept keys, the file's first where the two
    // are equal (its records are the older ones). Whether an entry is hidden is asked only of
    // one that matches (or, soft, of the one to stand on), not of every new record passed.
    bool seekHeld(const std::string& k, bool soft) {
        Ntx& n = *ctl().ntx;
        const uint8_t* kp = reinterpret_cast<const uint8_t*>(k.data());
        Ntx::Cursor c;
        const bool ok = n.lowerBound(c, kp, k.size());
        HeldOrders::Merged e(n, c, ok, held.keys().lower_bound(k), held.keys().end());
        const uint64_t bound = n.entryBound() + held.keys().size();
        for (uint64_t steps = 0; e.more(); ++steps) {
            if (steps > bound) n.damaged("Schleife in der Schlüsselfolge");
            const bool match = std::memcmp(e.key(), kp, k.size()) == 0;
            if (!match && !soft) break;  // the entries after it sort after it too
            const uint32_t r = e.recno();
            if (hiddenIn(n, r)) {
                e.next();
                continue;
            }
            setRec(r);
            if (e.fromFile())
                remember(c);
            else
                curValid = false;
            found = match;
            return match;
        }
        setEnd(false);
        return false;
    }

    // The visible records of the controlling order, the file's and the kept keys merged.
    std::vector<uint32_t> visibleHeld() {
        std::vector<uint32_t> out;
        Ntx& n = *ctl().ntx;
        Ntx::Cursor c;
        const uint64_t bound = n.entryBound() + held.keys().size();
        const bool ok = n.first(c);
        HeldOrders::Merged e(n, c, ok, held.keys().begin(), held.keys().end());
        for (uint64_t steps = 0; e.more(); ++steps) {
            if (steps > bound) n.damaged("Schleife in der Schlüsselfolge");
            const uint32_t r = e.recno();
            e.next();
            if (!hiddenIn(n, r)) out.push_back(r);
        }
        return out;
    }

    // A read of rows that leaves the current record and its place in the order as they were.
    template <class Read>
    auto keepingPosition(Read&& read) -> decltype(read()) {
        struct Restore {
            Impl& t;
            Position at;
            Ntx::Cursor cursor;
            bool valid;
            int order;
            uint64_t gen;
            uint32_t rec;
            ~Restore() {
                t.rec = at.rec;
                t.atEnd = at.atEnd;
                t.eof = at.eof;
                t.bof = at.bof;
                t.found = at.found;
                t.cur = cursor;
                t.curValid = valid;
                t.curOrder = order;
                t.curGen = gen;
                t.curRec = rec;
            }
        } restore{*this, {rec, atEnd, eof, bof, found}, cur, curValid, curOrder, curGen, curRec};
        return read();
    }

    // See Table::visibleRun; moves the current record.
    std::vector<uint32_t> run(uint32_t from, size_t n, bool forward) {
        std::vector<uint32_t> out;
        if (n == 0 || from > count()) return out;
        bool ok = false;
        if (from == 0) {
            ok = forward ? top() : bottom();
        } else if (order == 0) {
            ok = settleNatural(from, forward);
        } else {
            setRec(from);
            Ntx::Cursor c;
            bool exact = false;
            ok = cursorAtCurrent(c, exact);
            if (!forward && !exact) ok = ok ? ctl().ntx->prev(c) : ctl().ntx->last(c);
            ok = settle(c, ok, forward);
        }
        while (ok && out.size() < n) {
            out.push_back(rec);
            ok = forward ? stepForward() : stepBackward();
        }
        return out;
    }

    // The same while the controlling order's new keys are kept in memory: cut from the whole.
    std::vector<uint32_t> runHeld(uint32_t from, size_t n, bool forward) {
        std::vector<uint32_t> all = visibleHeld();
        if (!forward) std::reverse(all.begin(), all.end());
        size_t at = 0;
        if (from != 0) {
            if (from > count()) return {};
            const auto it = std::find(all.begin(), all.end(), from);
            if (it == all.end()) return {};  // hidden: rare while appending; the caller reads again
            at = size_t(it - all.begin());
        }
        const size_t end = std::min(all.size(), at + n);
        return std::vector<uint32_t>(all.begin() + long(at), all.begin() + long(end));
    }

    std::string blank(size_t f) const { return std::string(size_t(defs[f].length), ' '); }
    std::string raw(size_t f) const {
        if (atEnd) return blank(f);
        const Field& fd = dbf->fields()[f];
        return std::string(reinterpret_cast<const char*>(dbf->record(rec) + fd.offset), size_t(fd.def.length));
    }

    // The key to look for in the controlling order for a text.
    std::string seekKeyFor(const std::string& text) {
        Order& o = ctl();
        if (o.numeric) {
            double v = detail::parseNumber(reinterpret_cast<const uint8_t*>(text.data()), text.size());
            return detail::numericKey(v, o.ntx->keyLength(), o.ntx->params().decimals);
        }
        return text.substr(0, size_t(o.ntx->keyLength()));
    }

    bool seekBytes(const std::string& k, bool soft) {
        found = false;
        if (order == 0) {
            setEnd(false);
            return false;
        }
        if (ctlInMemory()) return seekHeld(k, soft);
        Ntx& n = *ctl().ntx;
        Ntx::Cursor c;
        const uint8_t* kp = reinterpret_cast<const uint8_t*>(k.data());
        bool ok = n.lowerBound(c, kp, k.size());
        if (settle(c, ok, true)) {
            if (std::memcmp(n.key(c), kp, k.size()) == 0) {
                found = true;
                return true;
            }
            if (soft) return false;
        }
        setEnd(false);
        return false;
    }

    std::vector<uint32_t> visible() {
        if (ctlInMemory()) return visibleHeld();
        std::vector<uint32_t> out;
        if (order == 0) {
            out.reserve(std::min<size_t>(count(), size_t(1) << 16));
            for (uint32_t r = 1; r <= count(); ++r)
                if (!hidden(r)) out.push_back(r);
            return out;
        }
        Ntx& n = *ctl().ntx;
        Ntx::Cursor c;
        uint64_t bound = n.entryBound();
        bool ok = n.first(c);
        for (uint64_t steps = 0; ok; ++steps) {
            if (steps > bound) n.damaged("Schleife in der Schlüsselfolge");
            uint32_t r = n.recno(c);
            if (!hiddenIn(n, r)) out.push_back(r);
            ok = n.next(c);
        }
        return out;
    }

    // The first and the last entry of an order against the keys of their records: a look at a
    // few pages that finds damage inside the keys of a file trusted by its marks (the whole
    // comparison reads every record and key).
    bool endsAgree(const Order& o) const {
        const Ntx& n = *o.ntx;
        std::vector<uint8_t> want(size_t(n.keyLength()));
        try {
            Ntx::Cursor c;
            for (const bool atFirst : {true, false}) {
                if (!(atFirst ? n.first(c) : n.last(c))) return count() == 0 || n.hasFor();
                const uint32_t r = n.recno(c);
                if (r == 0 || r > count() || !o.included(dbf->record(r), dbf->fields())) return false;
                o.expr.eval(dbf->record(r), dbf->fields(), want.data());
                if (std::memcmp(want.data(), n.key(c), want.size()) != 0) return false;
            }
        } catch (const Error&) {
            return false;
        }
        return true;
    }

    // built: the file was just built from this table, so it agrees with it without a check.
    void attach(std::unique_ptr<Ntx> ntx, bool built = false) {
        auto o = std::make_unique<Order>();
        const NtxParams& p = ntx->params();
        o->expr = KeyExpr::parse(p.expression, dbf->fields());
        bool forOk = true;
        if (ntx->hasFor()) {
            o->forExpr = detail::ForExpr::parse(p.forExpression, dbf->fields());
            forOk = o->forExpr.ok();
        }
        o->writable = o->expr.ok() && forOk && o->expr.length() == p.keyLength &&
                      (o->expr.type() != 'N' || o->expr.decimals() == p.decimals);
        o->numeric = o->expr.ok() ? o->expr.type() == 'N' : p.decimals > 0;
        o->ntx = std::move(ntx);
        // A file whose last session of changes did not end cleanly, whose table changed since,
        // that another tool wrote, or whose first or last key is not its record's, is compared
        // with the table first and built anew when it does not agree. One that agrees by its
        // marks gives the table the count of deleted records they keep.
        if (o->writable && !built) {
            if (!o->ntx->needsCheck(state()) && endsAgree(*o)) {
                const int64_t kept = o->ntx->keptDeleted();
                if (kept >= 0) dbf->adoptDeletedCount(uint32_t(kept));
            } else {
                compareWithTable(*o);
            }
        }
        orders.push_back(std::move(o));
        touch();
        if (orders.size() == 1) {
            // The first order attached takes control, from the top as xBase does.
            order = 1;
            try {
                if (!top()) setEnd(true);
            } catch (...) {
                // A file that cannot be walked is not attached.
                orders.pop_back();
                order = 0;
                setEnd(true);
                throw;
            }
        }
    }

    // The order's keys compared with the table's records; a file that does not hold them
    // is built anew (or kept stale, see rebuildOrKeepStale).
    void compareWithTable(Order& o) {
        Keys guard(*this);
        const KeyList& keys = keysOf(o);
        bool agrees = true;
        if (!o.ntx->holdsExactly(keys)) {
            if (o.ntx->readOnly()) o.ntx->damaged("passt nicht zu ihrer Tabelle und ist schreibgeschützt");
            const bool damageMet = o.ntx->damageMarked();
            agrees = rebuildOrKeepStale(o, keys);
            if (agrees) {
                rebuilt.push_back(o.ntx->path());
                if (!damageMet) outdated.push_back(o.ntx->path());
            }
        }
        if (agrees) o.ntx->stamp(state());
    }

    // Builds the file anew; where that fails for want of room (not for damage) and the
    // settings allow, false: the file is to be used as it is, marked so that its next attach
    // checks it again.
    bool rebuildOrKeepStale(Order& o, const KeyList& keys) {
        try {
            o.ntx->rebuild(keys);
            return true;
        } catch (const Error& e) {
            if (!settings->keepStaleIndexes || e.kind() == Error::Kind::Damaged) throw;
            o.ntx->markBroken();
            stale.push_back({o.ntx->path(), e.what()});
            return false;
        }
    }

    // An order of this table on that file is let go first (its file is about to be replaced).
    void detachFile(const std::string& file) {
        for (size_t i = 0; i < orders.size(); ++i) {
            if (orders[i]->ntx->path() != file) continue;
            held.letGo(*orders[i]);
            orders.erase(orders.begin() + ptrdiff_t(i));
            if (order == int(i) + 1)
                order = 0;
            else if (order > int(i) + 1)
                --order;
            curValid = false;
            touch();
            return;
        }
    }
};

namespace {
uint64_t tablesOpened = 0;  // the tables are used from one thread
}

Table::Table(std::unique_ptr<Impl> impl) : d(std::move(impl)), serial_(++tablesOpened) {}

Table::ImplPtr::ImplPtr(std::unique_ptr<Impl> p) : p_(std::move(p)) {}
Table::ImplPtr::~ImplPtr() = default;

Table::Impl* Table::ImplPtr::operator->() const {
    Impl* t = p_.get();
    if (t->opening && t->openSteps == 0) t->endOpening();
    return t;
}

Table::~Table() {
    // Closing brings the orders up to date; a write error now has nobody left to tell.
    try {
        d->flush();
        d->releaseHeld();
    } catch (const std::exception&) {}
    d->sealOrders();
}

const std::string& Table::alias() const { return d->alias; }
const std::string& Table::path() const { return d->path(); }
const std::vector<FieldDef>& Table::fields() const { return d->defs; }
int Table::fieldIndex(const std::string& name) const { return d->field(name); }

uint32_t Table::recno() const { return d->atEnd ? d->count() + 1 : d->rec; }
uint32_t Table::recCount() const { return d->count(); }
bool Table::eof() const { return d->eof; }
bool Table::bof() const { return d->bof; }
bool Table::found() const { return d->found; }

void Table::goTop() {
    d->walkOrder([&] {
        d->found = false;
        if (!d->top()) d->setEnd(true);
    });
}

void Table::goBottom() {
    d->walkOrder([&] {
        d->found = false;
        if (!d->bottom()) d->setEnd(true);
    });
}

void Table::go(uint32_t r) {
    d->flush();
    d->found = false;
    if (r >= 1 && r <= d->count())
        d->setRec(r);
    else
        d->setEnd(true);
}

void Table::skip(long n) {
    d->walkOrder([&] { skipOn(n); });
}

void Table::skipOn(long n) {
    d->found = false;
    if (n == 0) return;
    if (n > 0) {
        if (d->atEnd) {
            d->eof = true;
            d->bof = false;
            return;
        }
        for (long i = 0; i < n; ++i)
            if (!d->stepForward()) {
                d->setEnd(false);
                return;
            }
        return;
    }
    long steps = -n;
    if (d->atEnd) {
        // Back from the end-of-table record: the last record is the first step.
        if (!d->bottom()) {
            d->setEnd(true);
            return;
        }
        --steps;
    }
    for (long i = 0; i < steps; ++i)
        if (!d->stepBackward()) {
            // Before the first record: stay on the first, with the beginning flag.
            if (!d->top()) {
                d->setEnd(true);
                return;
            }
            d->bof = true;
            return;
        }
}

uint32_t Table::countVisible() {
    d->flush();
    return d->settings->deletedHidden ? d->count() - d->dbf->deletedCount() : d->count();
}

std::string Table::getRaw(const std::string& field) const { return d->raw(d->fieldOrThrow(field)); }
std::string Table::getString(const std::string& field) const { return getRaw(field); }

namespace {
// A blank field of any length: no field is longer than a two-byte length.
std::string_view blankField(size_t length) {
    static const std::string blanks(0xFFFF, ' ');
    return std::string_view(blanks).substr(0, length);
}
}  // namespace

std::string_view Table::fieldView(int field) const {
    const Field& fd = d->dbf->fields()[d->fieldNumber(field)];
    const size_t length = size_t(fd.def.length);
    if (d->atEnd) return blankField(length);  // the end-of-table record reads blank
    return std::string_view(reinterpret_cast<const char*>(d->dbf->record(d->rec) + fd.offset), length);
}

std::string_view trimBlanks(std::string_view s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string Table::getTrimmed(const std::string& field) const { return std::string(trimBlanks(getRaw(field))); }

double Table::getNumber(const std::string& field) const {
    std::string s = getRaw(field);
    return detail::parseNumber(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

bool Table::getLogical(const std::string& field) const {
    std::string s = getRaw(field);
    return !s.empty() && detail::logicalValue(uint8_t(s[0]));
}

std::string Table::getDate(const std::string& field) const {
    std::string s = getRaw(field);
    s.resize(8, ' ');
    return s;
}

void Table::putString(const std::string& field, const std::string& value) {
    size_t f = d->fieldOrThrow(field);
    std::string v = value.substr(0, size_t(d->defs[f].length));
    v.resize(size_t(d->defs[f].length), ' ');
    d->putField(f, reinterpret_cast<const uint8_t*>(v.data()));
}

void Table::putNumber(const std::string& field, double value) {
    size_t f = d->fieldOrThrow(field);
    std::string v = detail::formatNumber(value, d->defs[f].length, d->defs[f].decimals);
    d->putField(f, reinterpret_cast<const uint8_t*>(v.data()));
}

void Table::putLogical(const std::string& field, bool value) {
    size_t f = d->fieldOrThrow(field);
    std::string v(size_t(d->defs[f].length), ' ');
    v[0] = value ? 'T' : 'F';
    d->putField(f, reinterpret_cast<const uint8_t*>(v.data()));
}

void Table::putDate(const std::string& field, const std::string& yyyymmdd) { putString(field, yyyymmdd); }

void Table::rewriteField(const std::string& field, const Impl::FieldChange& change) {
    const size_t f = d->fieldOrThrow(field);
    d->requireWritableOrders();
    // As a run of single changes would: in natural order, every order held, those on the
    // field built anew at the end.
    const int was = order();
    setOrder(0);
    holdOrders();
    d->rewriteRuns(f, change);
    releaseOrders();
    setOrder(was);
}

std::string Table::peekRaw(uint32_t r, const std::string& field) const {
    size_t f = d->fieldOrThrow(field);
    if (r < 1 || r > d->count()) return d->blank(f);
    const Field& fd = d->dbf->fields()[f];
    return std::string(reinterpret_cast<const char*>(d->dbf->record(r) + fd.offset), size_t(fd.def.length));
}

bool Table::deleted() const { return !d->atEnd && d->dbf->deleted(d->rec); }

void Table::deleteRecord() {
    if (d->atEnd || d->dbf->deleted(d->rec)) return;
    d->forgetDeletedCount();
    d->dbf->setDeleted(d->rec, true);
    d->touch();
}

void Table::recall() {
    if (d->atEnd || !d->dbf->deleted(d->rec)) return;
    d->forgetDeletedCount();
    d->dbf->setDeleted(d->rec, false);
    d->touch();
}

void Table::append() {
    d->requireWritableOrders();
    d->flush(nullptr, true);
    d->beginChange();
    // Its keys go into the orders when the record is left, with the fields written by then.
    d->appended(d->dbf->appendBlank());
}

void Table::appendRecord(const std::vector<std::pair<std::string, std::string>>& values) {
    d->requireWritableOrders();
    d->flush(nullptr, true);
    // The whole record is made first and written in one piece.
    std::vector<uint8_t> rec(d->dbf->recordLength(), ' ');
    for (const auto& [name, text] : values) {
        const size_t f = d->fieldOrThrow(name);
        const Field& fd = d->dbf->fields()[f];
        if (fd.def.type != 'N' && fd.def.type != 'L') {
            // Text goes in as it is, cut to the field; the blanks are there already.
            std::memcpy(rec.data() + fd.offset, text.data(), std::min(text.size(), size_t(fd.def.length)));
            continue;
        }
        std::string v;
        switch (fd.def.type) {
        case 'N':
            v = detail::formatNumber(detail::parseNumber(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                                     fd.def.length, fd.def.decimals);
            break;
        case 'L': v = text.empty() ? " " : detail::logicalValue(uint8_t(text[0])) ? "T" : "F"; break;
        default: v = text;
        }
        v.resize(size_t(fd.def.length), ' ');
        std::memcpy(rec.data() + fd.offset, v.data(), size_t(fd.def.length));
    }
    d->beginChange();
    d->appended(d->dbf->appendRecord(rec.data()));
    // Its keys at once: should they not fit, the record goes again and the error is told.
    d->flush(rec.data());
}

bool Table::cutShort() const { return d->dbf->cutShort(); }
const std::vector<std::string>& Table::rebuiltIndexes() const { return d->rebuilt; }
const std::vector<Table::StaleIndex>& Table::staleIndexes() const { return d->stale; }
const std::vector<std::string>& Table::outdatedIndexes() const { return d->outdated; }

void Table::pack() {
    d->requireWritableOrders();
    d->flush();
    d->rewrite([](Dbf& dbf) { dbf.compact([&](uint32_t r) { return !dbf.deleted(r); }); });
    goTop();
}

void Table::zap() {
    // What the current record waited to give its orders goes with it.
    d->pending = d->pendingNew = false;
    for (auto& o : d->orders) o->saved = false;
    d->rewrite([](Dbf& dbf) { dbf.zap(); });
    d->found = false;
    d->setEnd(true);
}

void Table::copyTo(const std::string& path) const {
    std::string target = detail::resolveName(path, ".dbf");
    d->flush();
    std::vector<uint32_t> recs = d->healing([&] { return d->visible(); });
    std::string data;
    data.reserve(recs.size() * size_t(d->dbf->recordLength()));
    for (uint32_t r : recs) data.append(reinterpret_cast<const char*>(d->dbf->record(r)), d->dbf->recordLength());
    detail::writeTableFile(target, d->dbf->headerBytes(), data, uint32_t(recs.size()));
}

void Table::sync() {
    d->flush();
    d->scratch = KeyList{};
    d->dbf->sync();
    for (auto& o : d->orders) o->ntx->sync();
}

void Table::createIndex(const std::string& path, const std::string& keyExpression) {
    std::string target = detail::resolveName(path, ".ntx");
    KeyExpr k = KeyExpr::parse(keyExpression, d->dbf->fields());
    if (!k.ok())
        throw Error(target, "Der Schlüsselausdruck \"" + keyExpression + "\" für die Indexdatei \"" + target +
                                "\" wird nicht unterstützt.");
    d->leaveMemory();
    d->requireKeyRoom(size_t(k.length()));
    d->detachFile(target);
    NtxParams p;
    p.keyLength = k.length();
    p.decimals = k.decimals();
    p.expression = keyExpression;
    // The buffer of the keys stays for the next build (orders are built in runs) and goes at
    // the end of the command (sync) or with the next rebuild: fresh memory of that size costs
    // more to touch than the keys cost to make.
    const KeyList& keys = d->keysBy(k, size_t(k.length()), [](const uint8_t*) { return true; });
    d->attach(Ntx::create(target, p, keys), true);
}

void Table::attachIndex(const std::string& path) {
    std::string target = detail::resolveName(path, ".ntx");
    Impl& t = d.opening();
    const Impl::OpenStep step{t};
    t.flush();
    t.attach(std::make_unique<Ntx>(target));
}

void Table::detachIndexes() {
    d->flush();
    d->releaseHeld();
    d->sealOrders();
    d->orders.clear();
    d->order = 0;
    d->curValid = false;
    d->touch();
}

void Table::reindex() {
    d->requireWritableOrders();
    d->flush();
    d->rebuildOrders();
    goTop();
}

void Table::releaseOrders() {
    d->flush();
    d->releaseHeld();
}

void Table::holdOrders() {
    d->flush();
    d->held.hold(d->orders, d->order > 0 ? &d->ctl() : nullptr, d->count() + 1);
}

int Table::orderCount() const { return int(d->orders.size()); }
int Table::order() const { return d->order; }

void Table::setOrder(int n) {
    if (n < 0 || n > int(d->orders.size()) || n == d->order) return;
    d->leaveMemory();
    if (n > 0 && d->held.holds(*d->orders[size_t(n - 1)])) {
        // An order is read only when it agrees with the table.
        Order& o = *d->orders[size_t(n - 1)];
        if (d->held.behind(o)) {
            Impl::Keys keys(*d);
            o.ntx->rebuild(d->keysOf(o));
        }
        d->held.letGo(o);
    }
    d->order = n;
    d->curValid = false;
    d->touch();
}

std::string Table::orderKeyExpression(int n) const {
    if (n < 1 || n > int(d->orders.size())) return std::string();
    return d->orders[size_t(n - 1)]->ntx->params().expression;
}

bool Table::seek(const std::string& key, bool soft) {
    d->flush();
    if (d->order == 0) return d->seekBytes(key, soft);
    const std::string k = d->seekKeyFor(key);
    return d->healing([&] { return d->seekBytes(k, soft); });
}

bool Table::seek(double key, bool soft) {
    d->flush();
    if (d->order == 0) return d->seekBytes(std::string(), soft);
    Order& o = d->ctl();
    std::string k;
    if (o.numeric) {
        k = detail::numericKey(key, o.ntx->keyLength(), o.ntx->params().decimals);
    } else {
        std::string t = detail::formatNumber(key, o.ntx->keyLength(), o.ntx->params().decimals);
        size_t b = t.find_first_not_of(' ');
        k = b == std::string::npos ? t : t.substr(b);
    }
    return d->healing([&] { return d->seekBytes(k, soft); });
}

bool Table::wildSeek(const std::string& pattern) {
    return d->walkOrder([&] { return wildSeekOn(pattern); });
}

bool Table::wildSeekOn(const std::string& pattern) {
    d->found = false;
    if (d->atEnd || d->order == 0) {
        d->setEnd(false);
        return false;
    }
    detail::WildPattern pat(pattern);
    Ntx& n = *d->ctl().ntx;
    const size_t kl = size_t(n.keyLength());
    Ntx::Cursor c;
    bool exact = false;
    const bool ok = d->cursorAtCurrent(c, exact);
    auto accept = [&](const uint8_t* key, uint32_t r) { return pat.match(key, kl) && !d->hiddenIn(n, r); };
    // Where c is not on the current record, it is on the first entry after its place: that
    // one is tested too.
    if (ok && ((!exact && accept(n.key(c), n.recno(c))) || n.scanForward(c, accept))) {
        d->setRec(n.recno(c));
        d->remember(c);
        d->found = true;
        return true;
    }
    d->setEnd(false);
    return false;
}

bool Table::locate(const std::function<bool(const Table&)>& condition) {
    return d->healing([&] { return locateOn(condition); });
}

bool Table::locateOn(const std::function<bool(const Table&)>& condition) {
    goTop();
    // A damaged index could lead the walk round in circles.
    const uint64_t bound = d->order ? d->ctl().ntx->entryBound() : uint64_t(d->count()) + 1;
    for (uint64_t steps = 0; !d->atEnd; ++steps) {
        if (condition(*this)) {
            d->found = true;
            return true;
        }
        if (d->order && steps > bound) d->ctl().ntx->damaged("Schleife in der Schlüsselfolge");
        if (!d->stepForward()) break;
    }
    d->setEnd(false);
    d->found = false;
    return false;
}

void Table::evaluate(const std::function<void(Table&)>& step) {
    // The records are taken first, so a step that changes a key neither repeats nor skips one.
    d->flush();
    std::vector<uint32_t> recs = d->healing([&] { return d->visible(); });
    for (uint32_t r : recs) {
        if (d->hidden(r)) continue;
        d->setRec(r);
        step(*this);
        d->flush();
    }
    d->found = false;
    d->setEnd(false);
}

std::vector<uint32_t> Table::visibleRecnos() {
    d->flush();
    return d->healing([&] { return d->visible(); });
}

void Table::checkOrder() {
    d->flush();
    if (d->order == 0 || d->ctlInMemory()) return;
    d->healing([&] { d->ctl().ntx->checkPages(d->count()); });
}

std::vector<uint32_t> Table::visibleRun(uint32_t from, size_t n, bool forward) {
    d->flush();
    if (d->ctlInMemory()) return d->runHeld(from, n, forward);
    return d->healing([&] { return d->keepingPosition([&] { return d->run(from, n, forward); }); });
}

std::string_view Table::peekView(uint32_t r, int field) const {
    const Field& fd = d->dbf->fields()[d->fieldNumber(field)];
    const size_t length = size_t(fd.def.length);
    if (r < 1 || r > d->count()) return blankField(length);
    return std::string_view(reinterpret_cast<const char*>(d->dbf->record(r) + fd.offset), length);
}
uint64_t Table::changeCount() const { return d->changes; }

// ---- work areas ----

struct Engine::Impl {
    Settings settings;
    std::vector<std::unique_ptr<Table>> areas;  // index = area number - 1
    int selected = 1;

    Table* at(int n) const { return n >= 1 && size_t(n) <= areas.size() ? areas[size_t(n - 1)].get() : nullptr; }
};

Engine::Engine() : d(std::make_unique<Impl>()) {}
Engine::~Engine() = default;

Settings& Engine::settings() { return d->settings; }

void Engine::create(const std::string& path, const std::vector<FieldDef>& fields) {
    Dbf::create(detail::resolveName(path, ".dbf"), fields);
}

namespace {
bool validAlias(const std::string& a) {
    if (a.empty()) return false;
    auto letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!letter(static_cast<unsigned char>(a[0])) && a[0] != '_') return false;
    for (unsigned char c : a)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    return true;
}
}  // namespace

Table& Engine::use(const std::string& path, const std::string& alias, int area) {
    std::string file = detail::resolveName(path, ".dbf");
    std::string name = alias;
    if (name.empty()) {
        name = file.substr(file.rfind('/') + 1);
        size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0) name.resize(dot);
    }
    if (!validAlias(name))
        throw Error(file, "Der Aliasname \"" + name + "\" für die Datei \"" + file +
                              "\" ist ungültig: er muss mit einem Buchstaben oder \"_\" beginnen und darf nur "
                              "Buchstaben, Ziffern und \"_\" enthalten.");
    name = upperAscii(name);
    if (area < 0) area = 0;
    if (area == 0) area = d->at(d->selected) ? lowestFreeArea() : d->selected;
    for (size_t i = 0; i < d->areas.size(); ++i)
        if (d->areas[i] && int(i) + 1 != area && d->areas[i]->alias() == name)
            throw Error(file, "Der Aliasname \"" + name + "\" ist bereits vergeben.");
    for (size_t i = 0; i < d->areas.size(); ++i)
        if (d->areas[i] && int(i) + 1 != area && d->areas[i]->path() == file)
            throw Error(file, "Die Datei \"" + file + "\" ist bereits im Arbeitsbereich " + std::to_string(i + 1) +
                                  " geöffnet.");
    close(area);  // as xBase does, the area is freed before the new open
    auto impl = std::make_unique<Table::Impl>();
    impl->settings = &d->settings;
    impl->alias = name;
    impl->dbf = std::make_unique<Dbf>(file);
    impl->defs = impl->dbf->fieldDefs();
    std::unique_ptr<Table> t(new Table(std::move(impl)));
    if (size_t(area) > d->areas.size()) d->areas.resize(size_t(area));
    d->areas[size_t(area - 1)] = std::move(t);
    d->selected = area;
    Table& table = *d->areas[size_t(area - 1)];
    const Table::Impl::OpenStep step{table.d.opening()};
    table.goTop();
    return table;
}

void Engine::select(int area) {
    if (area >= 1) d->selected = area;
}

bool Engine::select(const std::string& alias) {
    Table* t = this->area(alias);
    if (!t) return false;
    for (size_t i = 0; i < d->areas.size(); ++i)
        if (d->areas[i].get() == t) d->selected = int(i) + 1;
    return true;
}

int Engine::selected() const { return d->selected; }

int Engine::lowestFreeArea() const {
    for (size_t i = 0; i < d->areas.size(); ++i)
        if (!d->areas[i]) return int(i) + 1;
    return int(d->areas.size()) + 1;
}

Table* Engine::area(int n) { return d->at(n); }

Table* Engine::area(const std::string& alias) {
    std::string a = upperAscii(alias);
    for (auto& t : d->areas)
        if (t && t->alias() == a) return t.get();
    return nullptr;
}

int Engine::areaOf(const std::string& alias) const {
    const std::string a = upperAscii(alias);
    for (size_t i = 0; i < d->areas.size(); ++i)
        if (d->areas[i] && d->areas[i]->alias() == a) return int(i + 1);
    return 0;
}

Table* Engine::current() { return d->at(d->selected); }

void Engine::close(int area) {
    if (area >= 1 && size_t(area) <= d->areas.size()) d->areas[size_t(area - 1)].reset();
}

void Engine::closeAll() { d->areas.clear(); }

void Engine::sync() {
    for (auto& t : d->areas)
        if (t) t->sync();
}

std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
}

bool fileExistsAnyCase(const std::string& path) { return detail::existsAnyCase(path); }

void syncFolderOf(const std::string& path) { detail::syncFolderOf(path); }

}  // namespace xbase
