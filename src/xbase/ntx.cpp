#include "xbase/ntx.h"

#include "xbase/bytes.h"
#include "xbase/ntx_sort.h"
#include "xbase/xbase.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <new>
#include <sys/mman.h>
#include <sys/uio.h>

namespace xbase::detail {

namespace {

// This program's marks in the header's unused tail (see ntx.h): the table file's state at
// the last clean close, then "QV", the open byte, the marks' form, the table's record count,
// the file's pages and the header's change counter.
constexpr uint32_t kTableMarks = 992;
constexpr uint32_t kMarks = 1008;
constexpr size_t kMarksSize = 16;
constexpr uint8_t kMarksForm = 1;
// The last two bytes of the marks: the count of deleted records plus one, 0 where none is kept
// (unknown, or more than two bytes hold).
constexpr size_t kDeletedAt = kPage - 2 - kTableMarks;

void setOpenMark(uint8_t* header) {
    std::memset(header + kTableMarks, 0, kPage - kTableMarks);
    header[kMarks] = 'Q';
    header[kMarks + 1] = 'V';
    header[kMarks + 2] = 1;
    header[kMarks + 3] = kMarksForm;
}

// Layout of a page with slots in their first order.
uint16_t firstSlot(int maxItems) { return uint16_t(2 * (maxItems + 2)); }

}  // namespace

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
size_t wholeHugePages(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* takeLargeRoom(size_t bytes) {
    const size_t len = wholeHugePages(bytes);
    // Taken a huge page larger, then cut to a huge page's boundary on both sides.
    void* got = ::mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (got == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t from = reinterpret_cast<uintptr_t>(got);
    const uintptr_t at = (from + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (at > from) ::munmap(got, at - from);
    if (from + kHugePage > at) ::munmap(reinterpret_cast<void*>(at + len), from + kHugePage - at);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(at), len, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(at);
}

void giveLargeRoom(void* p, size_t bytes) noexcept { ::munmap(p, wholeHugePages(bytes)); }

int ntxMaxItems(int keyLength) {
    int m = 1022 / (keyLength + 10) - 1;
    if (m % 2 == 1 && m > 2) --m;
    return m;
}

// A page decoded for a change: n entries with n + 1 children.
struct Ntx::Node {
    uint32_t off = 0;
    int kl = 0;
    std::vector<uint32_t> child;  // n + 1
    std::vector<uint32_t> recno;  // n
    std::vector<uint8_t> keys;    // n * kl
    int n() const { return int(recno.size()); }
    const uint8_t* key(int i) const { return keys.data() + size_t(i) * size_t(kl); }
    void insertEntry(int i, uint32_t leftChild, uint32_t rec, const uint8_t* k) {
        child.insert(child.begin() + i, leftChild);
        recno.insert(recno.begin() + i, rec);
        keys.insert(keys.begin() + ptrdiff_t(i) * kl, k, k + kl);
    }
    // Removes entry i together with the child to its left.
    void eraseEntry(int i) {
        child.erase(child.begin() + i);
        recno.erase(recno.begin() + i);
        keys.erase(keys.begin() + ptrdiff_t(i) * kl, keys.begin() + ptrdiff_t(i + 1) * kl);
    }
};

namespace {

// Writes a page in its first slot order: entry i in slot i, the right-most child in slot n.
void encodePage(uint8_t* page, int maxItems, int keyLength, int n, const uint32_t* children, const uint32_t* recnos,
                const uint8_t* keys, uint32_t (*ptr)(uint32_t, bool), bool large) {
    std::memset(page, 0, kPage);
    int itemSize = keyLength + 8;
    uint16_t base = firstSlot(maxItems);
    wr16(page, uint32_t(n));
    for (int i = 0; i <= maxItems; ++i) wr16(page + 2 + 2 * i, base + uint32_t(i * itemSize));
    for (int i = 0; i < n; ++i) {
        uint8_t* it = page + base + i * itemSize;
        wr32(it, ptr(children[i], large));
        wr32(it + 4, recnos[i]);
        std::memcpy(it + 8, keys + size_t(i) * size_t(keyLength), size_t(keyLength));
    }
    wr32(page + base + n * itemSize, ptr(children[n], large));
}

uint32_t toPtr(uint32_t off, bool large) { return large ? off / kPage : off; }

}  // namespace

namespace {

// A bulk build hands its file out in pieces of this size, in file order: the keys are read
// once and each piece is written while it is still in the cache.
constexpr size_t kPiece = 256 * 1024;

// The key counts of the pages of one level of m entries, when more than a page holds: full
// pages with one key promoted after each; the last page, when short, shares with its left
// neighbour so that no page but the root holds fewer than half. The first page keeps one
// slot free: a new record's blank key goes there and leaves again at once, which in full
// pages would split and join a page on every level.
std::vector<size_t> levelSizes(size_t m, int maxItems, int half) {
    std::vector<size_t> sizes;
    size_t i = 0;
    while (m - i > size_t(maxItems)) {
        size_t take = sizes.empty() ? size_t(maxItems - 1) : size_t(maxItems);
        sizes.push_back(take);
        i += take + 1;
    }
    sizes.push_back(m - i);
    if (sizes.size() > 1 && sizes.back() < size_t(half)) {
        size_t both = sizes[sizes.size() - 2] + sizes.back();
        sizes[sizes.size() - 2] = (both + 1) / 2;
        sizes.back() = both - (both + 1) / 2;
    }
    return sizes;
}

// The size of the file that a bulk build of n keys makes.
uint64_t bulkSize(size_t n, int maxItems, int half) {
    uint64_t pages = 1;  // the header
    for (size_t m = n;;) {
        if (m <= size_t(maxItems)) return (pages + 1) * kPage;
        const size_t count = levelSizes(m, maxItems, half).size();
        pages += count;
        m = count - 1;
    }
}

// Starts the disk's writing of a bulk build's pieces as they come, a few megabytes at a time:
// the sync at the end of the command then finds most of the file written, and the disk has
// worked while the next pieces were made.
class WritebackAhead {
public:
    explicit WritebackAhead(File& file) : file_(file) {}
    void wrote(uint64_t off, size_t n) {
        if (off != to_) {
            start();
            from_ = off;
        }
        to_ = off + n;
        if (to_ - from_ >= kRun) start();
    }
    // The rest, the header (written last) with it.
    void finish() {
        start();
        file_.startWriteback(0, kPage);
    }

private:
    static constexpr uint64_t kRun = uint64_t(4) << 20;
    void start() {
        if (to_ > from_) file_.startWriteback(from_, to_ - from_);
        from_ = to_;
    }
    File& file_;
    uint64_t from_ = 0, to_ = 0;
};

// Builds the file of the keys page by page. start(size) learns the file's size first; then
// sink(offset, bytes, n) gets it in pieces of whole pages, in file order from page 1 on, the
// header page last, at offset 0.
template <class Start, class Sink>
void buildPages(const std::string& path, const NtxParams& p, const KeyList& keys, Start&& start, Sink&& sink) {
    const int kl = p.keyLength;
    const int maxItems = p.maxItems;
    const int half = p.halfPage;
    const bool large = (p.type & 0x0200) != 0;
    // One level: entries (indexes into the key list) and their children (entries + 1). The
    // first level's room is kept from build to build, as fresh memory costs more than the build.
    static thread_local std::vector<uint32_t> entries, children;
    sortedEntries(p, keys, entries);
    children.assign(entries.size() + 1, 0);
    const uint64_t size = bulkSize(entries.size(), maxItems, half);
    if (size > UINT32_MAX) throw Error(path, "Die Indexdatei \"" + path + "\" würde zu groß (mehr als 4 GB).");
    start(size);

    // Kept from build to build: a fresh buffer would cost its pages again each time.
    static thread_local std::vector<uint8_t> piece(kPiece);
    uint64_t pieceStart = kPage;  // file offset of piece[0]
    size_t used = 0;
    uint64_t end = kPage;  // the next page's offset
    auto emit = [&]() {
        if (used > 0) sink(pieceStart, piece.data(), used);
        pieceStart += used;
        used = 0;
    };
    const uint16_t base = firstSlot(maxItems);
    const int itemSize = kl + 8;
    // The next page holds entries [from, from + n) with their children.
    auto addPage = [&](size_t from, int n) {
        if (used == piece.size()) emit();
        uint8_t* page = piece.data() + used;
        std::memset(page, 0, kPage);
        wr16(page, uint32_t(n));
        for (int i = 0; i <= maxItems; ++i) wr16(page + 2 + 2 * i, base + uint32_t(i * itemSize));
        for (int i = 0; i < n; ++i) {
            const uint32_t e = entries[from + size_t(i)];
            uint8_t* it = page + base + i * itemSize;
            wr32(it, toPtr(children[from + size_t(i)], large));
            wr32(it + 4, keys.recnos[e]);
            std::memcpy(it + 8, keys.keys.data() + size_t(e) * size_t(kl), size_t(kl));
        }
        wr32(page + base + n * itemSize, toPtr(children[from + size_t(n)], large));
        used += kPage;
        const uint64_t off = end;
        end += kPage;
        return uint32_t(off);
    };
    uint32_t root = 0;
    for (;;) {
        size_t m = entries.size();
        if (m <= size_t(maxItems)) {
            root = addPage(0, int(m));
            break;
        }
        const std::vector<size_t> sizes = levelSizes(m, maxItems, half);
        std::vector<uint32_t> upEntries, upChildren;
        upEntries.reserve(sizes.size());
        upChildren.reserve(sizes.size());
        size_t from = 0;
        for (size_t s = 0; s < sizes.size(); ++s) {
            upChildren.push_back(addPage(from, int(sizes[s])));
            from += sizes[s];
            if (s + 1 < sizes.size()) upEntries.push_back(entries[from++]);
        }
        // Copied, not swapped: the first level's room stays for the next build.
        entries.assign(upEntries.begin(), upEntries.end());
        children.assign(upChildren.begin(), upChildren.end());
    }
    emit();

    uint8_t h[kPage] = {};
    wr16(h, p.type);
    wr16(h + 2, 1);
    wr32(h + 4, toPtr(root, large));
    wr32(h + 8, 0);
    wr16(h + 12, uint32_t(kl + 8));
    wr16(h + 14, uint32_t(kl));
    wr16(h + 16, uint32_t(p.decimals));
    wr16(h + 18, uint32_t(maxItems));
    wr16(h + 20, uint32_t(half));
    std::memcpy(h + 22, p.expression.data(), std::min<size_t>(p.expression.size(), 255));
    h[278] = p.unique ? 1 : 0;
    h[280] = p.descending ? 1 : 0;
    if (p.type & 0x0001) std::memcpy(h + 282, p.forExpression.data(), std::min<size_t>(p.forExpression.size(), 255));
    sink(0, h, kPage);
}

}  // namespace

std::string ntxImage(const NtxParams& p, KeyList keys) {
    std::string out;
    buildPages(
        "", p, keys, [&](uint64_t size) { out.reserve(size_t(size)); },
        [&](uint64_t off, const uint8_t* bytes, size_t n) {
            if (out.size() < off + n) out.resize(off + n);
            std::memcpy(out.data() + off, bytes, n);
        });
    return out;
}

std::unique_ptr<Ntx> Ntx::create(const std::string& path, const NtxParams& paramsIn, const KeyList& keys) {
    NtxParams p = paramsIn;
    if (p.maxItems == 0) {
        p.maxItems = ntxMaxItems(p.keyLength);
        p.halfPage = p.maxItems / 2;
    }
    // An existing file is written over and cut to size at the end rather than emptied first:
    // its blocks and cached pages are used again. Its header goes first, so that a build
    // broken off leaves no header of the old tree over the new pages.
    auto file = std::make_unique<File>(path, File::Mode::CreateOver);
    if (file->size() > 0) {
        const uint8_t blank[kPage] = {};
        file->write(0, blank, kPage);
    }
    WritebackAhead ahead(*file);
    uint64_t size = 0;
    buildPages(
        path, p, keys, [&](uint64_t total) { size = total; },
        [&](uint64_t off, const uint8_t* bytes, size_t n) {
            if (off > 0) {
                file->writeLarge(off, bytes, n);
                ahead.wrote(off, n);
                return;
            }
            // Open until the clean close: a write broken off shows at the next open.
            uint8_t h[kPage];
            std::memcpy(h, bytes, kPage);
            setOpenMark(h);
            file->write(0, h, kPage);
        });
    if (file->size() > size) file->truncate(size);
    ahead.finish();
    std::unique_ptr<Ntx> ntx(new Ntx(std::move(file)));
    ntx->touched_ = true;
    return ntx;
}

Ntx::Ntx(const std::string& path)
    : file_(std::make_unique<File>(path, File::Mode::OpenExisting)), work_(std::make_unique<Node>()) {
    load();
}

Ntx::Ntx(std::unique_ptr<File> file) : file_(std::move(file)), work_(std::make_unique<Node>()) { load(); }

Ntx::~Ntx() = default;

void Ntx::damaged(const std::string& why) const {
    throw Error(path(), "Die Indexdatei \"" + path() + "\" ist beschädigt (" + why + ").", Error::Kind::Damaged);
}

void Ntx::load() {
    if (file_->size() < 2 * kPage) damaged("zu kurz");
    // Header and root page come through view: an open touches no page of the mapping, and the
    // first uses of both find them at hand.
    const uint8_t* h = file_->view(0, kPage);
    uint16_t type = rd16(h);
    bool known = type == 0x0003 || ((type & 0x0006) == 0x0006 && (type & ~0x87FF) == 0);
    if (!known || (type & 0x8000)) damaged("unbekannte Kennung");
    params_.type = type;
    itemSize_ = rd16(h + 12);
    params_.keyLength = rd16(h + 14);
    params_.decimals = rd16(h + 16);
    params_.maxItems = rd16(h + 18);
    params_.halfPage = rd16(h + 20);
    version_ = rd16(h + 2);
    root_ = fromPointer(rd32(h + 4));
    nextFree_ = fromPointer(rd32(h + 8));
    if (params_.keyLength < 1 || params_.keyLength > 256 || itemSize_ != params_.keyLength + 8)
        damaged("ungültige Schlüssellänge");
    if (params_.maxItems < 2 || params_.halfPage < 1 || params_.halfPage > params_.maxItems ||
        uint32_t(firstSlot(params_.maxItems)) + uint32_t(params_.maxItems + 1) * uint32_t(itemSize_) > kPage)
        damaged("ungültige Seitenaufteilung");
    if (h[22] < 0x20) damaged("kein Schlüsselausdruck");
    auto text = [&](size_t off, size_t max) {
        size_t n = 0;
        while (n < max && h[off + n] != 0) ++n;
        return std::string(reinterpret_cast<const char*>(h + off), n);
    };
    params_.expression = text(22, 256);
    params_.unique = h[278] != 0;
    params_.descending = h[280] != 0;
    if (type & 0x0001) params_.forExpression = text(282, 256);
    if (root_ < kPage || root_ % kPage != 0 || uint64_t(root_) + kPage > file_->size())
        damaged("ungültige Wurzelseite");
    if (rd16(file_->view(root_, kPage)) > params_.maxItems) damaged("zu viele Schlüssel auf einer Seite");
}

const Ntx::Marks& Ntx::marksNow() const {
    if (marksState_ != file_->state()) {
        std::memcpy(marks_.data(), file_->view(0, kPage) + 992, marks_.size());
        marksState_ = file_->state();
    }
    return marks_;
}

uint64_t Ntx::entryBound() const { return (file_->size() / kPage) * uint64_t(params_.maxItems) + 1; }

Ntx::PageView Ntx::view(uint32_t off) const {
    if (off < kPage || off % kPage != 0 || uint64_t(off) + kPage > file_->size())
        damaged("Seitenverweis außerhalb der Datei");
    PageView v{pageAt(off), 0};
    v.n = rd16(v.p);
    if (v.n > params_.maxItems) damaged("zu viele Schlüssel auf einer Seite");
    return v;
}

uint32_t Ntx::childOf(const PageView& v, int i) const { return fromPointer(rd32(itemAt(v, i))); }
uint32_t Ntx::recnoOf(const PageView& v, int i) const { return rd32(itemAt(v, i) + 4); }
bool Ntx::isLeaf(const PageView& v) const { return rd32(itemAt(v, 0)) == 0; }

void Ntx::push(Cursor& c, uint32_t off, int idx) const {
    if (c.depth >= kMaxDepth) damaged("Baum zu tief oder zyklisch");
    c.page[c.depth] = off;
    c.idx[c.depth] = idx;
    ++c.depth;
}

void Ntx::descendLeft(Cursor& c, uint32_t off) const {
    for (;;) {
        PageView v = view(off);
        push(c, off, 0);
        if (isLeaf(v)) return;
        off = childOf(v, 0);
    }
}

void Ntx::descendRight(Cursor& c, uint32_t off) const {
    for (;;) {
        PageView v = view(off);
        if (isLeaf(v)) {
            push(c, off, v.n - 1);
            return;
        }
        push(c, off, v.n);
        off = childOf(v, v.n);
    }
}

// Above the last page idx is the child taken; going forward, the entry after child i is i.
bool Ntx::normaliseForward(Cursor& c) const {
    while (c.depth > 0 && c.idx[c.depth - 1] >= view(c.page[c.depth - 1]).n) --c.depth;
    return c.depth > 0;
}

// Going backward, the entry before child i is i - 1.
bool Ntx::normaliseBackward(Cursor& c) const {
    while (c.depth > 0 && c.idx[c.depth - 1] < 0) {
        --c.depth;
        if (c.depth > 0) c.idx[c.depth - 1] -= 1;
    }
    return c.depth > 0;
}

bool Ntx::first(Cursor& c) const {
    c.depth = 0;
    descendLeft(c, root_);
    return normaliseForward(c);
}

bool Ntx::last(Cursor& c) const {
    c.depth = 0;
    descendRight(c, root_);
    return normaliseBackward(c);
}

bool Ntx::next(Cursor& c) const {
    if (c.depth == 0) return false;
    PageView v = view(c.page[c.depth - 1]);
    int i = c.idx[c.depth - 1];
    c.idx[c.depth - 1] = i + 1;
    if (!isLeaf(v)) descendLeft(c, childOf(v, i + 1));
    return normaliseForward(c);
}

bool Ntx::prev(Cursor& c) const {
    if (c.depth == 0) return false;
    PageView v = view(c.page[c.depth - 1]);
    int i = c.idx[c.depth - 1];
    if (!isLeaf(v)) {
        descendRight(c, childOf(v, i));
    } else {
        c.idx[c.depth - 1] = i - 1;
    }
    return normaliseBackward(c);
}

uint32_t Ntx::recno(const Cursor& c) const {
    PageView v = view(c.page[c.depth - 1]);
    return recnoOf(v, c.idx[c.depth - 1]);
}

const uint8_t* Ntx::key(const Cursor& c) const {
    PageView v = view(c.page[c.depth - 1]);
    return keyOf(v, c.idx[c.depth - 1]);
}

int Ntx::compare(const uint8_t* a, const uint8_t* b, size_t n) const {
    int r = std::memcmp(a, b, n);
    return params_.descending ? -r : r;
}

// The path from the root to a leaf where the sought place is: in each page, a binary search
// for the first entry that after(page, i) puts after it, and down the child to its left.
template <class After>
void Ntx::descend(Cursor& c, After&& after) const {
    c.depth = 0;
    uint32_t off = root_;
    for (;;) {
        PageView v = view(off);
        int lo = 0, hi = v.n;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (after(v, mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        push(c, off, lo);
        if (isLeaf(v)) return;
        off = childOf(v, lo);
    }
}

// Where a new entry (key, recno) goes: after the keys equal to it, or, where the order sorts
// equal keys by record number, before those of higher numbers.
void Ntx::descendAfter(Cursor& c, const uint8_t* key, uint32_t rec) const {
    const size_t n = size_t(params_.keyLength);
    const bool byRecno = sortsRecno();
    descend(c, [&](const PageView& v, int i) {
        int r = compare(keyOf(v, i), key, n);
        return r > 0 || (r == 0 && byRecno && recnoOf(v, i) > rec);
    });
}

bool Ntx::lowerBound(Cursor& c, const uint8_t* key, size_t n) const {
    n = std::min(n, size_t(params_.keyLength));
    descend(c, [&](const PageView& v, int i) { return compare(keyOf(v, i), key, n) >= 0; });
    return normaliseForward(c);
}

bool Ntx::upperBound(Cursor& c, const uint8_t* key, uint32_t rec) const {
    descendAfter(c, key, rec);
    return normaliseForward(c);
}

bool Ntx::find(Cursor& c, const uint8_t* key, uint32_t rec) const {
    size_t n = size_t(params_.keyLength);
    if (!lowerBound(c, key, n)) return false;
    // Equal keys need not be in record order: look through the whole run.
    uint64_t bound = entryBound();
    for (uint64_t steps = 0; steps < bound; ++steps) {
        PageView v = view(c.page[c.depth - 1]);
        int i = c.idx[c.depth - 1];
        if (std::memcmp(keyOf(v, i), key, n) != 0) return false;
        if (recnoOf(v, i) == rec) return true;
        if (!next(c)) return false;
    }
    damaged("Schleife in der Schlüsselfolge");
}

bool Ntx::findByWalk(Cursor& c, uint32_t rec) const {
    uint64_t bound = entryBound();
    bool ok = first(c);
    for (uint64_t steps = 0; ok; ++steps) {
        if (steps > bound) damaged("Schleife in der Schlüsselfolge");
        if (recno(c) == rec) return true;
        ok = next(c);
    }
    return false;
}

// ---- changes ----

Ntx::Node Ntx::decode(uint32_t off) const {
    Node n;
    decodeInto(n, off);
    return n;
}

// Decodes into n, reusing its buffers.
void Ntx::decodeInto(Node& n, uint32_t off) const {
    PageView v = view(off);
    n.off = off;
    n.kl = params_.keyLength;
    n.child.resize(size_t(v.n) + 1);
    n.recno.resize(size_t(v.n));
    n.keys.resize(size_t(v.n) * size_t(n.kl));
    for (int i = 0; i < v.n; ++i) {
        n.child[size_t(i)] = childOf(v, i);
        n.recno[size_t(i)] = recnoOf(v, i);
        std::memcpy(n.keys.data() + size_t(i) * size_t(n.kl), keyOf(v, i), size_t(n.kl));
    }
    n.child[size_t(v.n)] = childOf(v, v.n);
}

void Ntx::writeNode(const Node& n) { writePage(n.off, n.n(), n.child.data(), n.recno.data(), n.keys.data()); }

void Ntx::writePage(uint32_t off, int n, const uint32_t* children, const uint32_t* recnos, const uint8_t* keys) {
    file_->requireWritable();
    const bool inside = uint64_t(off) + kPage <= file_->size();
    uint8_t page[kPage];
    // A page inside the file is made in its place in the buffer: what it held before is not
    // read at all.
    uint8_t* to = inside ? stagePage(off, false) : page;
    encodePage(to, params_.maxItems, params_.keyLength, n, children, recnos, keys, toPtr, (params_.type & 0x0200) != 0);
    if (!inside) put(off, page, kPage);
}

const uint8_t* Ntx::pageAt(uint32_t off) const {
    for (size_t i = 0; i < stagedCount_; ++i)
        if (staged_[i].off == off) return staged_[i].bytes.get();
    return file_->view(off, kPage);
}

uint8_t* Ntx::stagePage(uint32_t off, bool keep) { return stage(off, keep, 0, kPage).bytes.get(); }

// The buffer's copy of the page at off, with [lo, hi) marked as changed.
Ntx::Staged& Ntx::stage(uint32_t off, bool keep, uint32_t lo, uint32_t hi) {
    for (size_t i = 0; i < stagedCount_; ++i) {
        Staged& s = staged_[i];
        if (s.off != off) continue;
        s.lo = std::min(s.lo, lo);
        s.hi = std::max(s.hi, hi);
        return s;
    }
    if (stagedCount_ == staged_.size()) staged_.push_back({0, 0, 0, std::make_unique<uint8_t[]>(kPage)});
    Staged& s = staged_[stagedCount_++];
    s.off = off;
    s.lo = lo;
    s.hi = hi;
    if (keep) std::memcpy(s.bytes.get(), file_->view(off, kPage), kPage);
    return s;
}

void Ntx::put(uint64_t at, const void* bytes, size_t n) {
    file_->requireWritable();
    const uint64_t page = at / kPage * kPage;
    if (at + n > file_->size() || at + n > page + kPage) {
        commit();
        file_->write(at, bytes, n);
        return;
    }
    const uint32_t lo = uint32_t(at - page);
    std::memcpy(stage(uint32_t(page), true, lo, lo + uint32_t(n)).bytes.get() + lo, bytes, n);
}

// The changed part of each gathered page in file order, each run of neighbouring parts in one
// write: only what changed is written, as the pieces were before they were gathered.
void Ntx::commit() {
    if (stagedCount_ == 0) return;
    std::sort(staged_.begin(), staged_.begin() + ptrdiff_t(stagedCount_),
              [](const Staged& a, const Staged& b) { return a.off < b.off; });
    const size_t count = stagedCount_;
    stagedCount_ = 0;  // whatever happens below, the file is what is read from now on
    std::vector<iovec>& run = run_;
    run.clear();
    uint64_t from = 0;
    try {
        for (size_t i = 0; i < count; ++i) {
            const Staged& s = staged_[i];
            if (run.empty()) from = uint64_t(s.off) + s.lo;
            run.push_back({s.bytes.get() + s.lo, size_t(s.hi - s.lo)});
            const bool joins = i + 1 < count && s.hi == kPage && staged_[i + 1].off == s.off + kPage &&
                               staged_[i + 1].lo == 0;
            if (joins) continue;
            file_->writeRun(from, run.data(), int(run.size()));
            run.clear();
        }
    } catch (...) {
        broken_ = true;  // part of the change is missing from the file
        throw;
    }
}

// A change of the tree: what it wrote reaches the file at its end, and also when it breaks
// off (as far as it came, as the unbuffered writes did).
template <class Change>
void Ntx::command(Change&& change) {
    try {
        change();
    } catch (...) {
        try {
            commit();
        } catch (...) {}
        throw;
    }
    commit();
}

void Ntx::writeHeaderWords() {
    uint8_t h[12];
    wr16(h, params_.type);
    wr16(h + 2, version_);
    wr32(h + 4, toPointer(root_));
    wr32(h + 8, toPointer(nextFree_));
    put(0, h, sizeof h);
}

// The first change of a session counts up the header's version, which tells other readers
// to forget pages they keep.
void Ntx::touch() {
    ++generation_;
    beginSession();
}

void Ntx::beginSession() {
    if (touched_) return;
    file_->requireWritable();
    touched_ = true;
    ++version_;
    writeHeaderWords();
    writeMarks(true, {});
}

namespace {
// The bytes 992-1023 of a header with the marks.
std::vector<uint8_t> marksFor(bool open, const TableState& t, uint32_t pages, uint16_t version) {
    std::vector<uint8_t> m(kPage - kTableMarks, 0);
    if (!open) {
        wr64(m.data(), uint64_t(t.file.seconds));
        wr32(m.data() + 8, t.file.nanoseconds);
        wr32(m.data() + 12, uint32_t(t.file.size));
    }
    uint8_t* q = m.data() + (kMarks - kTableMarks);
    q[0] = 'Q';
    q[1] = 'V';
    q[2] = open ? 1 : 0;
    q[3] = kMarksForm;
    if (!open) {
        wr32(q + 4, t.count);
        wr32(q + 8, pages);
        wr16(q + 12, version);
        if (t.deleted >= 0 && t.deleted < 0xFFFF) wr16(m.data() + kDeletedAt, uint16_t(t.deleted + 1));
    }
    return m;
}

bool ownCleanMarks(const uint8_t* m) {
    const uint8_t* q = m + (kMarks - kTableMarks);
    return q[0] == 'Q' && q[1] == 'V' && q[2] == 0 && q[3] == kMarksForm;
}
}  // namespace

void Ntx::writeMarks(bool open, const TableState& table) {
    const std::vector<uint8_t> m = marksFor(open, table, uint32_t(file_->size() / kPage), version_);
    put(kTableMarks, m.data(), m.size());
    commit();
}

void Ntx::seal(const TableState& table) {
    if (broken_ || file_->readOnly()) return;
    if (!touched_) {
        // Unchanged here, but its table may have changed in ways that left its keys alone
        // (a deletion mark): clean marks are brought up to the table's state.
        const Marks& now = marksNow();
        const uint8_t* m = now.data() + (kMarks - kTableMarks);
        if (m[0] != 'Q' || m[1] != 'V' || m[2] != 0) return;
        const std::vector<uint8_t> want = marksFor(false, table, uint32_t(file_->size() / kPage), version_);
        if (std::memcmp(now.data(), want.data(), want.size()) == 0) return;
    }
    writeMarks(false, table);
}

void Ntx::stamp(const TableState& table) {
    if (file_->readOnly()) return;
    writeMarks(false, table);
    touched_ = false;  // a later change opens a new session
}

void Ntx::markBroken() {
    broken_ = true;
    if (file_->readOnly()) return;
    try {
        writeMarks(true, {});
        // Beyond a session under way: damage was met, which the next attach reports as such.
        const uint8_t damage = kDamageMet;
        file_->write(kMarks + 2, &damage, 1);
    } catch (const Error&) {}
}

bool Ntx::damageMarked() const {
    const Marks& now = marksNow();
    const uint8_t* m = now.data() + (kMarks - kTableMarks);
    return m[0] == 'Q' && m[1] == 'V' && m[2] == kDamageMet;
}

bool Ntx::needsCheck(const TableState& table) const {
    const Marks& now = marksNow();
    // Written by another tool, never checked here, or in a session of changes.
    if (!ownCleanMarks(now.data()) || file_->size() % kPage != 0) return true;
    const std::vector<uint8_t> want = marksFor(false, table, uint32_t(file_->size() / kPage), version_);
    return std::memcmp(now.data(), want.data(), kDeletedAt) != 0;
}

int64_t Ntx::keptDeleted() const {
    const Marks& m = marksNow();
    if (!ownCleanMarks(m.data())) return -1;
    return int64_t(rd16(m.data() + kDeletedAt)) - 1;
}

void Ntx::forgetDeleted() {
    if (broken_ || file_->readOnly() || keptDeleted() < 0) return;
    const uint8_t none[2] = {0, 0};
    put(kTableMarks + kDeletedAt, none, sizeof none);
    commit();
}

// Every page reachable from the root has an offset table that is a permutation of its slots:
// a write broken off inside a table can leave one that is not, which reads right but would
// lead the next insert (of this or another tool) to an item in use.
bool Ntx::slotsSound() const {
    const uint64_t pages = file_->size() / kPage;
    std::vector<uint8_t> seen(size_t(pages), 0);
    std::vector<uint32_t> todo{root_};
    while (!todo.empty()) {
        const uint32_t off = todo.back();
        todo.pop_back();
        if (off % kPage != 0 || off / kPage >= pages || seen[off / kPage]++) return false;
        const PageView v = view(off);
        if (!slotTableSound(v.p)) return false;
        if (!isLeaf(v))
            for (int i = 0; i <= v.n; ++i) todo.push_back(childOf(v, i));
    }
    return true;
}

// A page's offset table names each item slot once.
bool Ntx::slotTableSound(const uint8_t* p) const {
    const int m = params_.maxItems;
    const uint32_t base = firstSlot(m);
    uint8_t used[kPage / 2] = {};
    for (int i = 0; i <= m; ++i) {
        const uint32_t s = rd16(p + 2 + 2 * i);
        if (s < base || (s - base) % uint32_t(itemSize_) != 0) return false;
        const uint32_t k = (s - base) / uint32_t(itemSize_);
        if (k > uint32_t(m) || used[k]++) return false;
    }
    return true;
}

// One page on its own: its key count, its offset table, the record numbers of its entries,
// and for a branch, its children pointing at pages inside the file.
bool Ntx::pageSound(const uint8_t* p, uint32_t records) const {
    const int n = rd16(p);
    if (n > params_.maxItems || !slotTableSound(p)) return false;
    auto item = [&](int i) { return p + rd16(p + 2 + 2 * i); };
    const bool leaf = rd32(item(0)) == 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t r = rd32(item(i) + 4);
        if (r == 0 || r > records) return false;
    }
    if (leaf) return true;
    const uint64_t size = file_->size();
    for (int i = 0; i <= n; ++i) {
        const uint32_t off = fromPointer(rd32(item(i)));
        if (off < kPage || off % kPage != 0 || uint64_t(off) + kPage > size) return false;
    }
    return true;
}

void Ntx::checkPages(uint32_t records) const {
    const uint64_t pages = file_->size() / kPage;
    // Per page: 0 unsound, 1 a sound leaf, 2 a sound branch (its children kept in kids).
    std::vector<uint8_t> sound(size_t(pages), 0);
    std::vector<uint32_t> kidsAt(size_t(pages), 0);
    std::vector<uint32_t> kids;
    constexpr uint64_t kRun = 256;
    std::vector<uint8_t> run(size_t(kRun * kPage));
    for (uint64_t first = 1; first < pages; first += kRun) {
        const uint64_t n = std::min(kRun, pages - first);
        file_->readAt(first * kPage, run.data(), size_t(n * kPage));
        for (uint64_t i = 0; i < n; ++i) {
            const uint8_t* p = run.data() + i * kPage;
            if (!pageSound(p, records)) continue;
            const uint8_t* item0 = p + rd16(p + 2);
            if (rd32(item0) == 0) {
                sound[size_t(first + i)] = 1;
                continue;
            }
            sound[size_t(first + i)] = 2;
            kidsAt[size_t(first + i)] = uint32_t(kids.size());
            kids.push_back(uint32_t(rd16(p) + 1));
            for (int k = 0; k <= rd16(p); ++k) kids.push_back(fromPointer(rd32(p + rd16(p + 2 + 2 * k))) / kPage);
        }
    }
    std::vector<uint8_t> seen(size_t(pages), 0);
    std::vector<uint32_t> todo{root_ / kPage};
    while (!todo.empty()) {
        const uint32_t page = todo.back();
        todo.pop_back();
        if (seen[page]++) damaged("eine Seite wird mehrfach erreicht");
        if (sound[page] == 0) damaged("ungültige Seite im Baum");
        if (sound[page] == 2) {
            const uint32_t* k = kids.data() + kidsAt[page];
            todo.insert(todo.end(), k + 1, k + 1 + k[0]);
        }
    }
}

bool Ntx::holdsExactly(const KeyList& keys) const {
    const size_t kl = size_t(params_.keyLength);
    if (keys.keyLength != params_.keyLength) return false;
    std::vector<uint8_t> got;
    std::vector<uint32_t> recs;
    got.reserve(keys.keys.size());
    recs.reserve(keys.size());
    try {
        if (!slotsSound()) return false;
        Cursor c;
        for (bool ok = first(c); ok; ok = next(c)) {
            if (recs.size() >= keys.size()) return false;  // more entries than records
            const uint8_t* k = key(c);
            const uint32_t r = recno(c);
            if (!recs.empty()) {
                int cmp = compare(got.data() + (recs.size() - 1) * kl, k, kl);
                if (cmp > 0) return false;
                if (cmp == 0 && (unique() || (sortsRecno() && recs.back() > r))) return false;
            }
            got.insert(got.end(), k, k + kl);
            recs.push_back(r);
        }
    } catch (const Error&) {
        return false;
    }
    // The keys of the records, by key and then record number (equal keys may lie in any
    // record order in a file that other tools changed).
    auto sorted = [kl](const uint8_t* ks, const std::vector<uint32_t>& rs) {
        std::vector<uint32_t> idx(rs.size());
        std::iota(idx.begin(), idx.end(), 0u);
        std::sort(idx.begin(), idx.end(), [&](uint32_t a, uint32_t b) {
            int c = std::memcmp(ks + a * kl, ks + b * kl, kl);
            return c != 0 ? c < 0 : rs[a] < rs[b];
        });
        return idx;
    };
    const std::vector<uint32_t> want = sorted(keys.keys.data(), keys.recnos);
    if (!unique()) {
        if (recs.size() != keys.size()) return false;
        const std::vector<uint32_t> have = sorted(got.data(), recs);
        for (size_t i = 0; i < want.size(); ++i) {
            if (recs[have[i]] != keys.recnos[want[i]]) return false;
            if (std::memcmp(got.data() + have[i] * kl, keys.keys.data() + size_t(want[i]) * kl, kl) != 0) return false;
        }
        return true;
    }
    // Unique: one entry for each distinct key, on a record that has that key.
    size_t distinct = 0;
    for (size_t i = 0; i < want.size(); ++i)
        if (i == 0 ||
            std::memcmp(keys.keys.data() + size_t(want[i - 1]) * kl, keys.keys.data() + size_t(want[i]) * kl, kl) != 0)
            ++distinct;
    if (recs.size() != distinct) return false;
    if (recs.empty()) return true;
    std::vector<size_t> at(
        size_t(*std::max_element(keys.recnos.begin(), keys.recnos.end(), [](uint32_t a, uint32_t b) { return a < b; }) +
               1),
        SIZE_MAX);
    for (size_t i = 0; i < keys.size(); ++i) at[keys.recnos[i]] = i;
    for (size_t i = 0; i < recs.size(); ++i) {
        if (recs[i] >= at.size() || at[recs[i]] == SIZE_MAX) return false;
        if (std::memcmp(got.data() + i * kl, keys.keys.data() + at[recs[i]] * kl, kl) != 0) return false;
    }
    return true;
}

// Free pages form a list through the child field of their first slot. A new page is taken
// from there, or written at the end of the file, holding the entries given.
uint32_t Ntx::allocPage(int n, const uint32_t* children, const uint32_t* recnos, const uint8_t* keys) {
    if (nextFree_ != 0) {
        uint32_t off = nextFree_;
        // A free page holds no keys; anything else means the list is broken.
        bool valid = off >= kPage && off % kPage == 0 && uint64_t(off) + kPage <= file_->size() && off != root_;
        if (valid) valid = rd16(pageAt(off)) == 0;
        if (valid) {
            const uint8_t* p = pageAt(off);
            uint16_t s = rd16(p + 2);
            uint32_t nxt = uint32_t(s) + 4 <= kPage ? fromPointer(rd32(p + s)) : 0;
            if (nxt != 0 && (nxt < kPage || nxt % kPage != 0 || uint64_t(nxt) + kPage > file_->size())) nxt = 0;
            nextFree_ = nxt;
            if (spare_ > 0) --spare_;
            writeHeaderWords();
            writePage(off, n, children, recnos, keys);
            return off;
        }
        nextFree_ = 0;  // a broken list is dropped; its pages just stay unused
        spare_ = 0;
        writeHeaderWords();
    }
    uint64_t end = (file_->size() + kPage - 1) / kPage * kPage;
    if (end + kPage > UINT32_MAX) damaged("Datei zu groß");
    writePage(uint32_t(end), n, children, recnos, keys);
    return uint32_t(end);
}

void Ntx::freePage(uint32_t off) {
    Node n;
    n.off = off;
    n.kl = params_.keyLength;
    n.child.push_back(nextFree_);
    writeNode(n);
    nextFree_ = off;
    ++spare_;
    writeHeaderWords();
}

// Room for the new pages of a split: free pages waiting on the list, else new ones at the end
// of the file. The file grows by a run of pages at a time, written as free pages on the list
// (as Clipper-family tools keep free pages), so that most splits need no growth of their own.
// A full disk refuses the run before anything of the tree changes.
void Ntx::reservePages(int pages) {
    if (spare_ >= uint32_t(pages)) return;
    const uint64_t old = file_->size();
    const uint64_t start = (old + kPage - 1) / kPage * kPage;
    const uint32_t needed = uint32_t(pages) - spare_;
    const uint32_t grow = std::max<uint32_t>(needed, std::min<uint32_t>(32, uint32_t(start / kPage / 16)));
    if (start + uint64_t(grow) * kPage > UINT32_MAX) damaged("Datei zu groß");
    std::vector<uint8_t> run(size_t(start - old) + size_t(grow) * kPage);
    uint8_t* first = run.data() + (start - old);
    const bool large = (params_.type & 0x0200) != 0;
    for (uint32_t i = 0; i < grow; ++i) {
        const uint32_t next = i + 1 < grow ? uint32_t(start) + (i + 1) * kPage : nextFree_;
        encodePage(first + size_t(i) * kPage, params_.maxItems, params_.keyLength, 0, &next, nullptr, nullptr, toPtr,
                   large);
    }
    try {
        file_->writeLarge(old, run.data(), run.size());
    } catch (...) {
        try {
            if (file_->size() > old) file_->truncate(old);
        } catch (...) {}
        throw;
    }
    nextFree_ = uint32_t(start);
    writeHeaderWords();
    spare_ += grow;
}

void Ntx::insert(const uint8_t* key, uint32_t rec) {
    command([&] { insertKey(key, rec); });
}

void Ntx::insertKey(const uint8_t* key, uint32_t rec) {
    Cursor c;
    const size_t kl = size_t(params_.keyLength);
    if (params_.unique && lowerBound(c, key, kl) && std::memcmp(this->key(c), key, kl) == 0) return;
    touch();
    descendAfter(c, key, rec);
    if (insertInLeaf(c.page[c.depth - 1], c.idx[c.depth - 1], key, rec)) return;
    // A split takes a new page on every full level (and a new root when all are full): their
    // room is asked for first, so a full disk refuses the key before the tree is touched.
    int pages = 0;
    while (pages < c.depth && view(c.page[c.depth - 1 - pages]).n >= params_.maxItems) ++pages;
    if (pages == c.depth) ++pages;
    reservePages(pages);
    try {
        splitInsert(c, key, rec);
    } catch (...) {
        broken_ = true;
        throw;
    }
}

// Inserts the key along the path c (to a full leaf), splitting the full pages upwards.
void Ntx::splitInsert(Cursor& c, const uint8_t* key, uint32_t rec) {
    const size_t kl = size_t(params_.keyLength);
    const int maxItems = params_.maxItems;
    // The key moving up; its own buffer, since the page it came from is decoded over.
    uint8_t upKey[256];
    std::memcpy(upKey, key, kl);
    uint32_t upRec = rec;
    uint32_t upChild = 0;
    Node& node = *work_;
    for (int level = c.depth - 1; level >= 0; --level) {
        decodeInto(node, c.page[level]);
        node.insertEntry(c.idx[level], upChild, upRec, upKey);
        if (node.n() <= maxItems) {
            writeNode(node);
            return;
        }
        // Split: the lower half goes to a new page, the next key moves up, the rest stays.
        const int h = (maxItems + 1) / 2;
        const int total = node.n();
        uint32_t leftOff = allocPage(h, node.child.data(), node.recno.data(), node.keys.data());
        writePage(node.off, total - h - 1, node.child.data() + h + 1, node.recno.data() + h + 1, node.key(h + 1));
        std::memcpy(upKey, node.key(h), kl);
        upRec = node.recno[size_t(h)];
        upChild = leftOff;
        if (level == 0) {
            uint32_t children[2] = {leftOff, node.off};
            uint32_t rootOff = allocPage(1, children, &upRec, upKey);
            root_ = rootOff;
            writeHeaderWords();
        }
    }
}

bool Ntx::remove(const uint8_t* key, uint32_t rec) {
    Cursor c;
    if (!find(c, key, rec)) return false;
    touch();
    // Removing never needs new room; what breaks it off is damage met on the way.
    command([&] {
        try {
            removeAt(c);
        } catch (...) {
            broken_ = true;
            throw;
        }
    });
    return true;
}

// Removes the entry c stands on, joining or refilling pages that fall short.
void Ntx::removeAt(Cursor& c) {
    // A page is joined with or refilled from a neighbour only when it falls below a quarter
    // page: at half a page, keys added and taken away at one place (a new record's blank key)
    // would split and join the same pages over and over.
    const int half = std::max(1, params_.halfPage / 2);
    const int maxItems = params_.maxItems;
    int level = c.depth - 1;
    int i = c.idx[level];
    {
        PageView v = view(c.page[level]);
        if (isLeaf(v) && (level == 0 || v.n - 1 >= half)) {
            removeInLeaf(c.page[level], i);
            return;
        }
    }
    Node node = decode(c.page[level]);
    if (node.child[0] != 0) {
        // In a branch: the in-order predecessor (last key under the left child) takes its place.
        descendRight(c, node.child[size_t(i)]);
        c.idx[level] = i;
        Node leaf = decode(c.page[c.depth - 1]);
        if (leaf.n() == 0) damaged("leere Seite im Baum");
        int last = leaf.n() - 1;
        node.recno[size_t(i)] = leaf.recno[size_t(last)];
        std::memcpy(node.keys.data() + size_t(i) * size_t(node.kl), leaf.key(last), size_t(node.kl));
        writeNode(node);
        leaf.eraseEntry(last);
        // eraseEntry dropped the child left of the entry; in a leaf all children are 0.
        level = c.depth - 1;
        node = std::move(leaf);
    } else {
        node.eraseEntry(i);
    }
    // Walk up while pages are short: join with a neighbour or share keys with it.
    for (; level > 0; --level) {
        if (node.n() >= half) break;
        Node parent = decode(c.page[level - 1]);
        int ci = c.idx[level - 1];
        if (ci < 0 || ci > parent.n() || parent.child[size_t(ci)] != node.off) damaged("Seitenverweis passt nicht");
        int sep = ci > 0 ? ci - 1 : ci;
        if (parent.n() == 0) break;
        Node L = ci > 0 ? decode(parent.child[size_t(sep)]) : std::move(node);
        Node R = ci > 0 ? std::move(node) : decode(parent.child[size_t(sep) + 1]);
        // All entries of both pages with the separator between them.
        Node all;
        all.kl = L.kl;
        all.child = L.child;
        all.child.insert(all.child.end(), R.child.begin(), R.child.end());
        all.recno = L.recno;
        all.recno.push_back(parent.recno[size_t(sep)]);
        all.recno.insert(all.recno.end(), R.recno.begin(), R.recno.end());
        all.keys = L.keys;
        all.keys.insert(all.keys.end(), parent.key(sep), parent.key(sep) + all.kl);
        all.keys.insert(all.keys.end(), R.keys.begin(), R.keys.end());
        if (all.n() <= maxItems) {
            all.off = R.off;
            writeNode(all);
            parent.eraseEntry(sep);
            freePage(L.off);
            if (level - 1 == 0 && parent.n() == 0) {
                root_ = all.off;
                writeHeaderWords();
                freePage(parent.off);
                return;
            }
            node = std::move(parent);
            continue;
        }
        int k = all.n() / 2;
        Node nl, nr;
        nl.kl = nr.kl = all.kl;
        nl.off = L.off;
        nr.off = R.off;
        nl.child.assign(all.child.begin(), all.child.begin() + k + 1);
        nl.recno.assign(all.recno.begin(), all.recno.begin() + k);
        nl.keys.assign(all.keys.begin(), all.keys.begin() + ptrdiff_t(k) * all.kl);
        nr.child.assign(all.child.begin() + k + 1, all.child.end());
        nr.recno.assign(all.recno.begin() + k + 1, all.recno.end());
        nr.keys.assign(all.keys.begin() + ptrdiff_t(k + 1) * all.kl, all.keys.end());
        parent.recno[size_t(sep)] = all.recno[size_t(k)];
        std::memcpy(parent.keys.data() + size_t(sep) * size_t(all.kl), all.key(k), size_t(all.kl));
        writeNode(nl);
        writeNode(nr);
        writeNode(parent);
        return;
    }
    writeNode(node);
    return;
}

// A leaf with room takes the key as Clipper-family tools do it: the offset table shifts and
// the new item goes into the first free slot; no other item moves.
bool Ntx::insertInLeaf(uint32_t off, int pos, const uint8_t* key, uint32_t rec) {
    PageView v = view(off);
    if (v.n >= params_.maxItems || !isLeaf(v)) return false;
    const int n = v.n;
    uint8_t table[2 + 2 * 258];
    std::memcpy(table, v.p, size_t(2 + 2 * (n + 2)));
    uint16_t freeSlot = v.slot(n + 1);
    if (freeSlot < 2 || freeSlot + uint32_t(itemSize_) > kPage) damaged("ungültiger Eintrag in einer Seite");
    std::memmove(table + 2 + 2 * (pos + 1), v.p + 2 + 2 * pos, size_t(2 * (n + 1 - pos)));
    wr16(table + 2 + 2 * pos, freeSlot);
    wr16(table, uint32_t(n + 1));
    uint8_t item[8 + 256];
    wr32(item, 0);
    wr32(item + 4, rec);
    std::memcpy(item + 8, key, size_t(params_.keyLength));
    put(off + freeSlot, item, size_t(itemSize_));
    put(off, table, size_t(2 + 2 * (n + 2)));
    return true;
}

// The reverse: the offset table closes up and the freed slot goes to the free end.
void Ntx::removeInLeaf(uint32_t off, int pos) {
    PageView v = view(off);
    const int n = v.n;
    uint8_t table[2 + 2 * 258];
    std::memcpy(table, v.p, size_t(2 + 2 * (n + 1)));
    uint16_t freed = v.slot(pos);
    std::memmove(table + 2 + 2 * pos, v.p + 2 + 2 * (pos + 1), size_t(2 * (n - pos)));
    wr16(table + 2 + 2 * n, freed);
    wr16(table, uint32_t(n - 1));
    put(off, table, size_t(2 + 2 * (n + 1)));
}

void Ntx::rebuild(const KeyList& keys) {
    file_->requireWritable();
    commit();
    const uint64_t old = file_->size();
    uint64_t size = 0;
    // A file that must grow takes its new room first, beyond the old tree, so that a full
    // disk refuses it while that is whole; what replaces the old bytes waits in memory till
    // then. A file that need not grow is written over at once.
    std::unique_ptr<uint8_t[]> low;
    bool direct = false;
    WritebackAhead ahead(*file_);
    auto header = [&](uint8_t* h) {
        // The stored header text and flags stay as they were, with the version counted up.
        std::memcpy(h + 22, file_->data() + 22, kPage - 22);
        setOpenMark(h);
        version_ = uint16_t(version_ + 1);
        wr16(h + 2, version_);
    };
    try {
        buildPages(
            path(), params_, keys,
            [&](uint64_t total) {
                size = total;
                direct = size <= old;
                if (direct) {
                    beginSession();
                    broken_ = true;  // until the whole file is in place
                } else {
                    low.reset(new uint8_t[size_t(old)]);
                }
            },
            [&](uint64_t off, const uint8_t* bytes, size_t n) {
                if (direct) {
                    if (off == 0) {
                        uint8_t h[kPage];
                        std::memcpy(h, bytes, kPage);
                        header(h);
                        file_->write(0, h, kPage);
                    } else {
                        file_->writeLarge(off, bytes, n);
                        ahead.wrote(off, n);
                    }
                    return;
                }
                if (off < old) {
                    const size_t below = size_t(std::min<uint64_t>(n, old - off));
                    std::memcpy(low.get() + off, bytes, below);
                    bytes += below;
                    n -= below;
                    off += below;
                }
                if (n > 0) {
                    file_->writeLarge(off, bytes, n);
                    ahead.wrote(off, n);
                }
            });
    } catch (...) {
        if (!direct) {
            try {
                if (file_->size() > old) file_->truncate(old);
            } catch (...) {}
        }
        throw;
    }
    if (!direct) {
        // The session first: it counts the version up, which the new header then carries.
        beginSession();
        header(low.get());
        broken_ = true;  // until the whole file is in place
        file_->writeLarge(0, low.get(), size_t(old));
        ahead.wrote(0, size_t(old));
    } else if (size < old) {
        file_->truncate(size);
    }
    ahead.finish();
    broken_ = false;
    root_ = fromPointer(rd32(file_->data() + 4));
    nextFree_ = 0;
    spare_ = 0;
    ++generation_;
}

}  // namespace xbase::detail
