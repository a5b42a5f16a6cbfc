// Helpers shared by the table engine tests: a private temporary folder and the library and
// playlist structures.
#pragma once

#include "xbase/xbase.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace xbt {

// Owns a fresh directory under /tmp for one test and deletes it, with everything in it, when the
// object is destroyed.
class TempDir {
public:
    TempDir() {
        // mkdtemp rewrites the six X characters in place, so the template must be a writable array
        // rather than a string literal.
        char tmpl[] = "/tmp/qv-xbase-XXXXXX";
        char* p = ::mkdtemp(tmpl);
        // On failure the path stays empty; file() then yields paths starting at the root, and the
        // destructor removes nothing.
        path_ = p ? p : "";
    }
    ~TempDir() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes; a missing file yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::string& path, const std::string& bytes) {
    // Truncates any existing file so that it ends up holding exactly the given bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Runs a command; returns its standard output.
inline std::string run(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* f = ::popen(cmd.c_str(), "r");
    // When popen fails, an empty string is returned and status is left untouched.
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    // The stored status is the wait status from pclose, not the bare exit code.
    int st = ::pclose(f);
    if (status) *status = st;
    return out;
}

// Each entry gives name, type letter, width and decimals; for example DATUM is 4 characters here,
// whereas the playlist stores it as a D(8) date.
inline std::vector<xbase::FieldDef> listeFields() {
    return {{"NAME", 'C', 100, 0},    {"PFAD", 'C', 230, 0},     {"GENRE", 'C', 20, 0},
            {"TITEL", 'C', 30, 0},    {"INTERPRET", 'C', 30, 0}, {"ALBUM", 'C', 30, 0},
            {"KOMENTAR", 'C', 30, 0}, {"DATUM", 'C', 4, 0},      {"ISTSCHON", 'L', 1, 0}};
}

inline std::vector<xbase::FieldDef> playlisteFields() {
    return {{"NAME", 'C', 100, 0},     {"PFAD", 'C', 230, 0}, {"LISTNAME", 'C', 30, 0},
            {"GENRE", 'C', 20, 0},     {"NR", 'N', 5, 0},     {"TITEL", 'C', 30, 0},
            {"INTERPRET", 'C', 30, 0}, {"ALBUM", 'C', 30, 0}, {"DATUM", 'D', 8, 0}};
}

// A small table NAME C(10), NR N(5,0) with the given names (NR = position).
inline void makeNames(const std::string& path, const std::vector<std::string>& names) {
    // The table is created first, then opened under the alias "T", and one record is appended per
    // name, with NR counting from 1.
    xbase::Engine::create(path, {{"NAME", 'C', 10, 0}, {"NR", 'N', 5, 0}});
    xbase::Engine e;
    xbase::Table& t = e.use(path, "T");
    int i = 1;
    for (const auto& n : names) {
        t.append();
        t.putString("NAME", n);
        t.putNumber("NR", i++);
    }
}

}  // namespace xbt
