#include "media/cover_scan.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <utility>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace qv {

bool isCoverName(const char* name, size_t length) {
    if (length < 4 || name[length - 4] != '.') return false;
    auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return low(name[length - 3]) == 'j' && low(name[length - 2]) == 'p' && low(name[length - 1]) == 'g';
}

namespace {

// Kernel file systems: endless or self-referencing trees, never pictures.
[[maybe_unused]] bool isKernelFs(long type) {
#ifdef __linux__
    switch (static_cast<unsigned long>(type) & 0xffffffffUL) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case SECURITYFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case 0x62656570UL:  // configfs
    case 0x65735543UL:  // fusectl
    case 0x19800202UL:  // mqueue
    case HUGETLBFS_MAGIC:
    case BINFMTFS_MAGIC:
    case EFIVARFS_MAGIC:
    case SELINUX_MAGIC:
    case NSFS_MAGIC:
    case AUTOFS_SUPER_MAGIC: return true;
    default: return false;
    }
#else
    return false;
#endif
}

// Memory and image file systems that another mount below the title's folder may be (/run,
// /dev/shm, snap images): not music folders, so the walk does not cross into them.
[[maybe_unused]] bool isVolatileFs(long type) {
#ifdef __linux__
    switch (static_cast<unsigned long>(type) & 0xffffffffUL) {
    case TMPFS_MAGIC:  // also devtmpfs
    case RAMFS_MAGIC:
    case SQUASHFS_MAGIC: return true;
    default: return false;
    }
#else
    return false;
#endif
}

long fsType(int fd) {
#ifdef __linux__
    struct statfs sf;
    if (fstatfs(fd, &sf) == 0) return long(sf.f_type);
#else
    (void)fd;
#endif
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
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                type = S_ISDIR(st.st_mode)   ? DT_DIR
                       : S_ISLNK(st.st_mode) ? DT_LNK
                       : S_ISREG(st.st_mode) ? DT_REG
                                             : DT_UNKNOWN;
            }
            if (type == DT_REG || type == DT_LNK) {
                if (!isCoverName(name, len)) continue;
                if (type == DT_LNK) {  // a link counts when it leads to a file
                    struct stat st;
                    if (fstatat(dfd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
                }
                const qsizetype keep = path.size();
                path.append('/').append(name, qsizetype(len));
                found << QFile::decodeName(path);
                path.truncate(keep);
            } else if (type == DT_DIR) {
                if (depth >= limits.maxDepth) continue;
                if (path.isEmpty() && (!std::strcmp(name, "proc") || !std::strcmp(name, "sys") ||
                                       !std::strcmp(name, "dev") || !std::strcmp(name, "run")))
                    continue;
                int sub = openat(dfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub < 0) continue;
                struct stat st;
                if (fstat(sub, &st) != 0 || !seen.insert({st.st_dev, st.st_ino}).second) {
                    ::close(sub);
                    continue;
                }
                if (st.st_dev != dev) {  // a mount point: stay out of kernel and memory ones
                    const long t = fsType(sub);
                    if (isKernelFs(t) || isVolatileFs(t)) {
                        ::close(sub);
                        continue;
                    }
                }
                const qsizetype keep = path.size();
                path.append('/').append(name, qsizetype(len));
                folder(sub, path, st.st_dev, depth + 1);
                path.truncate(keep);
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
    if (fstat(fd, &st) != 0 || isKernelFs(fsType(fd))) {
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
