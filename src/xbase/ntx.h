// One NTX index file: a B-tree of fixed-length keys in 1024-byte pages.
#pragma once

#include "xbase/bytes.h"
#include "xbase/file.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <string>
#include <sys/uio.h>
#include <vector>

namespace xbase::detail {

constexpr uint32_t kPage = 1024;

struct NtxParams {
    uint16_t type = 0x0006;
    int keyLength = 1;
    int decimals = 0;
    int maxItems = 0;  // 0: by the formula for the key length
    int halfPage = 0;
    std::string expression;
    std::string forExpression;
    bool unique = false;
    bool descending = false;
};

// The maximum keys per page for a key length, as Clipper-family tools compute it.
int ntxMaxItems(int keyLength);

// Room of at least kLargeRoom bytes for a bulk build, in whole huge pages where the system
// gives them: the first touch of fresh memory costs a fault for every small page, which for
// the keys of a large table costs more than making them. Throws std::bad_alloc.
constexpr size_t kLargeRoom = size_t(1) << 20;
void* takeLargeRoom(size_t bytes);
void giveLargeRoom(void* p, size_t bytes) noexcept;

// Room taken without filling it: the keys of a bulk build are written over at once, and zeros
// written first would cost a pass over fresh memory.
template <class T>
struct UnfilledAllocator : std::allocator<T> {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = UnfilledAllocator<U>;
    };
    UnfilledAllocator() = default;
    template <class U>
    UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    T* allocate(size_t n) {
        if (n * sizeof(T) >= kLargeRoom) return static_cast<T*>(takeLargeRoom(n * sizeof(T)));
        return std::allocator<T>::allocate(n);
    }
    void deallocate(T* p, size_t n) noexcept {
        if (n * sizeof(T) >= kLargeRoom) return giveLargeRoom(p, n * sizeof(T));
        std::allocator<T>::deallocate(p, n);
    }
};
using KeyBytes = std::vector<uint8_t, UnfilledAllocator<uint8_t>>;

// Keys to be written by a bulk build: keyLength bytes each, with their record numbers, in
// record order. They are sorted here (stably, so equal keys keep record order).
struct KeyList {
    int keyLength = 0;
    KeyBytes keys;
    std::vector<uint32_t> recnos;
    void add(const uint8_t* key, uint32_t recno) {
        keys.insert(keys.end(), key, key + keyLength);
        recnos.push_back(recno);
    }
    size_t size() const { return recnos.size(); }
};

// What the marks of a clean close remember of the table: its record count and its file's
// size and time of last change; beside them, its count of deleted records where it is known
// (-1: not), which the next open takes from there instead of reading every record.
struct TableState {
    uint32_t count = 0;
    FileStamp file;
    int64_t deleted = -1;
};

class Ntx {
public:
    static constexpr int kMaxDepth = 64;

    // A position on one entry: the pages from the root down; idx is the child taken in the
    // pages above and the entry in the last page.
    struct Cursor {
        int depth = 0;
        uint32_t page[kMaxDepth];
        int idx[kMaxDepth];
    };

    // Writes a new index file from the keys and opens it (exclusively).
    static std::unique_ptr<Ntx> create(const std::string& path, const NtxParams& params, const KeyList& keys);
    // Opens an existing index file; throws Error when it is no index or damaged.
    explicit Ntx(const std::string& path);
    ~Ntx();

    const std::string& path() const { return file_->path(); }
    const NtxParams& params() const { return params_; }
    int keyLength() const { return params_.keyLength; }
    bool descending() const { return params_.descending; }
    bool unique() const { return params_.unique; }
    bool sortsRecno() const { return (params_.type & 0x0100) != 0; }
    bool hasFor() const { return (params_.type & 0x0001) != 0; }
    uint64_t generation() const { return generation_; }
    uint64_t entryBound() const;  // no walk can see more entries than this

    // Navigation; each returns false when no entry is there (the cursor is then empty).
    bool first(Cursor& c) const;
    bool last(Cursor& c) const;
    bool next(Cursor& c) const;
    bool prev(Cursor& c) const;
    // The first entry whose key's first n bytes are not before key (in the order's direction).
    bool lowerBound(Cursor& c, const uint8_t* key, size_t n) const;
    // The first entry that sorts after (key, recno) where a new entry would go.
    bool upperBound(Cursor& c, const uint8_t* key, uint32_t recno) const;
    // The entry of record recno with this key.
    bool find(Cursor& c, const uint8_t* key, uint32_t recno) const;
    // The entry of record recno, by walking every key (for orders whose keys cannot be built).
    bool findByWalk(Cursor& c, uint32_t recno) const;

