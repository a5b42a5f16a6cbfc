/*
 * Copies a file through a hidden temporary in the target's folder and keeps the source's
 * permission bits and times. The temporary is created, locked, filled, closed and then renamed
 * over the target. removeCopyLeftovers deletes such temporaries that no running copy still locks.
 * The prefix-plus-six-alphanumerics rule ties the two together: isCopyTemporary accepts only names
 * of the shape the mkostemp template produces.
 */
#include "media/file_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace media {

namespace {

constexpr char kTemporaryPrefix[] = ".qvkopie-";
constexpr std::size_t kTemporaryLetters = 6;  // what mkostemp puts in place of XXXXXX

// For example, ".qvkopie-a1B2c3" passes: the 9-character prefix matches, the length is 9 + 6 = 15,
// and all six letters are alphanumeric. ".qvkopie-a1B2c3.bak" fails on its length.
bool isCopyTemporary(const char* name) {
    const std::size_t prefix = std::strlen(kTemporaryPrefix);
    if (std::strncmp(name, kTemporaryPrefix, prefix) != 0) return false;
    if (std::strlen(name) != prefix + kTemporaryLetters) return false;
    for (const char* p = name + prefix; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p))) return false;
    return true;
}

// "a.mp3" gives ".", "/a.mp3" gives "/" and "/music/a.mp3" gives "/music". Because of this the
// temporary sits beside the target, on its file system, where rename can replace the target.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Closes a descriptor once, whatever way the copy leaves.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    // Hands the descriptor out so that the destructor no longer closes it; the caller can then
    // check close's result itself.
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

// Retries after EINTR and carries on after partial writes. An error or a zero-byte write ends it
// with false.
bool writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) return false;
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

}  // namespace

int removeCopyLeftovers(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (!isCopyTemporary(e->d_name)) continue;
        const std::string path = folder + "/" + e->d_name;
        Fd f;
        // O_NOFOLLOW keeps a symbolic link with a matching name from being opened. O_NONBLOCK
        // keeps a FIFO of that name from blocking the open; the S_ISREG test then skips it.
        f.fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (f.fd < 0) continue;
        struct stat st {};
        if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // A copy running now holds its file.
        if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // A name that cannot be stat'ed, such as a target that does not exist yet, makes the answer
    // false.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

CopyResult copyFileKeepingTime(const std::string& source, const std::string& target, int* targetError) {
    auto notCreated = [targetError](int error) {
        if (targetError) *targetError = error;
        return CopyResult::TargetNotCreated;
    };
    Fd in;
    in.fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) return CopyResult::SourceUnreadable;
    struct stat st {};
    if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return CopyResult::SourceUnreadable;
    // A target that already is the source counts as copied, and nothing is written.
    if (sameFile(source, target)) return CopyResult::Copied;

    // A short hidden name, so that a long target name cannot make it too long.
    std::string temp = folderOf(target) + "/" + kTemporaryPrefix + std::string(kTemporaryLetters, 'X');
    Fd out;
    // mkostemp rewrites the XXXXXX inside temp itself, so every later use of temp names the
    // created file.
    out.fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out.fd < 0) return notCreated(errno);
    // Held through a descriptor of its own, so that it lasts past the close of the written one
    // until the file has its name.
    Fd held;
    held.fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    // A lock that cannot be taken does not stop the copy.
    if (held.fd >= 0) ::flock(held.fd, LOCK_EX | LOCK_NB);

    // Closes the written descriptor and removes the temporary. The held descriptor stays open
    // until the function returns.
    auto discard = [&](CopyResult r) {
        ::close(out.release());
        ::unlink(temp.c_str());
        return r;
    };

    // The source is read in 1 MiB blocks.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return discard(CopyResult::SourceUnreadable);
        }
        if (n == 0) break;
        if (!writeAll(out.fd, buffer.data(), std::size_t(n))) return discard(CopyResult::FellShort);
    }

    ::fchmod(out.fd, st.st_mode & 0777);
    // futimens takes the access time first, then the modification time. The mode mask keeps only
    // the permission bits.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.fd, times);
    // Some file systems report a full disk only when the file is closed.
    if (::close(out.release()) != 0) {
        ::unlink(temp.c_str());
        return CopyResult::FellShort;
    }
    // rename replaces an existing target in one step. errno is saved before unlink can change it,
    // so targetError gives the rename's reason.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return notCreated(error);
    }
    // The held descriptor closes on return, after the rename, which releases the lock.
    return CopyResult::Copied;
}

}  // namespace media
