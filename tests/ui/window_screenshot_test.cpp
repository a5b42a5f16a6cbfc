// The real program started in an empty folder under a virtual X server: it creates its
// tables and shows its window. The screen is saved as window_screenshot.png in the build
// folder for a person to look at.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(WindowScreenshot, ProgramStartsInAnEmptyFolderAndShowsItsWindow) {
    const QString program = QDir(QV_BUILD_DIR).filePath("qvplayer");
    if (!QFile::exists(program)) GTEST_SKIP() << "qvplayer is not built in " << QV_BUILD_DIR;
    if (QStandardPaths::findExecutable("xvfb-run").isEmpty() || QStandardPaths::findExecutable("import").isEmpty())
        GTEST_SKIP() << "xvfb-run or import (imagemagick) missing";

    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(program, dir.filePath("qvplayer")));
    QFile::setPermissions(dir.filePath("qvplayer"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (QFile::exists(QDir(QV_BUILD_DIR).filePath("qv.bmp")))
        QFile::copy(QDir(QV_BUILD_DIR).filePath("qv.bmp"), dir.filePath("qv.bmp"));

    // Start, wait until the load has made the last index file, give the window time to
    // draw, photograph the screen, end the program.
    const QString script =
        "./qvplayer >run.log 2>&1 & P=$!; "
        "i=0; while [ ! -f playnr.ntx ] && [ $i -lt 150 ]; do sleep 0.2; i=$((i+1)); done; "
        "sleep 3; import -window root shot.png; kill $P; wait $P 2>/dev/null; "
        // A second start opens the tables it finds.
        "./qvplayer >run2.log 2>&1 & P=$!; sleep 4; import -window root shot2.png; kill $P; "
        "wait $P 2>/dev/null; exit 0";
    QProcess run;
    run.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");  // the program draws on the virtual X server
    run.setProcessEnvironment(env);
    run.start("xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", "sh", "-c", script});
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
    const Look first = look(shot);
    EXPECT_GT(first.colours, 200) << "see " << kept.toStdString();
    EXPECT_GT(first.covered, 0.4) << "see " << kept.toStdString();
    const Look second = look(dir.filePath("shot2.png"));
    EXPECT_GT(second.colours, 200) << "second start";
    EXPECT_GT(second.covered, 0.4) << "second start";
}
