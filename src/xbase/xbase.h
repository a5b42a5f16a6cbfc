// The table engine: dBASE III tables (.dbf) with one Clipper NTX index file per order.
//
// Work areas numbered from 1 hold one open table each under an alias. Tables are opened
// exclusively (operating-system locks that both a second running copy and tools locking with
// fcntl meet, so either is refused). Every change
// is written to the files as it happens: a killed process loses at most the record being
// written. Text is stored as bytes (the program keeps Windows-1252 there; see cp1252.h).
//
// Errors (damaged files, files that are no table, locks held by another process, write
// failures) are thrown as xbase::Error with a German message (UTF-8) that names the file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xbase {

class Error : public std::runtime_error {
public:
    // Damaged: the file is no table or index file, or its content contradicts itself.
    enum class Kind { Other, Damaged };
    Error(const std::string& file, const std::string& germanMessage, Kind kind = Kind::Other)
        : std::runtime_error(germanMessage), file_(file), kind_(kind) {}
    const std::string& file() const { return file_; }
    Kind kind() const { return kind_; }

private:
    std::string file_;
    Kind kind_;
};

struct FieldDef {
    std::string name;  // stored upper case, at most 10 characters
    char type = 'C';   // 'C', 'N', 'D' or 'L' (either case on input)
    int length = 1;
    int decimals = 0;
};

// Settings that apply to every work area (the run-time settings of the application object).
struct Settings {
    bool deletedHidden = true;  // deleted records are passed over by navigation and counts
    // A read that meets a damaged page in an index file builds the file anew from its table
    // and reads on (listed in rebuiltIndexes()). Off, the damage is reported as Error and the
    // file is marked so that it is checked, and built anew, when it is next attached.
    bool repairIndexes = false;
    // An index file that, when attached, does not agree with its table and cannot be built
    // anew for want of room (a full disk) is attached as it is, listed in staleIndexes() and
    // marked so that its next attach checks it again. Off, the write error is thrown.
    bool keepStaleIndexes = false;
};

class Order;  // one attached NTX index file (private to the engine)

// One open table with its attached orders. Obtained from Engine; never copied.
class Table {
public:
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const std::string& alias() const;
    const std::string& path() const;
    const std::vector<FieldDef>& fields() const;
    int fieldIndex(const std::string& name) const;  // -1 when the table has no such field (any case)

    // ---- navigation (deleted records are passed over while Settings::deletedHidden) ----
    uint32_t recno() const;     // count + 1 on the end-of-table record
    uint32_t recCount() const;  // records in the file, deleted ones included
    bool eof() const;
    bool bof() const;
    bool found() const;  // result of the last seek / locate / wildcard seek
    void goTop();
    void goBottom();
    void go(uint32_t recno);  // 0 or past the count: end-of-table record (eof and bof true)
    void skip(long n = 1);    // in the controlling order, or file order without one
    // Records not hidden, over the whole table. The count of deleted records is taken once
    // (with reads of the file, none of its pages mapped) and then kept with every change.
    uint32_t countVisible();

    // ---- fields of the current record; on the end-of-table record reads give blank values
    //      and writes do nothing ----
    std::string getRaw(const std::string& field) const;  // the stored bytes, with blanks
    // The stored bytes of field number `field` (see fieldIndex), without a copy: for reading
    // many records fast. Valid until the table is next changed or closed. Throws Error for a
    // number the table has no field for.
    std::string_view fieldView(int field) const;
    std::string getString(const std::string& field) const;               // C as stored (blank padded)
    std::string getTrimmed(const std::string& field) const;              // C with blanks removed on both sides
    double getNumber(const std::string& field) const;                    // N; blank or '*'-filled gives 0
    bool getLogical(const std::string& field) const;                     // T t Y y are true
    std::string getDate(const std::string& field) const;                 // "YYYYMMDD" or 8 blanks
    void putString(const std::string& field, const std::string& value);  // filled with blanks or cut
    void putNumber(const std::string& field, double value);              // right-aligned; too wide: '*' filled
    void putLogical(const std::string& field, bool value);
    void putDate(const std::string& field, const std::string& yyyymmdd);

