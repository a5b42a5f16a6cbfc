// Every dialog of the main window once, with exactly what it is given: title, text and
// buttons of the message boxes; title, start folder, pre-filled name and filter of the file
// dialogs. The user reads these texts, so they are checked to the letter.
#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

#include "support/window_actions.h"
#include "support/window_fixture.h"

namespace {

using R = qvtest::DialogRequest;

// The folders a file dialog may open in; the scene makes them absolute.
const QString kStart = QStringLiteral("<start>");
const QString kElsewhere = QStringLiteral("<elsewhere>");

// A started window whose current folder is not the start folder, so that a dialog that
// opens in the start folder and one that opens in the current folder tell apart. The current
// folder holds a song and a film to import; the start folder a saved playlist "abend".
struct Scene {
    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;
    QString start;
    QString elsewhere;

    Scene() {
        fx.library({{{qv::field::kName, "a.mp3"}, {qv::field::kPfad, "/musik"}}});
        qvtest::writeTable(fx.path("abend.dbf"), qv::playlistFields(), {});
        w = fx.start();
        w->Timer1->stop();
        start = QDir(fx.folder()).canonicalPath();
        elsewhere = start + "/anderswo";
        QDir().mkpath(elsewhere);
        for (const char* name : {"b.mp3", "f.avi"}) {
            QFile f(QDir(elsewhere).filePath(name));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << name;
        }
        QDir::setCurrent(elsewhere);
    }
    // The user's choice in the next file dialog: a name in the current folder ("" cancels).
    void choose(const QString& name) { fx.fakes.dialogs->files = {name.isEmpty() ? name : elsewhere + "/" + name}; }
    // A request as the window gives it, its file dialog's folder made absolute.
    R absolute(R r) const {
        if (r.kind == R::Kind::OpenFile) r.folder = r.folder == kStart ? start : elsewhere;
        return r;
    }
};

// What the user does; every question is answered No.
using Act = std::function<void(Scene&)>;
Act menu(const char* item) {
    return [item](Scene& s) { s.w->menuItem(item)->trigger(); };
}
Act saveAs(const char* name) {
    return [name](Scene& s) {
        s.w->playname->setText(name);
        s.w->Button_playlistespeichern->click();
    };
}
Act withDrive(Act act) {
    return [act](Scene& s) {
        qvtest::chooseDrive(s.w, "/mnt/stick");
        act(s);
    };
}
const Act kClose = [](Scene& s) { s.w->close(); };
const Act kLoad = [](Scene& s) { s.w->Button_playlisteladen->click(); };

const QString kDriveQuestion = QStringLiteral("Laufwerksbuchstaben in /mnt/stick ändern");
const QString kAbout = QStringLiteral(
    "QV Player - der MP3 Player von QV Soft\nhast du Vorschläge\nmelde dich unter\ninfo@qvplayer.example");

struct Case {
    const char* what;
    Act act;
    QString choice;  // the name chosen in the file dialog, "" to cancel it
    std::vector<R> expected;
};

const Case kCases[] = {
    {"close question", kClose, "", {R::question("QV Player Beenden ?", "Ende")}},
    {"about box", menu("ueber"), "", {R::alert(kAbout)}},
    {"save without a name", saveAs("  "), "", {R::alert("bitte zuerst einen Dateinamen eingeben")}},
    {"save over a saved playlist with a drive chosen",
     withDrive(saveAs("abend")),
     "",
     {R::question(kDriveQuestion, "Speichern"), R::question("Datei Überschreiben ?", "Speichern")}},
    {"load a saved playlist", kLoad, "", {R::openFile("", kStart, "", "nur eigene Listen (*.dbf)")}},
    {"drive change without a drive",
     menu("CoolMenuItem18"),
     "",
     {R::alert("bitte zuerst einen Laufwerksbuchstaben auswählen ")}},
    {"drive change", withDrive(menu("CoolMenuItem18")), "", {R::question(kDriveQuestion, "Speichern")}},
    {"playlist copy", menu("CoolMenuItem22"), "", {R::openFile("", kElsewhere, "Verzeichniss Wählen", "Alles (*.*)")}},
    {"empty the playlist", menu("rechtsloesch"), "", {R::question("Eigene Playliste Löschen ?", "Löschen")}},
    {"empty the library",
     menu("linksloesch"),
     "",
     {R::question("Ganze Liste links natürlich nur die Liste Löschen?", "Löschen")}},
    {"MP3 import",
     menu("mp3import"),
     "MP3 Verzeichniss",
     {R::openFile("", kElsewhere, "MP3 Verzeichniss", "Verzeichniss (*. )"),
      R::stop("         1 Stücke Importiert", "")}},
    {"film import",
     menu("filmimport"),
     "Film Verzeichniss",
     {R::openFile("", kElsewhere, "Film Verzeichniss", "Verzeichniss (*. )"),
      R::stop("         1 Filme Importiert", "")}},
    // The single file's box counts the whole library: a.mp3 and the new b.mp3.
    {"single-file import",
     menu("datenimport"),
     "b.mp3",
     {R::openFile("", kElsewhere, "Einzelne Datei", "Alles (*.*)"), R::stop("         2 Stücke Importiert", "")}},
};

TEST(DialogTexts, EachDialogGetsItsTitleTextButtonsFolderNameAndFilter) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Scene s;
        ASSERT_FALSE(s.w->loadFailed());
        s.choose(c.choice);
        c.act(s);
        std::vector<R> expected;
        for (const R& r : c.expected) expected.push_back(s.absolute(r));
        EXPECT_EQ(s.fx.fakes.dialogs->requests, expected);
    }
}

}  // namespace
