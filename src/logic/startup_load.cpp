#include "logic/startup_load.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "logic/playlist_files.h"
#include "logic/tabledefs.h"

namespace startup {

namespace {

// The name of an existing file in a folder whatever the case of its letters, or the name as
// given when there is none (tables written on other systems may be named "LISTE.DBF").
QString existingName(const QString& folder, const QString& name) {
    QDir dir(folder);
    if (dir.exists(name)) return dir.filePath(name);
    const QStringList hits = dir.entryList({name}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& hit : hits)
        if (hit.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(hit);
    return dir.filePath(name);
}

bool existsAnyCase(const QString& folder, const QString& name) {
    return xbase::fileExistsAnyCase(QDir(folder).filePath(name).toStdString());
}

std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString fromLocal(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// A step of the load: the file concerned and what is being done with it.
struct LoadStep {
    QString file;
    QString action;  // "anlegen", "öffnen" or "aufräumen"
};

// What the steps of the load share.
struct Load {
    xbase::Engine& tables;
    const Folders& folders;
    const LoadView& view;
    StartupReport& report;
    LoadStep step;
};

// A table whose file ends before the records its header counts has lost records: it is not
// used (a change would make the loss final), and the user is told which file it is.
void refuseCutShort(const xbase::Table& t) {
    if (t.cutShort())
        throw xbase::Error(t.path(),
                           "Die Datei ist unvollständig: es fehlen Datensätze, die ihr Kopf nennt. "
                           "Sie bleibt unverändert.");
}

// A table without the fields the program reads and writes (another tool changed its
// structure) would fail at the first command that needs the field: it is refused at once,
// unchanged, and named.
void refuseForeignStructure(const xbase::Table& t, const std::vector<xbase::FieldDef>& fields) {
    const xbase::FieldDef* f = qv::missingField(t, fields);
    if (!f) return;
    const char* type = f->type == 'N' ? "Zahl" : f->type == 'D' ? "Datum" : f->type == 'L' ? "logisch" : "Zeichen";
    throw xbase::Error(t.path(),
                       "Die Tabelle hat nicht die Felder, die QV Player braucht: das Feld " + f->name + " (" + type +
                           ", Länge " + std::to_string(f->length) +
                           ") fehlt oder hat einen anderen Typ oder eine andere Länge. Sie bleibt unverändert.",
                       xbase::Error::Kind::Damaged);
}

// Creates a table of the program where none of its name exists in any case; true when it did.
bool createMissing(Load& load, const QString& folder, const QString& testedName, const QString& name,
                   const std::vector<xbase::FieldDef>& fields) {
    if (existsAnyCase(folder, testedName)) return false;
    load.step = {QDir(folder).filePath(name), "anlegen"};
    xbase::Engine::create(local(load.step.file), fields);
    load.report.created << load.step.file;
    return true;
}

// Opens a table of the program, found by its name in any case, in its work area. One cut
// short or without the program's fields is refused.
xbase::Table& openTable(Load& load, int area, const QString& folder, const QString& name, const char* alias,
                        const std::vector<xbase::FieldDef>& fields) {
    load.step = {existingName(folder, name), "öffnen"};
    load.tables.select(area);
    xbase::Table& t = load.tables.use(local(load.step.file), alias, area);
    load.report.opened << load.step.file;
    refuseCutShort(t);
    refuseForeignStructure(t, fields);
    return t;
}

// Key expressions compared as the index files may write them: case, blanks and the alias
// before "->" do not count ("upper(liste->name)" is "UPPER( NAME )").
QString plainExpression(const std::string& expression) {
    QString e = QString::fromLatin1(expression.c_str()).toUpper().remove(' ');
    static const QRegularExpression alias(QStringLiteral("[A-Z_][A-Z0-9_]*->"));
    return e.remove(alias);
}

// A file goes to the first list that names it.
void addRebuilt(RebuiltIndexes& r, QStringList RebuiltIndexes::*list, const QString& file) {
    const QString name = QFileInfo(file).fileName();
    for (const QStringList* l : {&r.damaged, &r.stale, &r.otherKey})
        if (l->contains(name)) return;
    (r.*list) << name;
}

// What the engine built anew on its own, at attach or at the first reads.
void addRebuiltBy(RebuiltIndexes& r, const xbase::Table& t) {
    const auto& behindTable = t.outdatedIndexes();
    for (const std::string& f : t.rebuiltIndexes()) {
        const bool behind = std::find(behindTable.begin(), behindTable.end(), f) != behindTable.end();
        addRebuilt(r, behind ? &RebuiltIndexes::stale : &RebuiltIndexes::damaged, fromLocal(f));
    }
}

// Attaches an index file as the next order. One that cannot be read, or holds the keys of
// another expression, is built anew from the table; one the engine found behind its table it
// has built anew itself.
void attachOrBuild(xbase::Table& t, const QString& file, const char* expression, RebuiltIndexes& rebuilt) {
    try {
        t.attachIndex(local(file));
    } catch (const xbase::Error&) {
        t.createIndex(local(file), expression);
        addRebuilt(rebuilt, &RebuiltIndexes::damaged, file);
        return;
    }
    if (plainExpression(t.orderKeyExpression(t.orderCount())) != plainExpression(expression)) {
        t.createIndex(local(file), expression);
        addRebuilt(rebuilt, &RebuiltIndexes::otherKey, file);
    }
}

// What a start could not tidy: the file, what was left as it is, and why.
QString untidyNote(const QString& file, const QString& left, const QString& why) {
    return QStringLiteral(
               "Die Datei\n%1\nkonnte beim Start nicht aufgeräumt werden:\n%2\n%3 "
               "Der nächste Start mit genug Platz räumt sie auf.")
        .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()), why, left);
}

// Entries removed during the last run are taken out of the file at start. Without room to
// write the file anew (a full disk) the playlist is used as it is, its removed entries hidden.
void packRemovedEntries(xbase::Table& t, const QString& file, QStringList& untidy) {
    if (t.countVisible() == t.recCount()) return;
    try {
        t.pack();
    } catch (const xbase::Error& e) {
        if (e.kind() == xbase::Error::Kind::Damaged) throw;
        untidy << untidyNote(file, QStringLiteral("Die entfernten Einträge bleiben bis dahin verborgen in der Datei."),
                             QString::fromUtf8(e.what()));
        t.goTop();
    }
}

// Settings table in the start folder, with its one record when it is new.
void openSettings(Load& load) {
    const QString& start = load.folders.start;
    const bool created = createMissing(load, start, "Param.DBF", "param.DBF", qv::paramFields());
    xbase::Table& param = openTable(load, qv::kAreaParam, start, "param.DBF", qv::alias::kParam, qv::paramFields());
    if (created) {
        param.append();
        param.putString(qv::field::kTimer, "80");
        param.putString(qv::field::kMitjpg, "1");
    }
    load.report.settings = Settings{param.getRaw(qv::field::kTimer),
                                    param.getRaw(qv::field::kMitjpg).substr(0, 1) == "1",
                                    param.getRaw(qv::field::kMitst).substr(0, 1) == "1"};
}

// Library in work area 1 with its seven orders, `name` controlling. Without `name` all seven
// are built; a new table gets new orders too, since index files left from an earlier table
// would point at records it does not have. Any other missing one is built alone.
xbase::Table& openLibrary(Load& load, bool created) {
    const QString& start = load.folders.start;
    xbase::Table& liste = openTable(load, qv::kAreaListe, load.folders.program, "liste.DBF", qv::alias::kListe,
                                    qv::libraryFields());
    const bool allOrders = created || !existsAnyCase(start, "name.NTX");
    for (const qv::IndexDef& index : qv::libraryIndexes()) {
        if (!allOrders && existsAnyCase(start, QString(index.file) + ".NTX")) continue;
        load.step = {QDir(start).filePath(QString(index.file) + ".ntx"), "anlegen"};
        liste.createIndex(local(load.step.file), index.expression);
    }
    liste.detachIndexes();
    // Index files are the table's keys kept apart: one found damaged is built anew.
    for (const qv::IndexDef& index : qv::libraryIndexes()) {
        load.step = {existingName(start, QString(index.file) + ".ntx"), "öffnen"};
        attachOrBuild(liste, load.step.file, index.expression, load.report.rebuilt);
    }
    liste.setOrder(qv::kOrderName);
    if (load.view.libraryOpened) load.view.libraryOpened(liste);
    liste.goTop();
    return liste;
}

// Playlist in work area 2 with `playnr`; entries left deleted are removed.
xbase::Table& openPlaylist(Load& load, bool created) {
    const QString& start = load.folders.start;
    xbase::Table& playliste = openTable(load, qv::kAreaPlayliste, load.folders.program, "playliste.DBF",
                                        qv::alias::kPlayliste, qv::playlistFields());
    // A save or a load that was killed left its hidden file behind. This copy holds the
    // tables of both folders now, so no other copy is writing one there.
    const QString folder = QFileInfo(load.step.file).absolutePath();
    playlist::removeLeftovers(start, playlist::kSaveTemporary);
    playlist::removeLeftovers(folder, playlist::kLoadTemporary);
    for (const QString& f : {start, folder})
        playlist::removeLeftovers(f, playlist::kEngineTemporary, playlist::kEngineTemporaryTail);
    const qv::IndexDef& nr = qv::playlistIndex();
    if (created || !existsAnyCase(start, "playnr.NTX")) {
        load.step = {QDir(start).filePath(QString(nr.file) + ".ntx"), "anlegen"};
        playliste.createIndex(local(load.step.file), nr.expression);
    }
    playliste.detachIndexes();
    load.step = {existingName(start, QString(nr.file) + ".ntx"), "öffnen"};
    attachOrBuild(playliste, load.step.file, nr.expression, load.report.rebuilt);
    load.step = {existingName(load.folders.program, "playliste.DBF"), "aufräumen"};
    packRemovedEntries(playliste, load.step.file, load.report.untidy);
    if (load.view.playlistOpened) load.view.playlistOpened(playliste);
    playliste.goTop();
    return playliste;
}

// The first reads of the whole lists: an index file found damaged on the way is built anew
// by the engine and named with the others. Then what could not be tidied, and a drive change
// of the library that did not end.
void finish(Load& load, xbase::Table& liste, xbase::Table& playliste) {
    load.step = {existingName(load.folders.program, "liste.DBF"), "öffnen"};
    load.tables.select(qv::kAreaListe);
    // One walk through each controlling order while repairs are on: damage anywhere in it is
    // met now, and the file built anew and named, not later while the user works.
    for (xbase::Table* t : {&liste, &playliste}) (void)t->visibleRecnos();
    if (load.view.firstReads) load.view.firstReads();
    for (const xbase::Table* t : {&liste, &playliste}) addRebuiltBy(load.report.rebuilt, *t);
    load.report.messageLine = rebuiltNote(load.report.rebuilt);
    load.tables.sync();
    for (const xbase::Table* t : {&liste, &playliste})
        for (const xbase::Table::StaleIndex& stale : t->staleIndexes())
            load.report.untidy << untidyNote(fromLocal(stale.path),
                                             QStringLiteral("Sie wird benutzt, wie sie ist: die Sortierung nach ihr "
                                                            "und die Suche mit ihr können Titel auslassen oder falsch "
                                                            "einordnen."),
                                             QString::fromUtf8(stale.reason.c_str()));
    load.report.driveChange = playlist::readDriveChangeMark(QFileInfo(fromLocal(liste.path())).absolutePath());
}

Failure failureOf(const LoadStep& step, const std::exception& e) {
    QString file = step.file;
    if (const auto* xe = dynamic_cast<const xbase::Error*>(&e); xe && !xe->file().empty()) file = fromLocal(xe->file());
    return {file, step.action, QString::fromUtf8(e.what())};
}

}  // namespace

QStringList StartupReport::notes() const {
    QStringList n = untidy;
    if (driveChange) n << playlist::brokenDriveChangeText(*driveChange);
    return n;
}

QString rebuiltNote(const RebuiltIndexes& r) {
    QStringList parts;
    auto say = [&parts](const QStringList& names, const QString& what) {
        if (names.isEmpty()) return;
        if (names.size() == 1)
            parts << "Index " + names[0] + " war " + what + " und wurde neu aufgebaut";
        else
            parts << "Indexe " + names.join(", ") + " waren " + what + " und wurden neu aufgebaut";
    };
    say(r.damaged, "beschädigt");
    say(r.stale, "veraltet");
    say(r.otherKey, "für einen anderen Schlüssel angelegt");
    return parts.join("; ");
}

StartupReport loadLibrary(xbase::Engine& tables, const Folders& folders, const LoadView& view) {
    StartupReport report;
    Load load{tables, folders, view, report, {}};
    // While the load reads the tables, an index file found damaged is built anew from its
    // table; later the damage is reported where it is met and repaired at the next start.
    tables.settings().repairIndexes = true;
    // One that does not agree with its table and cannot be built anew for want of room is
    // used as it is, and the user told.
    tables.settings().keepStaleIndexes = true;
    struct RepairsOff {
        xbase::Settings& s;
        ~RepairsOff() { s.repairIndexes = s.keepStaleIndexes = false; }
    } repairsOff{tables.settings()};
    try {
        openSettings(load);
        // The library and the playlist are created where they are opened, in the program's
        // folder, and the load goes on with the new tables.
        const QString& program = folders.program;
        const bool listeCreated = createMissing(load, program, "Liste.DBF", "liste.DBF", qv::libraryFields());
        const bool playlisteCreated = createMissing(load, program, "playListe.DBF", "playliste.DBF",
                                                    qv::playlistFields());
        xbase::Table& liste = openLibrary(load, listeCreated);
        xbase::Table& playliste = openPlaylist(load, playlisteCreated);
        finish(load, liste, playliste);
    } catch (const std::exception& e) {
        report.failure = failureOf(load.step, e);
    }
    return report;
}

}  // namespace startup
