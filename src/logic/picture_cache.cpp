#include "logic/picture_cache.h"

#include <QFile>
#include <climits>
#include <sys/stat.h>

namespace {

// What a kept "cannot be read" costs: its name and bookkeeping.
constexpr qint64 kUnreadableCost = 256;

}  // namespace

PictureCache::PictureCache(Decoder decoder, qint64 budgetBytes) : decoder_(std::move(decoder)), budget_(budgetBytes) {
    // One decode at a time: a folder of large photos takes one photo's memory, not many.
    worker_.setMaxThreadCount(1);
}

PictureCache::~PictureCache() {
    worker_.clear();
    worker_.waitForDone();
}

PictureCache::Lookup PictureCache::picture(const QString& file, const QSize& box) { return find(file, box, true); }

void PictureCache::prefetch(const QString& file, const QSize& box) { find(file, box, false); }

PictureCache::Lookup PictureCache::find(const QString& file, const QSize& box, bool urgent) {
    Stamp stamp;
    if (!stampOf(file, box, stamp)) {
        forget(file);
        return {Status::Unreadable, QImage()};
    }
    auto it = entries_.find(file);
    if (it != entries_.end()) {
        if (it->stamp == stamp) {
            recency_.splice(recency_.begin(), recency_, it->use);
            if (it->image.isNull()) return {Status::Unreadable, QImage()};
            return {Status::Ready, it->image};
        }
        forget(file);
    }
    auto pending = underway_.constFind(file);
    if (pending == underway_.constEnd() || !(*pending == stamp)) startDecode(file, stamp, urgent);
    return {Status::Waiting, QImage()};
}

// The size and time of a regular file; false when there is none by that name.
bool PictureCache::stampOf(const QString& file, const QSize& box, Stamp& stamp) {
    struct stat st;
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp.fileSize = st.st_size;
    stamp.fileTimeNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    stamp.box = box;
    return true;
}

// The job holds copies only: it touches nothing of the cache, and hands its result back
// through the cache's event queue, which goes with the cache.
void PictureCache::startDecode(const QString& file, const Stamp& stamp, bool urgent) {
    underway_.insert(file, stamp);
    if (requests_ >= INT_MAX / 2 - 1) requests_ = 0;
    ++requests_;
    const int priority = 2 * requests_ + (urgent ? 1 : 0);
    worker_.start(
        [this, decoder = decoder_, file, stamp] {
            const QImage image = decoder(file, stamp.box);
            QMetaObject::invokeMethod(
                this, [this, file, stamp, image] { store(file, stamp, image); }, Qt::QueuedConnection);
        },
        priority);
}

// A result for a request that a later one for the same file replaced is dropped.
void PictureCache::store(const QString& file, const Stamp& stamp, const QImage& image) {
    auto pending = underway_.find(file);
    if (pending == underway_.end() || !(*pending == stamp)) return;
    underway_.erase(pending);
    forget(file);
    const qint64 cost = costOf(image);
    if (cost <= budget_) {
        evictTo(budget_ - cost);
        recency_.push_front(file);
        entries_.insert(file, Entry{image, stamp, recency_.begin()});
        bytes_ += cost;
    }
    emit decoded(file, image);
}

void PictureCache::forget(const QString& file) {
    auto it = entries_.find(file);
    if (it == entries_.end()) return;
    bytes_ -= costOf(it->image);
    recency_.erase(it->use);
    entries_.erase(it);
}

qint64 PictureCache::costOf(const QImage& image) { return image.isNull() ? kUnreadableCost : image.sizeInBytes(); }

void PictureCache::clear() {
    entries_.clear();
    recency_.clear();
    bytes_ = 0;
}

void PictureCache::evictTo(qint64 limit) {
    while (bytes_ > limit && !recency_.empty()) forget(QString(recency_.back()));
}
