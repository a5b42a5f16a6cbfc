// The playlist: appending, inserting, removing and moving entries; saving and loading
// playlists; the drive change of stored folders and the copy of the playlist's files into a
// folder; emptying the lists and clearing the played marks.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "media/file_copy.h"
#include "platform/drives.h"
#include "ui/Playerlos.h"
#include "logic/drive_change_mark.h"
#include "logic/playlist_files.h"
#include "logic/playlist_numbers.h"
#include "logic/playlist_table.h"
#include "logic/saved_playlist.h"
#include "logic/tabledefs.h"
#include "xbase/file.h"

namespace {

const QString kPlaylistCaption = QStringLiteral("Playlisten Stücke: ");

std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString fromLocal(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

enum class Source { None, Library, Found };

// Why a copy could not be created in the target folder, for the status bar.
QString whyNotCreated(int error) {
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("keine Schreibrechte im Zielordner");
    case EROFS: return QStringLiteral("der Zielordner ist schreibgeschützt");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("den Zielordner gibt es nicht");
    case EISDIR: return QStringLiteral("am Ziel liegt ein Ordner dieses Namens");
    case ENAMETOOLONG: return QStringLiteral("der Dateiname ist zu lang");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("nicht genug Platz im Zielordner");
    default: return QStringLiteral("Systemfehler %1").arg(error);
    }
}

// The row a search without hits leaves names no file: it is no title.
bool isTitle(const FoundList& g) { return !xbase::trimBlanks(g.get(qv::field::kName)).empty(); }

// Where append and insert take their title from: the library while its work area is
// selected and the found list is not the active list, else the found list when it has rows.
Source takeSource(Playerlos& w, Title* e) {
    if (w.tables.selected() == qv::kAreaListe && !w.state.fundlisteAktiv) {
        xbase::Table* liste = w.tables.area(qv::kAreaListe);
        if (!liste || liste->eof()) return Source::None;
        *e = Title::fromRecord(*liste);
        return Source::Library;
    }
    if (w.state.fundlisteAktiv && w.gefunden.count() >= 1) {
        const FoundList& g = w.gefunden;
        if (!isTitle(g)) return Source::None;
        *e = Title::fromFoundRow(g);
        return Source::Found;
    }
    return Source::None;
}

// Counts the entries into the playlist grid's caption. Counting leaves the playlist past
// its last entry, so the next refresh shows the last entry.
void countPlaylist(Playerlos& w, xbase::Table& t, const QString& text = kPlaylistCaption) {
    w.eigeneliste->setCaption(text + Playerlos::countText(long(t.countVisible())));
    t.go(0);
}

void tellNumberTooHigh(Playerlos& w) {
    w.services.dialogs->stopMessage(
        QStringLiteral("Die Playliste hat keine freie Nummer mehr: eine Nummer über %1 passt "
                       "nicht in das Feld NR. Der Befehl wurde nicht ausgeführt.")
            .arg(playlist::kHighestNr),
        QStringLiteral("Playliste"));
}

void tellTableError(Playerlos& w, const std::exception& e, const QString& caption) {
    w.services.dialogs->stopMessage(
        QStringLiteral("Der Befehl wurde abgebrochen:\n%1").arg(QString::fromUtf8(e.what())), caption);
}

void tellDriveKept(Playerlos& w, int kept) {
    if (kept == 0) return;
    w.services.dialogs->stopMessage(
        QStringLiteral("%1 Einträge behalten ihren Ordner: der Ordner auf dem neuen Laufwerk ist "
                       "zu lang oder enthält Zeichen, die die Tabelle nicht speichern kann.")
            .arg(kept),
        QStringLiteral("Speichern"));
}

bool askDriveChange(Playerlos& w, const QString& drive) {
    return w.services.dialogs->askYesNo(QStringLiteral("Laufwerksbuchstaben in ") + drive + QStringLiteral(" ändern"),
                                        QStringLiteral("Speichern"));
}

// The stored folders of the table open under alias move to the drive chosen.
void changeDrive(Playerlos& w, const char* alias, const QString& drive) {
    if (xbase::Table* t = w.tables.area(alias))
        tellDriveKept(w, playlist::changeDrive(*t, drive, qv::mountedDrives()).kept);
}

// The library's folders move to the drive chosen. A mark beside the library tells a start
// after a break that the change was left half done; run again to the same drive, the change
// takes the records that are still on the drive the mark names.
void changeLibraryDrive(Playerlos& w, const QString& drive) {
    xbase::Table* t = w.tables.area(qv::alias::kListe);
    if (!t) return;
    const QVector<qv::Drive> drives = qv::mountedDrives();
    const QString folder = QFileInfo(fromLocal(t->path())).absolutePath();
    QString from = playlist::firstRecordsDrive(*t, drives);
    const auto broken = playlist::readDriveChangeMark(folder);
    if (broken && broken->to == drive && !broken->from.isEmpty()) from = broken->from;
    if (from.isEmpty()) return;
    int err = 0;
    if (!playlist::writeDriveChangeMark(folder, {from, drive}, &err))
        throw xbase::Error(local(playlist::driveChangeMarkPath(folder)),
                           "Der Laufwerkswechsel wurde nicht begonnen: die Datei \"" +
                               local(playlist::driveChangeMarkPath(folder)) +
                               "\" kann nicht angelegt werden: " + xbase::detail::errnoText(err) + ".");
    const int kept = playlist::changeDrive(*t, from, drive, drives).kept;
    w.tables.sync();
    playlist::removeDriveChangeMark(folder);
    tellDriveKept(w, kept);
}

// After a command: the table open under alias stands at its top and its grid shows it.
void showFromTop(Playerlos& w, const char* alias, DataGrid* grid, const QString& caption) {
    try {
        if (xbase::Table* t = w.tables.area(alias)) t->goTop();
        grid->refresh();
    } catch (const std::exception& e) {
        tellTableError(w, e, caption);
    }
}

}  // namespace

