// Copying a file with its date and time; failures leave nothing half written behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "media/file_copy.h"
#include "support/file_limit.h"

namespace file_copy_test {

namespace {

using media::CopyResult;

// Each test works in its own temporary folder, removed with the fixture.
class FileCopy : public ::testing::Test {
protected:
    QTemporaryDir dir;

    std::string path(const QString& name) const { return QDir(dir.path()).filePath(name).toStdString(); }

    // A file with `size` bytes of a pattern, modified at a fixed time in the past.
    std::string make(const QString& name, int size, mode_t mode = 0640) {
        QFile f(QString::fromStdString(path(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray data(size, '\0');
        // i*7 alone would repeat every 256 bytes; adding i/251 shifts the sequence every 251
        // bytes, so a block copied to the wrong offset changes the result.
        for (int i = 0; i < size; ++i) data[i] = char(i * 7 + i / 251);
        f.write(data);
        f.close();
        // utimensat takes the access time first, then the modification time; the nanoseconds check
        // that the copy keeps sub-second precision.
        const struct timespec times[2] = {{1500000000, 111}, {1400000000, 123456789}};
        // The times are set after writing and closing, because the write itself would move the
        // modification time.
        utimensat(AT_FDCWD, path(name).c_str(), times, 0);
        chmod(path(name).c_str(), mode);
        return path(name);
    }

    static QByteArray bytes(const std::string& p) {
        QFile f(QString::fromStdString(p));
        // A missing file reads as "<fehlt>" so it can never compare equal to an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
    }
    static struct stat info(const std::string& p) {
        // Zero-initialised, so a failed stat yields zeros rather than undefined values.
        struct stat st {};
        stat(p.c_str(), &st);
        return st;
    }
    // Lists hidden files whose names start with ".qv"; each test expects none left in the folder
    // after a copy, whether it worked or failed.
    QStringList hidden() const { return QDir(dir.path()).entryList({".qv*"}, QDir::Files | QDir::Hidden); }
};

TEST_F(FileCopy, CopiesBytesTimeAndPermissions) {
    // 3 << 20 is 3 MiB.
    const std::string src = make("quelle.mp3", 3 << 20, 0640);  // larger than one buffer
    QDir(dir.path()).mkdir("ziel");
    const std::string tgt = path("ziel/quelle.mp3");

    ASSERT_EQ(media::copyFileKeepingTime(src, tgt), CopyResult::Copied);
    EXPECT_EQ(bytes(tgt), bytes(src));
    EXPECT_EQ(info(tgt).st_mtim.tv_sec, 1400000000);
    EXPECT_EQ(info(tgt).st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(info(tgt).st_mode & 0777, 0640u);
    // The target folder holds the copy and nothing else, hidden files included.
    EXPECT_EQ(QDir(QString::fromStdString(path("ziel"))).entryList(QDir::Hidden | QDir::Files),
              QStringList{"quelle.mp3"});
}

TEST_F(FileCopy, ReplacesAFileOfThatName) {
    const std::string src = make("a.mp3", 1000);
    // The old target is five times longer, so equal bytes also show it was cut to the source's
    // length.
    const std::string tgt = make("b.mp3", 5000);
    ASSERT_EQ(media::copyFileKeepingTime(src, tgt), CopyResult::Copied);
    EXPECT_EQ(bytes(tgt), bytes(src));
}

TEST_F(FileCopy, TheSameFileIsLeftAlone) {
    const std::string src = make("a.mp3", 1000);
    const ino_t inode = info(src).st_ino;
    EXPECT_TRUE(media::sameFile(src, path("./a.mp3")));
    EXPECT_FALSE(media::sameFile(src, path("fehlt.mp3")));
    // Copying a file onto itself through another path reports Copied, keeps the same inode and
    // leaves all 1000 bytes.
    ASSERT_EQ(media::copyFileKeepingTime(src, path("./a.mp3")), CopyResult::Copied);
    EXPECT_EQ(info(src).st_ino, inode);
    EXPECT_EQ(bytes(src).size(), 1000);
}

TEST_F(FileCopy, FailuresLeaveNothingBehind) {
    const std::string src = make("a.mp3", 1000);
    QDir(dir.path()).mkdir("ordner");
    const struct {
        const char* what;
        std::string source, target;
        CopyResult result;
    } cases[] = {
        {"missing source", path("fehlt.mp3"), path("kopie.mp3"), CopyResult::SourceUnreadable},
        {"source is a folder", path("ordner"), path("kopie.mp3"), CopyResult::SourceUnreadable},
        {"target folder missing", src, path("gibtsnicht/a.mp3"), CopyResult::TargetNotCreated},
        {"target is a folder", src, path("ordner"), CopyResult::TargetNotCreated},
    };
    // Each case fails at its own step: the source cannot be read, or the target cannot be created.
    for (const auto& c : cases) {
        EXPECT_EQ(media::copyFileKeepingTime(c.source, c.target), c.result) << c.what;
    }
    // No case leaves a partial copy behind, and the target that is a folder is still a folder.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("kopie.mp3"))));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path("ordner"))).isDir());
    EXPECT_TRUE(hidden().isEmpty());
}

// A full disk, simulated by a limit on the size of files this process may write.
TEST_F(FileCopy, ACopyThatFallsShortIsRemovedAndTheOldTargetKept) {
    const std::string src = make("gross.mp3", 1 << 20);
    const std::string old = make("ziel.mp3", 100);
    const QByteArray before = bytes(old);
    CopyResult r;
    {
        // 256 << 10 is 256 KiB, a quarter of the 1 MiB source; the limit is scoped so it is lifted
        // before the checks read files.
        qvtest::FileSizeLimit limit(256 << 10);
        r = media::copyFileKeepingTime(src, old);
    }
    EXPECT_EQ(r, CopyResult::FellShort);
    // The existing 100-byte target keeps its bytes when the copy falls short.
    EXPECT_EQ(bytes(old), before);
    EXPECT_TRUE(hidden().isEmpty());

    {
        qvtest::FileSizeLimit limit(256 << 10);
        r = media::copyFileKeepingTime(src, path("neu.mp3"));
    }
    EXPECT_EQ(r, CopyResult::FellShort);
    // A new target that fell short is not left behind.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("neu.mp3"))));
    EXPECT_TRUE(hidden().isEmpty());
}

}  // namespace

}  // namespace file_copy_test
