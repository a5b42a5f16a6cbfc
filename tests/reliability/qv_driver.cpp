// The main window without a screen, as a process of its own, for the tests that kill it, run
// two of it at once or starve it of disk space. Dialogs are answered by the fakes and every
// text the window shows the user is written to standard output as it appears:
//
//   qv_driver FOLDER open               load, report, close
//   qv_driver FOLDER import MP3FOLDER   load, run the MP3 import of MP3FOLDER, report, close
//   qv_driver FOLDER hold               load, report, wait for a line (or the end) on stdin, close
//   qv_driver FOLDER playlist SEED N    load, run N playlist commands chosen from SEED (append,
//                                       insert, remove, move up and down, save, load), close
//   qv_driver FOLDER remove N           load, remove the playlist's first entry N times, report, close
//   qv_driver FOLDER drive ROOT         load, change the library's drive to ROOT, report, close
//
// FOLDER is the start folder and the program's folder. Output lines:
//   loaded 0|1            the load ended normally (1) or failed (0)
//   anzeige TEXT          the message line after the load or the command
//   caption GRID TEXT     the captions of the library and playlist grids
//   message TEXT          a stop message, an alert or a question
//   importing             the import begins (its dialog has been answered)
//   step K COMMAND        playlist command K begins
//   removing              the removes begin
//   changing              the drive change begins
//   done                  the command has ended; the tables are closed after this
// Line breaks inside a text are written as "\n". Exit status: 0, or 3 when the load failed.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>

#include "support/fakes.h"
#include "logic/tabledefs.h"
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

// N playlist commands, each on a record or entry drawn from the seed. Removes come as often
// as appends, so that the playlist keeps its size; a save and a load now and then.
void playlistCommands(Playerlos& w, qvtest::FakeDialogs& dialogs, unsigned seed, int n) {
    std::mt19937 rng(seed);
    auto pick = [&](uint32_t count) { return count ? 1 + uint32_t(rng() % count) : 0; };
    const QString saved = QDir::current().filePath(QStringLiteral("killtest.dbf"));
    w.playname->setText(QStringLiteral("killtest"));
    for (int k = 1; k <= n; ++k) {
        xbase::Table* liste = w.tables.area(qv::kAreaListe);
        xbase::Table* playliste = w.tables.area(qv::kAreaPlayliste);
        if (!liste || !playliste) return;
        const int what = int(rng() % 20);
        const char* name = what < 6    ? "append"
                           : what < 9  ? "insert"
                           : what < 15 ? "remove"
                           : what < 17 ? "up"
                           : what < 18 ? "down"
                           : what < 19 ? "save"
                                       : "load";
        if ((what == 18 || what == 19) && rng() % 2) continue;  // saves and loads are slow: fewer of them
        say("step", QString::number(k) + ' ' + name);
        w.state.fundlisteAktiv = false;
        playliste->go(pick(playliste->recCount()));
        w.tables.select(qv::kAreaListe);
        liste->go(pick(liste->recCount()));
        switch (what) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5: w.Button_anhaengen_OnClick(); break;
        case 6:
        case 7:
        case 8: w.Button_einfuegen_OnClick(); break;
        case 15:
        case 16: w.Button_nach_oben_OnClick(); break;
        case 17: w.Button_nach_unten_OnClick(); break;
        case 18: w.Button_playlistespeichern_OnClick(); break;
        case 19:
            if (!QFileInfo::exists(saved)) break;
            dialogs.files.push_back(saved);
            w.Button_playlisteladen_OnClick();
            QDir::setCurrent(w.state.startOrdner);
            w.playname->setText(QStringLiteral("killtest"));
            break;
        default: w.Button_rechts_raus_OnClick(); break;
        }
    }
}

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
        std::fprintf(stderr, "usage: qv_driver FOLDER open|import MP3FOLDER|hold|remove N|drive ROOT\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::string command = argv[2];
    if (command == "import" && argc < 4) {
        std::fprintf(stderr, "qv_driver: import needs the MP3 folder\n");
        return 2;
    }
    if (command == "drive" && argc < 4) {
        std::fprintf(stderr, "qv_driver: drive needs the new drive's root\n");
        return 2;
    }
    if (command == "playlist" && argc < 5) {
        std::fprintf(stderr, "qv_driver: playlist needs a seed and a number of commands\n");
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
    } else if (command == "playlist") {
        playlistCommands(*window, *dialogs, unsigned(std::stoul(argv[3])), std::stoi(argv[4]));
        report(*window);
    } else if (command == "remove") {
        const int times = argc > 3 ? std::atoi(argv[3]) : 1;
        say("removing");
        for (int i = 0; i < times; ++i) {
            window->tables.select(qv::kAreaPlayliste);
            if (xbase::Table* pl = window->tables.area(qv::alias::kPlayliste)) pl->goTop();
            window->Button_rechts_raus_OnClick();
        }
        report(*window);
    } else if (command == "drive") {
        window->playlistenlaufwerk->addItem(QString::fromLocal8Bit(argv[3]) + QStringLiteral("\tTEST"));
        window->playlistenlaufwerk->setCurrentIndex(window->playlistenlaufwerk->count() - 1);
        say("changing");
        window->CoolMenuItem18_OnClick();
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