// =======================================================================================
// Editing

namespace {

// Runs a command of the playlist's buttons: a table error ends it with a message.
template <class Command>
void playlistCommand(Playerlos& w, Command command) {
    try {
        command();
    } catch (const std::exception& e) {
        tellTableError(w, e, QStringLiteral("Playliste"));
    }
}

// A command that takes the current title of the active left list into the playlist: take
// gets the playlist, selected, the entry and where it came from.
template <class Take>
void takeIntoPlaylist(Playerlos& w, Take take) {
    playlistCommand(w, [&] {
        Title entry;
        const Source source = takeSource(w, &entry);
        if (source == Source::None) return;
        xbase::Table* pl = w.selectPlaylist();
        if (!pl) return;
        take(pl, entry, source);
    });
}

// An entry taken from the library leaves the library's work area selected.
void reselectSource(Playerlos& w, Source source) {
    if (source == Source::Library) w.tables.select(qv::kAreaListe);
}

// The left list that gave the entry moves on to its next row and takes the focus.
void moveOnInSource(Playerlos& w, Source source) {
    DataGrid* grid = source == Source::Library ? w.mp3liste : w.fundliste;
    grid->skipRow();
    grid->refresh();
    grid->takeFocus();
}

// Moves the playlist's current entry one place up or down.
void moveEntry(Playerlos& w, playlist::Outcome (*move)(xbase::Table&)) {
    playlistCommand(w, [&] {
        xbase::Table* pl = w.selectPlaylist();
        if (!pl) return;
        const playlist::Outcome outcome = move(*pl);
        if (outcome == playlist::Outcome::TooHigh) tellNumberTooHigh(w);
        if (outcome != playlist::Outcome::Done) return;
        w.eigeneliste->refresh();
    });
}

}  // namespace

void Playerlos::Button_anhaengen_OnClick() {
    takeIntoPlaylist(*this, [&](xbase::Table* pl, const Title& entry, Source source) {
        const playlist::Outcome outcome = playlist::append(*pl, entry, toTable(playname->text()));
        if (outcome == playlist::Outcome::TooHigh) {
            reselectSource(*this, source);
            tellNumberTooHigh(*this);
            return;
        }
        if (outcome == playlist::Outcome::Done) countPlaylist(*this, *pl);
        reselectSource(*this, source);
        eigeneliste->refresh();
        eigeneliste->takeFocus();
        moveOnInSource(*this, source);
    });
}