    // Reads a field of any record without moving the current record (grids draw rows so).
    // Blank value for a record number out of range.
    std::string peekRaw(uint32_t recno, const std::string& field) const;

    // The file ended before the records its header counts when it was opened: it was cut
    // short and records are missing.
    bool cutShort() const;

    bool deleted() const;  // deletion flag of the current record
    void deleteRecord();   // marks deleted; keys stay in the orders
    void recall();

    // ---- records ----
    void append();  // blank record at the end, made current; orders kept
    // A new record holding the values given (field name, text as putString takes it; numbers
    // and logicals from their text), written in one piece with its keys: a break leaves the
    // record whole or not there, and where its keys do not fit (a full disk) it goes again
    // and Error is thrown. Made current.
    void appendRecord(const std::vector<std::pair<std::string, std::string>>& values);
    // Removes deleted records, renumbers, rebuilds the orders. The table is written anew
    // beside the old one and renamed over it: a break leaves the old table or the new one.
    void pack();
    void zap();  // empties the table (as pack does) and every attached order
    // Gives field a new value in every record (deleted ones too) where change says so: it
    // gets the record's deletion flag and the field's stored bytes and returns the new text
    // (cut and filled as putString does) or nothing. The records are read and written in runs
    // of many, and the orders whose keys use the field are held meanwhile and built anew
    // once at the end, as holdOrders() and releaseOrders() do: for a change of many records.
    // The current record stays.
    void rewriteField(const std::string& field,
                      const std::function<std::optional<std::string>(bool deleted, std::string_view value)>& change);
    // Writes every change so far of the table and its orders to the disk (at the end of a
    // command; single changes are not synced).
    void sync();
    // Copies the visible records in controlling order into a new table of equal structure
    // (a file of that name is replaced).
    void copyTo(const std::string& path) const;

    // ---- orders ----
    // Builds the index file from a key expression over this table's fields and attaches it
    // as the last order (a file of that name is replaced). Supported expressions:
    // FIELD, ALIAS->FIELD, UPPER(...), and '+' joins of character fields.
    void createIndex(const std::string& path, const std::string& keyExpression);
    void attachIndex(const std::string& path);  // appended as the next order number
    void detachIndexes();                       // all of them; natural order controls
    void reindex();                             // rebuilds every attached order
    // For a long run of appends that seeks on the controlling order only: the orders' files
    // are held back, not kept, until reindex() rebuilds them all or releaseOrders() rebuilds
    // the held ones; their files are marked as changing meanwhile, so that a break shows at
    // the next open. The controlling order (an ascending one with a key for every record)
    // keeps the keys of the records appended meanwhile in memory: seeks and whole-order reads
    // (visibleRecnos, copyTo, evaluate) answer as if it were kept. Any other reading through
    // an order, choosing another order, changing a record from before the hold, pack, zap,
    // detaching and closing release the orders first. At the release only the orders that a
    // change reached are rebuilt (an appended record reaches all; a changed field the orders
    // whose keys use it); the others are released as they are.
    void holdOrders();
    void releaseOrders();
    int orderCount() const;
    int order() const;     // controlling order number, 0 = natural order
    void setOrder(int n);  // keeps the current record
    std::string orderKeyExpression(int n) const;
    // Index files that, when attached, did not agree with this table (a session of changes
    // broken off, the table changed without them) and were built anew from it: their paths,
    // in the order found. The file's own marks tell when the check is needed (see ntx.h).
    const std::vector<std::string>& rebuiltIndexes() const;
    // Of rebuiltIndexes(), the files that were whole and only out of date with the table; the
    // others were damaged.
    const std::vector<std::string>& outdatedIndexes() const;
    // Index files attached as they were although they did not agree with this table (see
    // Settings::keepStaleIndexes): the path and why they could not be built anew.
    struct StaleIndex {
        std::string path;
        std::string reason;
    };
    const std::vector<StaleIndex>& staleIndexes() const;

