// The cover pictures: what each start and each move of the timer shows, the slide show
// every third tick, covers off and on again, and pictures that cannot be shown.
#include "ui/playback_fixture.h"

#include <QPainter>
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
        w->gefunden.set(qv::field::kName, "x.mp3");
        w->gefunden.set(qv::field::kPfad, pfad);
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

// ---- large, damaged and empty pictures ----

// 2400 x 1600, red left half, blue right half: in the box (281 x 169) it is 253 x 169.
const QSize kBigFitted(253, 169);

void bigPicture(const QString& file) {
    QImage img(2400, 1600, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, 1200, 1600, Qt::red);
    p.fillRect(1200, 0, 1200, 1600, Qt::blue);
    p.end();
    ASSERT_TRUE(img.save(file, "JPG", 90));
}

void writeFile(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class LargeCovers : public Covers {
protected:
    QString big, damaged, empty, cut, small;
    void SetUp() override {
        Covers::SetUp();
        const std::string mixed = folder("gemischt");
        const std::string alone = folder("gross");
        bigPicture(qfolder("gross") + "/gross.jpg");
        big = qfolder("gemischt") + "/gross.jpg";
        ASSERT_TRUE(QFile::copy(qfolder("gross") + "/gross.jpg", big));
        QFile whole(big);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        cut = qfolder("gemischt") + "/abgeschnitten.jpg";
        writeFile(cut, bytes.left(bytes.size() / 3));
        damaged = qfolder("gemischt") + "/kaputt.jpg";
        QByteArray noise(8192, '\0');
        for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) & 0xFF);
        writeFile(damaged, QByteArray("\xFF\xD8\xFF\xE0", 4) + noise);
        empty = qfolder("gemischt") + "/leer.jpg";
        writeFile(empty, QByteArray());
        small = qfolder("gemischt") + "/klein.jpg";
        addPicture("gemischt/klein.jpg", 31);
        // Order `name`: 4 g1 (gross), 5 m5 (gemischt)
        fx.library({title("a3.mp3", three, "Drei"), title("b4.mp3", four, "Vier"), title("c0.mp3", none, "Keins"),
                    title("g1.mp3", alone, "Gross"), title("m5.mp3", mixed, "Gemischt")});
    }
    QSize shownSize() const { return w->picturebox1->image().size(); }
    QRgb shownPixel(int x, int y) const { return w->picturebox1->image().pixel(x, y); }
};

// A start or a slide asks for the picture and goes on: the picture comes when it is decoded,
// fitted to the box, and later slides show it from what is kept.
TEST_F(LargeCovers, BigPictureIsDecodedOnceAwayFromTheWindow) {
    start(true);
    libraryCursor(4);
    w->mp3liste_OnLButtonDblClk();
    ASSERT_EQ(w->state.coverliste, QStringList{qfolder("gross") + "/gross.jpg"});
    EXPECT_TRUE(w->waitingForPicture());
    EXPECT_EQ(shownSize().width(), kDefaultWidth);  // the start did not decode it

    EXPECT_EQ(pictureWidth(), kBigFitted.width());
    EXPECT_EQ(shownSize(), kBigFitted);
    EXPECT_GT(qRed(shownPixel(20, 80)), 200);
    EXPECT_GT(qBlue(shownPixel(230, 80)), 200);

    for (int i = 0; i < 3; ++i) {
        slide();
        EXPECT_FALSE(w->waitingForPicture());  // kept: shown at once
        EXPECT_EQ(shownSize(), kBigFitted);
    }
}

// Large, cut-off, damaged and empty pictures in one folder: the slides keep the scan's order,
// each shows its picture or, for one that cannot be read, the default picture; the second
// round shows every one at once.
TEST_F(LargeCovers, MixedFolderKeepsItsOrderAndShowsWhatCanBeShown) {
    start(true);
    libraryCursor(5);
    w->mp3liste_OnLButtonDblClk();
    ASSERT_EQ(w->state.coverliste.size(), 5);
    auto expectedSize = [&](const QString& f) -> QSize {
        if (f == big) return kBigFitted;
        if (f == small) return {31, 6};
        if (f == damaged || f == empty) return {kDefaultWidth, 6};
        return {};  // the cut-off picture: what the decoder made of it
    };
    w->state.covertakt = 0;
    w->state.coverindex = 1;
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i <= 5; ++i) {
            slide();
            const QString f = w->state.coverliste.at(i - 1);
            EXPECT_EQ(w->Panel_status->text(), f);
            EXPECT_EQ(w->state.coverindex, i + 1);
            if (round == 1) {
                EXPECT_FALSE(w->waitingForPicture()) << f.toStdString();
            }
            pictureWidth();
            if (f == cut) {
                EXPECT_LE(shownSize().width(), 281);
                EXPECT_LE(shownSize().height(), 169);
            } else {
                EXPECT_EQ(shownSize(), expectedSize(f)) << f.toStdString();
            }
        }
    }
}

// The window is closed while its picture is being decoded.
TEST_F(LargeCovers, WindowClosedWhileAPictureIsDecoded) {
    start(true);
    libraryCursor(5);
    w->mp3liste_OnLButtonDblClk();
    fx.fakes.player->state = qv::PlayState::Playing;
    tick(3);
    ASSERT_TRUE(w->waitingForPicture());
    fx.window.reset();
    w = nullptr;
    QCoreApplication::processEvents();
}

}  // namespace
