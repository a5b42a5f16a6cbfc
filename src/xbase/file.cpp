#include "xbase/file.h"

#include "xbase/xbase.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <climits>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace xbase::detail {

std::string errnoText(int err) {
    switch (err) {
    case ENOENT: return "Datei oder Ordner nicht gefunden";
    case EACCES:
    case EPERM: return "Zugriff verweigert";
    case ENOSPC: return "Kein Speicherplatz mehr auf dem Datenträger";
    case EDQUOT: return "Speicherkontingent erschöpft";
    case EROFS: return "Der Datenträger ist schreibgeschützt";
    case EISDIR: return "Das ist ein Ordner";
    case ENOTDIR: return "Ein Teil des Pfades ist kein Ordner";
    case ENAMETOOLONG: return "Der Name ist zu lang";
    case EMFILE:
    case ENFILE: return "Zu viele offene Dateien";
    case EIO: return "Ein-/Ausgabefehler";
    case EFBIG: return "Die Datei wird zu groß";
    case ENOMEM: return "Nicht genug Arbeitsspeicher";
    case ELOOP: return "Zu viele Ebenen symbolischer Links (ein Link zeigt im Kreis)";
    case EEXIST: return "Die Datei gibt es schon";
    case EBUSY:
    case ETXTBSY: return "Die Datei wird gerade benutzt";
    case EXDEV: return "Die Datei liegt auf einem anderen Datenträger";
    case EAGAIN: return "Die Datei ist vorübergehend nicht verfügbar";
    case ENXIO:
    case ENODEV: return "Das Gerät gibt es nicht";
    case ESTALE: return "Die Netzwerkdatei ist nicht mehr gültig";
    case EINVAL: return "Ungültiger Name oder ungültiger Aufruf";
    default: return "Systemfehler " + std::to_string(err);
    }
}

namespace {
uint64_t killBudget = UINT64_MAX;

// Cuts a write of n bytes to what the test's budget allows; true when the process is to be
// killed after writing that part.
bool killDue(size_t& n) {
    if (killBudget == UINT64_MAX) return false;
    if (n <= killBudget) {
        killBudget -= n;
        return false;
    }
    n = size_t(killBudget);
    return true;
}

void killNow() { ::kill(::getpid(), SIGKILL); }
}  // namespace

void killAfterBytes(uint64_t bytes) { killBudget = bytes; }

namespace {

constexpr uint64_t kMinReserve = 1u << 20;
// What view reads with the system call after an open: the pages an open, the first screen and
// a first search need, not a walk through the file.
constexpr size_t kColdBudget = 512u << 10;
constexpr uint64_t kColdBlock = 8192;
// After the open, what a first screen reads (each piece read anew costs a system call; a
// walk or a run of searches soon does better through the mapping).
constexpr size_t kFreshBudget = 128u << 10;
constexpr size_t kColdChunk = 64u << 10;

uint64_t reserveFor(uint64_t size) {
    uint64_t extra = size < kMinReserve ? kMinReserve : size;
    uint64_t len = size + extra;
    uint64_t pg = uint64_t(sysconf(_SC_PAGESIZE));
    return (len + pg - 1) / pg * pg;
}
}  // namespace

// Two locks on the whole file, each refusing another holder: flock, which other copies of
// this program test, and a lock of the open file (fcntl) that xBase runtimes and other tools
// locking with fcntl see; both go with the file's last descriptor. Where the file system
// keeps no fcntl locks, flock alone holds. 0 or the errno of the refusal.
int lockWhole(int fd, bool writable) {
    struct flock whole {};
    whole.l_type = writable ? F_WRLCK : F_RDLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;  // to the end, however far the file grows
    if (::fcntl(fd, F_OFD_SETLK, &whole) != 0 && (errno == EAGAIN || errno == EACCES)) return errno;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

File::File(const std::string& path, Mode mode) : path_(path) {
    int flags = O_RDWR | O_CLOEXEC;
    if (mode == Mode::CreateTruncate) flags |= O_CREAT;
    fd_ = ::open(path.c_str(), flags, 0644);
    // A file written over keeps its name, which then needs no sync of its folder.
    bool created = mode == Mode::CreateTruncate;
    if (fd_ < 0 && mode == Mode::CreateOver && errno == ENOENT) {
        fd_ = ::open(path.c_str(), flags | O_CREAT, 0644);
        created = true;
    }
    if (fd_ < 0 && mode == Mode::OpenExisting && (errno == EACCES || errno == EROFS)) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        readOnly_ = fd_ >= 0;
    }
    if (fd_ < 0) {
        int err = errno;
        throw Error(path, "Die Datei \"" + path + "\" kann nicht geöffnet werden: " + errnoText(err) + ".");
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw Error(path, "Die Datei \"" + path + "\" ist keine gewöhnliche Datei.");
    }
    // The lock is taken before anything is emptied, so a file in use by another copy stays intact.
    if (const int err = lockWhole(fd_, !readOnly_); err != 0) {
        ::close(fd_);
        if (err == EWOULDBLOCK || err == EACCES)
            throw Error(path, "Die Datei \"" + path + "\" wird bereits von einem anderen Programm benutzt.");
        throw Error(path, "Die Datei \"" + path + "\" kann nicht gesperrt werden: " + errnoText(err) + ".");
    }
    newName_ = created;
    if (mode == Mode::CreateTruncate && ::ftruncate(fd_, 0) != 0) {
        int err = errno;
        ::close(fd_);
        throw Error(path, "Die Datei \"" + path + "\" kann nicht angelegt werden: " + errnoText(err) + ".");
    }
    size_ = mode == Mode::CreateTruncate ? 0 : uint64_t(st.st_size);
    if (mode == Mode::OpenExisting) coldBudget_ = kColdBudget;
}

