// Titles whose files cannot be played (missing, unreadable, not media) have not played: no
// played mark, delete-after-play keeps them, play moves on, and when nothing playable is
// left play ends with a line that names the first such file.
#include <algorithm>

#include "ui/playback_fixture.h"

namespace {

using namespace pbtest;

class Unplayable : public PlaybackTest {
protected:
    // Five titles 1.mp3 .. 5.mp3 in library and playlist (NR 1..5); only those named in
    // `present` are left on disk.
    void build(std::initializer_list<int> present) {
        m = folder("m");
        std::vector<qvtest::Record> titles, entries;
        for (int i = 1; i <= 5; ++i) {
            const std::string n = std::to_string(i) + ".mp3";
            titles.push_back(title(n, m, "Titel " + std::to_string(i)));
            entries.push_back(entry(n, m, i, "Titel " + std::to_string(i)));
        }
        fx.library(titles);
        fx.playlist(entries);
        start();
        for (int i = 1; i <= 5; ++i)
            if (std::find(present.begin(), present.end(), i) == present.end()) {
                ASSERT_TRUE(QFile::remove(file(i)));
            }
    }
    QString file(int i) { return QString::fromStdString(m) + "/" + QString::number(i) + ".mp3"; }
    std::vector<int> numbers() {
        std::vector<int> nrs;
        playliste().evaluate([&](xbase::Table& t) { nrs.push_back(int(t.getNumber(qv::field::kNr))); });
        return nrs;
    }
    std::vector<int> markedRecords() {
        std::vector<int> recs;
        for (uint32_t r = 1; r <= 5; ++r)
            if (libraryPlayed(r)) recs.push_back(int(r));
        return recs;
    }
    // Plays on until the source ends or stays at its end.
    void playOn() {
        for (int i = 0; i < 20 && w->state.abspielquelle != Abspielquelle::Keine; ++i) {
            finish();
            tick();
        }
    }
    QString status() const { return w->Panel_status->text(); }
};

// The fault that emptied whole playlists: every entry missing, delete-after-play on.
TEST_F(Unplayable, MissingPlaylistKeepsEveryEntryAndEndsWithTheFirstName) {
    for (const bool random : {false, true}) {
        SCOPED_TRACE(random ? "random" : "in order");
        fx.window.reset();
        build({});
        w->loeschbox->click();
        if (random) w->zufallbox->click();
        playlistCursorToNr(1);
        w->eigeneliste_OnLButtonDblClk();
        tick();
        EXPECT_TRUE(played().isEmpty());
        EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 4, 5}));
        EXPECT_TRUE(markedRecords().empty());
        EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Keine);
        EXPECT_TRUE(status().startsWith("Wiedergabe beendet: 5 Titel können nicht gespielt werden"))
            << status().toStdString();
        EXPECT_TRUE(status().contains(file(1) + " (Datei fehlt)")) << status().toStdString();
        // Later ticks do nothing more.
        tick(3);
        EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 4, 5}));
    }
}

TEST_F(Unplayable, PlaylistPlaysWhatIsThereAndRemovesOnlyThat) {
    build({2, 4});
    w->loeschbox->click();
    playlistCursorToNr(1);
    w->eigeneliste_OnLButtonDblClk();
    EXPECT_TRUE(played().isEmpty());  // 1 is missing: nothing handed over
    EXPECT_TRUE(status().contains(file(1))) << status().toStdString();
    tick();
    EXPECT_EQ(played(), QStringList{file(2)});
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 4, 5}));  // 1 did not play: it stays
    finish();
    tick();
    EXPECT_EQ(played(), (QStringList{file(2), file(4)}));  // 3 passed over in the same tick
    EXPECT_EQ(numbers(), (std::vector<int>{1, 3, 4, 5}));
    finish();
    tick();
    // 4 played and is removed; 5 is missing, so the list ends on titles that did not play.
    EXPECT_EQ(numbers(), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(markedRecords(), (std::vector<int>{2, 4}));
    EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Keine);
    EXPECT_TRUE(status().contains("3 Titel")) << status().toStdString();
    EXPECT_TRUE(status().contains(file(1))) << status().toStdString();
}

