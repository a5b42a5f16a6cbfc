// Import into the library: the MP3 files of a folder tree with their tags, the film files of
// a folder tree, and one single file of any kind, which is also handed to the player.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <string>
#include <vector>

#include "ui/Playerlos.h"
#include "logic/importer.h"
#include "logic/tabledefs.h"
#include "logic/playback_logic.h"
#include "xbase/cp1252.h"

namespace {

const QString kFolderFilter = QStringLiteral("Verzeichniss (*. )");

QString count10(long n) { return Playerlos::countText(n); }

std::string onDisk(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The folder of a name the file dialog returned: up to its last '/', the root as "/", with
// no doubled separators, so that PFAD holds each folder the same way.
QString folderOfChoice(const QString& choice) {
    const QString chosen = playback::reduceDoubledSlashes(choice);
    const int slash = chosen.lastIndexOf('/');
    if (slash < 0) return QDir::currentPath();
    return slash == 0 ? QStringLiteral("/") : chosen.left(slash);
}

QString nameOfChoice(const QString& chosen) { return chosen.mid(chosen.lastIndexOf('/') + 1); }

// The file dialog also returns names typed into it: only a file that is there is a title.
QString whyNoFile(const QString& chosen) {
    const QFileInfo info(chosen);
    if (info.isDir()) return QStringLiteral("das ist ein Ordner, keine Datei.");
    if (!info.exists()) return QStringLiteral("eine Datei dieses Namens gibt es nicht.");
    return QString();
}

// Lets the window repaint now and then while a long import runs; no input is taken.
class Repaint {
public:
    Repaint() { clock_.start(); }
    void now() {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        clock_.restart();
    }
    // True when events ran: the caller then takes up its table afresh.
    bool sometimes() {
        if (clock_.elapsed() < 100) return false;
        now();
        return true;
    }

private:
    QElapsedTimer clock_;
};

// The start of a folder import: the timer stops, the library is selected in the order `name`
// and the user chooses the folder. Null, with the timer running again, when the user cancels
// or the library is not open.
xbase::Table* chooseImportFolder(Playerlos& w, const QString& caption, QString* folder) {
    w.Timer1->stop();
    if (xbase::Table* liste = w.selectLibrary()) liste->setOrder(qv::kOrderName);
    const QString chosen = w.services.dialogs->openFile(QString(), QDir::currentPath(), caption, kFolderFilter);
    xbase::Table* liste = w.tables.area(qv::kAreaListe);
    if (chosen.isEmpty() || !liste) {
        w.Timer1->start();
        return nullptr;
    }
    *folder = folderOfChoice(chosen);
    return liste;
}

// The folder import begins: the chosen folder becomes current and is named in the message
// line, drawn at once.
void announceFolder(Playerlos& w, const QString& folder, Repaint& repaint) {
    QDir::setCurrent(folder);
    w.anzeige->setText("Der Pfad " + folder + " wird eingelehsen");
    repaint.now();
}

// The library's count in its grid's caption after the walk.
void showLibraryCount(Playerlos& w, const QString& caption, importer::Tally& tally) {
    xbase::Table* liste = w.tables.area(qv::kAreaListe);
    if (!liste) return;
    try {
        w.mp3liste->setCaption(caption + count10(long(liste->countVisible())));
    } catch (const std::exception& e) {
        tally.fail(e);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// MP3 folder tree

void Playerlos::mp3import_OnClick() {
    const QString before = QDir::currentPath();
    QString folder;
    if (!chooseImportFolder(*this, QStringLiteral("MP3 Verzeichniss"), &folder)) return;

    Repaint repaint;
    announceFolder(*this, folder, repaint);
    importer::Sources sources;
    for (const QString& g : state.genreNamen) sources.genres.push_back(toTable(g));
    const importer::Progress progress{[&](long count) {
                                          anzeige->setText("Import Nummer : " + count10(count - 1));
                                          return repaint.sometimes();
                                      },
                                      [&](long count) {
                                          anzeige->setText("Import Nummer : " + count10(count) + " Indexe aufbauen");
                                          repaint.now();
                                      }};
    importer::Tally tally = importer::importFolder(tables, importer::Kind::Mp3, folder, sources, progress);

    showLibraryCount(*this, "Gesamt Stücke: ", tally);
    importer::settle(tables, tally, progress);

    const QString done = count10(tally.imported) + " Stücke Importiert";
    services.dialogs->stopMessage(tally.message(done), QString());
    anzeige->setText(done);
    mp3liste->refresh();
    mp3liste->takeFocus();
    QDir::setCurrent(before);
    Timer1->start();
}

// ---------------------------------------------------------------------------------------
// Film folder tree

void Playerlos::filmimport_OnClick() {
    QString folder;
    if (!chooseImportFolder(*this, QStringLiteral("Film Verzeichniss"), &folder)) return;

    Repaint repaint;
    announceFolder(*this, folder, repaint);
    importer::Sources sources;
    sources.year = services.clock->now().toString(QStringLiteral("yyyy")).toStdString();
    const importer::Progress progress{[&](long count) {
                                          anzeige->setText(count10(count));
                                          return repaint.sometimes();
                                      },
                                      {}};
    importer::Tally tally = importer::importFolder(tables, importer::Kind::Film, folder, sources, progress);
    showLibraryCount(*this, "Gesamt  Stücke: ", tally);

    tables.select(qv::kAreaListe);
    Timer1->start();
    importer::settle(tables, tally, progress);
    mp3liste->refresh();
    mp3liste->takeFocus();
    const QString done = count10(tally.imported) + " Filme Importiert";
    anzeige->setText(done);
    services.dialogs->stopMessage(tally.message(done), QString());
}

// ---------------------------------------------------------------------------------------
// Single file

void Playerlos::datenimport_OnClick() {
    Timer1->stop();
    tables.select(qv::kAreaListe);

    const QString chosen = services.dialogs->openFile(QString(), QDir::currentPath(), QStringLiteral("Einzelne Datei"),
                                                      QStringLiteral("Alles (*.*)"));
    xbase::Table* liste = tables.area(qv::kAreaListe);
    if (chosen.isEmpty() || !liste) {
        Timer1->start();
        return;
    }
    if (const QString why = whyNoFile(chosen); !why.isEmpty()) {
        services.dialogs->stopMessage(
            "Die Datei\n" + QDir::toNativeSeparators(chosen) + "\nwurde nicht importiert: " + why, QString());
        Timer1->start();
        return;
    }
    const QString folder = folderOfChoice(chosen);
    const QString name = nameOfChoice(chosen);

    try {
        QDir::setCurrent(folder);
        liste->setOrder(qv::kOrderName);
        const importer::LibraryName n = importer::libraryName(onDisk(folder), onDisk(name));
        if (!n.storable) {
            services.dialogs->stopMessage(
                "Die Datei\n" + QDir::toNativeSeparators(chosen) +
                    "\nwurde nicht importiert: Name oder Ordner ist zu lang, endet mit einem Leerzeichen "
                    "oder enthält Zeichen, die die Bibliothek nicht speichern kann.",
                QString());
            Timer1->start();
            return;
        }
        if (!importer::inLibrary(*liste, n.name)) importer::appendFile(*liste, n);
        anzeige->setText(name);
        if (Player)
            Player->setURL(playback::titleFile(liste->getRaw(qv::field::kPfad), liste->getRaw(qv::field::kName)));

        const long count = long(liste->countVisible());
        services.dialogs->stopMessage(count10(count) + " Stücke Importiert", QString());
        mp3liste->setCaption("Gesamt  Stücke: " + count10(count));
        // The box let other handlers run; the library is addressed anew. The new title's keys
        // went into the orders with it.
        if ((liste = tables.area(qv::kAreaListe))) {
            liste->setOrder(qv::kOrderName);
            liste->goTop();
            liste->sync();
        }
    } catch (const std::exception& e) {
        services.dialogs->stopMessage("Die Datei\n" + QDir::toNativeSeparators(chosen) + "\nwurde nicht importiert:\n" +
                                          QString::fromUtf8(e.what()),
                                      QString());
    }
    mp3liste->refresh();
    mp3liste->takeFocus();
    Timer1->start();
}
