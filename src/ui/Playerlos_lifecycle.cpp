// The window as a whole: construction with its components, the load that opens the tables,
// activation, the close question, destruction and the about box.
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "media/genres.h"
#include "platform/pictures.h"
#include "ui/Parameter.h"
#include "ui/Playerlos.h"
#include "ui/handler_guard.h"
#include "ui/radio.h"
#include "logic/drive_change_mark.h"
#include "logic/playlist_files.h"
#include "logic/tabledefs.h"
#include "ui/window_frame.h"
#include "xbase/cp1252.h"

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

// A step of the load that failed: the file concerned and what was being done with it.
struct LoadStep {
    QString file;
    QString action;  // "anlegen" or "öffnen"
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

// Opens a table of the program, found by its name in any case, in its work area. One cut
// short or without the program's fields is refused.
xbase::Table& openTable(xbase::Engine& tables, int area, const QString& folder, const QString& name, const char* alias,
                        const std::vector<xbase::FieldDef>& fields, LoadStep& step) {
    step = {existingName(folder, name), "öffnen"};
    tables.select(area);
    xbase::Table& t = tables.use(local(step.file), alias, area);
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

// The index files the load built anew, by what was wrong with them.
struct RebuiltIndexes {
    QStringList damaged;   // could not be read
    QStringList stale;     // whole, but behind the table's records
    QStringList otherKey;  // whole, but made for another key expression

    // A file goes to the first list that names it.
    void add(QStringList RebuiltIndexes::*list, const QString& file) {
        const QString name = QFileInfo(file).fileName();
        for (const QStringList* l : {&damaged, &stale, &otherKey})
            if (l->contains(name)) return;
        (this->*list) << name;
    }
    // What the engine built anew on its own, at attach or at the first reads.
    void addFrom(const xbase::Table& t) {
        const auto& behindTable = t.outdatedIndexes();
        for (const std::string& f : t.rebuiltIndexes()) {
            const bool behind = std::find(behindTable.begin(), behindTable.end(), f) != behindTable.end();
            add(behind ? &RebuiltIndexes::stale : &RebuiltIndexes::damaged,
                QFile::decodeName(QByteArray::fromStdString(f)));
        }
    }
};

// Attaches an index file as the next order. One that cannot be read, or holds the keys of
// another expression, is built anew from the table; one the engine found behind its table it
// has built anew itself.
void attachOrBuild(xbase::Table& t, const QString& file, const char* expression, RebuiltIndexes& rebuilt) {
    try {
        t.attachIndex(local(file));
    } catch (const xbase::Error&) {
        t.createIndex(local(file), expression);
        rebuilt.add(&RebuiltIndexes::damaged, file);
        return;
    }
    if (plainExpression(t.orderKeyExpression(t.orderCount())) != plainExpression(expression)) {
        t.createIndex(local(file), expression);
        rebuilt.add(&RebuiltIndexes::otherKey, file);
    }
}

// The message line after a load that built index files anew: what was the matter with each.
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

}  // namespace

Playerlos::Playerlos(qv::Services s, QWidget* parent) : QDialog(parent), services(std::move(s)) {
    if (services.programFolder.isEmpty()) services.programFolder = QCoreApplication::applicationDirPath();
    tables.settings().deletedHidden = true;

    // Components, in their order. The folder dialog is never shown (folders are chosen with
    // the file-open dialog) and the table components are opened by the load.
    Timer1 = new PlaybackTimer(this);
    connect(Timer1, &QTimer::timeout, this, qv::guarded(this, [this] { Timer1_OnTimeOut(); }));
    ImageList1 = loadImageList();

    // The form.
    setObjectName("Playerlos");
    setWindowTitle("6.0");
    setWindowIcon(QIcon(":/_1DRUMSETICO"));
    // The window runs its own message loop until it ends (see main), but blocks no other
    // window: the settings and internet windows opened from it stay usable beside it.
    setWindowModality(Qt::NonModal);
    // The program's main window: it can be minimised and maximised like one.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setGeometry(0, 2, 1024, 768);
    // Smaller, the right-hand column would slide under the player.
    setMinimumSize(1024, 768);

    OnInitDialog();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(screen->availableGeometry().center());
        placeFrameAt(this, r.topLeft());
    }
    setWindowState(windowState() | Qt::WindowMaximized);
    Timer1->start();
    Playerlos_OnLoad();
}