void Playerlos::Button_anheangen_OnLButtonDblClk() {
    if (!state.fundlisteAktiv || gefunden.count() < 1) return;
    playlistCommand(*this, [&] {
        xbase::Table* pl = selectPlaylist();
        if (!pl) return;
        const std::string listname = toTable(playname->text());
        bool tooHigh = false;
        for (;;) {
            const Title entry = Title::fromFoundRow(gefunden);
            if (isTitle(gefunden) && playlist::append(*pl, entry, listname) == playlist::Outcome::TooHigh) {
                tooHigh = true;
                break;
            }
            gefunden.skip();
            if (gefunden.eof()) break;
        }
        countPlaylist(*this, *pl);
        eigeneliste->refresh();
        eigeneliste->takeFocus();
        fundliste->refresh();
        fundliste->takeFocus();
        if (tooHigh) tellNumberTooHigh(*this);
    });
}

void Playerlos::CoolMenuItem24_OnClick() { Button_anheangen_OnLButtonDblClk(); }

void Playerlos::Button_einfuegen_OnClick() {
    takeIntoPlaylist(*this, [&](xbase::Table* pl, const Title& entry, Source source) {
        long k = 0;
        // The order file lies in the start folder, where the load attaches it.
        const playlist::OrderFile order{
            local(playlist::existingAnyCase(state.startOrdner, QStringLiteral("playnr.ntx"))),
            qv::playlistIndex().expression};
        const playlist::Outcome outcome = playlist::insertAfterCursor(*pl, entry, toTable(playname->text()), &k,
                                                                      &order);
        if (outcome == playlist::Outcome::Nothing || outcome == playlist::Outcome::TooHigh) {
            reselectSource(*this, source);
            if (outcome == playlist::Outcome::TooHigh) tellNumberTooHigh(*this);
            return;
        }
        countPlaylist(*this, *pl);
        pl->seek(double(k));
        eigeneliste->refresh();
        reselectSource(*this, source);
        moveOnInSource(*this, source);
    });
}

void Playerlos::Button_rechts_raus_OnClick() {
    playlistCommand(*this, [&] {
        xbase::Table* pl = selectPlaylist();
        if (!pl) return;
        const long removed = playlist::removeCurrent(*pl);
        pl->sync();
        countPlaylist(*this, *pl);
        pl->seek(double(removed + 1), true);
        eigeneliste->refresh();
        eigeneliste->takeFocus();
    });
}

void Playerlos::Button_nach_oben_OnClick() { moveEntry(*this, playlist::moveUp); }

void Playerlos::Button_nach_unten_OnClick() { moveEntry(*this, playlist::moveDown); }

// =======================================================================================
// Saved playlists

void Playerlos::Button_playlistespeichern_OnClick() {
    const QString name = playname->text();
    if (name.trimmed().isEmpty()) {
        services.dialogs->alert(QStringLiteral("bitte zuerst einen Dateinamen eingeben"));
        return;
    }
    if (const QString problem = playlist::saveNameProblem(name); !problem.isEmpty()) {
        services.dialogs->stopMessage(problem, QStringLiteral("Speichern"));
        return;
    }
    QDir::setCurrent(state.startOrdner);
    tables.select(qv::kAreaPlayliste);

    QString failure;
    try {
        const QString drive = playlistenlaufwerk->chosenDrive();
        // A tick may have selected another area meanwhile: the playlist by its name.
        if (!drive.isEmpty() && askDriveChange(*this, drive)) changeDrive(*this, qv::alias::kPlayliste, drive);

        const QString target = playlist::existingAnyCase(state.startOrdner, name + ".dbf");
        const bool write = !QFileInfo::exists(target) ||
                           services.dialogs->askYesNo(QStringLiteral("Datei Überschreiben ?"),
                                                      QStringLiteral("Speichern"));
        if (write) {
            if (xbase::Table* pl = tables.area(qv::alias::kPlayliste)) failure = playlist::save(*pl, target);
        }
        if (failure.isEmpty()) tables.sync();
    } catch (const std::exception& e) {
        failure = playlist::notSavedText(QString::fromUtf8(e.what()));
    }
    if (!failure.isEmpty()) services.dialogs->stopMessage(failure, QStringLiteral("Speichern"));

    showFromTop(*this, qv::alias::kPlayliste, eigeneliste, QStringLiteral("Speichern"));
}

