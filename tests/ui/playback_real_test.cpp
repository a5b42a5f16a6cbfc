// A playlist played to its end through the real libmpv player, the timer moving on by itself.
#include "support/wait.h"
#include "logic/tabledefs.h"
#include <QProcess>

#include "platform/mpv_player.h"
#include "support/media_tools.h"
#include "ui/playback_fixture.h"

namespace {

using namespace pbtest;

// Hands everything to the real player and remembers what it was given.
class RecordingPlayer : public qv::MediaPlayer {
public:
    explicit RecordingPlayer(QWidget* parent) : real(parent, {"ao=null", "vo=null"}) {}
    qv::MpvPlayer real;
    QStringList files;
    void setURL(const QString& file) override {
        files << file;
        real.setURL(file);
    }
    qv::PlayState playState() const override { return real.playState(); }
    QString status() const override { return real.status(); }
    void stop() override { real.stop(); }
    QString failure() const override { return real.failure(); }
    QWidget* widget() override { return real.widget(); }
};

class RealPlayback : public ::testing::Test {
protected:
    qvtest::WindowFixture fx;
    RecordingPlayer* player = nullptr;
    std::string music;

    void SetUp() override {
        music = (fx.folder() + "/Musik").toStdString();
        QDir().mkpath(QString::fromStdString(music));
    }

    // One second of a tone: sox writes the wave, lame encodes it.
    void makeMp3(const char* name, int hz) {
        const QString wav = fx.folder() + "/tone.wav";
        qvtest::run("sox", {"-n", "-r", "44100", "-c", "1", wav, "synth", "1", "sine", QString::number(hz)});
        qvtest::run("lame", {"--quiet", wav, QString::fromStdString(music) + "/" + name});
        QFile::remove(wav);
    }

