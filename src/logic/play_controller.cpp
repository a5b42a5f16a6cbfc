#include "logic/play_controller.h"

#include <QDir>
#include <QScopedValueRollback>
#include <algorithm>
#include <array>
#include <exception>
#include <vector>

#include "logic/found_list.h"
#include "logic/tabledefs.h"
#include "xbase/xbase.h"

namespace play {

namespace {

using playback::nowPlaying;
using playback::titleFile;

// The steps of a start once its title has been found playable.
enum class Step {
    Marks,            // the played marks of the title
    FolderAndCovers,  // the title's folder becomes current, and its cover pictures
    Line,             // the now-playing line
    HandOver,         // the file goes to the player
};
enum class Album { LeftOut, Shown };  // whether the now-playing line holds the album

struct Steps {
    std::array<Step, 4> order;
    Album album;
    CoverCall covers;
};

// The order of the steps differs between the callers: the timer hands playlist and found-list
// titles to the player before it changes the folder, every other start after; the user's
// starts from the playlist and the found list set the played marks first; the album shows
// only in the timer's line for library and playlist titles.
Steps stepsOf(StartedBy caller) {
    using enum Step;
    switch (caller) {
    case StartedBy::LibraryGrid:
        return {{FolderAndCovers, Marks, Line, HandOver}, Album::LeftOut, CoverCall::LibraryStart};
    case StartedBy::PlaylistGrid:
    case StartedBy::FoundListGrid:
        return {{Marks, FolderAndCovers, Line, HandOver}, Album::LeftOut, CoverCall::ListStart};
    case StartedBy::TimerInLibrary:
        return {{FolderAndCovers, Marks, HandOver, Line}, Album::Shown, CoverCall::TimerLibraryOrPlaylist};
    case StartedBy::TimerInPlaylist:
        return {{HandOver, FolderAndCovers, Marks, Line}, Album::Shown, CoverCall::TimerLibraryOrPlaylist};
    case StartedBy::TimerInFoundList:
        return {{HandOver, Line, FolderAndCovers, Marks}, Album::LeftOut, CoverCall::TimerFoundList};
    }
    return {{FolderAndCovers, Marks, Line, HandOver}, Album::LeftOut, CoverCall::ListStart};
}

Abspielquelle sourceOf(StartedBy caller) {
    switch (caller) {
    case StartedBy::LibraryGrid:
    case StartedBy::TimerInLibrary: return Abspielquelle::Liste;
    case StartedBy::PlaylistGrid:
    case StartedBy::TimerInPlaylist: return Abspielquelle::Playliste;
    case StartedBy::FoundListGrid:
    case StartedBy::TimerInFoundList: return Abspielquelle::Fundliste;
    }
    return Abspielquelle::Keine;
}

QString nowPlayingLine(const PlayRow& row, Album album) {
    if (album == Album::Shown) return nowPlaying({row.titel, row.interpret, row.album, row.genre});
    return nowPlaying({row.titel, row.interpret, row.genre});
}

// The title's folder becomes the current folder, where the file dialogs open next. A failing
// change leaves the current folder as it was; the cover scan then runs there.
QString enterTitleFolder(const std::string& pfad) {
    QDir::setCurrent(playback::titleFolder(pfad));
    return QDir::currentPath();
}

// What identifies a marked row: its folder and file name as stored.
std::string rowKey(const std::string& pfad, const std::string& name) { return pfad + '\n' + name; }

std::string upperTrimmed(const std::string& s) { return xbase::upperAscii(std::string(xbase::trimBlanks(s))); }

}  // namespace

PlayRow PlayRow::ofTable(const xbase::Table& t) {
    // PLAYLISTE and LISTE both hold these fields.
    return {t.getRaw(qv::field::kPfad),      t.getRaw(qv::field::kName),  t.getRaw(qv::field::kTitel),
            t.getRaw(qv::field::kInterpret), t.getRaw(qv::field::kAlbum), t.getRaw(qv::field::kGenre)};
}

PlayRow PlayRow::ofFoundList(const FoundList& f) {
    return {f.get(qv::field::kPfad),      f.get(qv::field::kName),  f.get(qv::field::kTitel),
            f.get(qv::field::kInterpret), f.get(qv::field::kAlbum), f.get(qv::field::kGenre)};
}

PlayController::PlayController(xbase::Engine& tables, FoundList& found, const qv::Services& services,
                               Abspielquelle& source, int& position, PlayListener& listener)
    : tables_(tables), found_(found), services_(services), source_(source), position_(position), listener_(listener) {}

// ---------------------------------------------------------------------------------------
// Starting a title

void PlayController::startCurrent(StartedBy caller) {
    try {
        PlayRow row;
        if (!takeUserSource(caller, row)) return;
        if (start(row, caller) && caller == StartedBy::LibraryGrid) listener_.redrawList(Abspielquelle::Liste);
    } catch (const std::exception& e) {
        failed(e);
    }
}

// The user's start makes the caller's list the play source, also for a title that then
// cannot be played; false for an empty list, where nothing happens.
bool PlayController::takeUserSource(StartedBy caller, PlayRow& row) {
    switch (caller) {
    case StartedBy::LibraryGrid: {
        xbase::Table* liste = tables_.area(qv::kAreaListe);
        // An empty library (or one standing past its last record) has no title to start.
        if (!liste || liste->eof()) return false;
        beginUserStart();
        listener_.setFoundListActive(false);
        tables_.select(qv::kAreaListe);
        position_ = int(liste->recno());
        row = PlayRow::ofTable(*liste);
        break;
    }
    case StartedBy::FoundListGrid: {
        if (found_.count() == 0) return false;
        beginUserStart();
        listener_.setFoundListActive(true);
        xbase::Table* liste = tables_.area(qv::kAreaListe);
        position_ = liste ? int(liste->recno()) : 0;  // the library's own record
        row = PlayRow::ofFoundList(found_);
        break;
    }
    case StartedBy::PlaylistGrid: {
        xbase::Table* playliste = tables_.area(qv::kAreaPlayliste);
        if (!playliste || playliste->eof()) return false;  // an empty playlist has no title
        beginUserStart();
        listener_.setFoundListActive(false);
        tables_.select(qv::kAreaPlayliste);
        position_ = int(playliste->getNumber(qv::field::kNr));
        row = PlayRow::ofTable(*playliste);
        break;
    }
    default: return false;  // the timer's starts come through advance
    }
    source_ = sourceOf(caller);
    return true;
}

bool PlayController::start(const PlayRow& row, StartedBy caller) {
    if (!tryTitle(row)) return false;
    const Steps steps = stepsOf(caller);
    const QString file = titleFile(row.pfad, row.name);
    for (const Step step : steps.order) {
        switch (step) {
        case Step::Marks: markPlayed(row, caller); break;
        case Step::FolderAndCovers: listener_.scanCovers(enterTitleFolder(row.pfad), steps.covers); break;
        case Step::Line: listener_.showNowPlaying(nowPlayingLine(row, steps.album)); break;
        case Step::HandOver: handOver(file); break;
        }
    }
    return true;
}

void PlayController::handOver(const QString& file) {
    handedOver_ = file;
    if (player_) player_->setURL(file);
}

// A table that cannot be read or written stops the play source, so that the following ticks
// do not run into the same fault again while the message waits.
void PlayController::failed(const std::exception& e) {
    source_ = Abspielquelle::Keine;
    services_.dialogs->stopMessage(
        QStringLiteral("Der Titel kann nicht gespielt werden: %1").arg(QString::fromStdString(e.what())),
        QStringLiteral("Abspielen"));
}

// The library record is marked where it is current (a library title); a title of another
// list marks the library record of its folder and file name, and leaves its own list's work
// area selected.
void PlayController::markPlayed(const PlayRow& row, StartedBy caller) {
    switch (sourceOf(caller)) {
    case Abspielquelle::Liste:
        if (xbase::Table* liste = tables_.area(qv::kAreaListe)) markLibraryRecord(*liste);
        break;
    case Abspielquelle::Playliste:
        markPlayedInLibrary(row.pfad, row.name);
        tables_.select(qv::kAreaPlayliste);
        break;
    case Abspielquelle::Fundliste:
        markFoundRow();
        markPlayedInLibrary(row.pfad, row.name);
        break;
    case Abspielquelle::Keine: break;
    }
}

// The library record with the title's folder and file name (both compared in upper case)
// gets its played mark. The library keeps its record and its controlling order.
void PlayController::markPlayedInLibrary(const std::string& pfad, const std::string& name) {
    tables_.select(qv::kAreaListe);
    xbase::Table* liste = tables_.current();
    if (!liste) return;
    const int order = liste->order();
    const uint32_t recno = liste->recno();
    const std::string folder = upperTrimmed(pfad);
    const std::string file = upperTrimmed(name);
    auto sameFolder = [&](const xbase::Table& t) { return upperTrimmed(t.getRaw(qv::field::kPfad)) == folder; };
    auto sameFile = [&](const xbase::Table& t) { return upperTrimmed(t.getRaw(qv::field::kName)) == file; };
    bool found = false;
    if (liste->orderCount() >= qv::kOrderPfad) {
        liste->setOrder(qv::kOrderPfad);
        // The key is the whole field, so that "/a" does not also find "/ab".
        std::string key = folder;
        const int width = liste->fieldIndex(qv::field::kPfad) >= 0
                              ? liste->fields()[size_t(liste->fieldIndex(qv::field::kPfad))].length
                              : 0;
        if (int(key.size()) < width) key.resize(size_t(width), ' ');
        if (liste->seek(key)) {
            for (; !liste->eof() && sameFolder(*liste); liste->skip(1)) {
                if (sameFile(*liste)) {
                    found = true;
                    break;
                }
            }
        }
    } else {
        found = liste->locate([&](const xbase::Table& t) { return sameFolder(t) && sameFile(t); });
    }
    if (found) markLibraryRecord(*liste);
    liste->go(recno);
    liste->setOrder(order);
}

// ---------------------------------------------------------------------------------------
// Titles that cannot be played
//
// A title has played only when its file could be opened and played. One that could not
// gets no played mark and is not removed by delete-after-play; play passes over it, and
// when nothing playable is left, play ends and the status line names the first such file.

// A start by the user begins a new pass over its list.
void PlayController::beginUserStart() {
    settleAttempt();
    endShownFor_ = Abspielquelle::Keine;
    unplayable_.clear();
}

// Looks at the title's file before anything else happens to it. A file that cannot be
// played is noted and passed over: the player stops, and the next tick moves on.
bool PlayController::tryTitle(const PlayRow& row) {
    attempt_ = TitleAttempt{};
    attempt_.file = titleFile(row.pfad, row.name);
    const QString why = playback::whyNotPlayable(attempt_.file);
    if (why.isEmpty()) return true;
    noteUnplayable(why);
    if (player_ && player_->playState() != qv::PlayState::Stopped) player_->stop();
    return false;
}

void PlayController::noteUnplayable(const QString& why) {
    attempt_.failure = why;
    attempt_.settled = true;
    unplayable_.add(attempt_.file, why);
    listener_.showStatus(playback::Unplayable::skippedLine(attempt_.file, why));
}

// The player found out only after the hand-over that it cannot open or play the file: the
// title has not played after all, and the marks its start set are taken back.
void PlayController::settleAttempt() {
    if (attempt_.settled || attempt_.file.isEmpty()) return;
    attempt_.settled = true;
    if (!player_ || handedOver_ != attempt_.file) return;
    const QString why = player_->failure();
    if (why.isEmpty()) return;
    noteUnplayable(why);
    takeBackMarks();
}

// Sets the played mark of the library's current record, noting it when it is new.
void PlayController::markLibraryRecord(xbase::Table& liste) {
    if (!liste.getLogical(qv::field::kIstschon)) {
        attempt_.markedRecord = liste.recno();
        attempt_.markedRecordKey = rowKey(liste.getRaw(qv::field::kPfad), liste.getRaw(qv::field::kName));
    }
    liste.putLogical(qv::field::kIstschon, true);
}

void PlayController::markFoundRow() {
    if (!found_.getLogical(qv::field::kIstschon)) {
        attempt_.markedFoundRow = found_.current();
        attempt_.markedFoundKey = rowKey(found_.get(qv::field::kPfad), found_.get(qv::field::kName));
    }
    found_.setLogical(qv::field::kIstschon, true);
}

// Only rows that still hold the title lose their mark: the lists may have changed since.
void PlayController::takeBackMarks() {
    xbase::Table* liste = tables_.area(qv::kAreaListe);
    const uint32_t rec = attempt_.markedRecord;
    if (liste && rec &&
        rowKey(liste->peekRaw(rec, qv::field::kPfad), liste->peekRaw(rec, qv::field::kName)) ==
            attempt_.markedRecordKey) {
        const uint32_t back = liste->recno();
        liste->go(rec);
        liste->putLogical(qv::field::kIstschon, false);
        liste->go(back);
        listener_.redrawList(Abspielquelle::Liste);
    }
    const int row = attempt_.markedFoundRow;
    if (row > 0 &&
        rowKey(found_.getAt(row, qv::field::kPfad), found_.getAt(row, qv::field::kName)) == attempt_.markedFoundKey) {
        const int back = found_.current();
        found_.setCurrent(row);
        found_.setLogical(qv::field::kIstschon, false);
        found_.setCurrent(back);
        listener_.redrawList(Abspielquelle::Fundliste);
    }
    attempt_.markedRecord = 0;
    attempt_.markedFoundRow = 0;
}

// No next title. Where the titles passed over leave nothing playable, play ends and says
// why; otherwise the source stays, as at any end. The table goes back to the row its grid
// highlights, so that a double-click, Enter or a button acts on what the user sees; the found
// list stays on its last row.
void PlayController::endOfSource(Abspielquelle list, bool onlyUnplayableLeft) {
    if (!lastTitlePlayed() || onlyUnplayableLeft) {
        source_ = Abspielquelle::Keine;
        listener_.showStatus(unplayable_.endLine());
    }
    if (list != Abspielquelle::Fundliste && !quietLook_) listener_.backToShownRow(list);
}

// ---------------------------------------------------------------------------------------
// The advance

void PlayController::advance() {
    try {
        advanceSteps();
    } catch (const std::exception& e) {
        failed(e);
    }
}

// Moves on in the play source. Titles whose files cannot be played are passed over within
// the same tick, so that a list of missing files comes to its end at once; each one passed
// over leaves fewer titles to try, and the bound only keeps a tick short.
void PlayController::advanceSteps() {
    if (source_ == Abspielquelle::Keine) return;
    settleAttempt();
    // Once the end has been shown, the focus belongs to the user: typing into a field must
    // not turn into list commands because a tick took the focus back.
    if (endShownFor_ == source_) {
        lookBeyondEnd();
        if (endShownFor_ != Abspielquelle::Keine) return;  // still nothing to play
        listener_.focusList(source_);
        if (lastTitlePlayed()) return;
    }
    constexpr int kMostPerTick = 100000;
    for (int i = 0; i < kMostPerTick; ++i) {
        const Abspielquelle source = source_;
        if (!advanceOnce()) {
            if (source_ == source) endShownFor_ = source;
            return;
        }
        endShownFor_ = Abspielquelle::Keine;
        if (lastTitlePlayed()) return;
    }
}

// One step of the play source; false at the end of its list.
bool PlayController::advanceOnce() {
    switch (source_) {
    case Abspielquelle::Liste: return advanceLibrary();
    case Abspielquelle::Playliste: return advancePlaylist();
    case Abspielquelle::Fundliste: return advanceFoundList();
    case Abspielquelle::Keine: break;
    }
    return false;
}

// Looks past the end that has been shown already, for a title that has come since (played
// marks cleared, entries added, a playlist loaded). Without one, the work area and the
// tables' rows stay as the user left them.
void PlayController::lookBeyondEnd() {
    const int area = tables_.selected();
    xbase::Table* liste = tables_.area(qv::kAreaListe);
    xbase::Table* playliste = tables_.area(qv::kAreaPlayliste);
    const uint32_t listeRow = liste && !liste->eof() ? liste->recno() : 0;
    const uint32_t playlisteRow = playliste && !playliste->eof() ? playliste->recno() : 0;
    bool tried = false;
    {
        const QScopedValueRollback<bool> quiet(quietLook_, true);
        tried = advanceOnce();
    }
    if (tried) {
        endShownFor_ = Abspielquelle::Keine;
        return;
    }
    if (liste) liste->go(listeRow);
    if (playliste) playliste->go(playlisteRow);
    tables_.select(area);
}

bool PlayController::advanceLibrary() {
    if (!quietLook_) listener_.focusList(Abspielquelle::Liste);
    tables_.select(qv::kAreaListe);
    xbase::Table* liste = tables_.current();
    if (!liste) return false;
    liste->go(uint32_t(std::max(0, position_)));
    if (!pickLibraryTitle(*liste)) return false;
    start(PlayRow::ofTable(*liste), StartedBy::TimerInLibrary);
    position_ = int(liste->recno());
    if (lastTitlePlayed()) listener_.redrawList(Abspielquelle::Liste);
    return true;
}

// Moves the library to its next title: the record that follows, or with the random option
// one drawn among those not played yet. False, with the end shown, when there is none.
bool PlayController::pickLibraryTitle(xbase::Table& liste) {
    if (!random_) {
        liste.skip(1);
        if (!liste.eof()) return true;
        endOfSource(Abspielquelle::Liste, false);  // the end of the library
        return false;
    }
    std::vector<uint32_t> unplayed;
    bool passedOver = false;
    liste.evaluate([&](xbase::Table& t) {
        if (t.getLogical(qv::field::kIstschon)) return;
        if (!unplayable_.isEmpty() &&
            unplayable_.contains(titleFile(t.getRaw(qv::field::kPfad), t.getRaw(qv::field::kName)))) {
            passedOver = true;
            return;
        }
        unplayed.push_back(t.recno());
    });
    std::sort(unplayed.begin(), unplayed.end());
    const uint32_t next = playback::pickUnplayed(unplayed, liste.recCount(), *services_.random);
    liste.go(next ? next : uint32_t(std::max(0, position_)));
    if (next) return true;
    endOfSource(Abspielquelle::Liste, passedOver);  // every title has played, or cannot be
    return false;
}

bool PlayController::advancePlaylist() {
    if (!quietLook_) listener_.focusList(Abspielquelle::Playliste);
    tables_.select(qv::kAreaPlayliste);
    xbase::Table* playliste = tables_.current();
    if (!playliste) return false;
    long count = long(playliste->countVisible());
    bool passedOver = false;
    if (!pickPlaylistEntry(*playliste, count, passedOver)) {  // the end of the playlist
        endOfSource(Abspielquelle::Playliste, passedOver);
        return false;
    }
    const bool playable = start(PlayRow::ofTable(*playliste), StartedBy::TimerInPlaylist);
    position_ = int(playliste->getNumber(qv::field::kNr));
    if (!playable) return true;
    listener_.showPlaylistCount(count);
    listener_.redrawList(Abspielquelle::Playliste);
    listener_.focusList(Abspielquelle::Playliste);
    return true;
}

// Moves the playlist to its next entry, after removing the entry that played where the delete
// option is on (count then goes down by one). False when there is none.
bool PlayController::pickPlaylistEntry(xbase::Table& playliste, long& count, bool& passedOver) {
    const bool lastFound = playliste.seek(double(position_));
    // A playlist loaded (or a copy made) while another title played puts the position on an
    // entry that has not played yet: that entry is neither removed nor passed over.
    const bool atPlayedEntry = lastFound && titleFile(playliste.getRaw(qv::field::kPfad),
                                                      playliste.getRaw(qv::field::kName)) == attempt_.file;
    bool removed = false;
    // Only a title that has played is removed, and only at the stop after it: past the end
    // the entry has been kept already.
    if (deleteAfterPlay_ && atPlayedEntry && lastTitlePlayed() && !quietLook_) {
        listener_.removePlaylistEntry();
        removed = true;
        --count;
        tables_.select(qv::kAreaPlayliste);
    }
    if (random_) return drawPlaylistEntry(playliste, count, passedOver);
    if (!lastFound) return false;
    if (removed) {
        // The entries keep their numbers: the next one is the first above the removed.
        playliste.seek(double(position_) + 1, true);
    } else if (atPlayedEntry) {
        playliste.skip(1);
    }
    return !playliste.eof();
}

// Random play in the playlist: every entry equally likely. Entries whose files could not be
// played are left out of the draw; passedOver tells that some were.
bool PlayController::drawPlaylistEntry(xbase::Table& playliste, long count, bool& passedOver) {
    if (count <= 0) return false;
    if (unplayable_.isEmpty()) {
        playliste.go(uint32_t(services_.random->between(1, int(count))));
        return !playliste.eof();
    }
    std::vector<uint32_t> playable;
    playliste.evaluate([&](xbase::Table& t) {
        if (unplayable_.contains(titleFile(t.getRaw(qv::field::kPfad), t.getRaw(qv::field::kName))))
            passedOver = true;
        else
            playable.push_back(t.recno());
    });
    if (playable.empty()) return false;
    playliste.go(playable[size_t(services_.random->between(1, int(playable.size())) - 1)]);
    return !playliste.eof();
}

bool PlayController::advanceFoundList() {
    if (!quietLook_) listener_.focusList(Abspielquelle::Fundliste);
    found_.skip(1);
    if (found_.eof()) {  // stays on its last row
        endOfSource(Abspielquelle::Fundliste, false);
        return false;
    }
    start(PlayRow::ofFoundList(found_), StartedBy::TimerInFoundList);
    listener_.focusList(Abspielquelle::Fundliste);
    listener_.redrawList(Abspielquelle::Fundliste);
    return true;
}

}  // namespace play
