// The cover pictures: what each start and each move of the timer shows, the slide show
// every third tick, covers off and on again, and pictures that cannot be shown.
#include "ui/playback_fixture.h"

#include <map>

namespace {

using namespace pbtest;

class Covers : public PlaybackTest {
protected:
    std::string three, four, none;
    std::map<QString, int> widths;  // picture -> its width

    void SetUp() override {
        three = folder("three");
        four = folder("four");
        none = folder("none");
        addPicture("three/a.jpg", 11);
        addPicture("three/sub/b.JPG", 12);
        addPicture("three/c.Jpg", 13);
        addPicture("four/1.jpg", 21);
        addPicture("four/2.jpg", 22);
        addPicture("four/deep/er/3.jpg", 23);
        addPicture("four/4.jpg", 24);
        picture(qfolder("none") + "/cover.jpeg", 50);  // not a ".jpg"
        picture(qfolder("none") + "/.hidden.jpg", 51);
        // Order `name`: 1 a3 (three), 2 b4 (four), 3 c0 (none)
        fx.library({title("a3.mp3", three, "Drei"), title("b4.mp3", four, "Vier"), title("c0.mp3", none, "Keins")});
        fx.playlist(
            {entry("a3.mp3", three, 1, "Drei"), entry("b4.mp3", four, 2, "Vier"), entry("c0.mp3", none, 3, "Keins")});
    }
    void addPicture(const std::string& rel, int width) {
        const QString f = fx.folder() + "/" + QString::fromStdString(rel);
        picture(f, width);
        widths[f] = width;
    }
    // The width of entry i (from 1) of the scan.
    int coverWidth(int i) { return widths.at(w->state.coverliste.at(i - 1)); }

