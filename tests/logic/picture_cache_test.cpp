// The kept pictures of the slide show: decoded once, on the worker thread, fitted to the box,
// decoded again only when the file changes, and within their budget.
#include "logic/picture_cache.h"

#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

#include "platform/pictures.h"
#include "support/wait.h"

namespace picture_cache_test {

namespace {

const QSize kBox(281, 169);

class Cache : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QMutex mutex;
    QStringList decoded;            // every file the decoder was asked for
    QList<QThread*> decodeThreads;  // the thread of each decode
    // room for two 40x40 pictures (6400 bytes each), not three
    static constexpr qint64 kTwoSmall = 2 * 40 * 40 * 4 + 100;
    std::unique_ptr<PictureCache> cache = makeCache(kTwoSmall);

    std::unique_ptr<PictureCache> makeCache(qint64 budget) {
        return std::make_unique<PictureCache>(
            [this](const QString& f, const QSize& box) {
                {
                    QMutexLocker lock(&mutex);
                    decoded << f;
                    decodeThreads << QThread::currentThread();
                }
                return qv::loadPicture(f, box);
            },
            budget);
    }
    QStringList decodedFiles() {
        QMutexLocker lock(&mutex);
        return decoded;
    }

    QString file(const QString& name) const { return tmp.path() + "/" + name; }
    void picture(const QString& name, int width, int height = 40) {
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(file(name), "JPG"));
    }
    void junk(const QString& name, const QByteArray& bytes) {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // What the cache ends up with for the file: asked for, and its decode waited for.
    PictureCache::Lookup settled(const QString& name, const QSize& box = kBox) {
        QSignalSpy done(cache.get(), &PictureCache::decoded);
        PictureCache::Lookup found = cache->picture(file(name), box);
        if (found.status != PictureCache::Status::Waiting) return found;
        QV_WAIT_TRUE(!cache->decoding(), 20000);
        EXPECT_FALSE(done.isEmpty());
        return cache->picture(file(name), box);
    }
    int settledWidth(const QString& name) { return settled(name).image.width(); }
};

TEST_F(Cache, DecodesAnUnchangedFileOnceOnTheWorkerThread) {
    picture("a.jpg", 40);
    QSignalSpy done(cache.get(), &PictureCache::decoded);
    // The caller does not wait: the decode is handed on and its result comes as a signal.
    EXPECT_EQ(cache->picture(file("a.jpg"), kBox).status, PictureCache::Status::Waiting);
    EXPECT_EQ(cache->picture(file("a.jpg"), kBox).status, PictureCache::Status::Waiting);  // asked once
    ASSERT_TRUE(done.wait(20000));
    EXPECT_EQ(done.first().at(0).toString(), file("a.jpg"));
    EXPECT_EQ(done.first().at(1).value<QImage>().width(), 40);

    const PictureCache::Lookup kept = cache->picture(file("a.jpg"), kBox);
    EXPECT_EQ(kept.status, PictureCache::Status::Ready);
    EXPECT_EQ(kept.image.width(), 40);
    EXPECT_EQ(decodedFiles(), QStringList{file("a.jpg")});
    QMutexLocker lock(&mutex);
    ASSERT_EQ(decodeThreads.size(), 1);
    EXPECT_NE(decodeThreads.first(), QThread::currentThread());
}

TEST_F(Cache, KeepsThePictureFittedToTheBox) {
    cache = makeCache(4LL * 1024 * 1024);
    picture("gross.jpg", 1200, 800);
    const QImage shown = settled("gross.jpg").image;
    EXPECT_EQ(shown.size(), QSize(253, 169));
    // Another box is another picture.
    EXPECT_EQ(settled("gross.jpg", QSize(120, 120)).image.size(), QSize(120, 80));
    EXPECT_EQ(decodedFiles().size(), 2);
}

TEST_F(Cache, ChangedFileIsDecodedAgain) {
    picture("a.jpg", 40);
    EXPECT_EQ(settledWidth("a.jpg"), 40);
    picture("a.jpg", 30);
    EXPECT_EQ(settledWidth("a.jpg"), 30);
    EXPECT_EQ(decodedFiles().size(), 2);
}

TEST_F(Cache, RemovedOrUnreadableFileGivesNoPicture) {
    picture("a.jpg", 40);
    settled("a.jpg");
    ASSERT_TRUE(QFile::remove(file("a.jpg")));
    // A file that is gone is known at once, without a decode.
    EXPECT_EQ(cache->picture(file("a.jpg"), kBox).status, PictureCache::Status::Unreadable);
    EXPECT_EQ(cache->picture(tmp.path(), kBox).status, PictureCache::Status::Unreadable);  // a folder
    EXPECT_EQ(cache->size(), 0);
    EXPECT_EQ(cache->bytes(), 0);
    EXPECT_EQ(decodedFiles().size(), 1);

    junk("text.jpg", "not a picture");
    junk("leer.jpg", QByteArray());
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) & 0xFF);
    junk("kaputt.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4) + noise);
    for (const char* name : {"text.jpg", "leer.jpg", "kaputt.jpg"}) {
        EXPECT_EQ(settled(name).status, PictureCache::Status::Unreadable) << name;
        // ... and is not decoded again while it stays as it was.
        EXPECT_EQ(cache->picture(file(name), kBox).status, PictureCache::Status::Unreadable) << name;
    }
    EXPECT_EQ(decodedFiles().size(), 4);
}

