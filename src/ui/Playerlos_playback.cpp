// Playback as the window shows it: the three lists' starts and the playback timer ask the
// play controller, which tells the window what to show; the cover pictures of the playing
// title's folder tree with their slide show, and the clock.

#include "media/cover_scan.h"
#include "platform/pictures.h"
#include "ui/Playerlos.h"
#include "logic/picture_cache.h"
#include "logic/playback_logic.h"

namespace {

constexpr int kSlideTicks = 3;  // a new picture every third tick

const QString kPlaylistCaption = QStringLiteral("Playlisten Stücke: ");

}  // namespace

// ---------------------------------------------------------------------------------------
// Starting a title

void Playerlos::mp3liste_OnLButtonDblClk() { play_.startCurrent(play::StartedBy::LibraryGrid); }

void Playerlos::fundliste_OnLButtonDblClk() { play_.startCurrent(play::StartedBy::FoundListGrid); }

void Playerlos::eigeneliste_OnLButtonDblClk() { play_.startCurrent(play::StartedBy::PlaylistGrid); }

void Playerlos::skippen_OnClick() {
    if (Player) Player->stop();
}

// Qt has ticked the box before the click arrives: the stored state follows the box.
void Playerlos::loeschbox_OnClick() { play_.setDeleteAfterPlay(loeschbox->isChecked()); }

void Playerlos::zufallbox_OnClick() { play_.setRandom(zufallbox->isChecked()); }

// The grid of the play source takes the focus.
void Playerlos::Playerlos_OnSetFocus() { focusList(state.abspielquelle); }

void Playerlos::playTitle(const QString& file) { play_.handOver(file); }

// ---------------------------------------------------------------------------------------
// What the play controller reports

DataGrid* Playerlos::gridOf(Abspielquelle list) const {
    switch (list) {
    case Abspielquelle::Liste: return mp3liste;
    case Abspielquelle::Playliste: return eigeneliste;
    case Abspielquelle::Fundliste: return fundliste;
    case Abspielquelle::Keine: break;
    }
    return nullptr;
}

void Playerlos::showNowPlaying(const QString& line) { anzeige->setText(line); }

void Playerlos::showStatus(const QString& line) { Panel_status->setText(line); }

// Giving a grid the focus runs its focus handler at once.
void Playerlos::focusList(Abspielquelle list) {
    if (DataGrid* grid = gridOf(list)) grid->takeFocus();
}

void Playerlos::redrawList(Abspielquelle list) {
    if (DataGrid* grid = gridOf(list)) grid->refresh();
}

void Playerlos::backToShownRow(Abspielquelle list) {
    if (DataGrid* grid = gridOf(list)) grid->setCurrentRowIndex(grid->currentRowIndex());
}

void Playerlos::showPlaylistCount(long count) { eigeneliste->setCaption(kPlaylistCaption + countText(count)); }

void Playerlos::removePlaylistEntry() { Button_rechts_raus_OnClick(); }

void Playerlos::setFoundListActive(bool active) { state.fundlisteAktiv = active; }

// ---------------------------------------------------------------------------------------
// The playback timer

void Playerlos::Timer1_OnTimeOut() {
    const qv::PlayState playState = Player ? Player->playState() : qv::PlayState::Stopped;
    if (playState == qv::PlayState::Stopped) {
        play_.advance();
    } else {
        if (playState == qv::PlayState::Paused) anzeige->setText(Player->status());
        slideStep();
    }
    showClock();
}

// ---------------------------------------------------------------------------------------
// Cover pictures and clock

// The pictures of the started title's folder tree, and what the caller shows of them.
void Playerlos::scanCovers(const QString& folder, play::CoverCall caller) {
    using play::CoverCall;
    if (!state.mitCover) {
        if (caller == CoverCall::LibraryStart) state.coverindex = 1;
        return;
    }
    state.coverliste = qv::scanCovers(folder);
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