    uint32_t recno(const Cursor& c) const;
    const uint8_t* key(const Cursor& c) const;

    // Moves on from c's entry through the following entries until accept(key, recno) is true
    // (c is then on that entry) or the order ends (false). Reads each page once.
    template <class Accept>
    bool scanForward(Cursor& c, Accept&& accept) const {
        bool ok = next(c);
        uint64_t bound = entryBound();
        for (uint64_t steps = 0; ok;) {
            PageView v = view(c.page[c.depth - 1]);
            int i = c.idx[c.depth - 1];
            if (isLeaf(v)) {
                for (; i < v.n; ++i, ++steps)
                    if (accept(keyOf(v, i), recnoOf(v, i))) {
                        c.idx[c.depth - 1] = i;
                        return true;
                    }
                c.idx[c.depth - 1] = v.n - 1;
            } else {
                ++steps;
                if (accept(keyOf(v, i), recnoOf(v, i))) return true;
            }
            if (steps > bound) damaged("Schleife in der Schlüsselfolge");
            ok = next(c);
        }
        return false;
    }

    // Key order comparison of the first n bytes in the order's direction.
    int compare(const uint8_t* a, const uint8_t* b, size_t n) const;

    void insert(const uint8_t* key, uint32_t recno);
    bool remove(const uint8_t* key, uint32_t recno);
    // Rewrites the whole file from the keys (bulk build), keeping the header's settings. Where
    // the file must grow, the new room is taken first: on a full disk the old tree stays.
    void rebuild(const KeyList& keys);

    // ---- whether the file can be trusted at open ----
    // The header's unused tail (zero in files of other tools, which neither read nor keep it)
    // holds this program's marks. Bytes 1008-1023: "QV", a byte that is 1 from the first
    // change of a session until the file is closed cleanly (2 once damage was met in it), the
    // marks' form (1), and, written at that close, the table's record count, the file's size
    // in pages and the header's change counter. Bytes 992-1007, written at the same close: the table file's time of
    // last change (seconds, nanoseconds) and size, so that a table changed or replaced by
    // another tool is seen even where it kept its record count.
    //
    // True when the file must be compared with its table before it is used: it has no clean
    // marks of this program (another tool wrote it, and may have changed its table since), a
    // session of changes did not end cleanly, the table, the file or its change counter moved
    // on since the clean close, or the marks are of the older form without the table's state.
    // Only a file this program wrote or compared carries the marks of a clean close.
    bool needsCheck(const TableState& table) const;
    // True when the file holds exactly these keys (each with its record number, in key
    // order) in a tree that can be walked. Reads only; damage gives false.
    bool holdsExactly(const KeyList& keys) const;
    // Reads the file in file order with the system call, through one buffer (its mapping
    // stays untouched), and throws Error (damaged) unless every page of the tree is sound on
    // its own (key count, item slots, record numbers from 1 to records, child pointers inside
    // the file) and the tree reaches each page from the root once. Keys and the table's
    // records are not read: a page of junk anywhere in the tree is found at the cost of
    // reading the file.
    void checkPages(uint32_t records) const;
    // Marks a session of changes as begun (the first change does this too); the table calls
    // it before it changes itself, so a break between the two is seen at the next open.
    void beginSession();
    // The clean close: the marks say the file agrees with the table as it is now. Nothing is
    // written after a change that broke off, nor to a file that was not changed and whose
    // marks say so already (or that has no clean marks to bring up to date).
    void seal(const TableState& table);
    // Writes the marks of a clean close now (after a check that found the file sound).
    void stamp(const TableState& table);
    // The table's count of deleted records as the marks of the last clean close keep it, or -1
    // where they keep none. It is the table's while needsCheck is false.
    int64_t keptDeleted() const;
    // Before a deletion mark of the table changes: the marks keep no count of deleted records
    // from now on (until the next clean close), so a break after the change cannot leave one
    // that is out of date.
    void forgetDeleted();
    // Damage was met: the file keeps the mark of changes under way, so that its next attach
    // compares it with the table.
    void markBroken();
    // Whether the file carries that mark of damage met (the byte after "QV" is 2).
    bool damageMarked() const;
    static constexpr uint8_t kDamageMet = 2;
    // Writes every change so far to the disk.
    void sync() { file_->sync(); }
    File& file() { return *file_; }
    bool readOnly() const { return file_->readOnly(); }

    [[noreturn]] void damaged(const std::string& why) const;

private:
    struct PageView {
        const uint8_t* p;
        int n;
        uint16_t slot(int i) const { return rd16(p + 2 + 2 * i); }
    };
    struct Node;

