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

#include "media/file_search.h"
#include "media/id3.h"
#include "ui/Playerlos.h"
#include "logic/tabledefs.h"
#include "logic/playback_logic.h"
#include "xbase/cp1252.h"

namespace {

constexpr std::size_t kNameWidth = 100;
constexpr std::size_t kPfadWidth = 230;

// The film kinds, in the order in which their records are added.
const char* const kFilmMasks[] = {"*.AVI", "*.VOB", "*.WMV", "*.MPEG", "*.MPG", "*.FLV"};

const QString kFolderFilter = QStringLiteral("Verzeichniss (*. )");

QString count10(long n) { return Playerlos::countText(n); }

std::string onDisk(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A file as the library stores it: NAME and PFAD in Windows-1252. A name that the library
// cannot hold exactly (a character outside the code page, too long for its field, blanks at
// an end, which the title's file name drops) would give a record pointing at another file.
struct LibraryName {
    std::string name;
    std::string pfad;
    bool storable = false;
};

bool sameBack(const std::string& utf8, const std::string& stored) {
    bool lossless = false;
    const std::string back = cp1252::fromUtf8(utf8, &lossless);
    return lossless && back == stored && cp1252::toUtf8(stored) == utf8;
}

LibraryName libraryName(const std::string& folderUtf8, const std::string& nameUtf8) {
    LibraryName n;
    n.name = cp1252::fromUtf8(nameUtf8);
    n.pfad = cp1252::fromUtf8(folderUtf8);
    n.storable = sameBack(nameUtf8, n.name) && sameBack(folderUtf8, n.pfad) && !n.name.empty() &&
                 n.name.size() <= kNameWidth && n.pfad.size() <= kPfadWidth && n.name.front() != ' ' &&
                 n.name.back() != ' ' && n.pfad.back() != ' ';
    return n;
}

LibraryName libraryName(const std::string& fullUtf8) {
    return libraryName(filesearch::folderOf(fullUtf8), filesearch::nameOf(fullUtf8));
}

// The duplicate test on the order `name`: the whole key, so that a library record whose name
// merely begins with this one does not hide the file.
bool inLibrary(xbase::Table& liste, const std::string& name) {
    std::string key = xbase::upperAscii(name);
    key.resize(kNameWidth, ' ');
    return liste.seek(key);
}

// A new library record for a file, written whole in one step with the other fields given:
// a break (a killed program, a full disk) leaves it complete or not there at all.
void appendFile(xbase::Table& liste, const LibraryName& n,
                std::vector<std::pair<std::string, std::string>> fields = {}) {
    fields.insert(fields.begin(), {{"NAME", n.name}, {"PFAD", n.pfad}});
    liste.appendRecord(fields);
}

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

QString unstorableNote(long n) {
    if (n == 0) return {};
    return QStringLiteral(
               "\n\n%1 Datei(en) nicht importiert: Name oder Ordner ist zu lang, endet mit "
               "einem Leerzeichen oder enthält Zeichen, die die Bibliothek nicht speichern "
               "kann.")
        .arg(n);
}

QString failureNote(const std::exception& e) {
    return QStringLiteral("\n\nDer Import wurde abgebrochen:\n") + QString::fromUtf8(e.what());
}

// What a folder import counts, and the failure that ended it.
struct Tally {
    long imported = 0;
    long unstorable = 0;  // files whose name or folder the library cannot hold
    QString failure;
    void fail(const std::exception& e) {
        if (failure.isEmpty()) failure = failureNote(e);
    }
    // The closing message: the line that counts the imported files, and what went wrong.
    QString message(const QString& done) const { return done + unstorableNote(unstorable) + failure; }
};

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

// Whether the film import holds back the library's orders: when the films are many beside
// the library, rebuilding its orders once at the end costs less than keeping them for each
// film (a rebuild takes about an eighth of what keeping costs, record for record).
bool worthHolding(std::size_t films, uint32_t records) { return films * 8 >= records; }

// The library after a repaint, in the order the duplicate test needs; null when it was
// closed meanwhile (only a window torn down under the import would do that).
xbase::Table* resumed(xbase::Engine& tables) {
    xbase::Table* liste = tables.area(qv::kAreaListe);
    if (liste) liste->setOrder(qv::kOrderName);
    return liste;
}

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

// The end of an import, once the orders are whole again: `name` controls, the library stands
// at its top and is written to disk.
void settleLibrary(xbase::Table& liste) {
    liste.setOrder(qv::kOrderName);
    liste.goTop();
    liste.sync();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// MP3 folder tree

void Playerlos::mp3import_OnClick() {
    const QString before = QDir::currentPath();
    QString folder;
    xbase::Table* liste = chooseImportFolder(*this, QStringLiteral("MP3 Verzeichniss"), &folder);
    if (!liste) return;

    Tally tally;
    Repaint repaint;
    bool held = true;
    try {
        liste->setOrder(qv::kOrderName);
        QDir::setCurrent(folder);
        anzeige->setText("Der Pfad " + folder + " wird eingelehsen");
        repaint.now();

        id3::GenreNames genres;
        for (const QString& g : state.genreNamen) genres.push_back(toTable(g));

        // Only `name` is sought during the walk; where the files are many beside the library,
        // the other orders wait and are rebuilt at its end, else each title's keys go in.
        const std::vector<std::string> files = filesearch::findFiles(onDisk(folder), "*.mp3");
        held = worthHolding(files.size(), liste->recCount());
        if (held) liste->holdOrders();
        for (const std::string& file : files) {
            const LibraryName n = libraryName(file);
            if (!n.storable) {
                ++tally.unstorable;
                continue;
            }
            if (inLibrary(*liste, n.name)) continue;
            const id3::Tags tags = id3::fromFile(file, genres);
            appendFile(*liste, n,
                       {{"TITEL", tags.titel},
                        {"INTERPRET", tags.interpret},
                        {"ALBUM", tags.album},
                        {"DATUM", tags.datum},
                        {"KOMENTAR", tags.komentar},
                        {"GENRE", tags.genre}});
            anzeige->setText("Import Nummer : " + count10(tally.imported));
            ++tally.imported;
            if (repaint.sometimes() && !(liste = resumed(tables))) break;
        }
    } catch (const std::exception& e) {
        tally.fail(e);
    }

    try {
        if ((liste = tables.area(qv::kAreaListe))) {
            mp3liste->setCaption("Gesamt Stücke: " + count10(long(liste->countVisible())));
            if (held) {
                anzeige->setText("Import Nummer : " + count10(tally.imported) + " Indexe aufbauen");
                repaint.now();
                liste->reindex();
            }
            settleLibrary(*liste);
        }
    } catch (const std::exception& e) {
        tally.fail(e);
    }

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
    xbase::Table* liste = chooseImportFolder(*this, QStringLiteral("Film Verzeichniss"), &folder);
    if (!liste) return;

    Tally tally;
    Repaint repaint;
    try {
        QDir::setCurrent(folder);
        liste->setOrder(qv::kOrderName);
        anzeige->setText("Der Pfad " + folder + " wird eingelehsen");
        repaint.now();

        const std::string year = services.clock->now().toString(QStringLiteral("yyyy")).toStdString();
        // One walk serves all kinds: each kind takes its files in walk order.
        const std::vector<std::string> files = filesearch::findFiles(onDisk(folder), "*");
        std::size_t films = 0;
        for (const std::string& file : files)
            for (const char* mask : kFilmMasks)
                if (filesearch::matchesMask(filesearch::nameOf(file), mask)) {
                    ++films;
                    break;
                }
        if (worthHolding(films, liste->recCount())) liste->holdOrders();
        for (const char* mask : kFilmMasks) {
            liste->setOrder(qv::kOrderName);
            for (const std::string& file : files) {
                const std::string nameUtf8 = filesearch::nameOf(file);
                if (!filesearch::matchesMask(nameUtf8, mask)) continue;
                const LibraryName n = libraryName(filesearch::folderOf(file), nameUtf8);
                if (!n.storable) {
                    ++tally.unstorable;
                    continue;
                }
                if (inLibrary(*liste, n.name)) continue;
                appendFile(*liste, n,
                           {{"TITEL", n.name}, {"DATUM", year}, {"KOMENTAR", "Importierter Film"}, {"GENRE", "Film"}});
                ++tally.imported;
                anzeige->setText(count10(tally.imported));
                if (repaint.sometimes() && !(liste = resumed(tables))) break;
            }
            if (!liste) break;
        }
        if (liste) mp3liste->setCaption("Gesamt  Stücke: " + count10(long(liste->countVisible())));
    } catch (const std::exception& e) {
        tally.fail(e);
    }

    tables.select(qv::kAreaListe);
    Timer1->start();
    if ((liste = tables.area(qv::kAreaListe))) {
        try {
            liste->releaseOrders();
            settleLibrary(*liste);
        } catch (const std::exception& e) {
            tally.fail(e);
        }
    }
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
        const LibraryName n = libraryName(onDisk(folder), onDisk(name));
        if (!n.storable) {
            services.dialogs->stopMessage(
                "Die Datei\n" + QDir::toNativeSeparators(chosen) +
                    "\nwurde nicht importiert: Name oder Ordner ist zu lang, endet mit einem Leerzeichen "
                    "oder enthält Zeichen, die die Bibliothek nicht speichern kann.",
                QString());
            Timer1->start();
            return;
        }
        if (!inLibrary(*liste, n.name)) appendFile(*liste, n);
        anzeige->setText(name);
        if (Player) Player->setURL(playback::titleFile(liste->getRaw("PFAD"), liste->getRaw("NAME")));

        const long count = long(liste->countVisible());
        services.dialogs->stopMessage(count10(count) + " Stücke Importiert", QString());
        mp3liste->setCaption("Gesamt  Stücke: " + count10(count));
        // The box let other handlers run; the library is addressed anew. The new title's keys
        // went into the orders with it.
        if ((liste = tables.area(qv::kAreaListe))) settleLibrary(*liste);
    } catch (const std::exception& e) {
        services.dialogs->stopMessage("Die Datei\n" + QDir::toNativeSeparators(chosen) + "\nwurde nicht importiert:\n" +
                                          QString::fromUtf8(e.what()),
                                      QString());
    }
    mp3liste->refresh();
    mp3liste->takeFocus();
    Timer1->start();
}