    // Seek on the controlling order. A text matches keys that begin with it (cut to the key
    // length). Numeric orders take the number's text as written by putNumber. No match:
    // end-of-table record, or with soft, the first greater key.
    bool seek(const std::string& key, bool soft = false);
    bool seek(double key, bool soft = false);
    // Continuing wildcard seek over the controlling order's keys after the current record's
    // key: '*' any run, '?' one byte, other bytes equal (case matters), matched from the key's
    // start with trailing bytes allowed. Starting on the end-of-table record finds nothing.
    bool wildSeek(const std::string& pattern);

    // From the top (in controlling order), the first visible record meeting the condition.
    bool locate(const std::function<bool(const Table&)>& condition);
    // Calls step for every visible record from the top to the end, in controlling order.
    void evaluate(const std::function<void(Table&)>& step);

    // Record numbers of the visible records in controlling order: what a grid shows.
    std::vector<uint32_t> visibleRecnos();
    // Reads the controlling order's file through (not the table's records) and checks that
    // every page of its tree is sound; damage is met as by any read (built anew when repairs
    // are on, else thrown). Costs a read of the index file, not a look at each record.
    void checkOrder();
    // Up to n record numbers of visible records in controlling order, from record `from` on
    // (itself when it is visible) forward or backward; from 0 starts at the top (forward) or
    // at the bottom (backward). The current record stays: a grid reads the rows it shows so.
    std::vector<uint32_t> visibleRun(uint32_t from, size_t n, bool forward);
    // As fieldView, for any record without moving to it; blank for a record number out of
    // range.
    std::string_view peekView(uint32_t recno, int field) const;
    // Grows with every change to the table or its controlling order; grids compare it.
    uint64_t changeCount() const;
    // Different for every open of a table in this process: a table closed and opened again,
    // perhaps at the same address and with its change count starting over, gets a new one.
    uint64_t openSerial() const { return serial_; }

    struct Impl;

private:
    friend class Engine;
    void skipOn(long n);
    bool wildSeekOn(const std::string& pattern);
    bool locateOn(const std::function<bool(const Table&)>& condition);
    explicit Table(std::unique_ptr<Impl> impl);
    // The table's state. Reaching it through d ends the open (Impl::endOpening), unless the
    // open itself is at work.
    class ImplPtr {
    public:
        explicit ImplPtr(std::unique_ptr<Impl> p);
        ~ImplPtr();
        ImplPtr(const ImplPtr&) = delete;
        ImplPtr& operator=(const ImplPtr&) = delete;
        Impl* operator->() const;
        Impl& operator*() const { return *operator->(); }
        Impl& opening() const { return *p_; }

    private:
        std::unique_ptr<Impl> p_;
    };
    ImplPtr d;
    uint64_t serial_ = 0;
};

// The work areas.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Settings& settings();

    // Creates a table file from a structure (a file of that name is replaced). It is written
    // under a temporary name beside it and renamed into place when whole.
    static void create(const std::string& path, const std::vector<FieldDef>& fields);

    // Opens a table exclusively. area 0: the selected area when it is free, else the lowest
    // free one; the area becomes selected. The alias defaults to the file name without folder
    // and extension; it must begin with a letter or '_' and hold only letters, digits and '_',
    // and must not be in use. A name without a folder means the current folder.
    Table& use(const std::string& path, const std::string& alias = "", int area = 0);

    void select(int area);                  // any number from 1; may be empty
    bool select(const std::string& alias);  // false when no area has that alias
    int selected() const;
    int lowestFreeArea() const;
    Table* area(int n);                          // nullptr when empty
    Table* area(const std::string& alias);       // any case; nullptr when not open
    int areaOf(const std::string& alias) const;  // the area holding it (any case); 0 when not open
    Table* current();                            // the selected area's table or nullptr

    void close(int area);
    void closeAll();
    // Table::sync for every open table: what changed reaches the disk.
    void sync();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A stored text without its blanks on both sides (a view into s).
std::string_view trimBlanks(std::string_view s);

// Upper-casing of keys, patterns and duplicate tests: only a-z change.
std::string upperAscii(std::string s);

// True when a file exists, whatever the case of its name's letters (the folder is taken as is).
bool fileExistsAnyCase(const std::string& path);

// Makes a file's name durable after it was created or renamed outside the engine (a sync of
// its folder).
void syncFolderOf(const std::string& path);

}  // namespace xbase
