// The real program started in an empty folder under a virtual X server: it creates its
// tables and shows its window. The screen is saved as window_screenshot.png in the build
// folder for a person to look at.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace window_screenshot_test {

TEST(WindowScreenshot, ProgramStartsInAnEmptyFolderAndShowsItsWindow) {
    const QString program = QDir(QV_BUILD_DIR).filePath("qvplayer");
    if (!QFile::exists(program)) GTEST_SKIP() << "qvplayer is not built in " << QV_BUILD_DIR;
    if (QStandardPaths::findExecutable("xvfb-run").isEmpty() || QStandardPaths::findExecutable("import").isEmpty())
        GTEST_SKIP() << "xvfb-run or import (imagemagick) missing";

    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(program, dir.filePath("qvplayer")));
    QFile::setPermissions(dir.filePath("qvplayer"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (QFile::exists(QDir(QV_BUILD_DIR).filePath("qv.bmp")))
        QFile::copy(QDir(QV_BUILD_DIR).filePath("qv.bmp"), dir.filePath("qv.bmp"));

    // Not a blank screen: the window's controls, icons and pictures bring many colours, and
    // the window covers most of the screen (a start that failed would show a small message
    // box on the black screen instead).
    struct Look {
        int colours = 0;
        double covered = 0;
    };
    auto look = [](const QString& file) {
        const QImage image(file);
        QSet<QRgb> seen;
        long drawn = 0, all = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) {
                const QRgb px = image.pixel(x, y);
                seen.insert(px);
                ++all;
                if (qRed(px) + qGreen(px) + qBlue(px) > 0) ++drawn;
            }
        return Look{int(seen.size()), all ? double(drawn) / double(all) : 0.0};
    };
    QProcess run;
    // Waits until the named shot shows a drawn window, at most a minute and a half, then
    // lets the script end that start.
    auto drawnShot = [&](const QString& name, const QString& stop) {
        const QString file = dir.filePath(name);
        Look seen;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 90000 && run.state() != QProcess::NotRunning) {
            if (QFile::exists(file)) {
                seen = look(file);
                if (seen.colours > 200 && seen.covered > 0.4 && QFile::exists(dir.filePath("playnr.ntx"))) break;
            }
            run.waitForFinished(300);
        }
        QFile(dir.filePath(stop)).open(QIODevice::WriteOnly);
        return seen;
    };
    // Each start photographs the screen again and again until the test has seen the window
    // drawn (or has given up) and says so with a stop file; a second start opens the tables
    // the first one made.
    const QString script =
        "shoot() { i=0; while [ ! -f $2 ] && [ $i -lt 400 ]; do "
        "import -window root $1.tmp.png 2>/dev/null && mv $1.tmp.png $1.png; sleep 0.3; i=$((i+1)); done; }; "
        "./qvplayer >run.log 2>&1 & P=$!; shoot shot stop1; kill $P; wait $P 2>/dev/null; "
        "./qvplayer >run2.log 2>&1 & P=$!; shoot shot2 stop2; kill $P; wait $P 2>/dev/null; exit 0";
    run.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");  // the program draws on the virtual X server
    run.setProcessEnvironment(env);
    run.start("xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", "sh", "-c", script});

    const Look first = drawnShot("shot.png", "stop1");
    const Look second = drawnShot("shot2.png", "stop2");
    ASSERT_TRUE(run.waitForFinished(120000)) << "xvfb-run did not finish";

    const QDir folder(dir.path());
    for (const char* file : {"param.DBF", "liste.DBF", "playliste.DBF", "name.ntx", "pfad.ntx", "titel.ntx",
                             "interpret.ntx", "album.ntx", "genre.ntx", "such.ntx", "playnr.ntx"})
        EXPECT_TRUE(folder.exists(file)) << file;

    const QString shot = dir.filePath("shot.png");
    ASSERT_TRUE(QFile::exists(shot)) << run.readAllStandardError().toStdString();
    const QString kept = QDir(QV_BUILD_DIR).filePath("window_screenshot.png");
    QFile::remove(kept);
    QFile::copy(shot, kept);

    EXPECT_GT(first.colours, 200) << "see " << kept.toStdString();
    EXPECT_GT(first.covered, 0.4) << "see " << kept.toStdString();
    EXPECT_GT(second.colours, 200) << "second start";
    EXPECT_GT(second.covered, 0.4) << "second start";
}

}  // namespace window_screenshot_test