    // Three ticks while the title plays: one slide.
    void slide() {
        fx.fakes.player->state = qv::PlayState::Playing;
        tick(3);
    }
};

TEST_F(Covers, LibraryStartShowsTheFirstPictureAndSlidesGoRound) {
    start(true);
    EXPECT_EQ(pictureWidth(), kDefaultWidth);  // the load shows the default picture
    libraryCursor(1);
    w->mp3liste_OnLButtonDblClk();
    ASSERT_EQ(w->state.coverliste.size(), 3);
    EXPECT_EQ(pictureWidth(), coverWidth(1));
    EXPECT_EQ(w->state.coverindex, 1);

    fx.fakes.player->state = qv::PlayState::Playing;
    tick(2);
    EXPECT_EQ(w->state.covertakt, 2);
    for (int expected : {1, 2, 3, 1, 2}) {
        tick();
        EXPECT_EQ(pictureWidth(), coverWidth(expected));
        EXPECT_EQ(w->Panel_status->text(), w->state.coverliste.at(expected - 1));
        tick(2);
    }
}

// Moving on to a title with four pictures while the next slide would be the third.
TEST_F(Covers, TimerMoveOnShowsTheFirstPictureAndKeepsCountingFromCoverindex) {
    start(true);
    libraryCursor(1);
    w->mp3liste_OnLButtonDblClk();
    slide();
    slide();
    ASSERT_EQ(w->state.coverindex, 3);

    finish();
    tick();
    ASSERT_EQ(lastPlayed(), QString::fromStdString(four) + "/b4.mp3");
    ASSERT_EQ(w->state.coverliste.size(), 4);
    EXPECT_EQ(pictureWidth(), coverWidth(1));
    EXPECT_EQ(w->Panel_status->text(), w->state.coverliste.at(0));
    EXPECT_EQ(w->state.coverindex, 4);
    w->state.covertakt = 0;
    for (int expected : {4, 1, 2, 3}) {
        slide();
        EXPECT_EQ(pictureWidth(), coverWidth(expected));
    }
}

TEST_F(Covers, TitleWithoutPicturesKeepsThePictureUntilTheNextSlide) {
    start(true);
    libraryCursor(2);
    w->mp3liste_OnLButtonDblClk();
    const int shown = pictureWidth();
    ASSERT_EQ(shown, coverWidth(1));

    // A playlist start into a folder without pictures: the picture stays, coverindex is 1.
    w->state.coverindex = 3;
    playlistCursorToNr(3);
    w->eigeneliste_OnLButtonDblClk();
    EXPECT_TRUE(w->state.coverliste.isEmpty());
    EXPECT_EQ(pictureWidth(), shown);
    EXPECT_EQ(w->state.coverindex, 1);
    slide();
    EXPECT_EQ(pictureWidth(), kDefaultWidth);
}

TEST_F(Covers, TimerMoveOnIntoAFolderWithoutPicturesShowsTheDefault) {
    start(true);
    playlistCursorToNr(2);
    w->eigeneliste_OnLButtonDblClk();
    w->Panel_status->setText("vorher");
    slide();
    finish();
    tick();
    ASSERT_EQ(lastPlayed(), QString::fromStdString(none) + "/c0.mp3");
    EXPECT_EQ(pictureWidth(), kDefaultWidth);
    EXPECT_EQ(w->state.coverindex, 1);
}

TEST_F(Covers, FoundListMoveOnLeavesThePanelAlone) {
    start(true);
    for (const std::string& pfad : {none, three}) {
        QFile title(QString::fromStdString(pfad) + "/x.mp3");
        ASSERT_TRUE(title.open(QIODevice::WriteOnly));
        w->gefunden.append();
        w->gefunden.set("NAME", "x.mp3");
        w->gefunden.set("PFAD", pfad);
    }
    w->gefunden.goTop();
    w->fundliste_OnLButtonDblClk();
    w->Panel_status->setText("Muster");
    finish();
    tick();
    EXPECT_EQ(pictureWidth(), coverWidth(1));
    EXPECT_EQ(w->Panel_status->text(), "Muster");
    EXPECT_EQ(w->state.coverindex, 2);
}

TEST_F(Covers, CoversOffKeepThePictureAndTheListUntilTurnedOnAgain) {
    start(true);
    libraryCursor(1);
    w->mp3liste_OnLButtonDblClk();
    slide();
    slide();
    const QStringList lastScan = w->state.coverliste;
    const int shown = pictureWidth();

    w->state.mitCover = false;
    libraryCursor(2);
    w->mp3liste_OnLButtonDblClk();  // a library start with covers off resets coverindex
    EXPECT_EQ(w->state.coverindex, 1);
    EXPECT_EQ(w->state.coverliste, lastScan);
    tick(5);
    EXPECT_EQ(pictureWidth(), shown);
    EXPECT_EQ(w->state.covertakt, 5);  // keeps counting while covers are off

    w->state.mitCover = true;
    tick();  // at once: the last scan's first picture
    EXPECT_EQ(pictureWidth(), widths.at(lastScan.at(0)));
    EXPECT_EQ(w->state.covertakt, 0);
}

TEST_F(Covers, PictureThatCannotBeReadShowsTheDefault) {
    QFile broken(qfolder("three") + "/zz.jpg");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no picture at all");
    broken.close();
    start(true);
    libraryCursor(1);
    w->mp3liste_OnLButtonDblClk();
    ASSERT_EQ(w->state.coverliste.size(), 4);
    const int brokenAt = int(w->state.coverliste.indexOf(broken.fileName())) + 1;
    for (int i = 1; i <= 4; ++i) {
        slide();
        EXPECT_EQ(pictureWidth(), i == brokenAt ? kDefaultWidth : widths.at(w->state.coverliste.at(i - 1)));
    }
}

TEST_F(Covers, FolderRemovedDuringTheSlideShowShowsTheDefault) {
    start(true);
    libraryCursor(2);
    w->mp3liste_OnLButtonDblClk();
    ASSERT_EQ(pictureWidth(), coverWidth(1));
    QDir::setCurrent(fx.folder());
    ASSERT_TRUE(QDir(qfolder("four")).removeRecursively());
    slide();
    EXPECT_EQ(pictureWidth(), kDefaultWidth);
    EXPECT_EQ(w->state.coverindex, 2);
}

TEST_F(Covers, CoversOffFromTheSettingsScanNothing) {
    start(false);
    libraryCursor(1);
    w->mp3liste_OnLButtonDblClk();
    finish();
    tick();
    EXPECT_TRUE(w->state.coverliste.isEmpty());
    EXPECT_EQ(pictureWidth(), kDefaultWidth);
    slide();
    EXPECT_EQ(pictureWidth(), kDefaultWidth);
}

}  // namespace
