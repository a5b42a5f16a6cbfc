#include "media/file_search.h"

#include "media/folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <set>
#include <utility>

namespace filesearch {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Length of the UTF-8 sequence that begins at s[i] (1 for a stray byte).
std::size_t charLength(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::size_t k = 1;
    while (k < n && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80) ++k;
    return k;
}

std::string join(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// A folder whose file system cannot be told is passed over as well.
bool onKernelFs(const std::string& folder) {
    struct statfs fs {};
    return ::statfs(folder.c_str(), &fs) != 0 || folderwalk::isKernelFs(static_cast<unsigned long>(fs.f_type));
}

struct Walk {
    std::string_view mask;
    std::vector<std::string>& out;
    std::set<std::pair<dev_t, ino_t>> seen;  // a folder mounted twice is searched once
};

void walk(const std::string& folder, dev_t parentDevice, Walk& w) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !w.seen.insert({st.st_dev, st.st_ino}).second) return;
    if (st.st_dev != parentDevice && onKernelFs(folder)) return;

    // The folder's entries are read whole and the folder closed before walking on, so that
    // a deep tree does not hold one open folder per level.
    struct Entry {
        std::string name;
        folderwalk::Kind kind;
    };
    std::vector<Entry> entries;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.') continue;  // ".", ".." and hidden entries
            const folderwalk::Kind kind = folderwalk::kindOf(::dirfd(dir), e->d_name, e->d_type);
            if (kind != folderwalk::Kind::Other) entries.push_back({e->d_name, kind});
        }
        ::closedir(dir);
    }
    for (const Entry& e : entries) {
        if (e.kind == folderwalk::Kind::Folder)
            walk(join(folder, e.name), st.st_dev, w);
        else if (matchesMask(e.name, w.mask))
            w.out.push_back(join(folder, e.name));
    }
}

}  // namespace

bool matchesMask(std::string_view name, std::string_view mask) {
    // Greedy match with one backtrack point: the last '*' seen.
    std::size_t n = 0, m = 0;
    std::size_t starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (m < mask.size() && mask[m] == '?') {
            n += charLength(name, n);
            ++m;
        } else if (m < mask.size() && lower(mask[m]) == lower(name[n])) {
            ++n;
            ++m;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            starN += charLength(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

std::vector<std::string> findFiles(const std::string& folder, std::string_view mask) {
    std::string start = folder;
    while (start.size() > 1 && start.back() == '/') start.pop_back();
    std::vector<std::string> out;
    Walk w{mask, out, {}};
    walk(start, dev_t(-1), w);
    return out;
}

std::string folderOf(const std::string& fullName) {
    const auto slash = fullName.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return fullName.substr(0, slash);
}

std::string nameOf(const std::string& fullName) {
    const auto slash = fullName.rfind('/');
    return slash == std::string::npos ? fullName : fullName.substr(slash + 1);
}

}  // namespace filesearch
