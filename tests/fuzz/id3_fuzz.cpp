// Fuzz target for the tag reading: any bytes read as a file held in memory and as the same
// file on disk must give the same tags, each within its field, never a blank genre.
//   cmake -S . -B build-fuzz -G Ninja -DQV_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
//   build-fuzz/id3_fuzz -max_len=70000 -malloc_limit_mb=64 tests/data/fuzz/id3
// The length limit leaves room for compressed frames that claim far more than they hold.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "media/id3.h"

namespace {

const id3::GenreNames& genres() {
    static const id3::GenreNames names = [] {
        id3::GenreNames n;
        for (int i = 0; i < 147; ++i) n.push_back("Genre " + std::to_string(i));
        return n;
    }();
    return names;
}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const id3::Tags inMemory = id3::fromBuffer(data, size, genres());
    check(inMemory.titel.size() <= id3::kTitelWidth);
    check(inMemory.interpret.size() <= id3::kInterpretWidth);
    check(inMemory.album.size() <= id3::kAlbumWidth);
    check(inMemory.datum.size() <= id3::kDatumWidth);
    check(inMemory.komentar.size() <= id3::kKomentarWidth);
    check(!inMemory.genre.empty() && inMemory.genre.size() <= id3::kGenreWidth);

    // The reader of files takes the tail and the head in separate reads.
    const int fd = ::memfd_create("id3", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size)) {
        const id3::Tags onDisk = id3::fromFile("/proc/self/fd/" + std::to_string(fd), genres());
        check(onDisk == inMemory);
    }
    ::close(fd);
    return 0;
}
