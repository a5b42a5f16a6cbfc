// The parts of playback that need no window: title file names, the now-playing line, the
// clock texts and the random choice of the next library title.
#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace qv {
class RandomSource;
}

namespace playback {

// A title's file name in table bytes: PFAD and NAME, both trimmed, joined by one "/" (no
// second "/" after the root folder "/").
std::string titlePath(const std::string& pfad, const std::string& name);

// The same as a name on disk (UTF-8), for the player.
QString titleFile(const std::string& pfad, const std::string& name);

// The title's folder (PFAD trimmed) as a name on disk; empty for a blank PFAD.
QString titleFolder(const std::string& pfad);

// The now-playing line: the fields, each trimmed, joined by single blanks.
QString nowPlaying(std::initializer_list<std::string> fields);

// Every run of "/" reduced to one.
QString reduceDoubledSlashes(QString name);

// The clock label and the time panel: "HH:MM:SS" on the 24-hour clock.
QString clockTime(const QDateTime& t);
// The date panel: "DD/MM/YYYY".
QString clockDate(const QDateTime& t);

// Why a title file cannot be handed to the player (German), looked at on disk before it is:
// missing, a folder, or unreadable. Empty when it can be tried.
QString whyNotPlayable(const QString& file);

// The titles that could not be played since the user last started one. Play passes over
// them, random play draws past them, and when nothing playable is left the status line
// names the first of them.
class Unplayable {
public:
    void clear();
    void add(const QString& file, const QString& reason);
    bool contains(const QString& file) const { return files_.contains(file); }
    bool isEmpty() const { return files_.isEmpty(); }
    // The line shown while play passes over one title.
    static QString skippedLine(const QString& file, const QString& reason);
    // The line shown when play ends because nothing playable is left.
    QString endLine() const;

private:
    QSet<QString> files_;
    QString firstFile_;
    QString firstReason_;
};

// The next title of random play in the library: record numbers from 1 to recordCount are
// drawn, each equally likely, until one is among `unplayed` (ascending record numbers).
// After a fixed number of misses the choice falls to a draw among `unplayed` itself, which
// keeps every unplayed record equally likely and lets a nearly played-through library end
// quickly. 0 when nothing is left unplayed.
uint32_t pickUnplayed(const std::vector<uint32_t>& unplayed, uint32_t recordCount, qv::RandomSource& random);

}  // namespace playback
