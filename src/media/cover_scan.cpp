#include "media/cover_scan.h"

#include "media/folder_walk.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <utility>

namespace qv {

bool isCoverName(const char* name, size_t length) {
    if (length < 4 || name[length - 4] != '.') return false;
    auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return low(name[length - 3]) == 'j' && low(name[length - 2]) == 'p' && low(name[length - 1]) == 'g';
}

namespace {

// Besides the kernel's own file systems, the scan stays out of huge-page and automounter
// ones: endless or self-referencing trees, never pictures.
bool isOffLimits(long type) {
    const auto t = static_cast<unsigned long>(type) & 0xffffffffUL;
    return folderwalk::isKernelFs(t) || t == HUGETLBFS_MAGIC || t == AUTOFS_SUPER_MAGIC;
}

// Memory and image file systems that another mount below the title's folder may be (/run,
// /dev/shm, snap images): not music folders, so the walk does not cross into them.
bool isVolatileFs(long type) {
    switch (static_cast<unsigned long>(type) & 0xffffffffUL) {
    case TMPFS_MAGIC:  // also devtmpfs
    case RAMFS_MAGIC:
    case SQUASHFS_MAGIC: return true;
    default: return false;
    }
}

long fsType(int fd) {
    struct statfs sf;
    if (fstatfs(fd, &sf) == 0) return long(sf.f_type);
    return 0;
}

bool underKernelFolder(const QByteArray& path) {
    for (const char* top : {"/proc", "/sys", "/dev"}) {
        size_t n = std::strlen(top);
        if (path.startsWith(top) && (size_t(path.size()) == n || path[qsizetype(n)] == '/')) return true;
    }
    return false;
}

struct Walk {
    const CoverScanLimits& limits;
    QStringList found;
    std::set<std::pair<dev_t, ino_t>> seen;
    long entries = 0;
    bool full() const { return entries >= limits.maxEntries; }

    void addPicture(QByteArray& path, const char* name, size_t len) {
        const qsizetype keep = path.size();
        path.append('/').append(name, qsizetype(len));
        found << QFile::decodeName(path);
        path.truncate(keep);
    }

    // Walks the subfolder `name` of the open folder `fd` unless it is a kernel folder below
    // the root, was walked already or is a mount of a kind the scan stays out of.
    void subfolder(int fd, QByteArray& path, const char* name, size_t len, dev_t dev, int depth) {
        if (path.isEmpty() && (!std::strcmp(name, "proc") || !std::strcmp(name, "sys") || !std::strcmp(name, "dev") ||
                               !std::strcmp(name, "run")))
            return;
        int sub = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) return;
        struct stat st;
        if (fstat(sub, &st) != 0 || !seen.insert({st.st_dev, st.st_ino}).second) {
            ::close(sub);
            return;
        }
        if (st.st_dev != dev) {  // a mount point: stay out of kernel and memory ones
            const long t = fsType(sub);
            if (isOffLimits(t) || isVolatileFs(t)) {
                ::close(sub);
                return;
            }
        }
        const qsizetype keep = path.size();
        path.append('/').append(name, qsizetype(len));
        folder(sub, path, st.st_dev, depth + 1);
        path.truncate(keep);
    }

    // `fd` is an open folder (taken over and closed here); `path` its name without a
    // trailing "/" (empty for the root folder).
    void folder(int fd, QByteArray& path, dev_t dev, int depth) {
        DIR* dir = fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        const int dfd = dirfd(dir);
        while (!full()) {
            errno = 0;
            dirent* e = readdir(dir);
            if (!e) break;
            const char* name = e->d_name;
            if (name[0] == '.') continue;  // ".", ".." and hidden entries
            ++entries;
            const size_t len = std::strlen(name);
            switch (folderwalk::kindOf(dfd, name, e->d_type)) {
            case folderwalk::Kind::File:
                if (isCoverName(name, len)) addPicture(path, name, len);
                break;
            case folderwalk::Kind::Folder:
                if (depth < limits.maxDepth) subfolder(dfd, path, name, len, dev, depth);
                break;
            case folderwalk::Kind::Other: break;
            }
        }
        closedir(dir);
    }
};

}  // namespace

QStringList scanCovers(const QString& folder, const CoverScanLimits& limits) {
    QByteArray path = QFile::encodeName(folder);
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    if (path.isEmpty() || underKernelFolder(path)) return {};
    int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st;
    if (fstat(fd, &st) != 0 || isOffLimits(fsType(fd))) {
        ::close(fd);
        return {};
    }
    Walk walk{limits, {}, {}, 0};
    walk.seen.insert({st.st_dev, st.st_ino});
    if (path == "/") path.clear();  // children are joined as "/" + name
    walk.folder(fd, path, st.st_dev, 0);
    return walk.found;
}

}  // namespace qv