namespace {

const QString kLoadCaption = QStringLiteral("Playliste Laden");

// A load that left the working playlist as it was, or could not put the file in its place.
void tellNotLoaded(Playerlos& w, const playlist::LoadResult& loaded) {
    if (loaded.status == playlist::LoadResult::Status::Nothing) return;
    if (loaded.status == playlist::LoadResult::Status::NotReplaced) {
        try {
            loaded.working->goTop();
            w.eigeneliste->refresh();
        } catch (const std::exception& e) {
            tellTableError(w, e, kLoadCaption);
            return;
        }
    }
    w.services.dialogs->stopMessage(loaded.message, kLoadCaption);
}

// The playlist loaded from the file chosen: its count, its name and its first entry.
void showLoaded(Playerlos& w, xbase::Table& pl, const QString& chosen) {
    try {
        w.eigeneliste->refresh();
        countPlaylist(w, pl, QStringLiteral("Stücke: "));
        w.tables.sync();
    } catch (const std::exception& e) {
        tellTableError(w, e, kLoadCaption);
        return;
    }
    w.playname->setText(playlist::nameFromFile(QFileInfo(chosen).fileName()));
    try {
        pl.goTop();
        w.state.abspielposition = int(playlist::currentNr(pl));
        w.eigeneliste->refresh();
    } catch (const std::exception& e) {
        tellTableError(w, e, kLoadCaption);
    }
    w.eigeneliste->takeFocus();
}

}  // namespace

void Playerlos::Button_playlisteladen_OnClick() {
    const QString chosen = services.dialogs->openFile(QString(), state.startOrdner, QString(),
                                                      QStringLiteral("nur eigene Listen (*.dbf)"));
    if (chosen.isEmpty()) return;

    // From the close of the working playlist on no dialog runs until the playlist grid has
    // the focus.
    const playlist::LoadResult loaded = playlist::load(tables, chosen, state.startOrdner, [this] {
        // The grid lets go of the closed table, so that it reads the reopened one afresh.
        eigeneliste->refresh();
        mp3eigeneliste_OnInit();
    });
    if (loaded.status == playlist::LoadResult::Status::Loaded)
        showLoaded(*this, *loaded.working, chosen);
    else
        tellNotLoaded(*this, loaded);
}

// =======================================================================================
// Drive change and copy

void Playerlos::CoolMenuItem18_OnClick() {
    tables.select(qv::kAreaListe);
    const QString drive = playlistenlaufwerk->chosenDrive();
    try {
        if (drive.isEmpty()) {
            services.dialogs->alert(QStringLiteral("bitte zuerst einen Laufwerksbuchstaben auswählen "));
        } else if (askDriveChange(*this, drive)) {
            changeLibraryDrive(*this, drive);
        }
    } catch (const std::exception& e) {
        tellTableError(*this, e, QStringLiteral("Speichern"));
    }
    tables.select(qv::kAreaListe);
    showFromTop(*this, qv::alias::kListe, mp3liste, QStringLiteral("Speichern"));
}