    explicit Ntx(std::unique_ptr<File> file);
    void load();
    using Marks = std::array<uint8_t, kPage - 992>;
    // The header's bytes from the table's marks on (992-1023), as the file holds them; read
    // again only after the file changed.
    const Marks& marksNow() const;
    PageView view(uint32_t off) const;
    // The item of entry i (slots are checked as they are used, not all at every visit).
    const uint8_t* itemAt(const PageView& v, int i) const {
        uint32_t s = v.slot(i);
        if (s < 2 || s + uint32_t(itemSize_) > kPage) damaged("ungültiger Eintrag in einer Seite");
        return v.p + s;
    }
    uint32_t childOf(const PageView& v, int i) const;
    uint32_t recnoOf(const PageView& v, int i) const;
    const uint8_t* keyOf(const PageView& v, int i) const { return itemAt(v, i) + 8; }
    bool insertInLeaf(uint32_t off, int pos, const uint8_t* key, uint32_t recno);
    void removeInLeaf(uint32_t off, int pos);
    bool isLeaf(const PageView& v) const;
    bool slotsSound() const;
    bool slotTableSound(const uint8_t* p) const;
    bool pageSound(const uint8_t* p, uint32_t records) const;
    void push(Cursor& c, uint32_t off, int idx) const;
    template <class After>
    void descend(Cursor& c, After&& after) const;
    void descendAfter(Cursor& c, const uint8_t* key, uint32_t recno) const;
    void descendLeft(Cursor& c, uint32_t off) const;
    void descendRight(Cursor& c, uint32_t off) const;
    bool normaliseForward(Cursor& c) const;
    bool normaliseBackward(Cursor& c) const;

    Node decode(uint32_t off) const;
    void decodeInto(Node& n, uint32_t off) const;
    void writeNode(const Node& n);
    void writePage(uint32_t off, int n, const uint32_t* children, const uint32_t* recnos, const uint8_t* keys);
    uint32_t allocPage(int n, const uint32_t* children, const uint32_t* recnos, const uint8_t* keys);
    void freePage(uint32_t off);
    void reservePages(int pages);
    void touch();
    // Changes inside the file are gathered page by page in a small buffer of the index (reads
    // see them there) and written at the end of each command, runs of neighbouring pages in
    // one call: a split costs a few writes, not one per changed piece. Growth of the file is
    // written at once (a full disk must refuse it before the tree changes).
    const uint8_t* pageAt(uint32_t off) const;
    // The page at off in the buffer, with its bytes from the file when keep (else to be
    // written whole).
    uint8_t* stagePage(uint32_t off, bool keep);
    struct Staged;
    Staged& stage(uint32_t off, bool keep, uint32_t lo, uint32_t hi);
    void put(uint64_t at, const void* bytes, size_t n);
    void commit();
    template <class Change>
    void command(Change&& change);
    void writeHeaderWords();
    void writeMarks(bool open, const TableState& table);
    void insertKey(const uint8_t* key, uint32_t recno);
    void splitInsert(Cursor& c, const uint8_t* key, uint32_t recno);
    void removeAt(Cursor& c);
    uint32_t toPointer(uint32_t off) const { return (params_.type & 0x0200) ? off / kPage : off; }
    uint32_t fromPointer(uint32_t ptr) const { return (params_.type & 0x0200) ? ptr * kPage : ptr; }

    std::unique_ptr<File> file_;
    NtxParams params_;
    int itemSize_ = 0;
    uint16_t version_ = 0;
    uint32_t root_ = 0;
    uint32_t nextFree_ = 0;
    uint32_t spare_ = 0;  // free pages at the head of the list that this session put there
    bool touched_ = false;
    bool broken_ = false;  // a change stopped halfway: the tree may not agree with the table
    uint64_t generation_ = 0;
    mutable Marks marks_{};
    mutable uint64_t marksState_ = 0;  // the file's state when marks_ was read; 0: never
    std::unique_ptr<Node> work_;       // buffers reused by insert
    struct Staged {
        uint32_t off = 0;
        uint32_t lo = 0, hi = 0;  // the changed bytes of the page
        std::unique_ptr<uint8_t[]> bytes;
    };
    std::vector<Staged> staged_;  // the first stagedCount_ are in use; the rest wait for reuse
    size_t stagedCount_ = 0;
    std::vector<iovec> run_;  // commit's list of pieces, kept for reuse
};

// The complete bytes of an index file holding the keys (sorted here).
std::string ntxImage(const NtxParams& params, KeyList keys);

}  // namespace xbase::detail
