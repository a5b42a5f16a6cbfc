// Decoded pictures of the slide show, kept while their files stay as they were, so that the
// timer's slide step need not decode the same JPEG every few ticks.
#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <functional>
#include <list>

class PictureCache {
public:
    using Loader = std::function<QImage(const QString&)>;
    // loader decodes a file (null image when it cannot); budget bounds the decoded bytes kept.
    explicit PictureCache(Loader loader, qint64 budgetBytes = 48LL * 1024 * 1024);

    // The picture of the file: decoded again when the file's size or time has changed, null
    // when the file is gone or cannot be decoded (nothing is kept for it then).
    QImage load(const QString& file);

    void clear();
    qint64 bytes() const { return bytes_; }
    int size() const { return int(entries_.size()); }

private:
    struct Entry {
        QImage image;
        qint64 fileSize = 0;
        qint64 fileTimeNs = 0;
        std::list<QString>::iterator use;  // place in the recency list
    };
    void evictTo(qint64 limit);

    Loader loader_;
    qint64 budget_;
    qint64 bytes_ = 0;
    QHash<QString, Entry> entries_;
    std::list<QString> recency_;  // most recently used first
};
