/*
 * Turns a table or index name into a path to open: a default extension when the name has none, a
 * relative name put under the current folder, and an existing file whose name differs only in
 * ASCII letter case taken when the exact name is not a file. Lookups go through stat and a scan of
 * the folder's entries.
 */
#include "xbase/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace xbase::detail {

namespace {

// True only when b ends exactly where a ends, so a longer b fails; for example "Cust.DBF" matches
// "cust.dbf".
bool sameNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (y == 0) return false;
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
    }
    return b[i] == 0;
}

bool isFile(const std::string& p) {
    struct stat st {};
    // A failed stat or a folder both count as no file.
    return ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The name of an entry of folder dir equal to name but for letter case, or "".
std::string findNoCase(const std::string& dir, const std::string& name) {
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), ::closedir);
    if (!d) return std::string();
    while (dirent* e = ::readdir(d.get()))
        if (sameNoCase(name, e->d_name)) return e->d_name;
    return std::string();
}

std::string absolute(const std::string& p) {
    if (!p.empty() && p[0] == '/') return p;
    char buf[4096];
    if (!::getcwd(buf, sizeof buf)) return p;
    std::string cwd = buf;
    if (cwd.empty() || cwd.back() != '/') cwd += '/';
    std::string rest = p;
    while (rest.rfind("./", 0) == 0) rest.erase(0, 2);
    return cwd + rest;
}

}  // namespace

std::string resolveName(const std::string& path, const std::string& ext) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Any dot counts as an extension, even one inside the name.
    if (name.find('.') == std::string::npos) name += ext;
    std::string full = absolute(dir + name);
    if (isFile(full)) return full;
    std::string other = findNoCase(dir, name);
    // The first matching entry the folder scan returns wins.
    if (!other.empty()) return absolute(dir + other);
    // Nothing found: the exact name, as a new file would get it.
    return full;
}

bool existsAnyCase(const std::string& path) {
    if (isFile(path)) return true;
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string other = findNoCase(dir, name);
    return !other.empty() && isFile(dir + other);
}

}  // namespace xbase::detail
