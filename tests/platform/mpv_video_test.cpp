// The picture the libmpv player draws into its video area, read back as the user sees it: a
// film the right way up, and the black area once a title without picture follows or the
// film is stopped. Drawing needs OpenGL, which the offscreen platform has not: the tests
// then run themselves once more under a virtual X server (xvfb-run) and take its verdict.
#include "support/wait.h"
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "platform/mpv_player.h"
#include "support/media_tools.h"

namespace mpv_video_test {

namespace {

constexpr int kWait = 30000;  // generous: only a bound for waiting, never a measure
constexpr const char* kUnderXvfb = "QV_VIDEO_TEST_UNDER_XVFB";

bool openGl() {
    QOpenGLContext probe;
    return probe.create();
}

// Without OpenGL here, runs the current test again under xvfb-run on the X platform.
// Returns true when it did so (its result is then this test's result).
bool ranUnderXvfb() {
    if (openGl()) return false;
    if (qEnvironmentVariableIsSet(kUnderXvfb)) {
        ADD_FAILURE() << "no OpenGL even under the virtual X server";
        return true;
    }
    if (QStandardPaths::findExecutable("xvfb-run").isEmpty()) {
        ADD_FAILURE() << "xvfb-run missing (scripts/setup.sh installs it)";
        return true;
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QString("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(kUnderXvfb, "1");
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start("xvfb-run", {"-a", "-s", "-screen 0 800x600x24", QCoreApplication::applicationFilePath(), filter});
    EXPECT_TRUE(run.waitForFinished(180000)) << "xvfb-run did not finish";
    const QString out = QString::fromLocal8Bit(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    return true;
}

bool reddish(QRgb c) { return qRed(c) > 150 && qBlue(c) < 100 && qGreen(c) < 100; }
bool bluish(QRgb c) { return qBlue(c) > 150 && qRed(c) < 100 && qGreen(c) < 100; }
bool black(QRgb c) { return qRed(c) < 16 && qGreen(c) < 16 && qBlue(c) < 16; }

bool allBlack(const QImage& image) {
    if (image.isNull()) return false;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (!black(image.pixel(x, y))) return false;
    return true;
}

class MpvVideo : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString file(const QString& name) const { return dir_.filePath(name); }

    void ffmpeg(const QStringList& args, const QString& out) { qvtest::ffmpeg(args, file(out)); }
    // A film red in its upper half and blue in its lower half.
    void makeFilm(const QString& name, int seconds) {
        ffmpeg({"-f", "lavfi", "-i", QString("color=c=red:s=64x48:r=10:d=%1").arg(seconds), "-vf",
                "drawbox=x=0:y=24:w=64:h=24:color=blue:t=fill", "-pix_fmt", "yuv420p"},
               name);
    }
    void makeSong(const QString& name, int seconds) {
        ffmpeg({"-f", "lavfi", "-i", QString("sine=frequency=440:duration=%1").arg(seconds), "-q:a", "9"}, name);
    }

    // The player in a window of its own, as the main window holds it.
    void startPlayer() {
        player_ = std::make_unique<qv::MpvPlayer>(&window_, QStringList{"ao=null"});
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(player_->widget());
        video_ = player_->widget()->findChild<QOpenGLWidget*>("video");
        ASSERT_NE(video_, nullptr) << "the player has no GL video area";
        // As in the main window, the area keeps its size whatever the controls show, so
        // nothing but the player has it drawn anew.
        video_->setFixedSize(256, 192);
        window_.setFixedSize(320, 280);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    // The video area as drawn by the player.
    QImage drawn() { return video_->grabFramebuffer(); }
    // The video area as it stands on the screen now, without drawing it anew.
    QImage onScreen() {
        const QPoint at = video_->mapToGlobal(QPoint(0, 0));
        return video_->screen()->grabWindow(0, at.x(), at.y(), video_->width(), video_->height()).toImage();
    }
    // The picture of the film shows: its centre is neither black nor the clear colour.
    static bool showsFilm(const QImage& image) {
        if (image.isNull()) return false;
        const int x = image.width() / 2, h = image.height();
        return reddish(image.pixel(x, h / 2 - h / 8)) && bluish(image.pixel(x, h / 2 + h / 8));
    }

    QTemporaryDir dir_;
    QWidget window_;
    std::unique_ptr<qv::MpvPlayer> player_;
    QOpenGLWidget* video_ = nullptr;
};

TEST_F(MpvVideo, FilmIsDrawnTheRightWayUp) {
    if (ranUnderXvfb()) return;
    makeFilm("film.mkv", 20);
    startPlayer();
    player_->setURL(file("film.mkv"));
    // Until the first frame the area is black; then red must stand above blue.
    QV_WAIT_TRUE(!allBlack(drawn()), kWait);
    QTest::qWait(300);
    const QImage image = drawn();
    const int x = image.width() / 2, h = image.height();
    EXPECT_TRUE(reddish(image.pixel(x, h / 2 - h / 8))) << std::hex << image.pixel(x, h / 2 - h / 8);
    EXPECT_TRUE(bluish(image.pixel(x, h / 2 + h / 8))) << std::hex << image.pixel(x, h / 2 + h / 8);
    // The screen shows the same.
    QV_WAIT_TRUE(showsFilm(onScreen()), kWait);
}

struct After {
    const char* name;
    enum { SongReplaces, FilmStopped, FilmEndsThenSong, SkipThenSong } how;
};

class MpvVideoAfterFilm : public MpvVideo, public ::testing::WithParamInterface<After> {};

// The film's last frame does not stay: a song without picture, or the stop, leaves the
// area black on the screen.
TEST_P(MpvVideoAfterFilm, LeavesTheAreaBlack) {
    if (ranUnderXvfb()) return;
    makeFilm("film.mkv", GetParam().how == After::FilmEndsThenSong ? 2 : 20);
    makeSong("song.mp3", 20);
    startPlayer();
    player_->setURL(file("film.mkv"));
    QV_WAIT_TRUE(showsFilm(onScreen()), kWait);
    switch (GetParam().how) {
    case After::FilmEndsThenSong: QV_WAIT_EQ(player_->playState(), qv::PlayState::Stopped, kWait); [[fallthrough]];
    case After::SongReplaces:
        player_->setURL(file("song.mp3"));
        QV_WAIT_EQ(player_->status(), QString("Wiedergabe"), kWait);
        break;
    case After::FilmStopped: player_->stop(); break;
    case After::SkipThenSong:
        // As Skip and the next tick do it: stop, then the next title at once.
        player_->stop();
        ASSERT_EQ(player_->playState(), qv::PlayState::Stopped);
        player_->setURL(file("song.mp3"));
        QV_WAIT_EQ(player_->status(), QString("Wiedergabe"), kWait);
        break;
    }
    QV_WAIT_TRUE(allBlack(onScreen()), kWait);
    EXPECT_EQ(player_->playState(),
              GetParam().how == After::FilmStopped ? qv::PlayState::Stopped : qv::PlayState::Playing);
}

INSTANTIATE_TEST_SUITE_P(Titles, MpvVideoAfterFilm,
                         ::testing::Values(After{"songReplacesFilm", After::SongReplaces},
                                           After{"filmStopped", After::FilmStopped},
                                           After{"songAfterTheFilmsEnd", After::FilmEndsThenSong},
                                           After{"skipToASong", After::SkipThenSong}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace

}  // namespace mpv_video_test
