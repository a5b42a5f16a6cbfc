/*
 * Keeps a two-line UTF-8 file in the library's folder, the change's source drive and then its
 * target. The write flushes both the file and its folder before it reports success. After a break,
 * the read hands the file's content to brokenDriveChangeText for the message. The removal deletes
 * the file and flushes the folder again.
 */
#include "logic/drive_change_mark.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "xbase/xbase.h"

namespace playlist {

namespace {

// Hidden, and without the ending of a saved playlist, so that no saved playlist is taken for it.
constexpr char kMarkName[] = ".qvlaufwerkswechsel";

bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype n = bytes.size();
    // Loops because write may accept fewer bytes than asked; a call interrupted by a signal is
    // retried, while a zero or failing write ends with false.
    while (n > 0) {
        const ssize_t w = ::write(fd, p, size_t(n));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= w;
    }
    return true;
}

}  // namespace

QString driveChangeMarkPath(const QString& folder) { return QDir(folder).filePath(QString::fromLatin1(kMarkName)); }

bool writeDriveChangeMark(const QString& folder, const DriveChangeMark& mark, int* err) {
    const QByteArray path = QFile::encodeName(driveChangeMarkPath(folder));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *err = errno;
        return false;
    }
    const bool written = writeAll(fd, (mark.from + '\n' + mark.to + '\n').toUtf8()) && ::fsync(fd) == 0;
    // errno is kept before close, which may change it: a failed write or fsync reports its own
    // reason, and close's reason is reported only after a good write.
    const int writeErr = errno;
    if (::close(fd) != 0 || !written) {
        *err = written ? errno : writeErr;
        ::unlink(path.constData());
        return false;
    }
    // The folder is synced as well, so the new file's directory entry lasts through a crash, not
    // only its bytes.
    xbase::syncFolderOf(path.toStdString());
    return true;
}

std::optional<DriveChangeMark> readDriveChangeMark(const QString& folder) {
    QFile f(driveChangeMarkPath(folder));
    if (!f.exists()) return std::nullopt;
    DriveChangeMark mark;
    // A mark that exists but cannot be opened, or is not exactly two lines each ending in a
    // newline, still yields a mark with empty from and to.
    if (f.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        // Both lines whole, or the mark tells no drives.
        if (lines.size() == 3 && lines[2].isEmpty()) mark = {lines[0], lines[1]};
    }
    return mark;
}

void removeDriveChangeMark(const QString& folder) {
    const QString path = driveChangeMarkPath(folder);
    // The folder is synced only when a file was in fact removed.
    if (QFile::remove(path)) xbase::syncFolderOf(QFile::encodeName(path).toStdString());
}

QString brokenDriveChangeText(const DriveChangeMark& mark) {
    const QString what = mark.to.isEmpty()
                             ? QStringLiteral("Ein Laufwerkswechsel der Liste wurde abgebrochen")
                             : QStringLiteral("Der Laufwerkswechsel der Liste von %1 nach %2 wurde abgebrochen")
                                   .arg(QDir::toNativeSeparators(mark.from), QDir::toNativeSeparators(mark.to));
    return what + QStringLiteral(
                      ": ein Teil der Titel hat schon das neue Laufwerk, der Rest noch das alte. "
                      "Wählen Sie das neue Laufwerk und rufen Sie \"MP3 Laufwerk Wechseln\" noch einmal "
                      "auf, dann werden auch die übrigen Titel geändert.");
}

}  // namespace playlist
