/*
 * Turns a title's stored folder and file fields (Windows-1252, padded with blanks) into trimmed
 * UTF-8 paths and the now-playing line, and checks whether a title's file exists, is no folder and
 * can be read. Unplayable collects the files that could not be played and keeps the first one with
 * its reason for the status lines. pickUnplayed draws a random record among those not yet played.
 */
#include "logic/playback_logic.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "platform/services.h"
#include "xbase/cp1252.h"
#include "xbase/xbase.h"

namespace playback {

std::string titlePath(const std::string& pfad, const std::string& name) {
    std::string path(xbase::trimBlanks(pfad));
    // A slash goes in only where the trimmed folder lacks one: "/m  " and "a.mp3 " give
    // "/m/a.mp3"; an empty folder gives "/a.mp3".
    if (path.empty() || path.back() != '/') path += '/';
    return path.append(xbase::trimBlanks(name));
}

QString titleFile(const std::string& pfad, const std::string& name) {
    return QString::fromStdString(cp1252::toUtf8(titlePath(pfad, name)));
}

QString titleFolder(const std::string& pfad) {
    return QString::fromStdString(cp1252::toUtf8(std::string(xbase::trimBlanks(pfad))));
}

QString nowPlaying(std::initializer_list<std::string> fields) {
    std::string line;
    bool first = true;
    for (const std::string& f : fields) {
        // Fields are joined by one blank each, so an empty field still leaves its blank.
        if (!first) line += ' ';
        line += xbase::trimBlanks(f);
        first = false;
    }
    return QString::fromStdString(cp1252::toUtf8(line));
}

QString reduceDoubledSlashes(QString name) {
    while (name.contains(QLatin1String("//"))) name.replace(QLatin1String("//"), QLatin1String("/"));
    return name;
}

QString clockTime(const QDateTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }

QString clockDate(const QDateTime& t) { return t.toString(QStringLiteral("dd/MM/yyyy")); }

QString whyNotPlayable(const QString& file) {
    const QFileInfo info(file);
    // A missing file is reported before the folder and readability checks.
    if (file.isEmpty() || !info.exists()) return QStringLiteral("Datei fehlt");
    if (info.isDir()) return QStringLiteral("ein Ordner ist kein Titel");
    if (!info.isReadable()) return QStringLiteral("Datei nicht lesbar");
    return QString();
}

void Unplayable::clear() {
    files_.clear();
    firstFile_.clear();
    firstReason_.clear();
}

void Unplayable::add(const QString& file, const QString& reason) {
    // Only the first file added sets the name and reason that endLine reports.
    if (files_.isEmpty()) {
        firstFile_ = file;
        firstReason_ = reason;
    }
    files_.insert(file);
}

QString Unplayable::skippedLine(const QString& file, const QString& reason) {
    return QStringLiteral("Übersprungen: %1 (%2)").arg(file, reason);
}

QString Unplayable::endLine() const {
    if (files_.size() == 1)
        return QStringLiteral("Wiedergabe beendet: %1 kann nicht gespielt werden (%2)").arg(firstFile_, firstReason_);
    return QStringLiteral("Wiedergabe beendet: %1 Titel können nicht gespielt werden, als erster %2 (%3)")
        .arg(QString::number(files_.size()), firstFile_, firstReason_);
}

uint32_t pickUnplayed(const std::vector<uint32_t>& unplayed, uint32_t recordCount, qv::RandomSource& random) {
    // Zero means there is no record to play.
    if (unplayed.empty() || recordCount == 0) return 0;
    constexpr int kDraws = 64;
    // Each draw is a record number from 1 to recordCount, kept only when it is in unplayed, which
    // must be sorted for binary_search. After 64 misses, one entry of unplayed is taken directly.
    for (int i = 0; i < kDraws; ++i) {
        const auto drawn = uint32_t(random.between(1, int(recordCount)));
        if (std::binary_search(unplayed.begin(), unplayed.end(), drawn)) return drawn;
    }
    return unplayed[size_t(random.between(1, int(unplayed.size())) - 1)];
}

}  // namespace playback
