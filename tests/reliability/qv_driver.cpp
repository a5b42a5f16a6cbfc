// The main window without a screen, as a process of its own, for the tests that kill it, run
// two of it at once or starve it of disk space. Dialogs are answered by the fakes and every
// text the window shows the user is written to standard output as it appears:
//
//   qv_driver FOLDER open               load, report, close
//   qv_driver FOLDER import MP3FOLDER   load, run the MP3 import of MP3FOLDER, report, close
//   qv_driver FOLDER hold               load, report, wait for a line (or the end) on stdin, close
//   qv_driver FOLDER remove N           load, remove the playlist's first entry N times, report, close
//
// FOLDER is the start folder and the program's folder. Output lines:
//   loaded 0|1            the load ended normally (1) or failed (0)
//   anzeige TEXT          the message line after the load or the command
//   caption GRID TEXT     the captions of the library and playlist grids
//   message TEXT          a stop message, an alert or a question
//   importing             the import begins (its dialog has been answered)
//   removing              the removes begin
//   done                  the command has ended; the tables are closed after this
// Line breaks inside a text are written as "\n". Exit status: 0, or 3 when the load failed.
#include <QApplication>
#include <QDir>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "support/fakes.h"
#include "ui/Playerlos.h"

namespace {

void say(const QString& kind, const QString& text = QString()) {
    QString line = kind;
    if (!text.isNull()) line += ' ' + QString(text).replace('\n', QStringLiteral("\\n"));
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The fakes' answers, with every text told at once: a killed process has said what it saw.
class TellingDialogs : public qvtest::FakeDialogs {
public:
    bool askYesNo(const QString& text, const QString& caption) override {
        say("message", text);
        return FakeDialogs::askYesNo(text, caption);
    }
    void stopMessage(const QString& text, const QString& caption) override {
        say("message", text);
        FakeDialogs::stopMessage(text, caption);
    }
    void alert(const QString& text, const QString& caption) override {
        say("message", text);
        FakeDialogs::alert(text, caption);
    }
};

void report(Playerlos& w) {
    say("anzeige", w.anzeige->text());
    say("caption mp3liste", w.mp3liste->caption());
    say("caption eigeneliste", w.eigeneliste->caption());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 3) {
        std::fprintf(stderr, "usage: qv_driver FOLDER open|import MP3FOLDER|hold|remove N\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::string command = argv[2];
    if (command == "import" && argc < 4) {
        std::fprintf(stderr, "qv_driver: import needs the MP3 folder\n");
        return 2;
    }

    qvtest::FakeServices fakes;
    auto dialogs = std::make_shared<TellingDialogs>();
    dialogs->defaultYes = true;
    fakes.dialogs = dialogs;
    if (!QDir::setCurrent(folder)) {
        std::fprintf(stderr, "qv_driver: no folder %s\n", argv[1]);
        return 2;
    }

    auto window = std::make_unique<Playerlos>(fakes.services(folder));
    say("loaded", window->loadFailed() ? "0" : "1");
    report(*window);
    if (window->loadFailed()) {
        window.reset();
        say("done");
        return 3;
    }

    window->Timer1->stop();  // no playback in these runs
    if (command == "import") {
        // The import's folder dialog: a name inside the folder, as the real dialog returns it.
        dialogs->files.push_back(QDir(QString::fromLocal8Bit(argv[3])).filePath("x"));
        say("importing");
        window->mp3import_OnClick();
        window->Timer1->stop();
        report(*window);
    } else if (command == "remove") {
        const int times = argc > 3 ? std::atoi(argv[3]) : 1;
        say("removing");
        for (int i = 0; i < times; ++i) {
            window->tables.select(2);
            if (xbase::Table* pl = window->tables.area("PLAYLISTE")) pl->goTop();
            window->Button_rechts_raus_OnClick();
        }
        report(*window);
    } else if (command == "hold") {
        say("holding");
        std::string line;
        std::getline(std::cin, line);
    }
    window.reset();  // the tables are closed here
    say("done");
    return 0;
}