void Playerlos::CoolMenuItem22_OnClick() {
    const QString chosen = services.dialogs->openFile(
        QString(), QDir::currentPath(), QStringLiteral("Verzeichniss Wählen"), QStringLiteral("Alles (*.*)"));
    if (chosen.isEmpty()) return;
    const QString folder = QFileInfo(chosen).absolutePath();

    Timer1->stop();
    // A copy into this folder that was killed left its hidden file behind.
    media::removeCopyLeftovers(local(folder));
    int fellShort = 0;
    QString lastShort;
    int notCreated = 0;  // targets that could not be created, and the system's last reason
    int notCreatedError = 0;
    try {
        tables.select(qv::kAreaPlayliste);
        if (xbase::Table* pl = tables.current()) {
            const uint32_t remembered = pl->eof() ? 0 : pl->recno();
            for (pl->goTop(); !pl->eof(); pl->skip()) {
                const QString name = fromTable(pl->getTrimmed(qv::field::kName));
                const QString source = playlist::joinPath(fromTable(pl->getTrimmed(qv::field::kPfad)), name);
                const QString target = playlist::joinPath(folder, name);
                Panel_status->setText(source + QStringLiteral(" nach ") + target);
                Panel_status->repaint();
                // A name with a folder in it would lead out of the chosen folder.
                if (!playlist::isPlainFileName(name)) continue;
                if (media::sameFile(local(source), local(target))) continue;
                int error = 0;
                const media::CopyResult copied = media::copyFileKeepingTime(local(source), local(target), &error);
                if (copied == media::CopyResult::FellShort) {
                    ++fellShort;
                    lastShort = target;
                } else if (copied == media::CopyResult::TargetNotCreated) {
                    ++notCreated;
                    notCreatedError = error;
                }
            }
            pl->go(remembered);
        }
    } catch (const std::exception& e) {
        Panel_status->setText(QStringLiteral("Kopieren abgebrochen: ") + QString::fromUtf8(e.what()));
    }
    QStringList problems;
    if (fellShort > 0) {
        problems << QStringLiteral(
                        "Nicht genug Platz: %1 Datei(en) nicht vollständig kopiert und entfernt, "
                        "zuletzt %2")
                        .arg(fellShort)
                        .arg(lastShort);
    }
    if (notCreated > 0) {
        problems << QStringLiteral("%1 Datei(en) nicht nach %2 kopiert: %3")
                        .arg(notCreated)
                        .arg(folder, whyNotCreated(notCreatedError));
    }
    if (!problems.isEmpty()) Panel_status->setText(problems.join(QStringLiteral("; ")));
    state.abspielquelle = Abspielquelle::Playliste;
    Timer1->start();
}

// =======================================================================================
// Emptying the lists and the played marks

void Playerlos::rechtsloesch_OnClick() {
    tables.select(qv::kAreaPlayliste);
    try {
        if (services.dialogs->askYesNo(QStringLiteral("Eigene Playliste Löschen ?"), QStringLiteral("Löschen"))) {
            if (xbase::Table* pl = tables.area(qv::alias::kPlayliste)) pl->zap();
            tables.sync();
        }
        if (xbase::Table* pl = tables.area(qv::alias::kPlayliste)) countPlaylist(*this, *pl);
        tables.select(qv::kAreaListe);
        eigeneliste->refresh();
    } catch (const std::exception& e) {
        tables.select(qv::kAreaListe);
        tellTableError(*this, e, QStringLiteral("Löschen"));
    }
    mp3liste->takeFocus();
}

void Playerlos::linksloesch_OnClick() {
    try {
        if (services.dialogs->askYesNo(QStringLiteral("Ganze Liste links natürlich nur die Liste Löschen?"),
                                       QStringLiteral("Löschen"))) {
            tables.select(qv::kAreaListe);
            if (xbase::Table* liste = tables.current()) liste->zap();
            tables.sync();
        }
        if (xbase::Table* liste = tables.area(qv::alias::kListe)) {
            mp3liste->setCaption(QStringLiteral("Gesamt  Stücke: ") + countText(long(liste->countVisible())));
        }
        mp3liste->refresh();
    } catch (const std::exception& e) {
        tellTableError(*this, e, QStringLiteral("Löschen"));
    }
    mp3liste->takeFocus();
}

void Playerlos::markloesch_OnClick() {
    xbase::Table* liste = selectLibrary();
    if (!liste) return;
    try {
        const uint32_t remembered = liste->recno();
        liste->evaluate([](xbase::Table& t) { t.putLogical(qv::field::kIstschon, false); });
        liste->go(remembered);
        liste->sync();
    } catch (const std::exception& e) {
        tellTableError(*this, e, QStringLiteral("Merker Löschen"));
    }
}
