// A private folder for the table fuzz targets: the engine works on named files, so every
// input is written to a file there first. The folder goes when the process ends.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzfiles {

inline const std::string& folder() {
    // Never destroyed: the clean-up at exit runs after the destructors of statics.
    static const std::string* dir = [] {
        // Memory-backed when the system offers it: thousands of small files a second. A run
        // that ends in a finding leaves its folder; scripts/fuzz.sh puts it in its own.
        const char* given = std::getenv("QV_FUZZ_TMP");
        std::string base = given && *given ? given : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string tmpl = base + "/qv-fuzz-XXXXXX";
        if (!::mkdtemp(tmpl.data())) std::abort();
        return new std::string(tmpl);
    }();
    static const bool cleanUp = [] {
        std::atexit([] { std::system(("rm -rf '" + *dir + "'").c_str()); });
        return true;
    }();
    (void)cleanUp;
    return *dir;
}

inline std::string path(const std::string& name) { return folder() + "/" + name; }

inline void write(const std::string& file, const void* data, size_t size) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

inline std::string read(const std::string& file) {
    std::string out;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return out;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

inline void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace fuzzfiles
