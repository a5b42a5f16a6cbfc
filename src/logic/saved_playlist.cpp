#include "logic/saved_playlist.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

#include "logic/playlist_files.h"
#include "logic/tabledefs.h"
#include "xbase/file.h"

namespace playlist {

namespace {

std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString fromLocal(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// The file names of the program's open tables, so that none of them is loaded as a playlist.
bool isOpenTable(xbase::Engine& tables, const QString& canonical) {
    for (int area = 1; area <= 255; ++area) {
        const xbase::Table* t = tables.area(area);
        if (t && QFileInfo(fromLocal(t->path())).canonicalFilePath() == canonical) return true;
    }
    return false;
}

// The index files the program keeps open in the start folder: loading one as a playlist is
// a mix-up, not a file held by another program.
bool isOwnIndex(const QString& startFolder, const QString& canonical) {
    std::vector<qv::IndexDef> indexes = qv::libraryIndexes();
    indexes.push_back(qv::playlistIndex());
    for (const qv::IndexDef& index : indexes) {
        const QString file = existingAnyCase(startFolder, QString(index.file) + ".ntx");
        if (QFileInfo(file).canonicalFilePath() == canonical) return true;
    }
    return false;
}

// Copies the visible records of `from`, in record order, field by field into `to`.
void copyEntries(xbase::Table& from, xbase::Table& to) {
    for (from.goTop(); !from.eof(); from.skip()) {
        to.append();
        for (const xbase::FieldDef& f : qv::playlistFields()) {
            switch (f.type) {
            case 'N': to.putNumber(f.name, from.getNumber(f.name)); break;
            case 'D': to.putDate(f.name, from.getDate(f.name)); break;
            default: to.putString(f.name, from.getRaw(f.name)); break;
            }
        }
    }
}

// A hidden file beside the file it is to replace, removed again unless it was renamed into
// place.
class FileBeside {
public:
    FileBeside(const QString& target, const char* prefix)
        : path_(createTemporary(QFileInfo(target).absolutePath(), prefix, &error_)) {}
    ~FileBeside() {
        if (!path_.isEmpty()) QFile::remove(path_);
    }
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    const QString& path() const { return path_; }
    int error() const { return error_; }
    // Renames it over target; errno on failure, 0 when done.
    int renameOver(const QString& target) {
        if (std::rename(local(path_).c_str(), local(target).c_str()) != 0) return errno;
        path_.clear();
        return 0;
    }

private:
    int error_ = 0;
    QString path_;
};

// The user knows the file written, not the hidden one it was written under: an error met on
// the hidden file is told with the target's name.
xbase::Error namedAfter(const xbase::Error& e, const QString& hidden, const QString& target) {
    std::string text = e.what();
    const std::string from = local(hidden), to = local(target);
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return xbase::Error(to, text, e.kind());
}

xbase::Error cannot(const QString& file, const char* what, int err) {
    return xbase::Error(local(file), "Die Datei \"" + local(file) + "\" kann nicht " + what +
                                         " werden: " + xbase::detail::errnoText(err) + ".");
}

// Writes the playlist's entries to target: beside it first, then renamed over it, so that a
// failed write leaves the old file whole.
void writeSavedPlaylist(const xbase::Table& pl, const QString& target) {
    FileBeside temp(target, kSaveTemporary);
    if (temp.path().isEmpty()) throw cannot(target, "angelegt", temp.error());
    try {
        pl.copyTo(local(temp.path()));
    } catch (const xbase::Error& e) {
        throw namedAfter(e, temp.path(), target);
    }
    // The hidden file is private; the saved playlist gets the usual rights.
    QFile::setPermissions(temp.path(), QFileInfo::exists(target) ? QFile::permissions(target)
                                                                 : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                       QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (const int err = temp.renameOver(target)) throw cannot(target, "ersetzt", err);
    xbase::syncFolderOf(local(target));
}

LoadResult refused(const QString& why) {
    return {LoadResult::Status::Refused, QStringLiteral("%1\nDie Playliste bleibt, wie sie war.").arg(why), nullptr};
}

// Why the chosen file is not even opened as a playlist; empty when it may be.
QString whyNotOpened(xbase::Engine& tables, const QString& chosen, const QString& startFolder) {
    const QFileInfo info(chosen);
    if (!info.isFile())
        return QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2.").arg(chosen, whyNotReadable(chosen));
    if (isOpenTable(tables, info.canonicalFilePath()))
        return QStringLiteral(
                   "Die Datei \"%1\" ist eine Tabelle des Programms und keine "
                   "gespeicherte Playliste.")
            .arg(chosen);
    if (isOwnIndex(startFolder, info.canonicalFilePath()))
        return QStringLiteral(
                   "Die Datei \"%1\" ist eine Indexdatei des Programms und keine "
                   "gespeicherte Playliste.")
            .arg(chosen);
    if (info.suffix().compare(QStringLiteral("ntx"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Die Datei \"%1\" ist eine Indexdatei und keine gespeicherte Playliste.").arg(chosen);
    return QString();
}

// Reads the chosen file's entries into the hidden file `temp` beside the working playlist.
// Empty when done, else why the file was refused.
QString readEntries(xbase::Engine& tables, const QString& chosen, const QString& temp, const QString& working) {
    const int selectedBefore = tables.selected();
    int sourceArea = 0, tempArea = 0;
    auto closeHelpers = [&] {
        if (sourceArea) tables.close(sourceArea);
        if (tempArea) tables.close(tempArea);
        sourceArea = tempArea = 0;
        tables.select(selectedBefore);
    };
    try {
        const int freeArea = tables.lowestFreeArea();
        xbase::Table& source = tables.use(local(chosen), "QVLADEN", freeArea);
        sourceArea = freeArea;
        // A text field may be narrower than the playlist's, never wider (it would be cut).
        if (qv::missingField(source, qv::playlistFields(), qv::FieldMatch::TextMayBeNarrower)) {
            closeHelpers();
            return QStringLiteral(
                       "Die Datei \"%1\" ist keine gespeicherte Playliste: ihr fehlen "
                       "die Felder einer Playliste.")
                .arg(chosen);
        }
        try {
            xbase::Engine::create(local(temp), qv::playlistFields());
            const int tempFree = tables.lowestFreeArea();
            xbase::Table& fresh = tables.use(local(temp), "QVNEU", tempFree);
            tempArea = tempFree;
            copyEntries(source, fresh);
            fresh.sync();
        } catch (const xbase::Error& e) {
            if (e.file() == local(chosen)) throw;
            throw namedAfter(e, temp, working);
        }
        closeHelpers();
    } catch (const std::exception& e) {
        closeHelpers();
        return QStringLiteral("Die Datei \"%1\" kann nicht als Playliste gelesen werden:\n%2")
            .arg(chosen, QString::fromUtf8(e.what()));
    }
    return QString();
}

// Puts the hidden file in the working playlist's place and opens the working playlist again
// with its order playnr.
LoadResult replaceWorking(xbase::Engine& tables, FileBeside& temp, const std::string& workingPath,
                          const QString& startFolder, const std::function<void()>& workingClosed) {
    LoadResult result;
    try {
        tables.close(qv::kAreaPlayliste);
        if (workingClosed) workingClosed();
        QFile::setPermissions(temp.path(), QFile::permissions(fromLocal(workingPath)));
        const int renameError = temp.renameOver(fromLocal(workingPath));
        if (renameError == 0) xbase::syncFolderOf(workingPath);
        tables.select(qv::kAreaPlayliste);
        result.working = &tables.use(workingPath, qv::alias::kPlayliste, qv::kAreaPlayliste);
        result.working->createIndex(local(existingAnyCase(startFolder, "playnr.ntx")), qv::playlistIndex().expression);
        result.working->setOrder(qv::kOrderPlaynr);
        if (renameError != 0) {
            result.status = LoadResult::Status::NotReplaced;
            result.message = refused(QStringLiteral("Die Arbeits-Playliste \"%1\" kann nicht ersetzt werden: %2.")
                                         .arg(fromLocal(workingPath),
                                              QString::fromStdString(xbase::detail::errnoText(renameError))))
                                 .message;
            return result;
        }
        result.status = LoadResult::Status::Loaded;
    } catch (const std::exception& e) {
        result = {LoadResult::Status::Failed,
                  QStringLiteral("Der Befehl wurde abgebrochen:\n%1").arg(QString::fromUtf8(e.what())), nullptr};
    }
    return result;
}

}  // namespace

QString notSavedText(const QString& reason) {
    return QStringLiteral("Die Playliste wurde nicht gespeichert:\n%1").arg(reason);
}

QString save(const xbase::Table& working, const QString& target) {
    try {
        writeSavedPlaylist(working, target);
    } catch (const std::exception& e) {
        return notSavedText(QString::fromUtf8(e.what()));
    }
    return QString();
}

LoadResult load(xbase::Engine& tables, const QString& chosen, const QString& startFolder,
                const std::function<void()>& workingClosed) {
    if (const QString why = whyNotOpened(tables, chosen, startFolder); !why.isEmpty()) return refused(why);
    xbase::Table* working = tables.area(qv::kAreaPlayliste);
    if (!working) return {};
    const std::string workingPath = working->path();

    // The chosen file is read into a new file beside the working playlist; only when that
    // has worked does it take the working playlist's place.
    FileBeside temp(fromLocal(workingPath), kLoadTemporary);
    if (temp.path().isEmpty()) {
        const xbase::Error e = cannot(fromLocal(workingPath), "ersetzt", temp.error());
        return refused(QStringLiteral("Die Datei \"%1\" kann nicht als Playliste gelesen werden:\n%2")
                           .arg(chosen, QString::fromUtf8(e.what())));
    }
    if (const QString why = readEntries(tables, chosen, temp.path(), fromLocal(workingPath)); !why.isEmpty())
        return refused(why);
    return replaceWorking(tables, temp, workingPath, startFolder, workingClosed);
}

}  // namespace playlist
