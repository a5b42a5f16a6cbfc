// The tools the tests make their media files with (ffmpeg, lame, sox, the tag writers). A tool
// that does not succeed fails the test.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace qvtest {

inline void run(const QString& program, const QStringList& args, int timeoutMs = 60000) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ASSERT_TRUE(p.waitForFinished(timeoutMs)) << program.toStdString() << " did not finish";
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << program.toStdString();
    ASSERT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAll().toStdString();
}

// ffmpeg with its inputs and options in args, writing outFile (replaced when it exists).
inline void ffmpeg(const QStringList& args, const QString& outFile) {
    run("ffmpeg", QStringList{"-y", "-nostdin"} + args + QStringList{outFile}, 120000);
}

// A tenth of a second of mono silence, encoded by lame; the raw samples are kept in
// scratchFolder for the next call.
inline void silentMp3(const QString& mp3File, const QString& scratchFolder) {
    const QString raw = QDir(scratchFolder).filePath("stille.raw");
    if (!QFile::exists(raw)) {
        QFile f(raw);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8820, '\0'));
    }
    run("lame", {"--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "-m", "m", raw, mp3File});
}

}  // namespace qvtest
