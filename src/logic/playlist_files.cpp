#include "logic/playlist_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "xbase/cp1252.h"
#include "xbase/file.h"
#include "logic/tabledefs.h"
#include "xbase/xbase.h"

namespace playlist {

namespace {

QString fromBytes(const std::string& bytes) { return QString::fromStdString(cp1252::toUtf8(bytes)); }

std::optional<std::string> toBytes(const QString& text) {
    bool lossless = true;
    std::string b = cp1252::fromUtf8(text.toStdString(), &lossless);
    if (!lossless) return std::nullopt;
    return b;
}

}  // namespace

QString saveNameProblem(const QString& name) {
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)) ||
        name == QLatin1String(".") || name == QLatin1String("..")) {
        return QStringLiteral(
                   "\"%1\" ist kein gültiger Dateiname. Der Name einer Playliste darf "
                   "weder \"/\" noch \"\\\" enthalten und nicht \".\" oder \"..\" sein.")
            .arg(name);
    }
    // The program's own tables carry the names of their aliases.
    for (const char* own : {qv::alias::kListe, qv::alias::kPlayliste, qv::alias::kParam}) {
        if (name.compare(QLatin1String(own), Qt::CaseInsensitive) == 0) {
            return QStringLiteral(
                       "Unter dem Namen \"%1\" kann keine Playliste gespeichert werden: "
                       "so heißt eine Tabelle des Programms.")
                .arg(name);
        }
    }
    // The file name with ".dbf" must fit the file system's limit of 255 bytes.
    if ((name + QStringLiteral(".dbf")).toUtf8().size() > 255)
        return QStringLiteral("Der Name \"%1\" ist zu lang für einen Dateinamen.").arg(name);
    return QString();
}

QString nameFromFile(const QString& fileName) {
    QString n = fileName.trimmed();
    n.remove(QStringLiteral(".dbf"), Qt::CaseSensitive);
    return n;
}

QString joinPath(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString existingAnyCase(const QString& folder, const QString& name) {
    const QString exact = joinPath(folder, name);
    if (QFileInfo::exists(exact)) return exact;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return joinPath(folder, e);
    return exact;
}

bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

std::optional<QString> replaceDrive(const QString& path, const QString& oldRoot, const QString& newRoot,
                                    const QVector<qv::Drive>& drives) {
    if (!path.startsWith(QLatin1Char('/')) || oldRoot.isEmpty()) return std::nullopt;
    if (qv::driveOf(path, drives) != oldRoot) return std::nullopt;
    QString rest = path.mid(oldRoot.size());
    while (rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
    if (rest.isEmpty()) return newRoot;
    return joinPath(newRoot, rest);
}

QString createTemporary(const QString& folder, const char* prefix, int* err) {
    QByteArray name = QFile::encodeName(joinPath(folder, QString::fromLatin1(prefix) + "XXXXXX.tmp"));
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) {
        *err = errno;
        return QString();
    }
    ::close(fd);
    return QFile::decodeName(name);
}

void removeLeftovers(const QString& folder, const char* prefix, const char* tail) {
    const QRegularExpression own(QStringLiteral("^") + QRegularExpression::escape(QString::fromLatin1(prefix)) +
                                 QString::fromLatin1(tail) + QStringLiteral("$"));
    const QDir dir(folder);
    const QStringList entries = dir.entryList({QString::fromLatin1(prefix) + "*"},
                                              QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (own.match(e).hasMatch()) QFile::remove(dir.filePath(e));
}

QString whyNotReadable(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? QStringLiteral("Das ist ein Ordner")
                                   : QStringLiteral("Das ist keine gewöhnliche Datei");
    const int err = errno;
    if (err == ENOENT) return QStringLiteral("Die Datei gibt es nicht");
    return QString::fromStdString(xbase::detail::errnoText(err));
}

QString firstRecordsDrive(xbase::Table& t, const QVector<qv::Drive>& drives) {
    t.goTop();
    if (t.eof()) return QString();
    const QString firstPath = fromBytes(t.getTrimmed(qv::field::kPfad));
    if (!firstPath.startsWith(QLatin1Char('/'))) return QString();
    return qv::driveOf(firstPath, drives);
}

DriveChange changeDrive(xbase::Table& t, const QString& oldRoot, const QString& newRoot,
                        const QVector<qv::Drive>& drives) {
    DriveChange result;
    if (oldRoot.isEmpty()) return result;
    const int width = t.fields()[std::size_t(t.fieldIndex(qv::field::kPfad))].length;

    // The orders on the folder wait until every record is changed and are then built anew
    // once (a rebuild costs less than moving each key); the others are not touched. In
    // natural order no order needs to follow the changes on the way.
    const int order = t.order();
    t.setOrder(0);
    t.holdOrders();
    const uint32_t count = t.recCount();
    for (uint32_t r = 1; r <= count; ++r) {
        t.go(r);
        if (t.deleted()) continue;
        const std::optional<QString> moved = replaceDrive(fromBytes(t.getTrimmed(qv::field::kPfad)), oldRoot, newRoot,
                                                          drives);
        if (!moved) continue;
        const std::optional<std::string> bytes = toBytes(*moved);
        if (!bytes || int(bytes->size()) > width) {
            ++result.kept;
            continue;
        }
        t.putString(qv::field::kPfad, *bytes);
        ++result.changed;
    }
    t.releaseOrders();
    t.setOrder(order);
    return result;
}

DriveChange changeDrive(xbase::Table& t, const QString& newRoot, const QVector<qv::Drive>& drives) {
    return changeDrive(t, firstRecordsDrive(t, drives), newRoot, drives);
}

}  // namespace playlist
