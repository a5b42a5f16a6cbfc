#include "logic/playlist_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>

#include "xbase/cp1252.h"
#include "xbase/file.h"
#include "logic/tabledefs.h"
#include "xbase/xbase.h"

namespace playlist {

namespace {

QString fromBytes(const std::string& bytes) { return QString::fromStdString(cp1252::toUtf8(bytes)); }

// A stored folder without the blanks around it, as xbase::trimBlanks() gives it; the blanks
// that fill the field are passed sixteen at a time, since a library has a million of them.
std::string_view withoutBlanks(std::string_view s) {
    constexpr std::string_view kSixteen = "                ";
    while (s.size() >= kSixteen.size() && s.substr(s.size() - kSixteen.size()) == kSixteen)
        s.remove_suffix(kSixteen.size());
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

// The drive change of stored folders, worked on their bytes: a library holds a million of
// them, and making text of each to find its drive would cost more than the rest of the change.
// Windows-1252 gives each byte one character and back, so a place in the bytes is the same
// place in the text; a folder moves exactly as replaceDrive() moves its text.
class FolderMove {
public:
    FolderMove(const QString& oldRoot, const QString& newRoot, const QVector<qv::Drive>& drives)
        : oldText_(oldRoot), drives_(drives) {
        bool lossless = false;
        old_ = cp1252::fromUtf8(oldRoot.toStdString(), &lossless);
        oldStorable_ = lossless && !oldRoot.isEmpty();
        new_ = cp1252::fromUtf8(newRoot.toStdString(), &lossless);
        newStorable_ = lossless;
        separator_ = newRoot.endsWith(QLatin1Char('/')) ? "" : "/";
        // The drive of a folder is decided by its first components: those of the deepest drive
        // and the one after, and the four of the removable-media forms (/run/media/USER/NAME).
        for (const qv::Drive& d : drives) components_ = std::max(components_, int(d.root.count(QLatin1Char('/'))) + 1);
    }

    // The folder's new bytes, or nullopt when it stays: not on the old drive, or (then *kept)
    // its new folder would not be storable or not fit `width` bytes.
    std::optional<std::string> operator()(std::string_view stored, size_t width, bool* kept) {
        const std::string_view folder = withoutBlanks(stored);
        if (!oldStorable_ || folder.empty() || folder[0] != '/' || folder.substr(0, old_.size()) != old_ ||
            !onOldDrive(folder))
            return std::nullopt;
        std::string_view rest = folder.substr(old_.size());
        while (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
        std::string moved = new_;
        if (!rest.empty()) moved.append(separator_).append(rest);
        if (!newStorable_ || moved.size() > width) {
            *kept = true;
            return std::nullopt;
        }
        return moved;
    }

private:
    // Whether the folder's drive is the old one, decided once for each run of first components.
    bool onOldDrive(std::string_view folder) {
        size_t end = 0;
        for (int slashes = 0; end < folder.size(); ++end)
            if (folder[end] == '/' && ++slashes > components_) break;
        const std::string_view head = folder.substr(0, end);
        if (const auto known = heads_.find(head); known != heads_.end()) return known->second;
        if (heads_.size() >= kMostHeads) heads_.clear();
        const bool on = qv::driveOf(fromBytes(std::string(head)), drives_) == oldText_;
        heads_.emplace(std::string(head), on);
        return on;
    }

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    static constexpr size_t kMostHeads = 1 << 16;

    QString oldText_;
    const QVector<qv::Drive>& drives_;
    std::string old_, new_;
    const char* separator_ = "/";
    bool oldStorable_ = false, newStorable_ = false;
    int components_ = 4;
    std::unordered_map<std::string, bool, Hash, std::equal_to<>> heads_;
};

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
    const size_t width = size_t(t.fields()[std::size_t(t.fieldIndex(qv::field::kPfad))].length);

    // One pass over the records in runs; the orders on the folder are built anew once at the
    // end (a rebuild costs less than moving each key), the others are not touched.
    FolderMove move(oldRoot, newRoot, drives);
    t.rewriteField(qv::field::kPfad, [&](bool deleted, std::string_view stored) -> std::optional<std::string> {
        if (deleted) return std::nullopt;
        bool kept = false;
        std::optional<std::string> bytes = move(stored, width, &kept);
        result.kept += kept;
        result.changed += bytes.has_value();
        return bytes;
    });
    return result;
}

DriveChange changeDrive(xbase::Table& t, const QString& newRoot, const QVector<qv::Drive>& drives) {
    return changeDrive(t, firstRecordsDrive(t, drives), newRoot, drives);
}

}  // namespace playlist
