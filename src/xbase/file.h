// An exclusively locked file, read through a shared mapping and written with pwrite (or, after
// writeThroughMap, small changes inside the file stored into the mapping). Every change
// reaches the system's cache of the file at once (a killed process loses nothing of it), and
// the mapping sees it there. The mapping is made at its first use: an open that reads only a
// few pieces (see view) maps nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct iovec;

namespace xbase::detail {

// German text for an errno value (the C library's own texts are English).
std::string errnoText(int err);

// What tells one state of a file from another without reading it: its size and the time of
// its last change.
struct FileStamp {
    uint64_t size = 0;
    int64_t seconds = 0;
    uint32_t nanoseconds = 0;
};

// For tests of breaks at exact moments: after this many more bytes written through any File,
// the process is killed (SIGKILL) inside the write that passes the count.
void killAfterBytes(uint64_t bytes);

// Makes the names in a folder durable (a file created or renamed there). Errors are ignored:
// the files themselves are synced already.
void syncFolderOf(const std::string& path);

// Locks the whole file for this descriptor alone, as File does (see there). 0 when it holds,
// else the errno (EWOULDBLOCK or EACCES: another holder has it).
int lockWhole(int fd, bool writable);

class File {
public:
    // CreateOver: created, or an existing file kept as it is, to be written over and cut to
    // its new size by the caller (its room is used again: no new blocks, no emptied cache).
    enum class Mode { OpenExisting, CreateTruncate, CreateOver };

    // A new, empty file beside target under a hidden temporary name (".qvneu-..."), locked,
    // with the rights target has (or the usual ones), to be put in its place by replace().
    static std::unique_ptr<File> createBeside(const std::string& target);
    // The name to give createBeside and replace for path: where it points when it is a
    // symbolic link (the link stays), else path itself.
    static std::string replaceTarget(const std::string& path);

    // Opens (or creates and empties) the file and takes an exclusive lock on it (a read lock
    // for a file that can only be read), one that tools locking with flock or with fcntl see.
    // Throws Error naming the file when it cannot be opened or another holder has it locked.
    File(const std::string& path, Mode mode);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    const std::string& path() const { return path_; }
    bool readOnly() const { return readOnly_; }
    uint64_t size() const { return size_; }

    // Bytes [0, size()). Valid until the next write that grows the file, or a truncate.
    const uint8_t* data() const {
        if (!map_) mapWhole();
        return map_;
    }
    // Bytes [offset, offset + n) inside the file, valid as data() is. After the open, up to a
    // budget and only until the first write, the pieces are read with the system call: on this
    // kind of machine the first touch of a mapped page costs as much as ten reads, and an open,
    // a start's first screen or a first search read only a few pieces of a large file. While
    // the file is being opened, they are read in blocks kept for the rest of the open (its
    // checks read neighbouring pages and records); a piece read so keeps what the file held
    // when it was read.
    const uint8_t* view(uint64_t offset, size_t n) const {
        if (coldBudget_ == 0) return data() + offset;
        return coldView(offset, n);
    }
    // The open is over: each later view reads the file as it is then (damage done to it
    // meanwhile is seen, as through the mapping).
    void forgetReads() noexcept;
    // After the open, the same piece asked for again right after (the fields of one record,
    // one after another) is the one read last, as the record buffer of an xBase runtime holds
    // the current record.
    void reuseLastRead() { reuseLast_ = true; }

    // Reads n bytes at offset with the system call, not through the mapping: a pass over a
    // large file then maps in none of its pages. Throws Error when they cannot be read.
    void readAt(uint64_t offset, void* bytes, size_t n) const;

    void write(uint64_t offset, const void* bytes, size_t n);
    // From now on, write stores bytes inside the file into the mapping instead of calling
    // pwrite: for many small changes close together (the fields of records), where one
    // system call each costs more than the mapping's faults.
    void writeThroughMap();
    // As write, but always through the system call: for large pieces, which through the
    // mapping would fault in its pages one by one.
    void writeLarge(uint64_t offset, const void* bytes, size_t n);
    // Writes the pieces, which lie one after the other from offset, in one call.
    void writeRun(uint64_t offset, const struct iovec* pieces, int count);
    void truncate(uint64_t newSize);
    // Throws as a write past the end would (a full disk, a limit on file sizes) unless the
    // file can grow by extra bytes; the file keeps its size either way. A change that needs
    // new room asks first, so that it is refused before it has altered anything.
    void ensureRoom(uint64_t extra);
    void requireWritable() const;

    // Writes what changed since the last sync to the disk (and, for a new file, its name).
    void sync();
    // Starts writing the bytes [offset, offset + n) to the disk and returns at once: a sync
    // after a large write then finds most of it written. Errors are left to the sync.
    void startWriteback(uint64_t offset, uint64_t n);
    // Asked of the system once until the next change here (none can come from elsewhere while
    // the lock holds).
    FileStamp stamp() const;
    // Tells one state of the file's contents from another in this process: a new number at the
    // open and at every change, never the same for two files. What was read from the file
    // holds while it is unchanged.
    uint64_t state() const { return state_; }
    // Syncs this file and renames it over target (whose holder, if any, must be this
    // process); the folder is synced after. On failure the file stays under its own name.
    void replace(const std::string& target);
    // Removes the file of a temporary file that did not take its place.
    void discard();

private:
    File() = default;
    void remap(uint64_t atLeast) const;
    void mapFor(uint64_t atLeast) const;
    void mapWhole() const { mapFor(size_); }
    const uint8_t* coldView(uint64_t offset, size_t n) const;
    const uint8_t* freshView(uint64_t offset, size_t n) const;
    uint8_t* readCopy(uint64_t from, size_t len) const;
    // The pieces of view are read no more: a write may change what they hold.
    void endColdReads() { coldBudget_ = 0; }
    // Called by every change: the pieces of view and the stamp are out of date.
    void changing() {
        endColdReads();
        stampKnown_ = false;
        state_ = nextState();
    }
    static uint64_t nextState();
    void storeMapped(uint64_t offset, const char* bytes, size_t n);
    int protection() const;
    void markDirty() { dirty_ = true; }
    // The name errors tell: the file the user knows, not the hidden one written beside it.
    const std::string& shownName() const { return target_.empty() ? path_ : target_; }

    std::string path_;
    std::string target_;  // createBeside: the file this one is to replace
    int fd_ = -1;
    bool readOnly_ = false;
    uint64_t size_ = 0;
    mutable uint8_t* map_ = nullptr;
    mutable uint64_t mapLen_ = 0;
    // view's pieces: where each offset's copy is, and the bytes still to be read so.
    struct ColdReads;
    mutable std::unique_ptr<ColdReads> cold_;
    mutable size_t coldBudget_ = 0;
    bool keepReads_ = true;
    bool reuseLast_ = false;
    uint64_t state_ = nextState();
    mutable FileStamp stamp_;
    mutable bool stampKnown_ = false;
    bool mapWrites_ = false;  // see writeThroughMap
    bool dirty_ = false;      // written since the last sync
    bool newName_ = false;    // created here: its folder needs a sync too
};

}  // namespace xbase::detail
