// The pictures of the slide show as the picture box shows them: each file decoded once,
// scaled to the box, on a worker thread, and kept while the file stays as it was. A slide
// step then takes a kept picture or asks for one and goes on; the window never waits for
// a decode.
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <list>

class PictureCache : public QObject {
    Q_OBJECT
public:
    // Runs on the worker thread: the file's picture fitted into the box, a null image when
    // the file cannot be read.
    using Decoder = std::function<QImage(const QString& file, const QSize& box)>;
    // budgetBytes bounds the decoded pictures kept.
    explicit PictureCache(Decoder decoder, qint64 budgetBytes = 48LL * 1024 * 1024);
    // Waits for the decode under way; decodes not started yet are dropped.
    ~PictureCache() override;

    enum class Status { Ready, Waiting, Unreadable };
    struct Lookup {
        Status status;
        QImage image;  // when Ready
    };
    // The file's picture for a box of this size. A file not decoded yet, or changed since, is
    // handed to the worker (Waiting) and `decoded` follows. A file gone or that could not be
    // decoded is Unreadable; a damaged file is not decoded again while it stays as it was.
    Lookup picture(const QString& file, const QSize& box);
    // Asks for the picture ahead of its turn: decoded when nothing more urgent waits.
    void prefetch(const QString& file, const QSize& box);

    void clear();
    qint64 bytes() const { return bytes_; }
    int size() const { return int(entries_.size()); }
    bool decoding() const { return !underway_.isEmpty(); }

signals:
    // A decode asked for has ended, on the thread of the cache; a null image when the file
    // could not be read. The result is kept already.
    void decoded(const QString& file, const QImage& image);

private:
    // What identifies the decode of a file: its size and time, and the box.
    struct Stamp {
        qint64 fileSize = -1;
        qint64 fileTimeNs = 0;
        QSize box;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        QImage image;  // null: the file could not be decoded
        Stamp stamp;
        std::list<QString>::iterator use;  // place in the recency list
    };
    static bool stampOf(const QString& file, const QSize& box, Stamp& stamp);
    Lookup find(const QString& file, const QSize& box, bool urgent);
    void startDecode(const QString& file, const Stamp& stamp, bool urgent);
    void store(const QString& file, const Stamp& stamp, const QImage& image);
    void forget(const QString& file);
    static qint64 costOf(const QImage& image);
    void evictTo(qint64 limit);

    Decoder decoder_;
    qint64 budget_;
    qint64 bytes_ = 0;
    QHash<QString, Entry> entries_;
    std::list<QString> recency_;      // most recently used first
    QHash<QString, Stamp> underway_;  // handed to the worker, not back yet
    int requests_ = 0;                // the latest request is decoded first
    QThreadPool worker_;
};
