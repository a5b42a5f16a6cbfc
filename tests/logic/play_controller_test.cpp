// The play controller without a window: starts from the three lists and by the timer, the
// order of their steps, the advance in each list, random play, delete-after-play, titles that
// cannot be played and the end of a list.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "support/fakes.h"
#include "logic/found_list.h"
#include "logic/play_controller.h"
#include "logic/playlist_table.h"
#include "logic/tabledefs.h"
#include "xbase/xbase.h"

namespace {

using play::StartedBy;
using Log = std::vector<std::string>;

std::string text(const QString& s) { return s.toStdString(); }

const char* listName(Abspielquelle list) {
    switch (list) {
    case Abspielquelle::Liste: return "Liste";
    case Abspielquelle::Playliste: return "Playliste";
    case Abspielquelle::Fundliste: return "Fundliste";
    case Abspielquelle::Keine: break;
    }
    return "Keine";
}

const char* coverName(play::CoverCall c) {
    switch (c) {
    case play::CoverCall::LibraryStart: return "LibraryStart";
    case play::CoverCall::ListStart: return "ListStart";
    case play::CoverCall::TimerLibraryOrPlaylist: return "TimerLibraryOrPlaylist";
    case play::CoverCall::TimerFoundList: return "TimerFoundList";
    }
    return "";
}

// The player writes its hand-overs into the same log as the window.
class LoggingPlayer : public qvtest::FakePlayer {
public:
    explicit LoggingPlayer(Log& log) : log_(log) {}
    void setURL(const QString& file) override {
        FakePlayer::setURL(file);
        log_.push_back("play " + text(QFileInfo(file).fileName()));
    }

private:
    Log& log_;
};

// The window as the controller sees it: everything it is told, in order. Removing a playlist
// entry does what the window's remove command does to the table.
class ShownLog : public play::PlayListener {
public:
    ShownLog(Log& log, xbase::Engine& tables) : log_(log), tables_(tables) {}
    QString titleFolder;  // logged as "m"
    bool foundListActive = false;
    QString status;

