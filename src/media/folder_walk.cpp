/*
 * Sorts folder entries into files, folders and everything else for the walks, and recognises
 * kernel file systems by their statfs magic number. kindOf trusts the entry's type when it is
 * regular or a folder. It calls stat only for unknown types and symbolic links. A link counts as a
 * file when its target is a regular file; any other link counts as Other, so a link to a folder is
 * never walked.
 */
#include "media/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>

namespace folderwalk {

Kind kindOf(int folderFd, const char* name, unsigned char direntType) {
    if (direntType == DT_REG) return Kind::File;
    if (direntType == DT_DIR) return Kind::Folder;
    struct stat st {};
    // With no type from readdir, lstat decides; a link goes on to the followed check below.
    if (direntType == DT_UNKNOWN) {
        if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Other;
        if (S_ISREG(st.st_mode)) return Kind::File;
        if (S_ISDIR(st.st_mode)) return Kind::Folder;
        if (!S_ISLNK(st.st_mode)) return Kind::Other;
    } else if (direntType != DT_LNK) {
        return Kind::Other;
    }
    // This follows the link: a broken link or a link to anything but a regular file counts as
    // Other.
    if (::fstatat(folderFd, name, &st, 0) == 0 && S_ISREG(st.st_mode)) return Kind::File;
    return Kind::Other;
}

bool isKernelFs(unsigned long type) {
    // Only the low 32 bits of the statfs type are compared against the magic numbers.
    switch (type & 0xffffffffUL) {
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
    case BINFMTFS_MAGIC:
    case EFIVARFS_MAGIC:
    case SELINUX_MAGIC:
    case NSFS_MAGIC:
    case 0x62656570UL:  // configfs
    case 0x65735543UL:  // fusectl
    case 0x19800202UL:  // mqueue
        return true;
    default: return false;
    }
}

}  // namespace folderwalk
