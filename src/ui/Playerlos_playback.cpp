// Playback: starting a title from the three lists, the playback timer that moves on to the
// next title whenever the player has stopped, the cover pictures of the playing title's
// folder tree with their slide show, and the clock.
#include <QDir>
#include <QScopedValueRollback>
#include <algorithm>
#include <vector>

#include "media/cover_scan.h"
#include "platform/pictures.h"
#include "ui/Playerlos.h"
#include "logic/tabledefs.h"
#include "logic/picture_cache.h"
#include "logic/playback_logic.h"

namespace {

constexpr int kSlideTicks = 3;  // a new picture every third tick

using playback::nowPlaying;
using playback::titleFile;
using playback::titleFolder;

const QString kPlaylistCaption = QStringLiteral("Playlisten Stücke: ");

// A failing folder change leaves the current folder as it was; the scan then runs there.
void enterFolder(const std::string& pfad) { QDir::setCurrent(titleFolder(pfad)); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Starting a title

void Playerlos::mp3liste_OnLButtonDblClk() {
    xbase::Table* liste = tables.area(qv::kAreaListe);
    // An empty library (or one standing past its last record) has no title to start.
    if (!liste || liste->eof()) return;
    try {
        beginUserStart();
        state.fundlisteAktiv = false;
        tables.select(qv::kAreaListe);
        state.abspielposition = int(liste->recno());
        state.abspielquelle = Abspielquelle::Liste;
        const std::string pfad = liste->getRaw("PFAD");
        const std::string name = liste->getRaw("NAME");
        if (!tryTitle(pfad, name)) return;
        enterFolder(pfad);
        coverScan(CoverCall::LibraryStart);
        markLibraryRecord(*liste);
        anzeige->setText(nowPlaying({liste->getRaw("TITEL"), liste->getRaw("INTERPRET"), liste->getRaw("GENRE")}));
        playTitle(titleFile(pfad, name));
        mp3liste->refresh();
    } catch (const std::exception& e) {
        playbackFailed(e);
    }
}

void Playerlos::fundliste_OnLButtonDblClk() {
    if (gefunden.count() == 0) return;
    try {
        beginUserStart();
        const std::string pfad = gefunden.get("PFAD");
        const std::string name = gefunden.get("NAME");
        const bool playable = tryTitle(pfad, name);
        if (playable) markPlayedInLibrary(pfad, name);
        state.fundlisteAktiv = true;
        if (playable) markFoundRow();
        xbase::Table* liste = tables.area(qv::kAreaListe);
        state.abspielposition = liste ? int(liste->recno()) : 0;
        state.abspielquelle = Abspielquelle::Fundliste;
        if (!playable) return;
        enterFolder(pfad);
        coverScan(CoverCall::ListStart);
        anzeige->setText(nowPlaying({gefunden.get("TITEL"), gefunden.get("INTERPRET"), gefunden.get("GENRE")}));
        playTitle(titleFile(pfad, name));
    } catch (const std::exception& e) {
        playbackFailed(e);
    }
}

void Playerlos::eigeneliste_OnLButtonDblClk() {
    xbase::Table* playliste = tables.area(qv::kAreaPlayliste);
    if (!playliste || playliste->eof()) return;  // an empty playlist has no title
    try {
        beginUserStart();
        state.fundlisteAktiv = false;
        const std::string pfad = playliste->getRaw("PFAD");
        const std::string name = playliste->getRaw("NAME");
        const bool playable = tryTitle(pfad, name);
        if (playable) markPlayedInLibrary(pfad, name);
        tables.select(qv::kAreaPlayliste);
        state.abspielquelle = Abspielquelle::Playliste;
        state.abspielposition = int(playliste->getNumber("NR"));
        if (!playable) return;
        enterFolder(pfad);
        coverScan(CoverCall::ListStart);
        anzeige->setText(
            nowPlaying({playliste->getRaw("TITEL"), playliste->getRaw("INTERPRET"), playliste->getRaw("GENRE")}));
        playTitle(titleFile(pfad, name));
    } catch (const std::exception& e) {
        playbackFailed(e);
    }
}

void Playerlos::skippen_OnClick() {
    if (Player) Player->stop();
}

// Qt has ticked the box before the click arrives: the stored state follows the box.
void Playerlos::loeschbox_OnClick() { loeschOption_ = loeschbox->isChecked() ? 1 : 0; }

void Playerlos::zufallbox_OnClick() { zufallOption_ = zufallbox->isChecked() ? 1 : 0; }

void Playerlos::Playerlos_OnSetFocus() { takeSourceFocus(); }

// The library record with the title's folder and file name (both compared in upper case)
// gets its played mark. The library keeps its record and its controlling order.
void Playerlos::markPlayedInLibrary(const std::string& pfad, const std::string& name) {
    xbase::Table* liste = selectLibrary();
    if (!liste) return;
    const int order = liste->order();
    const uint32_t recno = liste->recno();
    const std::string folder = xbase::upperAscii(std::string(xbase::trimBlanks(pfad)));
    const std::string file = xbase::upperAscii(std::string(xbase::trimBlanks(name)));
    auto sameFolder = [&](const xbase::Table& t) {
        return xbase::upperAscii(std::string(xbase::trimBlanks(t.getRaw("PFAD")))) == folder;
    };
    auto sameFile = [&](const xbase::Table& t) {
        return xbase::upperAscii(std::string(xbase::trimBlanks(t.getRaw("NAME")))) == file;
    };
    bool found = false;
    if (liste->orderCount() >= qv::kOrderPfad) {
        liste->setOrder(qv::kOrderPfad);
        // The key is the whole field, so that "/a" does not also find "/ab".
        std::string key = folder;
        const int width = liste->fieldIndex("PFAD") >= 0 ? liste->fields()[size_t(liste->fieldIndex("PFAD"))].length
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

void Playerlos::playTitle(const QString& file) {
    handedOver_ = file;
    if (Player) Player->setURL(file);
}

// A table that cannot be read or written stops the play source, so that the following ticks
// do not run into the same fault again while the message waits.
void Playerlos::playbackFailed(const std::exception& e) {
    state.abspielquelle = Abspielquelle::Keine;
    services.dialogs->stopMessage(
        QStringLiteral("Der Titel kann nicht gespielt werden: %1").arg(QString::fromStdString(e.what())),
        QStringLiteral("Abspielen"));
}

// ---------------------------------------------------------------------------------------
// Titles that cannot be played
//
// A title has played only when its file could be opened and played. One that could not
// gets no played mark and is not removed by delete-after-play; play passes over it, and
// when nothing playable is left, play ends and the status line names the first such file.

namespace {

// What identifies a marked row: its folder and file name as stored.
std::string rowKey(const std::string& pfad, const std::string& name) { return pfad + '\n' + name; }

}  // namespace

// A start by the user begins a new pass over its list.
void Playerlos::beginUserStart() {
    settleAttempt();
    endShownFor_ = Abspielquelle::Keine;
    unplayable_.clear();
}

// Looks at the title's file before anything else happens to it. A file that cannot be
// played is noted and passed over: the player stops, and the next tick moves on.
bool Playerlos::tryTitle(const std::string& pfad, const std::string& name) {
    attempt_ = TitleAttempt{};
    attempt_.file = titleFile(pfad, name);
    const QString why = playback::whyNotPlayable(attempt_.file);
    if (why.isEmpty()) return true;
    noteUnplayable(why);
    if (Player && Player->playState() != qv::PlayState::Stopped) Player->stop();
    return false;
}

void Playerlos::noteUnplayable(const QString& why) {
    attempt_.failure = why;
    attempt_.settled = true;
    unplayable_.add(attempt_.file, why);
    Panel_status->setText(playback::Unplayable::skippedLine(attempt_.file, why));
}

// The player found out only after the hand-over that it cannot open or play the file: the
// title has not played after all, and the marks its start set are taken back.
void Playerlos::settleAttempt() {
    if (attempt_.settled || attempt_.file.isEmpty()) return;
    attempt_.settled = true;
    if (!Player || handedOver_ != attempt_.file) return;
    const QString why = Player->failure();
    if (why.isEmpty()) return;
    noteUnplayable(why);
    takeBackMarks();
}

bool Playerlos::lastTitlePlayed() const { return attempt_.failure.isEmpty(); }

// Sets the played mark of the library's current record, noting it when it is new.
void Playerlos::markLibraryRecord(xbase::Table& liste) {
    if (!liste.getLogical("ISTSCHON")) {
        attempt_.markedRecord = liste.recno();
        attempt_.markedRecordKey = rowKey(liste.getRaw("PFAD"), liste.getRaw("NAME"));
    }
    liste.putLogical("ISTSCHON", true);
}

void Playerlos::markFoundRow() {
    if (!gefunden.getLogical("ISTSCHON")) {
        attempt_.markedFoundRow = gefunden.current();
        attempt_.markedFoundKey = rowKey(gefunden.get("PFAD"), gefunden.get("NAME"));
    }
    gefunden.setLogical("ISTSCHON", true);
}

// Only rows that still hold the title lose their mark: the lists may have changed since.
void Playerlos::takeBackMarks() {
    xbase::Table* liste = tables.area(qv::kAreaListe);
    const uint32_t rec = attempt_.markedRecord;
    if (liste && rec && rowKey(liste->peekRaw(rec, "PFAD"), liste->peekRaw(rec, "NAME")) == attempt_.markedRecordKey) {
        const uint32_t back = liste->recno();
        liste->go(rec);
        liste->putLogical("ISTSCHON", false);
        liste->go(back);
        mp3liste->refresh();
    }
    const int row = attempt_.markedFoundRow;
    if (row > 0 && rowKey(gefunden.getAt(row, "PFAD"), gefunden.getAt(row, "NAME")) == attempt_.markedFoundKey) {
        const int back = gefunden.current();
        gefunden.setCurrent(row);
        gefunden.setLogical("ISTSCHON", false);
        gefunden.setCurrent(back);
        fundliste->refresh();
    }
    attempt_.markedRecord = 0;
    attempt_.markedFoundRow = 0;
}

// No next title. Where the titles passed over leave nothing playable, play ends and says
// why; otherwise the source stays, as at any end. The table goes back to the row its grid
// highlights, so that a double-click, Enter or a button acts on what the user sees.
void Playerlos::endOfSource(DataGrid* grid, bool onlyUnplayableLeft) {
    if (!lastTitlePlayed() || onlyUnplayableLeft) {
        state.abspielquelle = Abspielquelle::Keine;
        Panel_status->setText(unplayable_.endLine());
    }
    if (grid && !quietLook_) grid->setCurrentRowIndex(grid->currentRowIndex());
}

// ---------------------------------------------------------------------------------------
// The playback timer

void Playerlos::Timer1_OnTimeOut() {
    const qv::PlayState playState = Player ? Player->playState() : qv::PlayState::Stopped;
    if (playState == qv::PlayState::Stopped) {
        try {
            advance();
        } catch (const std::exception& e) {
            playbackFailed(e);
        }
    } else {
        if (playState == qv::PlayState::Paused) anzeige->setText(Player->status());
        slideStep();
    }
    showClock();
}

// Moves on in the play source. Titles whose files cannot be played are passed over within
// the same tick, so that a list of missing files comes to its end at once; each one passed
// over leaves fewer titles to try, and the bound only keeps a tick short.
void Playerlos::advance() {
    if (state.abspielquelle == Abspielquelle::Keine) return;
    settleAttempt();
    // Once the end has been shown, the focus belongs to the user: typing into a field must
    // not turn into list commands because a tick took the focus back.
    if (endShownFor_ == state.abspielquelle) {
        lookBeyondEnd();
        if (endShownFor_ != Abspielquelle::Keine) return;  // still nothing to play
        takeSourceFocus();
        if (lastTitlePlayed()) return;
    }
    constexpr int kMostPerTick = 100000;
    for (int i = 0; i < kMostPerTick; ++i) {
        const Abspielquelle source = state.abspielquelle;
        if (!advanceOnce()) {
            if (state.abspielquelle == source) endShownFor_ = source;
            return;
        }
        endShownFor_ = Abspielquelle::Keine;
        if (lastTitlePlayed()) return;
    }
}

// One step of the play source; false at the end of its list.
bool Playerlos::advanceOnce() {
    switch (state.abspielquelle) {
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
void Playerlos::lookBeyondEnd() {
    const int area = tables.selected();
    xbase::Table* liste = tables.area(qv::kAreaListe);
    xbase::Table* playliste = tables.area(qv::kAreaPlayliste);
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
    tables.select(area);
}

// The grid of the play source takes the focus: when the window gets it, and when a title
// found past the end plays.
void Playerlos::takeSourceFocus() {
    switch (state.abspielquelle) {
    case Abspielquelle::Liste: mp3liste->takeFocus(); break;
    case Abspielquelle::Playliste: eigeneliste->takeFocus(); break;
    case Abspielquelle::Fundliste: fundliste->takeFocus(); break;
    case Abspielquelle::Keine: break;
    }
}

bool Playerlos::advanceLibrary() {
    if (!quietLook_) mp3liste->takeFocus();
    xbase::Table* liste = selectLibrary();
    if (!liste) return false;
    liste->go(uint32_t(std::max(0, state.abspielposition)));
    if (zufallOption_ == 1) {
        std::vector<uint32_t> unplayed;
        bool passedOver = false;
        liste->evaluate([&](xbase::Table& t) {
            if (t.getLogical("ISTSCHON")) return;
            if (!unplayable_.isEmpty() && unplayable_.contains(titleFile(t.getRaw("PFAD"), t.getRaw("NAME")))) {
                passedOver = true;
                return;
            }
            unplayed.push_back(t.recno());
        });
        std::sort(unplayed.begin(), unplayed.end());
        const uint32_t next = playback::pickUnplayed(unplayed, liste->recCount(), *services.random);
        liste->go(next ? next : uint32_t(std::max(0, state.abspielposition)));
        if (!next) {  // every title has played, or cannot be
            endOfSource(mp3liste, passedOver);
            return false;
        }
    } else {
        liste->skip(1);
        if (liste->eof()) {  // the end of the library
            endOfSource(mp3liste, false);
            return false;
        }
    }
    const std::string pfad = liste->getRaw("PFAD");
    const std::string name = liste->getRaw("NAME");
    if (tryTitle(pfad, name)) {
        enterFolder(pfad);
        coverScan(CoverCall::TimerLibraryOrPlaylist);
        markLibraryRecord(*liste);
        playTitle(titleFile(pfad, name));
        anzeige->setText(nowPlaying(
            {liste->getRaw("TITEL"), liste->getRaw("INTERPRET"), liste->getRaw("ALBUM"), liste->getRaw("GENRE")}));
    }
    state.abspielposition = int(liste->recno());
    if (lastTitlePlayed()) mp3liste->refresh();
    return true;
}

bool Playerlos::advancePlaylist() {
    if (!quietLook_) eigeneliste->takeFocus();
    xbase::Table* playliste = selectPlaylist();
    if (!playliste) return false;
    long count = long(playliste->countVisible());
    const bool lastFound = playliste->seek(double(state.abspielposition));
    // A playlist loaded (or a copy made) while another title played puts the position on an
    // entry that has not played yet: that entry is neither removed nor passed over.
    const bool atPlayedEntry = lastFound &&
                               titleFile(playliste->getRaw("PFAD"), playliste->getRaw("NAME")) == attempt_.file;
    bool removed = false;
    // Only a title that has played is removed, and only at the stop after it: past the end
    // the entry has been kept already.
    if (loeschOption_ == 1 && atPlayedEntry && lastTitlePlayed() && !quietLook_) {
        Button_rechts_raus_OnClick();
        removed = true;
        --count;
        tables.select(qv::kAreaPlayliste);
    }
    bool next = false;
    bool passedOver = false;
    if (zufallOption_ == 1) {
        next = drawPlaylistEntry(*playliste, count, passedOver);
    } else if (lastFound) {
        if (removed) {
            // The entries keep their numbers: the next one is the first above the removed.
            playliste->seek(double(state.abspielposition) + 1, true);
        } else if (atPlayedEntry) {
            playliste->skip(1);
        }
        next = !playliste->eof();
    }
    if (!next) {  // the end of the playlist
        endOfSource(eigeneliste, passedOver);
        return false;
    }

    const std::string pfad = playliste->getRaw("PFAD");
    const std::string name = playliste->getRaw("NAME");
    const bool playable = tryTitle(pfad, name);
    if (playable) {
        playTitle(titleFile(pfad, name));
        enterFolder(pfad);
        coverScan(CoverCall::TimerLibraryOrPlaylist);
        markPlayedInLibrary(pfad, name);
        tables.select(qv::kAreaPlayliste);
        anzeige->setText(nowPlaying({playliste->getRaw("TITEL"), playliste->getRaw("INTERPRET"),
                                     playliste->getRaw("ALBUM"), playliste->getRaw("GENRE")}));
    }
    state.abspielposition = int(playliste->getNumber("NR"));
    if (!playable) return true;
    eigeneliste->setCaption(kPlaylistCaption + countText(count));
    eigeneliste->refresh();
    eigeneliste->takeFocus();
    return true;
}

// Random play in the playlist: every entry equally likely. Entries whose files could not be
// played are left out of the draw; passedOver tells that some were.
bool Playerlos::drawPlaylistEntry(xbase::Table& playliste, long count, bool& passedOver) {
    if (count <= 0) return false;
    if (unplayable_.isEmpty()) {
        playliste.go(uint32_t(services.random->between(1, int(count))));
        return !playliste.eof();
    }
    std::vector<uint32_t> playable;
    playliste.evaluate([&](xbase::Table& t) {
        if (unplayable_.contains(titleFile(t.getRaw("PFAD"), t.getRaw("NAME"))))
            passedOver = true;
        else
            playable.push_back(t.recno());
    });
    if (playable.empty()) return false;
    playliste.go(playable[size_t(services.random->between(1, int(playable.size())) - 1)]);
    return !playliste.eof();
}

bool Playerlos::advanceFoundList() {
    if (!quietLook_) fundliste->takeFocus();
    gefunden.skip(1);
    if (gefunden.eof()) {  // stays on its last row
        endOfSource(nullptr, false);
        return false;
    }
    const std::string pfad = gefunden.get("PFAD");
    const std::string name = gefunden.get("NAME");
    if (tryTitle(pfad, name)) {
        playTitle(titleFile(pfad, name));
        anzeige->setText(nowPlaying({gefunden.get("TITEL"), gefunden.get("INTERPRET"), gefunden.get("GENRE")}));
        enterFolder(pfad);
        coverScan(CoverCall::TimerFoundList);
        markFoundRow();
        markPlayedInLibrary(pfad, name);
    }
    fundliste->takeFocus();
    fundliste->refresh();
    return true;
}

// ---------------------------------------------------------------------------------------
// Cover pictures and clock

// The pictures of the current folder's tree, and what the caller shows of them.
void Playerlos::coverScan(CoverCall caller) {
    if (!state.mitCover) {
        if (caller == CoverCall::LibraryStart) state.coverindex = 1;
        return;
    }
    state.coverliste = qv::scanCovers(QDir::currentPath());
    if (state.coverliste.isEmpty()) {
        switch (caller) {
        case CoverCall::LibraryStart: break;
        case CoverCall::ListStart: state.coverindex = 1; break;
        case CoverCall::TimerLibraryOrPlaylist:
        case CoverCall::TimerFoundList:
            showDefaultPicture();
            state.coverindex = 1;
            break;
        }
        return;
    }
    const QString first = state.coverliste.first();
    switch (caller) {
    case CoverCall::LibraryStart:
    case CoverCall::ListStart: showCover(first); break;
    case CoverCall::TimerLibraryOrPlaylist: {
        const QString name = playback::reduceDoubledSlashes(first);
        showCover(name);
        Panel_status->setText(name);
        ++state.coverindex;
        break;
    }
    case CoverCall::TimerFoundList:
        showCover(playback::reduceDoubledSlashes(first));
        ++state.coverindex;
        break;
    }
    prefetchCover(state.coverindex);  // the next slide's
}

// Every third tick on which the player is not stopped: the next picture of the list.
void Playerlos::slideStep() {
    ++state.covertakt;
    if (state.covertakt < kSlideTicks) return;
    if (!state.mitCover) return;  // keeps counting: turning covers on shows a picture at once
    if (!state.coverliste.isEmpty()) {
        if (state.coverindex > state.coverliste.size() || state.coverindex < 1) state.coverindex = 1;
        const QString name = state.coverliste.at(state.coverindex - 1);
        Panel_status->setText(name);
        showCover(name);
        ++state.coverindex;
        prefetchCover(state.coverindex);
    } else {
        showDefaultPicture();
        state.coverindex = 1;
    }
    state.covertakt = 0;
}

PictureCache& Playerlos::pictures() {
    if (!pictureCache_) {
        pictureCache_ = std::make_shared<PictureCache>(
            [](const QString& file, const QSize& box) { return qv::loadPicture(file, box); });
        connect(pictureCache_.get(), &PictureCache::decoded, this,
                [this](const QString& file, const QImage& image) { pictureDecoded(file, image); });
    }
    return *pictureCache_;
}

// A picture that cannot be read (gone, damaged, no picture at all) shows the default one.
// Pictures are decoded once, fitted to the box, away from the window's thread: one that is
// not decoded yet is shown when it is, unless another has been asked for since; until then
// the picture on show stays.
void Playerlos::showCover(const QString& file) { askForPicture(file, true); }

// When even the default picture cannot be read, the picture on show stays.
void Playerlos::showDefaultPicture() {
    QString folder = state.startOrdner;
    if (!folder.endsWith('/')) folder += '/';
    askForPicture(folder + QStringLiteral("qv.bmp"), false);
}

void Playerlos::askForPicture(const QString& file, bool cover) {
    wantedPicture_ = file;
    wantedIsCover_ = cover;
    const PictureCache::Lookup found = pictures().picture(file, picturebox1->pixelSize());
    if (found.status != PictureCache::Status::Waiting) showPictureOrFallBack(found.image);
}

void Playerlos::pictureDecoded(const QString& file, const QImage& image) {
    if (file == wantedPicture_) showPictureOrFallBack(image);
}

void Playerlos::showPictureOrFallBack(const QImage& image) {
    const bool cover = wantedIsCover_;
    wantedPicture_.clear();
    if (!image.isNull())
        picturebox1->setImage(image);
    else if (cover)
        showDefaultPicture();
}

// The picture of entry `index` (from 1, past the end: the first) is decoded before its turn.
void Playerlos::prefetchCover(int index) {
    if (state.coverliste.isEmpty()) return;
    if (index > state.coverliste.size() || index < 1) index = 1;
    pictures().prefetch(state.coverliste.at(index - 1), picturebox1->pixelSize());
}

void Playerlos::showClock() {
    const QDateTime now = services.clock->now();
    const QString time = playback::clockTime(now);
    Labeluhr->setText(time);
    panel_datum->setText(playback::clockDate(now));
    panel_zeit->setText(time);
}
