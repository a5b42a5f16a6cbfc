#include "logic/picture_cache.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/pictures.h"

namespace {

class Cache : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QStringList decoded;  // every file the loader was asked for
    PictureCache cache{[this](const QString& f) {
                           decoded << f;
                           return qv::loadPicture(f);
                       },
                       // room for two 40x40 pictures (6400 bytes each), not three
                       2 * 40 * 40 * 4 + 100};

    QString file(const QString& name) const { return tmp.path() + "/" + name; }
    void picture(const QString& name, int width) {
        QImage img(width, 40, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(file(name), "JPG"));
    }
};

TEST_F(Cache, DecodesAnUnchangedFileOnce) {
    picture("a.jpg", 40);
    EXPECT_EQ(cache.load(file("a.jpg")).width(), 40);
    EXPECT_EQ(cache.load(file("a.jpg")).width(), 40);
    EXPECT_EQ(decoded.size(), 1);
}

TEST_F(Cache, ChangedFileIsDecodedAgain) {
    picture("a.jpg", 40);
    cache.load(file("a.jpg"));
    picture("a.jpg", 30);
    EXPECT_EQ(cache.load(file("a.jpg")).width(), 30);
    EXPECT_EQ(decoded.size(), 2);
}

TEST_F(Cache, RemovedOrUnreadableFileGivesNoPicture) {
    picture("a.jpg", 40);
    cache.load(file("a.jpg"));
    ASSERT_TRUE(QFile::remove(file("a.jpg")));
    EXPECT_TRUE(cache.load(file("a.jpg")).isNull());
    EXPECT_EQ(cache.size(), 0);
    EXPECT_EQ(cache.bytes(), 0);

    QFile junk(file("junk.jpg"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    EXPECT_TRUE(cache.load(file("junk.jpg")).isNull());
    EXPECT_TRUE(cache.load(tmp.path()).isNull());  // a folder
    EXPECT_EQ(cache.size(), 0);
}

TEST_F(Cache, KeepsTheRecentlyUsedWithinItsBudget) {
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) picture(n, 40);
    cache.load(file("a.jpg"));
    cache.load(file("b.jpg"));
    cache.load(file("a.jpg"));  // a is now the more recent
    cache.load(file("c.jpg"));  // b goes
    EXPECT_EQ(cache.size(), 2);
    EXPECT_LE(cache.bytes(), 2 * 40 * 40 * 4 + 100);
    decoded.clear();
    cache.load(file("a.jpg"));
    cache.load(file("c.jpg"));
    EXPECT_TRUE(decoded.isEmpty());
    cache.load(file("b.jpg"));
    EXPECT_EQ(decoded, QStringList{file("b.jpg")});
}

}  // namespace