void Playerlos::mp3daten_OnInit() {
    // The component has no folder of its own: liste.DBF is always opened from the program's
    // folder.
}

void Playerlos::mp3eigeneliste_OnInit() {
    // As mp3daten: playliste.DBF comes from the program's folder.
}

int Playerlos::leadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long value = 0;
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        digits = true;
        value = std::min(value * 10 + (text[i] - '0'), 1000000L);
        ++i;
    }
    if (!digits) return 0;
    return int(negative ? -value : value);
}

QString Playerlos::countText(long count) { return QString("%1").arg(count, 10); }

QString Playerlos::fromTable(const std::string& bytes) { return QString::fromStdString(cp1252::toUtf8(bytes)); }

std::string Playerlos::toTable(const QString& text, bool* lossless) {
    return cp1252::fromUtf8(text.toStdString(), lossless);
}

xbase::Table* Playerlos::selectLibrary() {
    tables.select(qv::kAreaListe);
    return tables.current();
}

xbase::Table* Playerlos::selectPlaylist() {
    tables.select(qv::kAreaPlayliste);
    return tables.current();
}

bool Playerlos::showPicture(const QString& file) {
    const QImage image = qv::loadPicture(file, picturebox1->pixelSize());
    if (image.isNull()) return false;
    picturebox1->setImage(image);
    return true;
}

