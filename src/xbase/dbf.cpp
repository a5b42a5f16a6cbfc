#include "xbase/dbf.h"

#include "xbase/bytes.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <vector>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace xbase::detail {

namespace {

constexpr uint8_t kEof = 0x1A;

[[noreturn]] void damaged(const std::string& path, const std::string& why) {
    throw Error(path, "Die Datei \"" + path + "\" ist keine gültige dBASE-Tabelle (" + why + ").",
                Error::Kind::Damaged);
}

bool validFieldName(const std::string& n) {
    if (n.empty() || n.size() > 10) return false;
    unsigned char c0 = static_cast<unsigned char>(n[0]);
    if (!((c0 >= 'A' && c0 <= 'Z') || c0 == '_')) return false;
    for (unsigned char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

}  // namespace

void headerDate(uint8_t out[3]) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    out[0] = uint8_t(tm.tm_year);  // years since 1900, as Clipper-family tools write it
    out[1] = uint8_t(tm.tm_mon + 1);
    out[2] = uint8_t(tm.tm_mday);
}

std::vector<FieldDef> Dbf::normalised(const std::string& path, const std::vector<FieldDef>& fields) {
    auto bad = [&](const std::string& why) -> void {
        throw Error(path, "Die Tabelle \"" + path + "\" kann nicht angelegt werden: " + why + ".");
    };
    if (fields.empty()) bad("keine Felder angegeben");
    if (fields.size() > 128) bad("mehr als 128 Felder");
    std::vector<FieldDef> out;
    uint32_t recLen = 1;
    for (const FieldDef& f : fields) {
        FieldDef d = f;
        d.name = upperAscii(f.name);
        d.type = char(std::toupper(static_cast<unsigned char>(f.type)));
        if (!validFieldName(d.name)) bad("ungültiger Feldname \"" + f.name + "\"");
        for (const FieldDef& o : out)
            if (o.name == d.name) bad("Feldname \"" + d.name + "\" doppelt");
        switch (d.type) {
        case 'C':
            if (d.length < 1 || d.length > 254) bad("Feld \"" + d.name + "\": Länge 1 bis 254");
            d.decimals = 0;
            break;
        case 'N':
            if (d.length < 1 || d.length > 19) bad("Feld \"" + d.name + "\": Länge 1 bis 19");
            if (d.decimals < 0 || d.decimals > 15 || (d.decimals > 0 && d.decimals > d.length - 2))
                bad("Feld \"" + d.name + "\": ungültige Zahl von Nachkommastellen");
            break;
        case 'D':
            d.length = 8;
            d.decimals = 0;
            break;
        case 'L':
            d.length = 1;
            d.decimals = 0;
            break;
        default: bad("Feld \"" + d.name + "\": unbekannter Typ");
        }
        recLen += uint32_t(d.length);
        out.push_back(d);
    }
    if (recLen > 4000) bad("Datensatz länger als 4000 Zeichen");
    return out;
}

namespace {

// Holds the lock of the file a new one is about to replace, so that a file in use by another
// program is not replaced under it.
class ReplaceLock {
public:
    explicit ReplaceLock(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return;
        const int err = lockWhole(fd_, false);
        if (err == 0) return;
        ::close(fd_);
        fd_ = -1;
        if (err == EWOULDBLOCK || err == EACCES)
            throw Error(path, "Die Datei \"" + path + "\" wird bereits von einem anderen Programm benutzt.");
    }
    ~ReplaceLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReplaceLock(const ReplaceLock&) = delete;
    ReplaceLock& operator=(const ReplaceLock&) = delete;

private:
    int fd_ = -1;
};

// A whole table file, header (its date and count set here) and count records of recLen bytes,
// record i at recordAt(i), is written under a hidden name beside target and renamed over it
// when whole, synced before and its folder after: a break or a full disk leaves the old file,
// never a short one. Returns the new file, open and locked.
template <class RecordAt>
std::unique_ptr<File> writeBeside(const std::string& target, std::string header, uint32_t count, uint32_t recLen,
                                  RecordAt&& recordAt) {
    uint8_t* h = reinterpret_cast<uint8_t*>(header.data());
    headerDate(h + 1);
    wr32(h + 4, count);
    std::unique_ptr<File> fresh = File::createBeside(target);
    try {
        fresh->writeLarge(0, header.data(), header.size());
        constexpr size_t kPiece = 256 * 1024;
        std::string piece;
        piece.reserve(kPiece + recLen + 1);
        uint64_t at = header.size();
        for (uint32_t i = 0; i <= count; ++i) {
            if (i < count)
                piece.append(reinterpret_cast<const char*>(recordAt(i)), recLen);
            else
                piece += char(kEof);
            if (piece.size() >= kPiece || i == count) {
                fresh->writeLarge(at, piece.data(), piece.size());
                at += piece.size();
                piece.clear();
            }
        }
        fresh->replace(target);
    } catch (...) {
        fresh->discard();
        throw;
    }
    return fresh;
}

}  // namespace

void writeTableFile(const std::string& path, std::string header, const std::string& records, uint32_t count) {
    const std::string target = File::replaceTarget(path);
    ReplaceLock lock(target);
    const uint32_t recLen = rd16(reinterpret_cast<const uint8_t*>(header.data()) + 10);
    writeBeside(target, std::move(header), count, recLen,
                [&](uint32_t i) { return records.data() + size_t(i) * recLen; });
}

void Dbf::create(const std::string& path, const std::vector<FieldDef>& fieldsIn) {
    std::vector<FieldDef> fields = normalised(path, fieldsIn);
    uint32_t recLen = 1;
    for (const FieldDef& f : fields) recLen += uint32_t(f.length);
    uint32_t hdrLen = 32 + 32 * uint32_t(fields.size()) + 2;
    std::string header(hdrLen, '\0');
    uint8_t* h = reinterpret_cast<uint8_t*>(header.data());
    h[0] = 0x03;
    wr16(h + 8, hdrLen);
    wr16(h + 10, recLen);
    for (size_t i = 0; i < fields.size(); ++i) {
        uint8_t* d = h + 32 + 32 * i;
        std::memcpy(d, fields[i].name.data(), fields[i].name.size());
        d[11] = uint8_t(fields[i].type);
        d[16] = uint8_t(fields[i].length);
        d[17] = uint8_t(fields[i].decimals);
    }
    h[hdrLen - 2] = 0x0D;  // and 00, as Clipper and Harbour end the header
    writeTableFile(path, header, std::string(), 0);
}

Dbf::Dbf(const std::string& path) : path_(path), file_(std::make_unique<File>(path, File::Mode::OpenExisting)) {
    file_->writeThroughMap();
    file_->reuseLastRead();
    uint64_t size = file_->size();
    if (size < 32) damaged(path, "zu kurz");
    // The header is read with pread, in one call where it is of the usual size: an open
    // touches no page of the mapping.
    std::vector<uint8_t> head(size_t(std::min<uint64_t>(size, 4096)));
    file_->readAt(0, head.data(), head.size());
    uint8_t ver = head[0];
    if (ver != 0x03 && ver != 0x83) damaged(path, "unbekannte Kennung");
    hdrLen_ = rd16(head.data() + 8);
    recLen_ = rd16(head.data() + 10);
    if (hdrLen_ < 32 + 32 + 1 || hdrLen_ > size) damaged(path, "ungültige Kopflänge");
    if (recLen_ < 2) damaged(path, "ungültige Satzlänge");
    if (hdrLen_ > head.size()) {
        const size_t had = head.size();
        head.resize(hdrLen_);
        file_->readAt(had, head.data() + had, hdrLen_ - had);
    }
    const uint8_t* d = head.data();
    // Descriptors run until a 0D at a 32-byte boundary; the data starts where the header
    // length says.
    uint32_t off = 32;
    std::vector<Field> fields;
    for (;;) {
        if (off >= hdrLen_) damaged(path, "Feldliste ohne Abschluss");
        if (d[off] == 0x0D) break;
        if (off + 32 > hdrLen_) damaged(path, "Feldliste ohne Abschluss");
        const uint8_t* fd = d + off;
        Field f;
        size_t nlen = 0;
        while (nlen < 11 && fd[nlen] != 0) ++nlen;
        f.def.name.assign(reinterpret_cast<const char*>(fd), nlen);
        while (!f.def.name.empty() && f.def.name.back() == ' ') f.def.name.pop_back();
        if (f.def.name.empty()) damaged(path, "leerer Feldname");
        for (unsigned char c : f.def.name)
            if (c < 0x20) damaged(path, "ungültiger Feldname");
        f.def.name = upperAscii(f.def.name);
        // Fields are found by name: a second field of the same name could never be read.
        for (const Field& g : fields)
            if (g.def.name == f.def.name) damaged(path, "Feldname " + f.def.name + " doppelt");
        f.def.type = char(std::toupper(fd[11]));
        f.def.length = fd[16];
        f.def.decimals = fd[17];
        if (std::strchr("CNDLMF", f.def.type) == nullptr || f.def.type == 0)
            damaged(path, "unbekannter Feldtyp im Feld " + f.def.name);
        if (f.def.length == 0 && !(f.def.type == 'C' && f.def.decimals > 0))
            damaged(path, "Feldlänge 0 im Feld " + f.def.name);
        fields.push_back(f);
        off += 32;
        if (fields.size() > 1024) damaged(path, "zu viele Felder");
    }
    if (fields.empty()) damaged(path, "keine Felder");
    // C fields may carry a high length byte in the decimals byte (Clipper); it counts when the
    // lengths then add up to the record length, as they must.
    auto sum = [&](bool highByte) {
        uint32_t s = 1;
        for (const Field& f : fields)
            s += uint32_t(f.def.length) + (highByte && f.def.type == 'C' ? 256u * uint32_t(f.def.decimals) : 0u);
        return s;
    };
    bool high = false;
    if (sum(true) == recLen_)
        high = true;
    else if (sum(false) != recLen_)
        damaged(path, "Satzlänge passt nicht zu den Feldern");
    uint32_t pos = 1;
    for (Field& f : fields) {
        if (f.def.type == 'C') {
            if (high) f.def.length += 256 * f.def.decimals;
            f.def.decimals = 0;
        }
        if (f.def.length == 0) damaged(path, "Feldlänge 0 im Feld " + f.def.name);
        f.offset = pos;
        pos += uint32_t(f.def.length);
    }
    fields_ = std::move(fields);
    const uint32_t headerCount = rd32(d + 4);
    const uint64_t holds = (size - hdrLen_) / recLen_;
    cutShort_ = headerCount > holds;
    count_ = cutShort_ ? uint32_t(std::min<uint64_t>(holds, UINT32_MAX - 1)) : recordsAtOpen(headerCount, holds);
    // Records taken behind the header's count are counted there too; whatever follows the
    // records and their end mark goes, the bytes of a record cut short (a break inside its
    // write) among them. So other readers, some of which read up to the end of the file, see
    // the same table. A file that ends right is not written; one that lost records is left as
    // it is.
    if (!cutShort_ && !file_->readOnly()) settleEnd(headerCount);
}

Dbf::~Dbf() {
    try {
        writeAppended();
    } catch (const Error&) {
        // No room for the record: the file stays as it was before its append.
    }
}

// The header's count, grown only by whole records written after the counted ones with the end
// mark right after them: what a break between a record and its count leaves. Anything else
// after the counted records (stray bytes, the old tail of a pack another tool broke off after
// it wrote the count and the end mark, a record without its end mark) is no part of the table.
uint32_t Dbf::recordsAtOpen(uint32_t headerCount, uint64_t holds) const {
    const uint64_t size = file_->size();
    for (uint64_t n = headerCount; n < holds && n < UINT32_MAX - 1; ++n) {
        uint8_t flag = 0, next = 0;
        file_->readAt(hdrLen_ + n * recLen_, &flag, 1);
        if (flag != ' ' && flag != '*') break;  // the end mark, or no record
        const uint64_t after = hdrLen_ + (n + 1) * recLen_;
        if (after < size) file_->readAt(after, &next, 1);
        if (after < size && next == kEof) return uint32_t(n + 1);
    }
    return std::min<uint32_t>(headerCount, UINT32_MAX - 1);
}

void Dbf::settleEnd(uint32_t headerCount) {
    const uint64_t end = hdrLen_ + uint64_t(count_) * recLen_;
    if (headerCount == count_ && file_->size() == end + 1) {
        uint8_t last = 0;
        file_->readAt(end, &last, 1);
        if (last == kEof) return;
    }
    if (file_->size() != end + 1) file_->truncate(std::min(file_->size(), end));
    try {
        uint8_t eof = kEof;
        file_->write(end, &eof, 1);
    } catch (const Error&) {
        // No room for the end mark: readers do without it.
    }
    uint8_t c[4];
    wr32(c, count_);
    file_->write(4, c, 4);
}

std::vector<FieldDef> Dbf::fieldDefs() const {
    std::vector<FieldDef> out;
    out.reserve(fields_.size());
    for (const Field& f : fields_) out.push_back(f.def);
    return out;
}

uint32_t Dbf::deletedCount() {
    if (deletedCount_ < 0) deletedCount_ = countDeleted();
    return uint32_t(deletedCount_);
}

// The deletion marks read in large pieces with the system call: through the mapping the count
// would map in every page of the table (a large library at start).
int64_t Dbf::countDeleted() const {
    if (count_ == 0 || recLen_ == 0) return 0;
    const uint32_t perPiece = std::max<uint32_t>(1, (uint32_t(1) << 20) / recLen_);
    std::vector<uint8_t> piece(size_t(perPiece) * recLen_);
    int64_t n = 0;
    for (uint32_t first = 1; first <= count_;) {
        const uint32_t records = std::min(perPiece, count_ - first + 1);
        readRecords(first, records, piece.data());
        for (uint32_t i = 0; i < records; ++i)
            if (piece[size_t(i) * recLen_] == '*') ++n;
        first += records;
    }
    return n;
}

// Before the first change: a header count or end that disagrees with the records held is set
// right (count, one trailing 1A), and today's date goes into the header.
void Dbf::prepareWrite() {
    if (prepared_) return;
    file_->requireWritable();
    uint64_t end = hdrLen_ + uint64_t(count_) * recLen_;
    uint8_t last = 0, headerCount[4] = {};
    if (file_->size() == end + 1) file_->readAt(end, &last, 1);
    file_->readAt(4, headerCount, 4);
    if (file_->size() != end + 1 || last != kEof || rd32(headerCount) != count_) {
        file_->truncate(end);
        uint8_t eof = kEof;
        file_->write(end, &eof, 1);
    }
    prepared_ = true;
    writeHeaderCount();
}

void Dbf::writeHeaderCount() {
    uint8_t b[7];
    headerDate(b);
    wr32(b + 3, count_);
    file_->write(1, b, sizeof b);
}

void Dbf::writeRecord(uint32_t r, const uint8_t* bytes) { writeBytes(r, 0, bytes, recLen_); }

// The held record comes from its buffer: the file may not have its latest changes.
void Dbf::readRecords(uint32_t first, uint32_t n, uint8_t* out) const {
    const bool withHeld = heldRec_ != 0 && first + n - 1 >= heldRec_;
    const uint32_t fromFile = withHeld ? heldRec_ - first : n;
    if (fromFile > 0) file_->readAt(hdrLen_ + uint64_t(first - 1) * recLen_, out, size_t(fromFile) * recLen_);
    if (withHeld) std::memcpy(out + size_t(fromFile) * recLen_, held_.data(), recLen_);
}

void Dbf::writeRecords(uint32_t first, uint32_t n, const uint8_t* bytes) {
    writeAppended();
    prepareWrite();
    file_->writeLarge(hdrLen_ + uint64_t(first - 1) * recLen_, bytes, size_t(n) * recLen_);
}

void Dbf::writeBytes(uint32_t r, uint32_t offset, const void* bytes, size_t n) {
    if (r == heldRec_ && r != 0) {
        std::memcpy(held_.data() + offset, bytes, n);
        heldChanged_ = true;
        return;
    }
    writeAppended();
    prepareWrite();
    file_->write(hdrLen_ + uint64_t(r - 1) * recLen_ + offset, bytes, n);
}

void Dbf::setDeleted(uint32_t r, bool del) {
    if (deleted(r) == del) return;
    uint8_t flag = del ? '*' : ' ';
    writeBytes(r, 0, &flag, 1);
    if (deletedCount_ >= 0) deletedCount_ += del ? 1 : -1;
}

uint32_t Dbf::appendBlank() {
    if (blank_.size() != recLen_) blank_.assign(recLen_, ' ');
    return appendRecord(blank_.data());
}

// The record goes to the file as it comes, then its end mark, then the count, in this order: a
// break in between leaves a readable file, and a record that is there is there complete. A
// record held before goes in the same write, from its place.
uint32_t Dbf::appendRecord(const uint8_t* bytes) {
    prepareWrite();
    if (count_ == UINT32_MAX - 1) throw Error(path(), "Die Tabelle \"" + path() + "\" ist voll.");
    const uint64_t end = hdrLen_ + uint64_t(count_) * recLen_;
    const uint64_t from = heldRec_ != 0 && heldChanged_ ? end - recLen_ : end;
    run_.clear();
    if (heldRec_ != 0 && heldChanged_) run_.insert(run_.end(), held_.begin(), held_.end());
    run_.insert(run_.end(), bytes, bytes + recLen_);
    run_.push_back(kEof);
    try {
        file_->writeLarge(from, run_.data(), run_.size());
    } catch (const Error&) {
        // No room for the new record (a full disk): the one held before is written alone.
        undoGrowth(end);
        try {
            writeAppended();
        } catch (const Error&) {}
        throw;
    }
    heldRec_ = ++count_;
    heldChanged_ = false;
    held_.assign(bytes, bytes + recLen_);
    uint8_t c[4];
    wr32(c, count_);
    file_->write(4, c, 4);
    return count_;
}

void Dbf::writeAppended() {
    if (heldRec_ != 0 && !heldChanged_) heldRec_ = 0;  // the file has it as it is
    if (heldRec_ == 0) return;
    try {
        file_->writeLarge(hdrLen_ + uint64_t(heldRec_ - 1) * recLen_, held_.data(), recLen_);
    } catch (const Error&) {
        // A record that may be cut in its place goes again, the table back to before its append.
        try {
            dropLast();
        } catch (const Error&) {}
        throw;
    }
    heldRec_ = 0;
}

// A write at the end that failed part way (a full disk): the file goes back to its length
// before it, with its end mark, so that no part of a record is left to be read as one.
void Dbf::undoGrowth(uint64_t end) {
    try {
        file_->truncate(end + 1);
        uint8_t eof = kEof;
        file_->write(end, &eof, 1);
    } catch (const Error&) {}
}

void Dbf::dropLast() {
    if (count_ == 0) return;
    const bool wasDeleted = deleted(count_);
    heldRec_ = 0;  // its place in the file goes
    prepareWrite();
    --count_;
    endAfterRecords();
    writeHeaderCount();
    if (deletedCount_ >= 0 && wasDeleted) --deletedCount_;
}

// The file ends after the last record, with the end mark when there is room for it (readers
// do not need it, so a full disk costs nothing here).
void Dbf::endAfterRecords() {
    const uint64_t end = hdrLen_ + uint64_t(count_) * recLen_;
    file_->truncate(end);
    try {
        uint8_t eof = kEof;
        file_->write(end, &eof, 1);
    } catch (const Error&) {}
}

void Dbf::compactImpl(const std::vector<uint32_t>& kept) {
    if (kept.size() == count_) return;  // nothing to remove: the file stays as it is
    // The records are read for the new file anyway; their marks give the new count.
    int64_t deletedKept = 0;
    for (uint32_t r : kept)
        if (deleted(r)) ++deletedKept;
    replaceRecords(kept);
    deletedCount_ = deletedKept;
}

void Dbf::zap() {
    if (count_ == 0 && file_->size() == uint64_t(hdrLen_) + 1) return;
    replaceRecords({});
    deletedCount_ = 0;
}

// The table with only the kept records is written beside the old one and renamed over it
// when whole: a break at any moment leaves either the old table or the new one.
void Dbf::replaceRecords(const std::vector<uint32_t>& kept) {
    file_->requireWritable();
    // The old file and its lock go once the new one has taken its place.
    file_ = writeBeside(File::replaceTarget(path_), headerBytes(), uint32_t(kept.size()), recLen_,
                        [&](uint32_t i) { return record(kept[i]); });
    file_->writeThroughMap();
    heldRec_ = 0;  // the new file has it
    count_ = uint32_t(kept.size());
    prepared_ = true;
    cutShort_ = false;
    deletedCount_ = -1;
}

}  // namespace xbase::detail