// The copies view made, in aligned blocks (neighbouring records, and the pages of a tree's two
// edges, which lie side by side, come with one read), and pieces across a block's end. The
// memory is never moved or freed before the file is closed: the pointers given out stay valid
// as long as the mapping's would.
struct File::ColdReads {
    std::unordered_map<uint64_t, const uint8_t*> blocks;
    std::unordered_map<uint64_t, std::pair<const uint8_t*, size_t>> pieces;
    std::vector<std::unique_ptr<uint8_t[]>> chunks;
    size_t used = 0, chunkLen = 0;
    const uint8_t* last = nullptr;  // freshView's piece read last
    uint64_t lastOffset = 0;
    size_t lastLength = 0;

    uint8_t* room(size_t n) {
        if (chunks.empty() || used + n > chunkLen) {
            chunkLen = std::max(n, kColdChunk);
            chunks.push_back(std::make_unique<uint8_t[]>(chunkLen));
            used = 0;
        }
        uint8_t* at = chunks.back().get() + used;
        used += n;
        return at;
    }
};

uint64_t File::nextState() {
    static std::atomic<uint64_t> states{0};
    return ++states;
}

void File::forgetReads() noexcept {
    keepReads_ = false;
    coldBudget_ = std::min(coldBudget_, kFreshBudget);
    // The copies stay where they are: pointers to them may still be held.
    if (cold_) {
        cold_->blocks.clear();
        cold_->pieces.clear();
    }
}

const uint8_t* File::coldView(uint64_t offset, size_t n) const {
    if (!cold_) cold_ = std::make_unique<ColdReads>();
    if (!keepReads_) return freshView(offset, n);
    const uint64_t block = offset / kColdBlock;
    const bool inBlock = (offset + n - 1) / kColdBlock == block;
    if (inBlock) {
        if (const auto known = cold_->blocks.find(block); known != cold_->blocks.end())
            return known->second + (offset - block * kColdBlock);
    } else if (const auto known = cold_->pieces.find(offset);
               known != cold_->pieces.end() && known->second.second >= n) {
        return known->second.first;
    }
    if (offset + n > size_) return data() + offset;
    const uint64_t from = inBlock ? block * kColdBlock : offset;
    uint8_t* copy = readCopy(from, inBlock ? size_t(std::min<uint64_t>(kColdBlock, size_ - from)) : n);
    if (!copy) return data() + offset;
    if (!inBlock) {
        cold_->pieces[offset] = {copy, n};
        return copy;
    }
    cold_->blocks[block] = copy;
    return copy + (offset - from);
}

// [from, from + len) read with the system call into memory of its own, or nullptr once the
// budget does not reach that far: from then on the mapping serves.
uint8_t* File::readCopy(uint64_t from, size_t len) const {
    if (len > coldBudget_) {
        coldBudget_ = 0;
        return nullptr;
    }
    coldBudget_ -= len;
    uint8_t* copy = cold_->room(len);
    readAt(from, copy, len);
    return copy;
}

// After the open: the piece read anew, into memory of its own, as long as the budget lasts.
// See reuseLastRead.
const uint8_t* File::freshView(uint64_t offset, size_t n) const {
    if (reuseLast_ && cold_->last && cold_->lastOffset == offset && cold_->lastLength >= n) return cold_->last;
    uint8_t* copy = offset + n <= size_ ? readCopy(offset, n) : nullptr;
    if (!copy) return data() + offset;
    cold_->last = copy;
    cold_->lastOffset = offset;
    cold_->lastLength = n;
    return copy;
}

namespace {
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

void syncFolderOf(const std::string& path) {
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A name that is a symbolic link is replaced where the link points, so the link stays. A link
// that leads nowhere (a loop, a drive not mounted) is refused rather than replaced.
std::string File::replaceTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) {
        const int err = errno;
        throw Error(path, "Die Datei \"" + path + "\" kann nicht angelegt werden: " + errnoText(err) + ".");
    }
    std::string out(real);
    std::free(real);
    return out;
}

