// The headless main window (qv_driver) as a child process, and the files of a folder as bytes.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <map>
#include <string>

namespace reliability {

// How many kill trials a test makes: its own count, or fewer where QV_KILL_TRIALS asks for it
// (the sanitizer run, whose processes are many times slower).
inline int trials(int count) {
    const int most = qEnvironmentVariableIntValue("QV_KILL_TRIALS");
    return most > 0 ? std::min(most, count) : count;
}

inline QString driverPath() { return QStringLiteral(QV_BUILD_DIR "/qv_driver"); }

// One run of the driver. Output lines are collected as they come.
class Driver {
public:
    explicit Driver(const QStringList& args) {
        proc_.setProcessChannelMode(QProcess::SeparateChannels);
        proc_.start(driverPath(), args);
    }
    ~Driver() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(10000);
        }
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    QProcess& process() { return proc_; }

    // Waits until a line beginning with prefix has come; false when the process ended first
    // or nothing came within the time.
    bool waitFor(const QString& prefix, int ms = 60000) {
        for (;;) {
            read();
            for (const QString& l : lines_)
                if (l.startsWith(prefix)) return true;
            if (proc_.state() == QProcess::NotRunning) return false;
            if (!proc_.waitForReadyRead(ms)) {
                read();
                for (const QString& l : lines_)
                    if (l.startsWith(prefix)) return true;
                return false;
            }
        }
    }

    // Waits for the end; the exit code, or -1 when it did not end normally.
    int finish(int ms = 120000) {
        proc_.closeWriteChannel();
        if (!proc_.waitForFinished(ms)) return -1;
        read();
        return proc_.exitStatus() == QProcess::NormalExit ? proc_.exitCode() : -1;
    }

    const QStringList& lines() {
        read();
        return lines_;
    }
    // The texts of the lines of one kind ("message", "anzeige"), line breaks restored.
    QStringList texts(const QString& kind) {
        QStringList out;
        for (const QString& l : lines())
            if (l.startsWith(kind + ' '))
                out << l.mid(kind.size() + 1).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        return out;
    }
    // Everything the process wrote, for failure messages.
    std::string all() { return (lines().join('\n') + "\n--- stderr:\n" + QString::fromUtf8(stderr_)).toStdString(); }

private:
    void read() {
        partial_ += proc_.readAllStandardOutput();
        stderr_ += proc_.readAllStandardError();
        int nl;
        while ((nl = partial_.indexOf('\n')) >= 0) {
            lines_ << QString::fromUtf8(partial_.left(nl));
            partial_.remove(0, nl + 1);
        }
    }

    QProcess proc_;
    QByteArray partial_;
    QByteArray stderr_;
    QStringList lines_;
};

// Every file of a folder (not below it) with its bytes.
inline std::map<QString, QByteArray> snapshot(const QString& folder) {
    std::map<QString, QByteArray> out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::ReadOnly)) out[name] = f.readAll();
    }
    return out;
}

}  // namespace reliability
