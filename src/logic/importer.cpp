#include "logic/importer.h"

#include <QFile>

#include "logic/tabledefs.h"
#include "media/file_search.h"
#include "xbase/cp1252.h"

namespace importer {

namespace {

constexpr std::size_t kNameWidth = 100;
constexpr std::size_t kPfadWidth = 230;

// The film kinds, in the order in which their records are added.
const std::vector<const char*> kFilmMasks = {"*.AVI", "*.VOB", "*.WMV", "*.MPEG", "*.MPG", "*.FLV"};
const std::vector<const char*> kMp3Masks = {"*.mp3"};

bool sameBack(const std::string& utf8, const std::string& stored) {
    bool lossless = false;
    const std::string back = cp1252::fromUtf8(utf8, &lossless);
    return lossless && back == stored && cp1252::toUtf8(stored) == utf8;
}

QString unstorableNote(long n) {
    if (n == 0) return {};
    return QStringLiteral(
               "\n\n%1 Datei(en) nicht importiert: Name oder Ordner ist zu lang, endet mit "
               "einem Leerzeichen oder enthält Zeichen, die die Bibliothek nicht speichern "
               "kann.")
        .arg(n);
}

// Whether the import holds back the library's orders: when the files are many beside the
// library, rebuilding its orders once at the end costs less than keeping them for each file
// (a rebuild takes about an eighth of what keeping costs, record for record).
bool worthHolding(std::size_t files, uint32_t records) { return files * 8 >= records; }

// The library after other events ran, in the order the duplicate test needs; null when it
// was closed meanwhile (only a window torn down under the import would do that).
xbase::Table* resumed(xbase::Engine& tables) {
    xbase::Table* liste = tables.area(qv::kAreaListe);
    if (liste) liste->setOrder(qv::kOrderName);
    return liste;
}

// The fields besides NAME and PFAD of a new record.
std::vector<std::pair<std::string, std::string>> recordFields(Kind kind, const std::string& file, const LibraryName& n,
                                                              const Sources& sources) {
    if (kind == Kind::Film)
        return {{qv::field::kTitel, n.name},
                {qv::field::kDatum, sources.year},
                {qv::field::kKomentar, "Importierter Film"},
                {qv::field::kGenre, "Film"}};
    const id3::Tags tags = id3::fromFile(file, sources.genres);
    return {{qv::field::kTitel, tags.titel}, {qv::field::kInterpret, tags.interpret}, {qv::field::kAlbum, tags.album},
            {qv::field::kDatum, tags.datum}, {qv::field::kKomentar, tags.komentar},   {qv::field::kGenre, tags.genre}};
}

// The files of the walk that one of the masks takes.
std::size_t countMatching(const std::vector<std::string>& files, const std::vector<const char*>& masks) {
    std::size_t n = 0;
    for (const std::string& file : files)
        for (const char* mask : masks)
            if (filesearch::matchesMask(filesearch::nameOf(file), mask)) {
                ++n;
                break;
            }
    return n;
}

// Adds a file of the walk unless the library holds its name or cannot hold it; true when it
// was added. The tally counts it.
bool addFile(xbase::Table& liste, Kind kind, const std::string& file, const Sources& sources, Tally& tally) {
    const LibraryName n = libraryName(filesearch::folderOf(file), filesearch::nameOf(file));
    if (!n.storable) {
        ++tally.unstorable;
        return false;
    }
    if (inLibrary(liste, n.name)) return false;
    appendFile(liste, n, recordFields(kind, file, n, sources));
    ++tally.imported;
    return true;
}

}  // namespace

LibraryName libraryName(const std::string& folderUtf8, const std::string& nameUtf8) {
    LibraryName n;
    n.name = cp1252::fromUtf8(nameUtf8);
    n.pfad = cp1252::fromUtf8(folderUtf8);
    n.storable = sameBack(nameUtf8, n.name) && sameBack(folderUtf8, n.pfad) && !n.name.empty() &&
                 n.name.size() <= kNameWidth && n.pfad.size() <= kPfadWidth && n.name.front() != ' ' &&
                 n.name.back() != ' ' && n.pfad.back() != ' ';
    return n;
}

bool inLibrary(xbase::Table& liste, const std::string& name) {
    std::string key = xbase::upperAscii(name);
    key.resize(kNameWidth, ' ');
    return liste.seek(key);
}

void appendFile(xbase::Table& liste, const LibraryName& n, std::vector<std::pair<std::string, std::string>> fields) {
    fields.insert(fields.begin(), {{qv::field::kName, n.name}, {qv::field::kPfad, n.pfad}});
    liste.appendRecord(fields);
}

void Tally::fail(const std::exception& e) {
    if (failure.isEmpty())
        failure = QStringLiteral("\n\nDer Import wurde abgebrochen:\n") + QString::fromUtf8(e.what());
}

QString Tally::message(const QString& done) const { return done + unstorableNote(unstorable) + failure; }

Tally importFolder(xbase::Engine& tables, Kind kind, const QString& folder, const Sources& sources,
                   const Progress& progress) {
    Tally tally;
    try {
        xbase::Table* liste = resumed(tables);
        if (!liste) return tally;
        // One walk serves all kinds: each kind takes its files in walk order. Only `name` is
        // sought during the walk; the other orders may wait.
        const std::vector<std::string> files = filesearch::findFiles(QFile::encodeName(folder).toStdString(),
                                                                     kind == Kind::Mp3 ? "*.mp3" : "*");
        const std::vector<const char*>& masks = kind == Kind::Mp3 ? kMp3Masks : kFilmMasks;
        tally.held = worthHolding(countMatching(files, masks), liste->recCount());
        if (tally.held) liste->holdOrders();
        for (const char* mask : masks) {
            liste->setOrder(qv::kOrderName);
            for (const std::string& file : files) {
                if (!filesearch::matchesMask(filesearch::nameOf(file), mask)) continue;
                if (!addFile(*liste, kind, file, sources, tally)) continue;
                if (progress.imported && progress.imported(tally.imported) && !(liste = resumed(tables))) return tally;
            }
        }
    } catch (const std::exception& e) {
        tally.fail(e);
    }
    return tally;
}

void settle(xbase::Engine& tables, Tally& tally, const Progress& progress) {
    xbase::Table* liste = tables.area(qv::kAreaListe);
    if (!liste) return;
    try {
        if (tally.held && progress.rebuildingOrders) progress.rebuildingOrders(tally.imported);
        liste->releaseOrders();
        liste->setOrder(qv::kOrderName);
        liste->goTop();
        liste->sync();
    } catch (const std::exception& e) {
        tally.fail(e);
    }
}

}  // namespace importer
