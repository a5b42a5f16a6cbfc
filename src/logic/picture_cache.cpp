#include "logic/picture_cache.h"

#include <QFile>
#include <sys/stat.h>

PictureCache::PictureCache(Loader loader, qint64 budgetBytes) : loader_(std::move(loader)), budget_(budgetBytes) {}

QImage PictureCache::load(const QString& file) {
    struct stat st;
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        auto gone = entries_.find(file);
        if (gone != entries_.end()) {
            bytes_ -= gone->image.sizeInBytes();
            recency_.erase(gone->use);
            entries_.erase(gone);
        }
        return QImage();
    }
    const qint64 size = st.st_size;
    const qint64 timeNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;

    auto it = entries_.find(file);
    if (it != entries_.end()) {
        if (it->fileSize == size && it->fileTimeNs == timeNs) {
            recency_.splice(recency_.begin(), recency_, it->use);
            return it->image;
        }
        bytes_ -= it->image.sizeInBytes();
        recency_.erase(it->use);
        entries_.erase(it);
    }

    QImage image = loader_(file);
    if (image.isNull()) return image;
    const qint64 cost = image.sizeInBytes();
    if (cost > budget_) return image;  // shown, but too large to keep
    evictTo(budget_ - cost);
    recency_.push_front(file);
    entries_.insert(file, Entry{image, size, timeNs, recency_.begin()});
    bytes_ += cost;
    return image;
}

void PictureCache::clear() {
    entries_.clear();
    recency_.clear();
    bytes_ = 0;
}

void PictureCache::evictTo(qint64 limit) {
    while (bytes_ > limit && !recency_.empty()) {
        auto it = entries_.find(recency_.back());
        bytes_ -= it->image.sizeInBytes();
        entries_.erase(it);
        recency_.pop_back();
    }
}