// The player finds out only after the hand-over that it cannot play the file: the marks of
// the start are taken back and delete-after-play keeps the entry.
TEST_F(Unplayable, FileThePlayerCannotPlayLosesItsMarkAndStays) {
    build({1, 2, 3, 4, 5});
    w->loeschbox->click();
    playlistCursorToNr(2);
    w->eigeneliste_OnLButtonDblClk();
    EXPECT_EQ(markedRecords(), (std::vector<int>{2}));
    fx.fakes.player->state = qv::PlayState::Stopped;
    fx.fakes.player->failureText = "unbekanntes Dateiformat";
    tick();
    EXPECT_EQ(lastPlayed(), file(3));
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(markedRecords(), (std::vector<int>{3}));
    EXPECT_TRUE(status().contains(file(2) + " (unbekanntes Dateiformat)")) << status().toStdString();
    finish();
    tick();
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 4, 5}));  // 3 played and is removed
}

// A mark set before, by an earlier play, stays when the player fails on the title now.
TEST_F(Unplayable, MarkFromAnEarlierPlayStays) {
    build({1, 2, 3, 4, 5});
    libraryCursor(1);
    w->mp3liste_OnLButtonDblClk();
    libraryCursor(1);
    w->mp3liste_OnLButtonDblClk();
    fx.fakes.player->state = qv::PlayState::Stopped;
    fx.fakes.player->failureText = "unbekanntes Dateiformat";
    tick();
    EXPECT_TRUE(libraryPlayed(1));
    EXPECT_EQ(lastPlayed(), file(2));
}

TEST_F(Unplayable, LibraryInOrderPassesOverMissingTitles) {
    build({1, 4});
    libraryCursor(1);
    w->mp3liste_OnLButtonDblClk();
    finish();
    tick();
    EXPECT_EQ(played(), (QStringList{file(1), file(4)}));
    EXPECT_EQ(w->state.abspielposition, 4);
    playOn();
    EXPECT_EQ(markedRecords(), (std::vector<int>{1, 4}));
    EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Keine);  // ended on the missing 5
    EXPECT_TRUE(status().contains(file(2))) << status().toStdString();
}

// Random play never draws a missing title twice; when only such titles are left unplayed,
// play ends and says so, rather than drawing them on every tick.
TEST_F(Unplayable, LibraryAtRandomEndsWhenOnlyMissingTitlesAreLeft) {
    build({1, 3});
    libraryCursor(1);
    w->mp3liste_OnLButtonDblClk();
    w->zufallbox->click();
    fx.fakes.random->values = {2, 3};
    finish();
    tick();
    EXPECT_EQ(played(), (QStringList{file(1), file(3)}));
    finish();
    tick();
    EXPECT_EQ(played().size(), 2);
    EXPECT_EQ(markedRecords(), (std::vector<int>{1, 3}));
    EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Keine);
    EXPECT_TRUE(status().contains(file(2))) << status().toStdString();
}

TEST_F(Unplayable, FoundListRowThatIsMissingGetsNoMark) {
    build({2});
    for (int i : {1, 2}) {
        w->gefunden.append();
        w->gefunden.set(qv::field::kName, std::to_string(i) + ".mp3");
        w->gefunden.set(qv::field::kPfad, m);
    }
    w->gefunden.goTop();
    w->fundliste->refresh();
    w->fundliste_OnLButtonDblClk();
    EXPECT_FALSE(w->gefunden.getLogicalAt(1, qv::field::kIstschon));
    EXPECT_FALSE(libraryPlayed(1));
    EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Fundliste);
    tick();
    EXPECT_EQ(played(), QStringList{file(2)});
    EXPECT_TRUE(w->gefunden.getLogicalAt(2, qv::field::kIstschon));
    EXPECT_TRUE(libraryPlayed(2));
}

// A folder where a file should be counts as missing; so does a file that cannot be read,
// where the user running the tests is one who cannot read it.
TEST_F(Unplayable, FolderAndUnreadableFileAreNotPlayed) {
    build({2, 3});
    QDir().mkpath(file(1));
    ASSERT_TRUE(QFile::setPermissions(file(2), QFileDevice::WriteOwner));
    const bool unreadable = !QFileInfo(file(2)).isReadable();
    libraryCursor(1);
    w->mp3liste_OnLButtonDblClk();
    EXPECT_TRUE(status().contains(file(1) + " (ein Ordner ist kein Titel)")) << status().toStdString();
    tick();
    EXPECT_EQ(lastPlayed(), unreadable ? file(3) : file(2));
    EXPECT_FALSE(libraryPlayed(1));
    if (unreadable) {
        EXPECT_FALSE(libraryPlayed(2));
    }
}

}  // namespace
