// An exclusively locked file behind a shared mapping. Every change reaches the system's cache
// of the file at once: bytes inside the file are stored into the mapping, growth is written
// with pwrite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace xbase::detail {

// German text for an errno value (the C library's own texts are English).
std::string errnoText(int err);

class File {
public:
    enum class Mode { OpenExisting, CreateTruncate };

    // Opens (or creates and empties) the file and takes an exclusive lock on it.
    // Throws Error naming the file when it cannot be opened or another holder has it locked.
    File(const std::string& path, Mode mode);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    const std::string& path() const { return path_; }
    bool readOnly() const { return readOnly_; }
    uint64_t size() const { return size_; }

    // Bytes [0, size()). Valid until the next write that grows the file, or a truncate.
    const uint8_t* data() const { return map_; }

    void write(uint64_t offset, const void* bytes, size_t n);
    // As write, but through the system call inside the file too: for large pieces, which
    // through the mapping would fault in its pages one by one.
    void writeLarge(uint64_t offset, const void* bytes, size_t n);
    void truncate(uint64_t newSize);
    // Throws as a write past the end would (a full disk, a limit on file sizes) unless the
    // file can grow by extra bytes; the file keeps its size either way. A change that needs
    // new room asks first, so that it is refused before it has altered anything.
    void ensureRoom(uint64_t extra);
    void requireWritable() const;

private:
    void remap(uint64_t atLeast);

    std::string path_;
    int fd_ = -1;
    bool readOnly_ = false;
    uint64_t size_ = 0;
    uint8_t* map_ = nullptr;
    uint64_t mapLen_ = 0;
};

}  // namespace xbase::detail