std::unique_ptr<File> File::createBeside(const std::string& target) {
    static std::atomic<uint32_t> serial{0};
    const std::string folder = folderOf(target);
    std::unique_ptr<File> f(new File());
    int err = 0;
    for (int attempt = 0; attempt < 100 && f->fd_ < 0; ++attempt) {
        const uint64_t salt = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                              (uint64_t(::getpid()) << 32) ^ (uint64_t(++serial) * 0x9E3779B97F4A7C15ull);
        char name[32];
        std::snprintf(name, sizeof name, "/.qvneu-%08x.tmp", unsigned(salt ^ (salt >> 32)));
        f->path_ = folder + name;
        f->fd_ = ::open(f->path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        err = f->fd_ < 0 ? errno : 0;
        if (err != EEXIST) break;
    }
    if (f->fd_ < 0)
        throw Error(target, "Die Datei \"" + target + "\" kann nicht angelegt werden: " + errnoText(err) + ".");
    f->newName_ = true;
    f->target_ = target;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) ::fchmod(f->fd_, st.st_mode & 07777);
    lockWhole(f->fd_, true);  // a new name: nobody else holds it
    return f;
}

void File::sync() {
    if (readOnly_ || fd_ < 0) return;
    if (dirty_ && ::fdatasync(fd_) != 0) {
        int err = errno;
        throw Error(shownName(),
                    "Die Datei \"" + shownName() + "\" kann nicht gesichert werden: " + errnoText(err) + ".");
    }
    dirty_ = false;
    if (newName_) syncFolderOf(path_);
    newName_ = false;
}

void File::startWriteback(uint64_t offset, uint64_t n) {
    if (readOnly_ || fd_ < 0 || n == 0) return;
    (void)::sync_file_range(fd_, off_t(offset), off_t(n), SYNC_FILE_RANGE_WRITE);
}

FileStamp File::stamp() const {
    if (stampKnown_) return stamp_;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return {};
    stamp_ = {uint64_t(st.st_size), int64_t(st.st_mtim.tv_sec), uint32_t(st.st_mtim.tv_nsec)};
    stampKnown_ = true;
    return stamp_;
}

void File::replace(const std::string& target) {
    dirty_ = true;  // whatever was written, it reaches the disk before the name does
    newName_ = false;
    sync();
    if (::rename(path_.c_str(), target.c_str()) != 0) {
        int err = errno;
        throw Error(target, "Die Datei \"" + target + "\" kann nicht ersetzt werden: " + errnoText(err) + ".");
    }
    path_ = target;
    target_.clear();
    syncFolderOf(path_);
}

void File::discard() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

File::~File() {
    if (map_) ::munmap(map_, mapLen_);
    if (fd_ >= 0) ::close(fd_);  // releases the lock
}

// A mapping made already grows with the file; none is made here.
void File::remap(uint64_t atLeast) const {
    if (map_ && atLeast > mapLen_) mapFor(atLeast);
}

// The mapping reaches beyond the end of the file so that appends seldom need a new one;
// only the bytes below size_ are ever read.
void File::mapFor(uint64_t atLeast) const {
    uint64_t len = reserveFor(atLeast);
    void* p = ::mmap(nullptr, len, protection(), MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) {
        int err = errno;
        throw Error(shownName(),
                    "Die Datei \"" + shownName() + "\" kann nicht gelesen werden: " + errnoText(err) + ".");
    }
    if (map_) ::munmap(map_, mapLen_);
    map_ = static_cast<uint8_t*>(p);
    mapLen_ = len;
}

// Read only unless small stores go through the mapping: a store into a shared mapping costs a
// fault on its first touch and another round of write protection at every sync.
int File::protection() const { return mapWrites_ && !readOnly_ ? PROT_READ | PROT_WRITE : PROT_READ; }

void File::writeThroughMap() {
    if (mapWrites_ || readOnly_) return;
    mapWrites_ = true;
    if (map_ && ::mprotect(map_, mapLen_, protection()) != 0) {
        int err = errno;
        mapWrites_ = false;
        throw Error(shownName(),
                    "Die Datei \"" + shownName() + "\" kann nicht gelesen werden: " + errnoText(err) + ".");
    }
}

void File::requireWritable() const {
    if (readOnly_)
        throw Error(shownName(),
                    "Die Datei \"" + shownName() + "\" ist schreibgeschützt und kann nicht geändert werden.");
}

