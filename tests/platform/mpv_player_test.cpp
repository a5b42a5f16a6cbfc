// The libmpv player against real files that the test makes with ffmpeg.
#include "support/wait.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "platform/mpv_player.h"
#include "support/media_tools.h"

namespace mpv_player_test {

namespace {

constexpr int kWait = 30000;  // generous: only a bound for waiting, never a measure

class MpvPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(dir_->isValid());
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-q:a", "9"}, "one.mp3");
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=330:duration=60", "-q:a", "9"}, "long.mp3");
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=550:duration=60", "-q:a", "9"}, "other.mp3");
        ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=1:size=160x120:rate=10", "-f", "lavfi", "-i", "sine=duration=1",
                "-shortest", "-pix_fmt", "yuv420p"},
               "film.mp4");
        QFile bad(file("kaputt.mp3"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("Das ist keine Musik, nur Text.\n");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QString file(const QString& name) { return dir_->filePath(name); }
    static void ffmpeg(const QStringList& args, const QString& out) { qvtest::ffmpeg(args, file(out)); }

    QWidget parent_;
    static QTemporaryDir* dir_;
};
QTemporaryDir* MpvPlayerTest::dir_ = nullptr;

QStringList quiet() { return {"ao=null", "vo=null"}; }

// Only a title played to its end or a stop gives Stopped: a player that has been handed
// nothing is ready, so the timer does not move on by itself. It stays so while mpv settles
// (its idle news arrive), and its stop operation stops it like any other.
TEST_F(MpvPlayerTest, NotStoppedBeforeAnythingIsPlayed) {
    qv::MpvPlayer p(&parent_, quiet());
    ASSERT_TRUE(p.isAvailable());
    EXPECT_EQ(p.playState(), qv::PlayState::Ready);
    QTest::qWait(300);  // whatever mpv reports on its own at start has arrived
    EXPECT_EQ(p.playState(), qv::PlayState::Ready);
    EXPECT_EQ(p.status(), "Bereit");
    EXPECT_NE(p.widget(), nullptr);
    p.stop();
    EXPECT_EQ(p.playState(), qv::PlayState::Stopped);
}

TEST_F(MpvPlayerTest, PlaysAShortTitleToItsEndAndReportsStopped) {
    qv::MpvPlayer p(&parent_, quiet());
    p.setURL(file("one.mp3"));
    // Playing starts at once: not stopped from the moment the file is handed over.
    EXPECT_EQ(p.playState(), qv::PlayState::Playing);
    QV_WAIT_EQ(p.status(), QString("Wiedergabe"), kWait);
    QV_WAIT_EQ(p.playState(), qv::PlayState::Stopped, kWait);
    EXPECT_EQ(p.status(), "Beendet");
    EXPECT_EQ(p.failure(), QString());  // it played
}

TEST_F(MpvPlayerTest, StopReportsStoppedAndStaysSo) {
    qv::MpvPlayer p(&parent_, quiet());
    p.setURL(file("long.mp3"));
    QV_WAIT_EQ(p.status(), QString("Wiedergabe"), kWait);
    p.stop();
    EXPECT_EQ(p.playState(), qv::PlayState::Stopped);
    QTest::qWait(300);  // let mpv's own end-of-file news arrive
    EXPECT_EQ(p.playState(), qv::PlayState::Stopped);
    EXPECT_EQ(p.status(), "Beendet");
    EXPECT_EQ(p.failure(), QString());  // a stop is no failure
}

TEST_F(MpvPlayerTest, TheOwnPauseButtonPausesAndResumes) {
    qv::MpvPlayer p(&parent_, quiet());
    p.setURL(file("long.mp3"));
    QV_WAIT_EQ(p.status(), QString("Wiedergabe"), kWait);
    auto* button = p.widget()->findChild<QToolButton*>("playPause");
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(p.playState(), qv::PlayState::Paused);
    QTest::qWait(200);
    EXPECT_EQ(p.playState(), qv::PlayState::Paused);
    EXPECT_EQ(p.status(), "Angehalten");
    button->click();
    EXPECT_EQ(p.playState(), qv::PlayState::Playing);
    QV_WAIT_EQ(p.status(), QString("Wiedergabe"), kWait);
}

TEST_F(MpvPlayerTest, ANewTitleWhilePausedPlaysAtOnce) {
    qv::MpvPlayer p(&parent_, quiet());
    p.setURL(file("long.mp3"));
    QV_WAIT_EQ(p.status(), QString("Wiedergabe"), kWait);
    p.togglePause();
    ASSERT_EQ(p.playState(), qv::PlayState::Paused);
    p.setURL(file("other.mp3"));
    EXPECT_EQ(p.playState(), qv::PlayState::Playing);
    QV_WAIT_EQ(p.status(), QString("Wiedergabe"), kWait);
    EXPECT_EQ(p.playState(), qv::PlayState::Playing);
}

// The end of the replaced title must not read as the end of the new one, or the timer
// would skip a title.
TEST_F(MpvPlayerTest, ReplacingAPlayingTitleIsNoStop) {
    qv::MpvPlayer p(&parent_, quiet());
    p.setURL(file("long.mp3"));
    QV_WAIT_EQ(p.status(), QString("Wiedergabe"), kWait);
    p.setURL(file("other.mp3"));
    for (int i = 0; i < 20; ++i) {
        ASSERT_NE(p.playState(), qv::PlayState::Stopped) << "after " << i * 25 << " ms";
        QTest::qWait(25);
    }
    QV_WAIT_EQ(p.status(), QString("Wiedergabe"), kWait);
}

TEST_F(MpvPlayerTest, TheSameTitleCanBePlayedAgainAfterItsEnd) {
    qv::MpvPlayer p(&parent_, quiet());
    p.setURL(file("one.mp3"));
    QV_WAIT_EQ(p.playState(), qv::PlayState::Stopped, kWait);
    p.setURL(file("one.mp3"));
    EXPECT_EQ(p.playState(), qv::PlayState::Playing);
    QV_WAIT_EQ(p.playState(), qv::PlayState::Stopped, kWait);
    EXPECT_EQ(p.status(), "Beendet");
}

struct BadCase {
    const char* name;
    const char* file;  // inside the test folder; "" for the folder itself
};

class MpvBadFileTest : public MpvPlayerTest, public ::testing::WithParamInterface<BadCase> {};

// A file that cannot be played reports stopped, so the timer moves on, and says why: the
// title has not played.
TEST_P(MpvBadFileTest, ReportsStoppedWithAnError) {
    qv::MpvPlayer p(&parent_, quiet());
    p.setURL(file(GetParam().file));
    QV_WAIT_EQ(p.playState(), qv::PlayState::Stopped, kWait);
    EXPECT_TRUE(p.status().startsWith("Fehler: ")) << p.status().toStdString();
    EXPECT_EQ("Fehler: " + p.failure(), p.status());
}

INSTANTIATE_TEST_SUITE_P(Files, MpvBadFileTest,
                         ::testing::Values(BadCase{"missing", "fehlt.mp3"}, BadCase{"notMusic", "kaputt.mp3"},
                                           BadCase{"folder", ""}),
                         [](const auto& row) { return std::string(row.param.name); });

// With the default video output a film plays to its end: drawn where a GL context exists,
// sound alone where none does (the offscreen platform).
TEST_F(MpvPlayerTest, AFilmPlaysToItsEndWithOrWithoutAPlaceToDraw) {
    qv::MpvPlayer p(&parent_, {"ao=null"});
    parent_.resize(333, 210);
    parent_.show();
    p.setURL(file("film.mp4"));
    EXPECT_EQ(p.playState(), qv::PlayState::Playing);
    QV_WAIT_EQ(p.playState(), qv::PlayState::Stopped, kWait);
}

// Dragging the position slider near the end of a minute-long title: it ends well before
// the waiting bound, which a title played from its start would not.
TEST_F(MpvPlayerTest, PositionSliderSeeks) {
    qv::MpvPlayer p(&parent_, quiet());
    auto* position = p.widget()->findChild<QSlider*>("position");
    ASSERT_NE(position, nullptr);
    p.setURL(file("long.mp3"));
    QV_WAIT_TRUE(position->maximum() > 55000, kWait);
    EXPECT_LE(position->maximum(), 61000);
    position->setSliderDown(true);
    position->setValue(59000);
    position->setSliderDown(false);  // released: the player seeks there
    QV_WAIT_EQ(p.playState(), qv::PlayState::Stopped, kWait);
    EXPECT_EQ(p.status(), "Beendet");
}

TEST_F(MpvPlayerTest, VolumeSliderSetsThePlayersVolume) {
    qv::MpvPlayer p(&parent_, quiet());
    auto* volume = p.widget()->findChild<QSlider*>("volume");
    ASSERT_NE(volume, nullptr);
    volume->setValue(40);
    p.setURL(file("long.mp3"));
    QV_WAIT_EQ(p.status(), QString("Wiedergabe"), kWait);
    EXPECT_EQ(volume->value(), 40);
}

}  // namespace

}  // namespace mpv_player_test
