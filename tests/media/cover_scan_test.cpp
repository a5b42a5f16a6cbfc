#include "media/cover_scan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace cover_scan_test {

namespace {

void touch(const QString& file) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
}

// What the scan must return, worked out from Qt's own listing in file-system order.
void expectedWalk(const QString& folder, QStringList& out) {
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                                     QDir::Unsorted);
    for (const QString& n : names) {
        const QString full = folder + "/" + n;
        QFileInfo fi(full);
        if (fi.isSymLink() && fi.isDir()) continue;
        if (fi.isDir())
            expectedWalk(full, out);
        else if (n.endsWith(".jpg", Qt::CaseInsensitive))
            out << full;
    }
}

class CoverScan : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString root() const { return tmp.path(); }
};

TEST_F(CoverScan, FindsJpgInAnyCaseDepthFirstInListingOrder) {
    for (const char* f : {"a.jpg", "B.JPG", "c.Jpg", "d.jpeg", "e.png", "jpg", "f.jpg.txt", "CD1/x.jpg",
                          "CD1/inner/y.JPG", "CD2/z.jpg", "CD2/w.gif", "empty/readme.txt", "Ümlaut Ordner/ß.jpg"})
        touch(root() + "/" + f);

    const QStringList got = qv::scanCovers(root());
    QStringList want;
    expectedWalk(root(), want);
    EXPECT_EQ(got, want);
    EXPECT_EQ(got.size(), 7);
    for (const QString& f : got) EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();

    // A subfolder's pictures stand together, the deeper ones right after their parent's.
    const auto at = [&](const QString& rel) { return got.indexOf(root() + "/" + rel); };
    EXPECT_EQ(at("CD1/inner/y.JPG"), at("CD1/x.jpg") + 1);
    EXPECT_FALSE(got.contains(root() + "/d.jpeg"));
}

TEST_F(CoverScan, LeavesOutHiddenFilesAndFolders) {
    touch(root() + "/.hidden.jpg");
    touch(root() + "/.thumbs/a.jpg");
    touch(root() + "/shown.jpg");
    EXPECT_EQ(qv::scanCovers(root()), QStringList{root() + "/shown.jpg"});
}

TEST_F(CoverScan, DoesNotFollowLinksToFolders) {
    touch(root() + "/music/cover.jpg");
    touch(root() + "/elsewhere/other.jpg");
    // A loop back to the parent and a link to a foreign folder.
    ASSERT_EQ(symlink("..", (root() + "/music/up").toLocal8Bit().constData()), 0);
    ASSERT_EQ(symlink((root() + "/elsewhere").toLocal8Bit().constData(),
                      (root() + "/music/linked").toLocal8Bit().constData()),
              0);
    // A link to a picture file is a picture.
    ASSERT_EQ(symlink((root() + "/elsewhere/other.jpg").toLocal8Bit().constData(),
                      (root() + "/music/front.jpg").toLocal8Bit().constData()),
              0);
    // A dangling link is nothing.
    ASSERT_EQ(symlink("nowhere.jpg", (root() + "/music/dead.jpg").toLocal8Bit().constData()), 0);

    QStringList got = qv::scanCovers(root() + "/music");
    got.sort();
    EXPECT_EQ(got, (QStringList{root() + "/music/cover.jpg", root() + "/music/front.jpg"}));
}

TEST_F(CoverScan, FolderThatCannotBeReadGivesNothing) {
    EXPECT_TRUE(qv::scanCovers(root() + "/missing").isEmpty());
    EXPECT_TRUE(qv::scanCovers(QString()).isEmpty());
    touch(root() + "/file.jpg");
    EXPECT_TRUE(qv::scanCovers(root() + "/file.jpg").isEmpty());
}

TEST_F(CoverScan, TrailingSlashJoinsOnce) {
    touch(root() + "/a.jpg");
    EXPECT_EQ(qv::scanCovers(root() + "/"), QStringList{root() + "/a.jpg"});
}

TEST_F(CoverScan, BoundsStopADeepOrHugeTree) {
    QString deep = root();
    for (int i = 0; i < 6; ++i) {
        deep += "/d" + QString::number(i);
        touch(deep + "/p.jpg");
    }
    qv::CoverScanLimits shallow;
    shallow.maxDepth = 2;  // the start folder and two levels below
    QStringList got = qv::scanCovers(root(), shallow);
    got.sort();
    EXPECT_EQ(got, (QStringList{root() + "/d0/d1/p.jpg", root() + "/d0/p.jpg"}));

    qv::CoverScanLimits few;
    few.maxEntries = 3;  // d0, p.jpg or d1 ... : stops after three entries
    EXPECT_LE(qv::scanCovers(root(), few).size(), 2);
    EXPECT_EQ(qv::scanCovers(root()).size(), 6);
}

// The not-found row of a search points at the root folder: the scan must end, must not enter
// the kernel's folders and joins names with a single "/".
TEST(CoverScanRoot, RootFolderEndsAndStaysOutOfKernelFolders) {
    const QStringList got = qv::scanCovers("/");
    for (const QString& f : got) {
        EXPECT_FALSE(f.startsWith("//")) << f.toStdString();
        for (const char* k : {"/proc/", "/sys/", "/dev/", "/run/"}) EXPECT_FALSE(f.startsWith(k)) << f.toStdString();
    }
    EXPECT_TRUE(qv::scanCovers("/proc").isEmpty());
    EXPECT_TRUE(qv::scanCovers("/sys/class").isEmpty());
}

TEST(CoverName, EndsInJpgAnyCase) {
    struct Case {
        const char* name;
        bool cover;
    };
    for (const Case& c :
         {Case{"a.jpg", true}, Case{"A.JPG", true}, Case{"x.jPg", true}, Case{".jpg", true}, Case{"a.jpeg", false},
          Case{"ajpg", false}, Case{"a.jpg ", false}, Case{"jpg", false}, Case{"", false}})
        EXPECT_EQ(qv::isCoverName(c.name, strlen(c.name)), c.cover) << c.name;
}

}  // namespace

}  // namespace cover_scan_test
