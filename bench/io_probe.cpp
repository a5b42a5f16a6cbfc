/*
 * Counts this process's file-access system calls by defining the C library's read, write, sync,
 * map, truncate, close and open entry points; each one bumps an atomic counter and issues the raw
 * system call. ioNow takes a snapshot of those counters together with the page faults from
 * getrusage, ioSince subtracts an earlier snapshot, and ioText formats the result. When
 * __SANITIZE_ADDRESS__ is defined, the definitions are left out, so the call counts stay zero and
 * only the fault figures move.
 */
#include "io_probe.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

// The benchmark's executable defines these calls itself, so that every call of the engine (and
// of anything else in the process that calls them through the C library) is counted; each
// passes straight on to the system call.
namespace {
// The atomics are relaxed because each counter is only summed and read, never used to order other
// memory, and the calls may come from any thread.
std::atomic<uint64_t> nCalls{0}, nReads{0}, nWrites{0}, nSyncs{0}, nMaps{0};
inline void count(std::atomic<uint64_t>& kind) {
    nCalls.fetch_add(1, std::memory_order_relaxed);
    kind.fetch_add(1, std::memory_order_relaxed);
}
// Truncate, close and open are counted here; they add to nCalls, but IoCounts has no field of
// their own.
std::atomic<uint64_t> nOther{0};
}  // namespace

#ifndef __SANITIZE_ADDRESS__
extern "C" {
ssize_t pread(int fd, void* buf, size_t n, off_t off) {
    count(nReads);
    return ssize_t(::syscall(SYS_pread64, fd, buf, n, off));
}
ssize_t pread64(int fd, void* buf, size_t n, off_t off) {
    count(nReads);
    return ssize_t(::syscall(SYS_pread64, fd, buf, n, off));
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
    count(nWrites);
    return ssize_t(::syscall(SYS_pwrite64, fd, buf, n, off));
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t off) {
    count(nWrites);
    return ssize_t(::syscall(SYS_pwrite64, fd, buf, n, off));
}
ssize_t pwritev(int fd, const struct iovec* iov, int cnt, off_t off) {
    count(nWrites);
    // The kernel's pwritev takes the offset as a low word and a high word; the low word carries
    // the whole offset and the high word is passed as zero.
    return ssize_t(::syscall(SYS_pwritev, fd, iov, cnt, long(off), 0L));
}
ssize_t pwritev64(int fd, const struct iovec* iov, int cnt, off_t off) {
    count(nWrites);
    return ssize_t(::syscall(SYS_pwritev, fd, iov, cnt, long(off), 0L));
}
ssize_t preadv(int fd, const struct iovec* iov, int cnt, off_t off) {
    count(nReads);
    return ssize_t(::syscall(SYS_preadv, fd, iov, cnt, long(off), 0L));
}
ssize_t read(int fd, void* buf, size_t n) {
    count(nReads);
    return ssize_t(::syscall(SYS_read, fd, buf, n));
}
ssize_t write(int fd, const void* buf, size_t n) {
    count(nWrites);
    return ssize_t(::syscall(SYS_write, fd, buf, n));
}
int fdatasync(int fd) {
    count(nSyncs);
    return int(::syscall(SYS_fdatasync, fd));
}
int fsync(int fd) {
    count(nSyncs);
    return int(::syscall(SYS_fsync, fd));
}
int msync(void* p, size_t n, int flags) {
    count(nSyncs);
    return int(::syscall(SYS_msync, p, n, flags));
}
void* mmap(void* p, size_t n, int prot, int flags, int fd, off_t off) {
    count(nMaps);
    // On failure syscall returns -1, and as a pointer that equals MAP_FAILED, so callers see the
    // usual error value.
    return reinterpret_cast<void*>(::syscall(SYS_mmap, p, n, prot, flags, fd, off));
}
void* mmap64(void* p, size_t n, int prot, int flags, int fd, off_t off) {
    count(nMaps);
    return reinterpret_cast<void*>(::syscall(SYS_mmap, p, n, prot, flags, fd, off));
}
int munmap(void* p, size_t n) {
    count(nMaps);
    return int(::syscall(SYS_munmap, p, n));
}
int ftruncate(int fd, off_t n) {
    count(nOther);
    return int(::syscall(SYS_ftruncate, fd, n));
}
int ftruncate64(int fd, off_t n) {
    count(nOther);
    return int(::syscall(SYS_ftruncate, fd, n));
}
int close(int fd) {
    count(nOther);
    return int(::syscall(SYS_close, fd));
}
static int openCounted(const char* path, int flags, mode_t mode) {
    count(nOther);
    // openat with AT_FDCWD resolves a relative path from the current folder, just as open does.
    return int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}
int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // The mode argument is only passed along with O_CREAT or O_TMPFILE, so it is read from the
    // variable arguments only then; reading it in other cases would take an argument that was
    // never given.
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = mode_t(va_arg(ap, int));
        va_end(ap);
    }
    return openCounted(path, flags, mode);
}
int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = mode_t(va_arg(ap, int));
        va_end(ap);
    }
    return openCounted(path, flags, mode);
}
}
#endif

namespace qvbench {

IoCounts ioNow() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    IoCounts c;
    c.minorFaults = ru.ru_minflt;
    c.majorFaults = ru.ru_majflt;
    c.calls = nCalls.load();
    c.reads = nReads.load();
    c.writes = nWrites.load();
    c.syncs = nSyncs.load();
    c.maps = nMaps.load();
    return c;
}

IoCounts ioSince(const IoCounts& b) {
    IoCounts n = ioNow();
    // Each field is the newer snapshot minus b, so b must be the earlier snapshot for the unsigned
    // counters to give a real difference.
    n.minorFaults -= b.minorFaults;
    n.majorFaults -= b.majorFaults;
    n.calls -= b.calls;
    n.reads -= b.reads;
    n.writes -= b.writes;
    n.syncs -= b.syncs;
    n.maps -= b.maps;
    return n;
}

std::string ioText(const IoCounts& c) {
    // The line is cut at 159 characters if the counts ever run that long.
    char buf[160];
    std::snprintf(buf, sizeof buf, "  [flt %ld+%ld, sys %llu: r %llu w %llu s %llu m %llu]", c.minorFaults,
                  c.majorFaults, static_cast<unsigned long long>(c.calls), static_cast<unsigned long long>(c.reads),
                  static_cast<unsigned long long>(c.writes), static_cast<unsigned long long>(c.syncs),
                  static_cast<unsigned long long>(c.maps));
    return buf;
}

}  // namespace qvbench