void File::write(uint64_t offset, const void* bytes, size_t n) {
    requireWritable();
    if (mapWrites_ && offset + n <= size_) {
        // Inside the file the bytes go straight into the shared mapping: they are in the
        // system's cache of the file at once (a killed process loses nothing of them) and
        // cost no system call. Growth goes through pwrite, which reports a full disk.
        const bool die = killDue(n);
        changing();
        std::memmove(const_cast<uint8_t*>(data()) + offset, bytes, n);
        dirty_ = true;
        if (die) killNow();
        return;
    }
    writeLarge(offset, bytes, n);
}

void File::readAt(uint64_t offset, void* bytes, size_t n) const {
    char* p = static_cast<char*>(bytes);
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd_, p + done, n - done, off_t(offset + done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            const int err = r < 0 ? errno : EIO;
            throw Error(shownName(),
                        "Die Datei \"" + shownName() + "\" kann nicht gelesen werden: " + errnoText(err) + ".");
        }
        done += size_t(r);
    }
}

void File::writeLarge(uint64_t offset, const void* bytes, size_t n) {
    requireWritable();
    changing();
    const char* p = static_cast<const char*>(bytes);
    dirty_ = true;
    const bool die = killDue(n);
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::pwrite(fd_, p + done, n - done, off_t(offset + done));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EFBIG && offset + n <= size_) {
            // A limit on file sizes below this place: bytes inside the file are changed
            // through the mapping, which the limit does not reach (growth stays refused).
            storeMapped(offset + done, p + done, n - done);
            break;
        }
        if (w <= 0) {
            int err = w < 0 ? errno : ENOSPC;
            if (offset + done > size_) size_ = offset + done;
            throw Error(shownName(), "Schreibfehler in Datei \"" + shownName() + "\": " + errnoText(err) + ".");
        }
        done += size_t(w);
    }
    if (die) killNow();
    if (offset + n > size_) {
        size_ = offset + n;
        remap(size_);
    }
}

void File::storeMapped(uint64_t offset, const char* bytes, size_t n) {
    const uint64_t pg = uint64_t(sysconf(_SC_PAGESIZE));
    data();
    uint8_t* from = map_ + offset / pg * pg;
    const size_t len = size_t(map_ + offset + n - from);
    if (::mprotect(from, len, PROT_READ | PROT_WRITE) != 0) {
        const int err = errno;
        throw Error(shownName(), "Schreibfehler in Datei \"" + shownName() + "\": " + errnoText(err) + ".");
    }
    std::memmove(map_ + offset, bytes, n);
    ::mprotect(from, len, protection());
}

void File::writeRun(uint64_t offset, const iovec* pieces, int count) {
    requireWritable();
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) total += pieces[i].iov_len;
    // A test's budget of bytes, or a run longer than one call takes: piece by piece.
    if (killBudget != UINT64_MAX || count > IOV_MAX) {
        for (int i = 0; i < count; ++i) {
            writeLarge(offset, pieces[i].iov_base, pieces[i].iov_len);
            offset += pieces[i].iov_len;
        }
        return;
    }
    dirty_ = true;
    changing();
    const ssize_t w = ::pwritev(fd_, pieces, count, off_t(offset));
    // Refused or cut short: the rest as single writes, which report why.
    uint64_t done = w > 0 ? uint64_t(w) : 0;
    if (done < total) {
        for (int i = 0; i < count; ++i) {
            const uint64_t len = pieces[i].iov_len;
            if (done >= len) {
                done -= len;
                offset += len;
                continue;
            }
            writeLarge(offset + done, static_cast<const char*>(pieces[i].iov_base) + done, size_t(len - done));
            offset += len;
            done = 0;
        }
        return;
    }
    if (offset + total > size_) {
        size_ = offset + total;
        remap(size_);
    }
}

void File::ensureRoom(uint64_t extra) {
    requireWritable();
    if (extra == 0) return;
    changing();  // the trial changes the file's time
    std::vector<char> zeros(size_t(extra), '\0');
    size_t done = 0;
    int err = 0;
    while (done < zeros.size()) {
        ssize_t w = ::pwrite(fd_, zeros.data() + done, zeros.size() - done, off_t(size_ + done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            err = w < 0 ? errno : ENOSPC;
            break;
        }
        done += size_t(w);
    }
    // The trial bytes go again at once; nothing refers to them.
    if (::ftruncate(fd_, off_t(size_)) != 0 && err == 0) err = errno;
    if (err != 0) throw Error(shownName(), "Schreibfehler in Datei \"" + shownName() + "\": " + errnoText(err) + ".");
}

void File::truncate(uint64_t newSize) {
    requireWritable();
    dirty_ = true;
    changing();
    if (::ftruncate(fd_, off_t(newSize)) != 0) {
        int err = errno;
        throw Error(shownName(), "Schreibfehler in Datei \"" + shownName() + "\": " + errnoText(err) + ".");
    }
    size_ = newSize;
    remap(size_);
}

}  // namespace xbase::detail
