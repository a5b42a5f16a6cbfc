// The window as a whole: construction with its components, the load that opens the tables,
// activation, the close question, destruction and the about box.
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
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
#include "logic/startup_load.h"
#include "logic/tabledefs.h"
#include "ui/window_frame.h"
#include "xbase/cp1252.h"

namespace {

// What the window shows on the load's way: the counts in the grids' captions, the default
// picture of the start folder, and the grids' first rows.
startup::LoadView loadView(Playerlos& w, const QString& start) {
    startup::LoadView view;
    view.libraryOpened = [&w, start](xbase::Table& liste) {
        w.mp3liste->setCaption("Gesamt  Stücke: " + Playerlos::countText(long(liste.countVisible())));
        w.showPicture(QDir(start).filePath("qv.bmp"));
        // The grids are bound once their tables are open, on their first record, which the
        // grid finds at once; they follow a table opened again.
        liste.goTop();
        w.mp3liste->bindTable(&w.tables, qv::alias::kListe);
    };
    view.playlistOpened = [&w](xbase::Table& playliste) {
        w.eigeneliste->bindTable(&w.tables, qv::alias::kPlayliste);
        w.eigeneliste->setCaption("Playlisten Stücke: " + Playerlos::countText(long(playliste.countVisible())));
    };
    view.firstReads = [&w] {
        w.mp3liste->refresh();
        w.eigeneliste->refresh();
    };
    return view;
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

    state.startOrdner = start;
    state.fundlisteAktiv = false;
    state.abspielposition = 0;
    state.abspielquelle = Abspielquelle::Keine;
    state.coverindex = 1;
    state.covertakt = 0;
    state.genreNamen = qv::genreNames();
    // The table components open from the program's folder.
    mp3daten_OnInit();
    mp3eigeneliste_OnInit();

    const startup::StartupReport report = startup::loadLibrary(tables, {start, services.programFolder},
                                                               loadView(*this, start));
    if (report.settings) {
        state.coverliste.clear();
        Timer1->setPeriod(leadingNumber(report.settings->timer));
        state.mitCover = report.settings->withCovers;
        state.mitBedienung = report.settings->withKeys;
    }
    if (report.messageLine) anzeige->showWhole(*report.messageLine);
    if (report.failure) {
        failLoad(report.failure->file, report.failure->action, report.failure->reason);
        return;
    }

    tables.select(qv::kAreaListe);
    Timer1->start();
    mp3liste->takeFocus();
    if (const QStringList notes = report.notes(); !notes.isEmpty())
        services.dialogs->alert(notes.join(QStringLiteral("\n\n")), QStringLiteral("QV Player"));
}

void Playerlos::failLoad(const QString& file, const QString& action, const QString& reason) {
    const QString name = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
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
    xbase::Table* param = tables.area(qv::alias::kParam);
    if (!param) return;
    Timer1->setPeriod(leadingNumber(param->getRaw(qv::field::kTimer)));
    state.mitCover = param->getRaw(qv::field::kMitjpg).substr(0, 1) == "1";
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