TEST_F(Cache, KeepsTheRecentlyUsedWithinItsBudget) {
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) picture(n, 40);
    settled("a.jpg");
    settled("b.jpg");
    settled("a.jpg");  // a is now the more recent
    settled("c.jpg");  // b goes
    EXPECT_EQ(cache->size(), 2);
    EXPECT_LE(cache->bytes(), kTwoSmall);
    const int before = int(decodedFiles().size());
    EXPECT_EQ(cache->picture(file("a.jpg"), kBox).status, PictureCache::Status::Ready);
    EXPECT_EQ(cache->picture(file("c.jpg"), kBox).status, PictureCache::Status::Ready);
    EXPECT_EQ(settledWidth("b.jpg"), 40);
    EXPECT_EQ(decodedFiles().mid(before), QStringList{file("b.jpg")});
}

// A picture asked for ahead is decoded after the one wanted now, and then kept.
TEST_F(Cache, PrefetchedPictureIsReadyOnItsTurn) {
    picture("jetzt.jpg", 40);
    picture("danach.jpg", 30);
    cache->picture(file("jetzt.jpg"), kBox);
    cache->prefetch(file("danach.jpg"), kBox);
    QV_WAIT_TRUE(!cache->decoding(), 20000);
    const PictureCache::Lookup next = cache->picture(file("danach.jpg"), kBox);
    EXPECT_EQ(next.status, PictureCache::Status::Ready);
    EXPECT_EQ(next.image.width(), 30);
    EXPECT_EQ(decodedFiles().size(), 2);
}

// The cache goes while a decode runs and another waits: it waits for the one under way, the
// other is dropped, and no result reaches anything afterwards.
TEST_F(Cache, DestroyedWhileDecoding) {
    picture("a.jpg", 40);
    picture("b.jpg", 30);
    QSemaphore started, gate;
    cache = std::make_unique<PictureCache>([&](const QString& f, const QSize& box) {
        started.release();
        gate.acquire();
        return qv::loadPicture(f, box);
    });
    bool delivered = false;
    QObject receiver;
    QObject::connect(cache.get(), &PictureCache::decoded, &receiver, [&] { delivered = true; });
    cache->picture(file("a.jpg"), kBox);
    cache->prefetch(file("b.jpg"), kBox);
    ASSERT_TRUE(started.tryAcquire(1, 20000));
    gate.release(2);  // let the decode under way finish, and the other too should it start
    cache.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

}  // namespace

}  // namespace picture_cache_test
