// What an operation costs beside its time: page faults (getrusage) and the system calls of
// file access made by this process (counted by wrappers of the calls, see io_probe.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace qvbench {

struct IoCounts {
    long minorFaults = 0;
    long majorFaults = 0;
    uint64_t calls = 0;   // all counted calls
    uint64_t reads = 0;   // read, pread
    uint64_t writes = 0;  // write, pwrite, pwritev
    uint64_t syncs = 0;   // fsync, fdatasync, msync
    uint64_t maps = 0;    // mmap, munmap, mremap
};

IoCounts ioNow();
IoCounts ioSince(const IoCounts& before);
// "  [flt 12+0, sys 34: r 3 w 20 s 2 m 4]"
std::string ioText(const IoCounts& c);

// Measures from construction: text() gives the counts since then.
class IoProbe {
public:
    IoProbe() : start_(ioNow()) {}
    IoCounts counts() const { return ioSince(start_); }
    std::string text() const { return ioText(counts()); }

private:
    IoCounts start_;
};

}  // namespace qvbench