void Playerlos::Playerlos_OnLoad() {
    const QString start = QDir::currentPath();
    const QString program = services.programFolder;

    state.startOrdner = start;
    state.fundlisteAktiv = false;
    state.abspielposition = 0;
    state.abspielquelle = Abspielquelle::Keine;
    state.coverindex = 1;
    state.covertakt = 0;
    state.genreNamen = qv::genreNames();

    LoadStep step;
    QStringList startNotes;  // told once the window is ready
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
        // Settings table in the start folder, with its one record when it is new.
        bool paramCreated = false;
        if (!existsAnyCase(start, "Param.DBF")) {
            step = {QDir(start).filePath("param.DBF"), "anlegen"};
            xbase::Engine::create(local(step.file), qv::paramFields());
            paramCreated = true;
        }
        xbase::Table& param = openTable(tables, qv::kAreaParam, start, "param.DBF", "PARAM", qv::paramFields(), step);
        if (paramCreated) {
            param.append();
            param.putString("TIMER", "80");
            param.putString("MITJPG", "1");
        }
        state.coverliste.clear();
        Timer1->setPeriod(leadingNumber(param.getRaw("TIMER")));
        state.mitCover = param.getRaw("MITJPG").substr(0, 1) == "1";
        state.mitBedienung = param.getRaw("MITST").substr(0, 1) == "1";

        // The library and the playlist are created where they are opened, in the program's
        // folder, and the load goes on with the new tables.
        bool listeCreated = false, playlisteCreated = false;
        if (!existsAnyCase(program, "Liste.DBF")) {
            step = {QDir(program).filePath("liste.DBF"), "anlegen"};
            xbase::Engine::create(local(step.file), qv::libraryFields());
            listeCreated = true;
        }
        if (!existsAnyCase(program, "playListe.DBF")) {
            step = {QDir(program).filePath("playliste.DBF"), "anlegen"};
            xbase::Engine::create(local(step.file), qv::playlistFields());
            playlisteCreated = true;
        }

        // Library in work area 1 with its seven orders, `name` controlling.
        mp3daten_OnInit();
        xbase::Table& liste = openTable(tables, qv::kAreaListe, program, "liste.DBF", "LISTE", qv::libraryFields(),
                                        step);
        // Without `name` all seven are built; a new table gets new orders too, since index
        // files left from an earlier table would point at records it does not have. Any other
        // missing one is built alone.
        const bool allOrders = listeCreated || !existsAnyCase(start, "name.NTX");
        for (const qv::IndexDef& index : qv::libraryIndexes()) {
            if (!allOrders && existsAnyCase(start, QString(index.file) + ".NTX")) continue;
            step = {QDir(start).filePath(QString(index.file) + ".ntx"), "anlegen"};
            liste.createIndex(local(step.file), index.expression);
        }
        liste.detachIndexes();
        // Index files are the table's keys kept apart: one found damaged is built anew.
        RebuiltIndexes rebuilt;
        QStringList untidy;
        for (const qv::IndexDef& index : qv::libraryIndexes()) {
            step = {existingName(start, QString(index.file) + ".ntx"), "öffnen"};
            attachOrBuild(liste, step.file, index.expression, rebuilt);
        }
        liste.setOrder(qv::kOrderName);
        mp3liste->setCaption("Gesamt  Stücke: " + countText(long(liste.countVisible())));
        showPicture(QDir(start).filePath("qv.bmp"));
        liste.goTop();
        // The grids are bound once their tables are open (and on their first record, which the
        // grid finds at once); they follow a table opened again.
        mp3liste->bindTable(&tables, "LISTE");

        // Playlist in work area 2 with `playnr`; entries left deleted are removed.
        mp3eigeneliste_OnInit();
        xbase::Table& playliste = openTable(tables, qv::kAreaPlayliste, program, "playliste.DBF", "playliste",
                                            qv::playlistFields(), step);
        // A save or a load that was killed left its hidden file behind. This copy holds the
        // tables of both folders now, so no other copy is writing one there.
        playlist::removeLeftovers(start, playlist::kSaveTemporary);
        playlist::removeLeftovers(QFileInfo(step.file).absolutePath(), playlist::kLoadTemporary);
        for (const QString& folder : {start, QFileInfo(step.file).absolutePath()})
            playlist::removeLeftovers(folder, playlist::kEngineTemporary, playlist::kEngineTemporaryTail);
        const qv::IndexDef& nr = qv::playlistIndex();
        if (playlisteCreated || !existsAnyCase(start, "playnr.NTX")) {
            step = {QDir(start).filePath(QString(nr.file) + ".ntx"), "anlegen"};
            playliste.createIndex(local(step.file), nr.expression);
        }
        playliste.detachIndexes();
        step = {existingName(start, QString(nr.file) + ".ntx"), "öffnen"};
        attachOrBuild(playliste, step.file, nr.expression, rebuilt);
        step = {existingName(program, "playliste.DBF"), "aufräumen"};
        packRemovedEntries(playliste, step.file, untidy);
        eigeneliste->bindTable(&tables, "playliste");
        eigeneliste->setCaption("Playlisten Stücke: " + countText(long(playliste.countVisible())));
        playliste.goTop();

        // The first reads of the whole lists: an index file found damaged on the way is
        // built anew by the engine and named with the others.
        step = {existingName(program, "liste.DBF"), "öffnen"};
        tables.select(qv::kAreaListe);
        mp3liste->refresh();
        eigeneliste->refresh();
        for (const xbase::Table* t : {&liste, &playliste}) rebuilt.addFrom(*t);
        anzeige->showWhole(rebuiltNote(rebuilt));
        tables.sync();
        for (const xbase::Table* t : {&liste, &playliste})
            for (const xbase::Table::StaleIndex& stale : t->staleIndexes())
                untidy << untidyNote(QFile::decodeName(QByteArray::fromStdString(stale.path)),
                                     QStringLiteral("Sie wird benutzt, wie sie ist: die Sortierung nach ihr und die "
                                                    "Suche mit ihr können Titel auslassen oder falsch einordnen."),
                                     QString::fromUtf8(stale.reason.c_str()));
        startNotes = untidy;
        if (const auto broken = playlist::readDriveChangeMark(
                QFileInfo(QFile::decodeName(QByteArray::fromStdString(liste.path()))).absolutePath()))
            startNotes << playlist::brokenDriveChangeText(*broken);
    } catch (const std::exception& e) {
        failLoad(step.file, step.action, e);
        return;
    }

    tables.select(qv::kAreaListe);
    Timer1->start();
    mp3liste->takeFocus();
    if (!startNotes.isEmpty())
        services.dialogs->alert(startNotes.join(QStringLiteral("\n\n")), QStringLiteral("QV Player"));
}