    void showNowPlaying(const QString& line) override { log_.push_back("line " + text(line)); }
    void showStatus(const QString& line) override { status = line; }
    void focusList(Abspielquelle list) override { log_.push_back(std::string("focus ") + listName(list)); }
    void redrawList(Abspielquelle list) override { log_.push_back(std::string("redraw ") + listName(list)); }
    void backToShownRow(Abspielquelle list) override { log_.push_back(std::string("shown row ") + listName(list)); }
    void showPlaylistCount(long count) override { log_.push_back("count " + std::to_string(count)); }
    void removePlaylistEntry() override {
        log_.push_back("remove");
        xbase::Table& pl = *tables_.area(qv::kAreaPlayliste);
        const long removed = playlist::removeCurrent(pl);
        pl.seek(double(removed + 1), true);
    }
    void setFoundListActive(bool active) override { foundListActive = active; }
    void scanCovers(const QString& folder, play::CoverCall caller) override {
        log_.push_back(std::string("covers ") + (folder == titleFolder ? "m" : text(folder)) + " " + coverName(caller));
    }

private:
    Log& log_;
    xbase::Engine& tables_;
};

class PlayControllerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString startFolder = QDir::currentPath();
    QString m = QDir(dir.path()).filePath("m");  // the folder of the titles
    xbase::Engine tables;
    FoundList found;
    qvtest::FakeServices fakes;
    qv::Services services = fakes.services(dir.path());
    Log log;
    LoggingPlayer player{log};
    ShownLog shown{log, tables};
    Abspielquelle source = Abspielquelle::Keine;
    int position = 0;
    play::PlayController play{tables, found, services, source, position, shown};
    xbase::Table* liste = nullptr;
    xbase::Table* playliste = nullptr;

    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(m));
        shown.titleFolder = QFileInfo(m).canonicalFilePath();
        const std::string lib = QDir(dir.path()).filePath("liste.DBF").toStdString();
        const std::string pls = QDir(dir.path()).filePath("playliste.DBF").toStdString();
        xbase::Engine::create(lib, qv::libraryFields());
        xbase::Engine::create(pls, qv::playlistFields());
        liste = &tables.use(lib, "LISTE", qv::kAreaListe);
        playliste = &tables.use(pls, "PLAYLISTE", qv::kAreaPlayliste);
        playliste->createIndex(QDir(dir.path()).filePath("playnr.ntx").toStdString(), qv::playlistIndex().expression);
        play.setPlayer(&player);
    }
    void TearDown() override {
        tables.closeAll();
        QDir::setCurrent(startFolder);
    }

    // A title "a" ... in the library, the playlist (NR 1, 2, ...) and the found list; its
    // file exists unless told otherwise.
    void addTitle(const std::string& name, bool fileExists = true) {
        const std::string file = name + ".mp3";
        const std::string titel = "T" + name;
        if (fileExists) {
            QFile f(QDir(m).filePath(QString::fromStdString(file)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        for (xbase::Table* t : {liste, playliste}) {
            t->append();
            t->putString("NAME", file);
            t->putString("PFAD", m.toStdString());
            t->putString("TITEL", titel);
            t->putString("INTERPRET", "Band");
            t->putString("ALBUM", "Album");
            t->putString("GENRE", "Rock");
        }
        playliste->putNumber("NR", double(playliste->recCount()));
        found.append();
        found.set("NAME", file);
        found.set("PFAD", m.toStdString());
        found.set("TITEL", titel);
        found.set("INTERPRET", "Band");
        found.set("ALBUM", "Album");
        found.set("GENRE", "Rock");
    }
    void titles(const std::vector<std::string>& names) {
        for (const std::string& n : names) addTitle(n);
    }
    // Every list on its first row.
    void allAtTop() {
        liste->goTop();
        playliste->goTop();
        found.goTop();
    }
    // Every list on its last row.
    void allAtBottom() {
        liste->goBottom();
        playliste->goBottom();
        found.setCurrent(found.count());
    }

    // The title has played to its end, and the timer ticks.
    void finishAndTick() {
        player.state = qv::PlayState::Stopped;
        play.advance();
    }
    QStringList playedNames() const {
        QStringList names;
        for (const QString& f : player.played) names << QFileInfo(f).fileName();
        return names;
    }
    bool libraryPlayed(uint32_t recno) { return liste->peekRaw(recno, "ISTSCHON") == "T"; }
};

// The user's start from each list.
StartedBy userStartOf(Abspielquelle list) {
    switch (list) {
    case Abspielquelle::Liste: return StartedBy::LibraryGrid;
    case Abspielquelle::Playliste: return StartedBy::PlaylistGrid;
    default: return StartedBy::FoundListGrid;
    }
}

const Abspielquelle kSources[] = {Abspielquelle::Liste, Abspielquelle::Playliste, Abspielquelle::Fundliste};

// ---------------------------------------------------------------------------------------
// The steps of a start, by caller

struct StartCase {
    const char* name;
    Abspielquelle list;
    bool byTimer;  // the second title, started by the timer after the user started the first
    Log steps;
};

class StartSteps : public PlayControllerTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartSteps, FollowTheirCallersOrder) {
    const StartCase& c = GetParam();
    titles({"a", "b", "c"});
    allAtTop();
    play.startCurrent(userStartOf(c.list));
    if (c.byTimer) {
        log.clear();
        finishAndTick();
    }
    EXPECT_EQ(log, c.steps);
    EXPECT_EQ(source, c.list);
    EXPECT_EQ(shown.foundListActive, c.list == Abspielquelle::Fundliste);
}

INSTANTIATE_TEST_SUITE_P(
    EachCaller, StartSteps,
    ::testing::Values(StartCase{"LibraryGrid",
                                Abspielquelle::Liste,
                                false,
                                {"covers m LibraryStart", "line Ta Band Rock", "play a.mp3", "redraw Liste"}},
                      StartCase{"PlaylistGrid",
                                Abspielquelle::Playliste,
                                false,
                                {"covers m ListStart", "line Ta Band Rock", "play a.mp3"}},
                      StartCase{"FoundListGrid",
                                Abspielquelle::Fundliste,
                                false,
                                {"covers m ListStart", "line Ta Band Rock", "play a.mp3"}},
                      StartCase{"TimerInLibrary",
                                Abspielquelle::Liste,
                                true,
                                {"focus Liste", "covers m TimerLibraryOrPlaylist", "play b.mp3",
                                 "line Tb Band Album Rock", "redraw Liste"}},
                      StartCase{"TimerInPlaylist",
                                Abspielquelle::Playliste,
                                true,
                                {"focus Playliste", "play b.mp3", "covers m TimerLibraryOrPlaylist",
                                 "line Tb Band Album Rock", "count 3", "redraw Playliste", "focus Playliste"}},
                      StartCase{"TimerInFoundList",
                                Abspielquelle::Fundliste,
                                true,
                                {"focus Fundliste", "play b.mp3", "line Tb Band Rock", "covers m TimerFoundList",
                                 "focus Fundliste", "redraw Fundliste"}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------
// Source, position and marks

TEST_F(PlayControllerTest, StartsRecordSourcePositionAndPlayedMarks) {
    titles({"a", "b", "c"});
    allAtTop();
    liste->go(3);  // the library's own record: what a found-list start keeps as position
    playliste->go(2);
    found.setCurrent(2);

    play.startCurrent(StartedBy::PlaylistGrid);
    EXPECT_EQ(source, Abspielquelle::Playliste);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(tables.selected(), qv::kAreaPlayliste);
    EXPECT_TRUE(libraryPlayed(2));  // the library record of the same file
    EXPECT_FALSE(libraryPlayed(3));

    play.startCurrent(StartedBy::FoundListGrid);
    EXPECT_EQ(source, Abspielquelle::Fundliste);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(tables.selected(), qv::kAreaListe);
    EXPECT_TRUE(found.getLogicalAt(2, "ISTSCHON"));
    EXPECT_EQ(liste->recno(), 3u);  // the library keeps its record

    play.startCurrent(StartedBy::LibraryGrid);
    EXPECT_EQ(source, Abspielquelle::Liste);
    EXPECT_EQ(position, 3);
    EXPECT_TRUE(libraryPlayed(3));
}

TEST_F(PlayControllerTest, AnEmptyListStartsNothing) {
    for (const Abspielquelle list : kSources) {
        play.startCurrent(userStartOf(list));
        EXPECT_EQ(source, Abspielquelle::Keine) << listName(list);
    }
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(player.played.isEmpty());
}

// ---------------------------------------------------------------------------------------
// The advance in each list

class EachSource : public PlayControllerTest, public ::testing::WithParamInterface<Abspielquelle> {};

TEST_P(EachSource, AdvancePlaysTheFollowingTitlesInTurn) {
    titles({"a", "b", "c"});
    allAtTop();
    play.startCurrent(userStartOf(GetParam()));
    finishAndTick();
    finishAndTick();
    EXPECT_EQ(playedNames(), QStringList({"a.mp3", "b.mp3", "c.mp3"}));
    if (GetParam() != Abspielquelle::Fundliste) {
        EXPECT_EQ(position, 3);
    }
    for (uint32_t r = 1; r <= 3; ++r) EXPECT_TRUE(libraryPlayed(r)) << r;
}

// The first tick at the end gives the focus to the list and puts its table on the shown row;
// the ticks after it touch nothing, until a title comes.
TEST_P(EachSource, TheEndOfTheListIsShownOnce) {
    titles({"a", "b"});
    allAtBottom();
    play.startCurrent(userStartOf(GetParam()));
    log.clear();
    finishAndTick();
    Log firstEnd = {std::string("focus ") + listName(GetParam())};
    if (GetParam() != Abspielquelle::Fundliste) firstEnd.push_back(std::string("shown row ") + listName(GetParam()));
    EXPECT_EQ(log, firstEnd);
    log.clear();
    finishAndTick();
    finishAndTick();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(source, GetParam());  // the source stays for a title that may come
    EXPECT_EQ(playedNames(), QStringList({"b.mp3"}));
}

// A title whose file is missing is passed over in the same tick, without a played mark.
TEST_P(EachSource, AMissingTitleIsPassedOver) {
    addTitle("a");
    addTitle("b", false);
    addTitle("c");
    allAtTop();
    play.startCurrent(userStartOf(GetParam()));
    finishAndTick();
    EXPECT_EQ(playedNames(), QStringList({"a.mp3", "c.mp3"}));
    EXPECT_FALSE(libraryPlayed(2));
    EXPECT_FALSE(found.getLogicalAt(2, "ISTSCHON"));
    EXPECT_EQ(text(shown.status), "Übersprungen: " + text(QDir(m).filePath("b.mp3")) + " (Datei fehlt)");
    EXPECT_EQ(source, GetParam());
}

// When only titles that cannot be played are left, play ends and says why.
TEST_P(EachSource, NothingPlayableLeftEndsPlay) {
    addTitle("a");
    addTitle("b", false);
    allAtTop();
    play.startCurrent(userStartOf(GetParam()));
    finishAndTick();
    EXPECT_EQ(source, Abspielquelle::Keine);
    EXPECT_EQ(text(shown.status),
              "Wiedergabe beendet: " + text(QDir(m).filePath("b.mp3")) + " kann nicht gespielt werden (Datei fehlt)");
    EXPECT_EQ(playedNames(), QStringList({"a.mp3"}));
}

INSTANTIATE_TEST_SUITE_P(Lists, EachSource, ::testing::ValuesIn(kSources),
                         [](const auto& p) { return std::string(listName(p.param)); });

// ---------------------------------------------------------------------------------------
// The options

TEST_F(PlayControllerTest, RandomPlayInTheLibraryDrawsAnUnplayedTitle) {
    titles({"a", "b", "c"});
    allAtTop();
    play.setRandom(true);
    play.startCurrent(StartedBy::LibraryGrid);
    fakes.random->values = {1, 3};  // a has played: drawn again, then c
    finishAndTick();
    EXPECT_EQ(playedNames(), QStringList({"a.mp3", "c.mp3"}));
    EXPECT_EQ(position, 3);
    fakes.random->values = {2};
    finishAndTick();
    finishAndTick();  // every title has played: nothing more
    EXPECT_EQ(playedNames(), QStringList({"a.mp3", "c.mp3", "b.mp3"}));
}

TEST_F(PlayControllerTest, RandomPlayInThePlaylistRepeatsEntries) {
    titles({"a", "b", "c"});
    allAtTop();
    play.setRandom(true);
    play.startCurrent(StartedBy::PlaylistGrid);
    fakes.random->values = {1, 3};
    finishAndTick();
    finishAndTick();
    EXPECT_EQ(playedNames(), QStringList({"a.mp3", "a.mp3", "c.mp3"}));
    EXPECT_EQ(position, 3);
}

// Each entry is removed at the stop after it; after the last, play ends on an empty
// playlist, and the ticks after the end remove nothing.
TEST_F(PlayControllerTest, DeleteAfterPlayRemovesEachPlayedEntry) {
    titles({"a", "b", "c"});
    allAtTop();
    play.setDeleteAfterPlay(true);
    play.startCurrent(StartedBy::PlaylistGrid);
    log.clear();
    finishAndTick();
    EXPECT_EQ(log, Log({"focus Playliste", "remove", "play b.mp3", "covers m TimerLibraryOrPlaylist",
                        "line Tb Band Album Rock", "count 2", "redraw Playliste", "focus Playliste"}));
    finishAndTick();
    log.clear();
    finishAndTick();
    EXPECT_EQ(log, Log({"focus Playliste", "remove", "shown row Playliste"}));
    EXPECT_EQ(playliste->countVisible(), 0u);
    log.clear();
    finishAndTick();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(playedNames(), QStringList({"a.mp3", "b.mp3", "c.mp3"}));
}

// A title that has not played is not removed: neither one passed over nor one past the end
// that the user has put back.
TEST_F(PlayControllerTest, DeleteAfterPlayKeepsTitlesThatDidNotPlay) {
    addTitle("a");
    addTitle("b", false);
    addTitle("c");
    allAtTop();
    play.setDeleteAfterPlay(true);
    play.startCurrent(StartedBy::PlaylistGrid);
    finishAndTick();
    EXPECT_EQ(playedNames(), QStringList({"a.mp3", "c.mp3"}));
    playliste->seek(2.0);
    EXPECT_TRUE(playliste->found());  // b stays
    EXPECT_EQ(long(playliste->countVisible()), 2);
}

// The end has been shown; an entry added afterwards plays at the next stop, and the list takes
// the focus again.
TEST_F(PlayControllerTest, ATitleAddedPastTheEndPlaysAtTheNextTick) {
    titles({"a"});
    allAtTop();
    play.startCurrent(StartedBy::PlaylistGrid);
    finishAndTick();
    addTitle("b");
    playliste->goTop();  // where the user left the playlist
    log.clear();
    finishAndTick();
    EXPECT_EQ(playedNames(), QStringList({"a.mp3", "b.mp3"}));
    EXPECT_EQ(log.back(), "focus Playliste");
    EXPECT_EQ(position, 2);
}

// The player found out after the hand-over that it cannot play the file: the marks of its
// start are taken back, and play goes on.
TEST_F(PlayControllerTest, APlayerFailureTakesBackThePlayedMarks) {
    titles({"a", "b"});
    allAtTop();
    play.startCurrent(StartedBy::FoundListGrid);
    ASSERT_TRUE(libraryPlayed(1));
    player.failureText = "kaputt";
    finishAndTick();
    EXPECT_FALSE(libraryPlayed(1));
    EXPECT_FALSE(found.getLogicalAt(1, "ISTSCHON"));
    EXPECT_TRUE(libraryPlayed(2));
    EXPECT_EQ(playedNames(), QStringList({"a.mp3", "b.mp3"}));
}

// A title's folder becomes the current folder, where the file dialogs open next.
TEST_F(PlayControllerTest, AStartMakesTheTitlesFolderCurrent) {
    titles({"a"});
    allAtTop();
    play.startCurrent(StartedBy::LibraryGrid);
    EXPECT_EQ(QDir::currentPath(), QFileInfo(m).canonicalFilePath());
}

}  // namespace
