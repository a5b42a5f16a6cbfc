// The .dbf file: header, field descriptors and fixed-length records.
#pragma once

#include "xbase/file.h"
#include "xbase/xbase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xbase::detail {

struct Field {
    FieldDef def;
    uint32_t offset = 0;  // within the record, after the deletion flag
};

class Dbf {
public:
    // Writes a new, empty table file (replacing one of that name unless it is in use).
    static void create(const std::string& path, const std::vector<FieldDef>& fields);
    // Validates the structure of fields for a new table; throws Error naming path.
    static std::vector<FieldDef> normalised(const std::string& path, const std::vector<FieldDef>& fields);

    explicit Dbf(const std::string& path);  // opens exclusively; throws Error when not a table
    ~Dbf();                                 // writes the appended record held
    Dbf(const Dbf&) = delete;
    Dbf& operator=(const Dbf&) = delete;

    const std::string& path() const { return path_; }
    const std::vector<Field>& fields() const { return fields_; }
    std::vector<FieldDef> fieldDefs() const;
    uint32_t count() const { return count_; }
    uint32_t recordLength() const { return recLen_; }
    uint32_t headerLength() const { return hdrLen_; }

    // Record r (1 ... count): the flag byte followed by the fields. The held record (see
    // appendRecord) is read from its buffer, whose bytes stay as they are after it is written,
    // until the next append.
    const uint8_t* record(uint32_t r) const {
        if (r == heldRec_ && r != 0) return held_.data();
        return file_->view(hdrLen_ + uint64_t(r - 1) * recLen_, recLen_);
    }
    bool deleted(uint32_t r) const { return record(r)[0] == '*'; }
    uint32_t deletedCount();
    // The count of deleted records where it is known without reading them, else -1.
    int64_t knownDeletedCount() const { return deletedCount_; }
    // The count as kept elsewhere for the table as it is (the marks of its orders).
    void adoptDeletedCount(uint32_t n) {
        if (deletedCount_ < 0 && n <= count_) deletedCount_ = n;
    }

    void writeRecord(uint32_t r, const uint8_t* bytes);
    // Records first ... first + n - 1, read or written whole with one system call: a pass over
    // many records maps in none of the file's pages, whose first touch costs more than the copy.
    void readRecords(uint32_t first, uint32_t n, uint8_t* out) const;
    void writeRecords(uint32_t first, uint32_t n, const uint8_t* bytes);
    void writeBytes(uint32_t r, uint32_t offset, const void* bytes, size_t n);
    void setDeleted(uint32_t r, bool del);
    // Appends a record of recordLength() bytes (its flag byte first), or a blank one, as it is
    // and counted. Until it is left its later changes are held in a buffer, where record() reads
    // them, and written in its place with one call (the next append's write takes it along):
    // by writeAppended, or before anything else writes the file.
    uint32_t appendBlank();
    uint32_t appendRecord(const uint8_t* bytes);
    // Writes the held record, if any. Should that fail, the record goes again, the table as it
    // was before its append, and the error is thrown.
    void writeAppended();
    // Takes the last record off again (an append whose index keys could not be written).
    void dropLast();
    // The header counted more records than the file holds when it was opened: the file was
    // cut short, and records are missing.
    bool cutShort() const { return cutShort_; }
    // Keeps the records that keep(r) accepts, in file order; returns the old numbers of the
    // records kept.
    template <class Keep>
    std::vector<uint32_t> compact(Keep keep);
    void zap();

    // Writes every change so far to the disk.
    void sync() {
        writeAppended();
        file_->sync();
    }
    File& file() { return *file_; }
    // Size and time of the last change of the file, for the marks of its index files.
    FileStamp stamp() {
        writeAppended();
        return file_->stamp();
    }

    // A copy of every stored byte of the header (for a new table of equal structure).
    std::string headerBytes() const { return std::string(reinterpret_cast<const char*>(file_->data()), hdrLen_); }

private:
    void prepareWrite();
    int64_t countDeleted() const;
    uint32_t recordsAtOpen(uint32_t headerCount, uint64_t holds) const;
    void settleEnd(uint32_t headerCount);
    void writeHeaderCount();
    void compactImpl(const std::vector<uint32_t>& kept);
    void replaceRecords(const std::vector<uint32_t>& kept);
    void endAfterRecords();
    void undoGrowth(uint64_t end);

    std::string path_;
    std::unique_ptr<File> file_;  // replaced whole by pack and zap
    std::vector<Field> fields_;
    uint32_t hdrLen_ = 0;
    uint32_t recLen_ = 0;
    uint32_t count_ = 0;
    int64_t deletedCount_ = -1;  // counted on first need, then kept in step with every change
    bool prepared_ = false;
    bool cutShort_ = false;
    // The last record, appended, whose changes since are not yet written (0: none); its bytes.
    uint32_t heldRec_ = 0;
    std::vector<uint8_t> held_;
    bool heldChanged_ = false;
    std::vector<uint8_t> run_;    // what an append writes
    std::vector<uint8_t> blank_;  // a blank record
};

template <class Keep>
std::vector<uint32_t> Dbf::compact(Keep keep) {
    std::vector<uint32_t> kept;
    for (uint32_t r = 1; r <= count_; ++r)
        if (keep(r)) kept.push_back(r);
    compactImpl(kept);
    return kept;
}

// Writes a complete table file: header (as given, with the count set) + records + 1A.
void writeTableFile(const std::string& path, std::string header, const std::string& records, uint32_t count);

// Today's date as the header's year byte (year - 1900), month and day.
void headerDate(uint8_t out[3]);

}  // namespace xbase::detail
