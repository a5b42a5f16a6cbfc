// What plays: the play source and position, the start of a title from a list or by the
// timer, the advance when the player has stopped, the random and delete-after-play options,
// the titles that cannot be played and the end of the list. It reaches the player, the
// dialogs and the random source through the services and the tables through the engine; what
// the window should show it tells a PlayListener.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "logic/play_source.h"
#include "logic/playback_logic.h"
#include "platform/services.h"

class FoundList;
namespace xbase {
class Engine;
class Table;
}  // namespace xbase

namespace play {

// Who starts a title. Each caller runs the steps of a start in an order of its own (see
// stepsOf in play_controller.cpp).
enum class StartedBy { LibraryGrid, PlaylistGrid, FoundListGrid, TimerInLibrary, TimerInPlaylist, TimerInFoundList };

// What the cover scan does with the pictures of a started title's folder; each form belongs
// to one kind of start.
enum class CoverCall { LibraryStart, ListStart, TimerLibraryOrPlaylist, TimerFoundList };

// The fields of a title that a start uses, as stored (Windows-1252, with their blanks).
struct PlayRow {
    std::string pfad;
    std::string name;
    std::string titel;
    std::string interpret;
    std::string album;
    std::string genre;
    static PlayRow ofTable(const xbase::Table& t);   // the current record of LISTE or PLAYLISTE
    static PlayRow ofFoundList(const FoundList& f);  // the current row
};

// What the window shows of playback. Called while the controller works, in the order of its
// steps; a call that moves the focus may run the grid's focus handler at once.
class PlayListener {
public:
    virtual ~PlayListener() = default;
    virtual void showNowPlaying(const QString& line) = 0;  // the now-playing line
    virtual void showStatus(const QString& line) = 0;      // the status line
    virtual void focusList(Abspielquelle list) = 0;        // the list's grid takes the focus
    virtual void redrawList(Abspielquelle list) = 0;
    // The table of the list goes back to the row its grid highlights.
    virtual void backToShownRow(Abspielquelle list) = 0;
    virtual void showPlaylistCount(long count) = 0;
    // Removes the playlist's current entry the way the user's remove command does.
    virtual void removePlaylistEntry() = 0;
    virtual void setFoundListActive(bool active) = 0;
    // A title has started in this folder (the current folder now): its cover pictures.
    virtual void scanCovers(const QString& folder, CoverCall caller) = 0;
};

class PlayController {
public:
    // The play source and position are the window's shared state (other windows read them);
    // the controller keeps them. The player may come later and may be null.
    PlayController(xbase::Engine& tables, FoundList& found, const qv::Services& services, Abspielquelle& source,
                   int& position, PlayListener& listener);

    void setPlayer(qv::MediaPlayer* player) { player_ = player; }
    void setRandom(bool on) { random_ = on; }
    void setDeleteAfterPlay(bool on) { deleteAfterPlay_ = on; }
    bool random() const { return random_; }
    bool deleteAfterPlay() const { return deleteAfterPlay_; }

    // The user starts the current row of a list (LibraryGrid, PlaylistGrid or FoundListGrid):
    // an empty list starts nothing.
    void startCurrent(StartedBy caller);
    // The timer's tick on which the player reports that it has stopped.
    void advance();
    // Hands a file to the player.
    void handOver(const QString& file);

    // The one start of a title: false when its file cannot be played, which is then passed
    // over. Table faults are thrown.
    bool start(const PlayRow& row, StartedBy caller);

private:
    void beginUserStart();
    bool takeUserSource(StartedBy caller, PlayRow& row);
    bool tryTitle(const PlayRow& row);
    void noteUnplayable(const QString& why);
    void settleAttempt();
    bool lastTitlePlayed() const { return attempt_.failure.isEmpty(); }
    void markPlayed(const PlayRow& row, StartedBy caller);
    void markLibraryRecord(xbase::Table& liste);
    void markFoundRow();
    void markPlayedInLibrary(const std::string& pfad, const std::string& name);
    void takeBackMarks();
    void failed(const std::exception& e);

    void advanceSteps();
    bool advanceOnce();
    void lookBeyondEnd();
    void endOfSource(Abspielquelle list, bool onlyUnplayableLeft);
    bool advanceLibrary();  // each: false at the end of its list, true when a title was tried
    bool pickLibraryTitle(xbase::Table& liste);
    bool advancePlaylist();
    bool pickPlaylistEntry(xbase::Table& playliste, long& count, bool& passedOver);
    bool drawPlaylistEntry(xbase::Table& playliste, long count, bool& passedOver);
    bool advanceFoundList();

    xbase::Engine& tables_;
    FoundList& found_;
    const qv::Services& services_;
    Abspielquelle& source_;
    int& position_;  // record number in LISTE, or NR in PLAYLISTE
    PlayListener& listener_;
    qv::MediaPlayer* player_ = nullptr;
    bool random_ = false;
    bool deleteAfterPlay_ = false;

    // The title tried last by a start or by the timer: whether it played decides whether
    // delete-after-play removes it and whether the played marks its start set stay.
    struct TitleAttempt {
        QString file;
        QString failure;              // why it did not play; empty while it may have played
        bool settled = false;         // whether it played is known
        uint32_t markedRecord = 0;    // library record whose played mark it set (0: none)
        std::string markedRecordKey;  // that record's folder and name
        int markedFoundRow = 0;       // found-list row whose played mark it set (0: none)
        std::string markedFoundKey;
    };
    TitleAttempt attempt_;
    // The source whose end the timer has shown (focus, work area and row moved there); the
    // ticks after it look for a title without taking any of them from the user again.
    Abspielquelle endShownFor_ = Abspielquelle::Keine;
    bool quietLook_ = false;  // an advance that moves neither focus, work area nor rows
    playback::Unplayable unplayable_;
    QString handedOver_;  // the file handed to the player last
};

}  // namespace play