    Playerlos* start() {
        fx.param("50", "0", "0");
        qv::Services s = fx.fakes.services(fx.folder());
        s.makePlayer = [this](QWidget* parent) {
            auto p = std::make_unique<RecordingPlayer>(parent);
            player = p.get();
            return std::unique_ptr<qv::MediaPlayer>(std::move(p));
        };
        QDir::setCurrent(fx.folder());
        fx.window = std::make_unique<Playerlos>(s);
        fx.window->show();
        return fx.window.get();
    }
    QString file(const char* name) { return QString::fromStdString(music) + "/" + name; }
};

TEST_F(RealPlayback, PlaylistOfThreeTitlesPlaysToItsEnd) {
    makeMp3("eins.mp3", 440);
    makeMp3("zwei.mp3", 550);
    makeMp3("drei.mp3", 660);
    fx.library({title("eins.mp3", music, "Eins"), title("zwei.mp3", music, "Zwei"), title("drei.mp3", music, "Drei")});
    fx.playlist({entry("eins.mp3", music, 1, "Eins"), entry("zwei.mp3", music, 2, "Zwei"),
                 entry("drei.mp3", music, 3, "Drei")});
    Playerlos* w = start();
    ASSERT_TRUE(player && player->real.isAvailable());

    w->tables.area(qv::kAreaPlayliste)->goTop();
    w->eigeneliste->refresh();
    w->eigeneliste_OnLButtonDblClk();

    xbase::Table& liste = *w->tables.area(qv::kAreaListe);
    auto allPlayed = [&] {
        for (uint32_t r = 1; r <= 3; ++r)
            if (liste.peekRaw(r, qv::field::kIstschon) != "T") return false;
        return true;
    };
    QV_WAIT_TRUE(allPlayed() && w->state.abspielposition == 3 && player->playState() == qv::PlayState::Stopped, 60000);
    // Some ticks later nothing else has been started.
    QTest::qWait(300);
    EXPECT_EQ(player->files, (QStringList{file("eins.mp3"), file("zwei.mp3"), file("drei.mp3")}));
    EXPECT_EQ(player->playState(), qv::PlayState::Stopped);
    EXPECT_EQ(w->anzeige->text(), "Drei Band Album Rock");
}

// A title whose file is missing is not handed over; one that is no sound at all stops at
// once; the timer goes on.
TEST_F(RealPlayback, MissingAndUnplayableTitlesAreSkipped) {
    makeMp3("gut.mp3", 440);
    QFile junk(file("kaputt.mp3"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    fx.playlist({entry("fehlt.mp3", music, 1, "Fehlt"), entry("kaputt.mp3", music, 2, "Kaputt"),
                 entry("gut.mp3", music, 3, "Gut")});
    Playerlos* w = start();
    ASSERT_TRUE(player && player->real.isAvailable());

    w->tables.area(qv::kAreaPlayliste)->goTop();
    w->eigeneliste_OnLButtonDblClk();
    QV_WAIT_TRUE(w->state.abspielposition == 3 && player->playState() == qv::PlayState::Stopped, 60000);
    EXPECT_EQ(player->files, (QStringList{file("kaputt.mp3"), file("gut.mp3")}));
}

// Files removed from disk and a file that is no sound, under the real player with
// delete-after-play on: only what really played is marked and removed, and play ends on
// the missing last entry with a line that names the first missing file.
TEST_F(RealPlayback, RemovedFilesAreNeitherMarkedNorDeleted) {
    for (const char* n : {"eins.mp3", "zwei.mp3", "drei.mp3", "vier.mp3"}) makeMp3(n, 440);
    QFile junk(file("kaputt.mp3"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    fx.library({title("eins.mp3", music, "Eins"), title("zwei.mp3", music, "Zwei"),
                title("kaputt.mp3", music, "Kaputt"), title("drei.mp3", music, "Drei"),
                title("vier.mp3", music, "Vier")});
    fx.playlist({entry("eins.mp3", music, 1, "Eins"), entry("zwei.mp3", music, 2, "Zwei"),
                 entry("kaputt.mp3", music, 3, "Kaputt"), entry("drei.mp3", music, 4, "Drei"),
                 entry("vier.mp3", music, 5, "Vier")});
    ASSERT_TRUE(QFile::remove(file("zwei.mp3")));
    ASSERT_TRUE(QFile::remove(file("vier.mp3")));
    Playerlos* w = start();
    ASSERT_TRUE(player && player->real.isAvailable());
    w->loeschbox->click();

    w->tables.area(qv::kAreaPlayliste)->goTop();
    w->eigeneliste_OnLButtonDblClk();
    QV_WAIT_TRUE(w->state.abspielquelle == Abspielquelle::Keine, 60000);

    EXPECT_EQ(player->files, (QStringList{file("eins.mp3"), file("kaputt.mp3"), file("drei.mp3")}));
    std::vector<std::string> left;
    w->tables.area(qv::kAreaPlayliste)->evaluate([&](xbase::Table& t) {
        left.push_back(t.getTrimmed(qv::field::kName));
    });
    EXPECT_EQ(left, (std::vector<std::string>{"zwei.mp3", "kaputt.mp3", "vier.mp3"}));
    xbase::Table& liste = *w->tables.area(qv::kAreaListe);
    std::vector<std::string> marked;
    for (uint32_t r = 1; r <= 5; ++r)
        if (liste.peekRaw(r, qv::field::kIstschon) == "T") marked.push_back(liste.peekRaw(r, qv::field::kName));
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(xbase::trimBlanks(marked[0]), "eins.mp3");
    EXPECT_EQ(xbase::trimBlanks(marked[1]), "drei.mp3");
    const QString status = w->Panel_status->text();
    EXPECT_TRUE(status.startsWith("Wiedergabe beendet: 3 Titel")) << status.toStdString();
    EXPECT_TRUE(status.contains(file("zwei.mp3") + " (Datei fehlt)")) << status.toStdString();
}

// The trial with the real player: "Playliste Kopieren" before anything played, then
// typing into the search field while the timer runs; then the playlist played to its end
// and typing again. The letters stay in the field and the playlist keeps its entries.
TEST_F(RealPlayback, TypingAfterTheCopyAndAfterTheEndStaysInTheSearchField) {
    makeMp3("eins.mp3", 440);
    makeMp3("zwei.mp3", 550);
    makeMp3("drei.mp3", 660);
    fx.library({title("eins.mp3", music, "Eins"), title("zwei.mp3", music, "Zwei"), title("drei.mp3", music, "Drei")});
    fx.playlist({entry("eins.mp3", music, 1, "Eins"), entry("zwei.mp3", music, 2, "Zwei"),
                 entry("drei.mp3", music, 3, "Drei")});
    Playerlos* w = start();
    ASSERT_TRUE(player && player->real.isAvailable());
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 5000));
    xbase::Table& pl = *w->tables.area(qv::kAreaPlayliste);

    auto typeIntoSearch = [&](const QString& text) {
        w->suchen->clear();
        QTest::mouseClick(w->suchen, Qt::LeftButton);
        for (const QChar c : text) {
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
            QTest::qWait(120);  // the timer ticks meanwhile
        }
        EXPECT_EQ(w->suchen->text(), text);
        EXPECT_EQ(QApplication::focusWidget(), w->suchen);
        EXPECT_EQ(pl.countVisible(), 3u);
    };

    QDir().mkpath(fx.folder() + "/ziel");
    fx.fakes.dialogs->files = {fx.folder() + "/ziel/Verzeichniss Wählen"};
    w->menuItem("CoolMenuItem22")->trigger();
    ASSERT_EQ(w->state.abspielquelle, Abspielquelle::Playliste);
    typeIntoSearch("wwww");
    EXPECT_TRUE(player->files.isEmpty());

    pl.goTop();
    w->eigeneliste->refresh();
    w->eigeneliste_OnLButtonDblClk();
    QV_WAIT_TRUE(w->state.abspielposition == 3 && player->playState() == qv::PlayState::Stopped, 60000);
    w->Timer1_OnTimeOut();  // a tick after the last title has ended: the end, shown once
    EXPECT_TRUE(w->eigeneliste->view()->hasFocus());
    typeIntoSearch("wwww");
    EXPECT_EQ(player->files.size(), 3);
}

}  // namespace