void Playerlos::failLoad(const QString& file, const QString& action, const std::exception& e) {
    QString name = file;
    if (const auto* xe = dynamic_cast<const xbase::Error*>(&e); xe && !xe->file().empty())
        name = QFile::decodeName(QByteArray::fromStdString(xe->file()));
    name = QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath());
    const QString reason = QString::fromUtf8(e.what());
    QString what = "Die Datei\n%1\nkann nicht %2 werden:\n%3\n\nQV Player wird beendet.";
    what = what.arg(name,
                    action == "aufräumen" ? QString("aufgeräumt")
                    : action == "anlegen" ? QString("angelegt")
                                          : QString("geöffnet"),
                    reason);
    // Nothing stays open: no other file is read or written after this.
    Timer1->stop();
    tables.closeAll();
    loadFailed_ = true;
    mp3liste->refresh();
    eigeneliste->refresh();
    services.dialogs->stopMessage(what, "QV Player");
}

void Playerlos::Playerlos_OnActivate() {
    xbase::Table* param = tables.area("PARAM");
    if (!param) return;
    Timer1->setPeriod(leadingNumber(param->getRaw("TIMER")));
    state.mitCover = param->getRaw("MITJPG").substr(0, 1) == "1";
}

bool Playerlos::Playerlos_OnClose() { return !services.dialogs->askYesNo("QV Player Beenden ?", "Ende"); }

void Playerlos::Playerlos_OnDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (Timer1) Timer1->stop();
    // Settings and internet windows end with the main window: a settings window writes its
    // values while the tables are still open, and none reaches the tables afterwards.
    Parameter::saveAndCloseAll(tables);
    radio::closeAll(tables);
    tables.closeAll();
    tables.select(qv::kAreaListe);
}

void Playerlos::ueber_OnClick() {
    services.dialogs->centredAlert(
        "QV Player - der MP3 Player von QV Soft\n"
        "hast du Vorschläge\n"
        "melde dich unter\n"
        "info@qvplayer.example");
}

// ---- window events ----

void Playerlos::closeEvent(QCloseEvent* e) {
    if (destroyed_ || loadFailed_) {
        e->accept();
        return;
    }
    if (Playerlos_OnClose()) {
        e->ignore();
        return;
    }
    e->accept();
    done(QDialog::Rejected);
}

void Playerlos::reject() {
    // Esc outside the grids: the same question as the close box.
    close();
}

void Playerlos::done(int r) {
    QDialog::done(r);
    Playerlos_OnDestroy();
}

void Playerlos::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    if (e->type() != QEvent::ActivationChange || loadFailed_ || destroyed_) return;
    Playerlos_OnActivate();
    // Activated without a control to give the focus back to: the window itself has it.
    if (isActiveWindow() && !focusWidget()) Playerlos_OnSetFocus();
}

void Playerlos::focusInEvent(QFocusEvent* e) {
    QDialog::focusInEvent(e);
    if (!loadFailed_ && !destroyed_) Playerlos_OnSetFocus();
}
