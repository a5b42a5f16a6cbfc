#include "media/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace media {

namespace {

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
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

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

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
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
    if (sameFile(source, target)) return CopyResult::Copied;

    // A short hidden name, so that a long target name cannot make it too long.
    std::string temp = folderOf(target) + "/.qvkopie-XXXXXX";
    Fd out;
    out.fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out.fd < 0) return notCreated(errno);

    auto discard = [&](CopyResult r) {
        ::close(out.release());
        ::unlink(temp.c_str());
        return r;
    };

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
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.fd, times);
    // Some file systems report a full disk only when the file is closed.
    if (::close(out.release()) != 0) {
        ::unlink(temp.c_str());
        return CopyResult::FellShort;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return notCreated(error);
    }
    return CopyResult::Copied;
}

}  // namespace media
