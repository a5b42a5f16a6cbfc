// The drive change of the library's folders and the copy of the playlist's files into a
// chosen folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <sstream>

#include "logic/tabledefs.h"
#include "support/file_limit.h"
#include "support/window_actions.h"
#include "support/window_fixture.h"

namespace {

using qvtest::Record;

// Records what the file dialog was given.
class RecordingDialogs : public qvtest::FakeDialogs {
public:
    QStringList opened;  // "folder|prefilled name|filter" per call
    // Logs each call and then passes it on, so the queued files of FakeDialogs still answer it.
    QString openFile(const QString& caption, const QString& folder, const QString& name,
                     const QString& filter) override {
        opened << folder + "|" + name + "|" + filter;
        return FakeDialogs::openFile(caption, folder, name, filter);
    }
};

// st starts zeroed, so a path that stat cannot reach yields zero fields rather than leftover stack
// data.
struct stat info(const QString& p) {
    struct stat st {};
    stat(QFile::encodeName(p).constData(), &st);
    return st;
}

class PlaylistCopy : public ::testing::Test {
protected:
    qvtest::WindowFixture fx;
    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    Playerlos* w = nullptr;

    // The recording dialogs are installed in the constructor, before any test starts the window,
    // so every dialog call of the command goes through them.
    PlaylistCopy() { fx.fakes.dialogs = dialogs; }

    QString at(const QString& name) const { return QDir(fx.folder()).filePath(name); }

    // A media file with its own bytes and a modification time in the past.
    QString media(const QString& name, const QByteArray& content, time_t mtime = 1300000000) {
        QDir(fx.folder()).mkpath(QFileInfo(at(name)).path());
        QFile f(at(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // utimensat takes the access time and then the modification time; both get mtime, so a
        // copy's kept time can be compared with a known value.
        const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
        utimensat(AT_FDCWD, QFile::encodeName(at(name)).constData(), times, 0);
        return at(name);
    }

    // A missing or unreadable file reads as <fehlt>, so a failed comparison prints a readable
    // marker instead of empty bytes.
    static QByteArray bytes(const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
    }

    void start(const std::vector<Record>& library, const std::vector<Record>& playlist) {
        fx.library(library);
        fx.playlist(playlist);
        w = fx.start();
        ASSERT_TRUE(w && !w->loadFailed());
    }

    // Playlist entry whose PFAD is the named folder under the fixture's directory, so entries can
    // point at files that media() created.
    Record entry(const QString& folder, const std::string& name, long nr) {
        return {{qv::field::kName, name},
                {qv::field::kPfad, at(folder).toStdString()},
                {qv::field::kNr, std::to_string(nr)}};
    }

    void chooseDrive(const QString& root) { qvtest::chooseDrive(w, root); }

    // NAME:PFAD of every library record in record order.
    std::string libraryFolders() {
        xbase::Table& t = *w->tables.area(qv::alias::kListe);
        // The cursor is saved and restored, so listing every record by number does not move the
        // record that later checks read.
        const uint32_t cursor = t.recno();
        std::ostringstream s;
        for (uint32_t r = 1; r <= t.recCount(); ++r) {
            t.go(r);
            s << t.getTrimmed(qv::field::kName) << ':' << t.getTrimmed(qv::field::kPfad) << ' ';
        }
        t.go(cursor);
        return s.str();
    }
};

// ---------------------------------------------------------------------------------------
// Copy

TEST_F(PlaylistCopy, CopiesEveryEntryIntoTheChosenFolderWithItsTime) {
    // a and the q2 b get their own times, to check that each copy keeps its source's modification
    // time.
    media("q1/a.mp3", "aaaa", 1200000000);
    media("q1/b.mp3", "bbbb erstes");
    media("q2/b.mp3", "bbbb zweites", 1250000000);
    // c and d can be reached only through the crafted names below; the test checks that neither
    // gets copied.
    media("q1/c.mp3", "ausserhalb");
    media("q1/sub/d.mp3", "unterordner");
    QDir(fx.folder()).mkpath("ziel/sub");
    start({{{qv::field::kName, "x"}}},
          {entry("q1", "a.mp3", 1), entry("q1", "b.mp3", 2), entry("q1", "fehlt.mp3", 3), entry("q2", "b.mp3", 4),
           // Names from a crafted playlist that would lead out of the chosen folder.
           entry("q1/sub", "../c.mp3", 5), entry("q1", "sub/d.mp3", 6)});
    // The period is kept to check that the command restarts Timer1 with the same period.
    const int period = w->Timer1->period();
    // The playlist cursor is on row 1 and the library area is selected; afterwards the test checks
    // that the cursor is restored while the selected area is not.
    w->eigeneliste->setCurrentRowIndex(1);
    w->tables.select(qv::kAreaListe);
    // The dialog is expected to open in the working directory, so q1 is made current and its
    // canonical path appears in opened.
    QDir::setCurrent(at("q1"));
    dialogs->files = {at("ziel/Verzeichniss Wählen")};

    w->CoolMenuItem22_OnClick();

    EXPECT_EQ(dialogs->opened, QStringList{QDir(at("q1")).canonicalPath() + "|Verzeichniss Wählen|Alles (*.*)"});
    EXPECT_EQ(bytes(at("ziel/a.mp3")), "aaaa");
    EXPECT_EQ(info(at("ziel/a.mp3")).st_mtim.tv_sec, 1200000000);
    // The later entry of the same file name replaces the earlier one's copy.
    EXPECT_EQ(bytes(at("ziel/b.mp3")), "bbbb zweites");
    EXPECT_EQ(info(at("ziel/b.mp3")).st_mtim.tv_sec, 1250000000);
    EXPECT_FALSE(QFile::exists(at("ziel/fehlt.mp3")));
    // ../c.mp3 from q1/sub names q1/c.mp3, and a copy of it would land in ziel's parent; sub/d.mp3
    // would land in ziel/sub, which exists; neither may appear.
    EXPECT_FALSE(QFile::exists(at("c.mp3")));
    EXPECT_FALSE(QFile::exists(at("ziel/sub/d.mp3")));
    // Hidden files are listed as well, so no hidden leftover of the copy may remain in ziel.
    EXPECT_EQ(QDir(at("ziel")).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.mp3", "b.mp3"}));

    // The status bar ends on the last entry's source and target paths, those of sub/d.mp3, though
    // that file was not copied.
    EXPECT_EQ(w->Panel_status->text(), at("q1/sub/d.mp3") + " nach " + at("ziel/sub/d.mp3"));
    EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Playliste);
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->Timer1->period(), period);
    EXPECT_EQ(w->tables.selected(), 2);
    // Record 2 is the row set before the copy, so the playlist cursor is back where it stood after
    // all entries were walked.
    EXPECT_EQ(w->tables.area(qv::alias::kPlayliste)->recno(), 2u);
    // The working directory stays in the chosen target instead of returning to q1.
    EXPECT_EQ(QDir::currentPath(), QDir(at("ziel")).canonicalPath());
    EXPECT_EQ(w->state.startOrdner, fx.folder());
    EXPECT_TRUE(dialogs->asked.isEmpty());
}

// The dialog returns a file inside q1, so the target and source folders are the same; an unchanged
// inode and content show that a.mp3 was neither replaced nor rewritten.
TEST_F(PlaylistCopy, TheTitlesOwnFolderAsTargetLeavesItsFileAlone) {
    const QString a = media("q1/a.mp3", "aaaa");
    const ino_t inode = info(a).st_ino;
    start({}, {entry("q1", "a.mp3", 1)});
    dialogs->files = {at("q1/a.mp3")};
    w->CoolMenuItem22_OnClick();
    EXPECT_EQ(info(a).st_ino, inode);
    EXPECT_EQ(bytes(a), "aaaa");
    EXPECT_EQ(QDir(at("q1")).entryList(QDir::Files | QDir::Hidden), QStringList{"a.mp3"});
}

// With nothing to copy, the status text is left as set, yet the playlist still becomes the play
// source and Timer1 runs.
TEST_F(PlaylistCopy, AnEmptyPlaylistStillBecomesThePlaySource) {
    start({}, {});
    w->Panel_status->setText("vorher");
    QDir(fx.folder()).mkdir("ziel");
    dialogs->files = {at("ziel/x")};
    w->CoolMenuItem22_OnClick();
    EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Playliste);
    EXPECT_EQ(w->Panel_status->text(), "vorher");
    EXPECT_TRUE(w->Timer1->isActive());
}

TEST_F(PlaylistCopy, CancelChangesNothing) {
    media("q1/a.mp3", "aaaa");
    start({}, {entry("q1", "a.mp3", 1)});
    w->Panel_status->setText("vorher");
    w->state.abspielquelle = Abspielquelle::Liste;
    w->tables.select(qv::kAreaListe);
    // An empty path is what the dialog returns on cancel; everything set above must stay as it
    // was.
    dialogs->files = {QString()};
    w->CoolMenuItem22_OnClick();
    EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Liste);
    EXPECT_EQ(w->Panel_status->text(), "vorher");
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->tables.selected(), 1);
    EXPECT_EQ(w->state.startOrdner, fx.folder());
}

// A full disk: the file that does not fit is removed and the status bar says so; the next
// entry is copied all the same.
TEST_F(PlaylistCopy, AFileThatDoesNotFitIsRemovedAndReported) {
    // 2 << 20 bytes is twice the 1 << 20 limit set below, so gross.mp3 cannot be written in full
    // while klein.mp3 fits.
    media("q1/gross.mp3", QByteArray(2 << 20, 'g'));
    media("q1/klein.mp3", "klein");
    QDir(fx.folder()).mkdir("ziel");
    start({}, {entry("q1", "gross.mp3", 1), entry("q1", "klein.mp3", 2)});
    dialogs->files = {at("ziel/x")};
    {
        // The limit lasts only for the block around the command, so the checks below read files
        // without it.
        qvtest::FileSizeLimit limit(1 << 20);
        w->CoolMenuItem22_OnClick();
    }
    // Only klein.mp3 is there: the partly written gross.mp3 was removed and the next entry was
    // still copied.
    EXPECT_EQ(QDir(at("ziel")).entryList(QDir::Files | QDir::Hidden), QStringList{"klein.mp3"});
    EXPECT_TRUE(w->Panel_status->text().contains("Nicht genug Platz")) << w->Panel_status->text().toStdString();
    EXPECT_TRUE(w->Panel_status->text().contains(at("ziel/gross.mp3")));
    EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Playliste);
    EXPECT_TRUE(w->Timer1->isActive());
}

// What a killed copy left in the target folder goes at the next copy into it: the hidden
// files named as a copy names them, and nothing else (not one a running copy holds, not a
// folder, not a saved playlist, not the leftovers of another folder).
TEST_F(PlaylistCopy, TheNextCopyRemovesOnlyTheLeftoversOfKilledCopiesThere) {
    media("q1/a.mp3", "aaaa");
    QDir(fx.folder()).mkpath("ziel/.qvkopie-Ordner");
    // Each name in own is .qvkopie- followed by six letters or digits; each name in others breaks
    // that pattern by length, a suffix, a missing dot, a dash, the letter case of the prefix or
    // text in front, except .qvkopie-Gehalt, which fits but is locked below.
    const QStringList own = {".qvkopie-AbC123", ".qvkopie-000000", ".qvkopie-zzzzzz"};
    const QStringList others = {".qvkopie-AbC12",      ".qvkopie-AbC1234", ".qvkopie-AbC123.mp3",
                                "qvkopie-AbC123",      ".qvkopie-AbC12-",  ".QVKOPIE-AbC123",
                                ".qvkopie-AbC123.dbf", ".qvkopie-Gehalt",  "a.mp3.qvkopie-AbC123"};
    for (const QString& f : own + others) media("ziel/" + f, "teil");
    // The same name in q2 checks that only the chosen target folder is cleaned.
    media("q2/.qvkopie-AbC123", "anderer Ordner");
    // A copy running now in another process holds its hidden file.
    const int held = ::open(QFile::encodeName(at("ziel/.qvkopie-Gehalt")).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    // The non-blocking lock must succeed, so the file is really held while the command runs; the
    // close after the command releases the lock.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    start({}, {entry("q1", "a.mp3", 1)});
    dialogs->files = {at("ziel/x")};

    w->CoolMenuItem22_OnClick();
    ::close(held);

    for (const QString& f : own) EXPECT_FALSE(QFile::exists(at("ziel/" + f))) << f.toStdString();
    for (const QString& f : others) EXPECT_TRUE(QFile::exists(at("ziel/" + f))) << f.toStdString();
    EXPECT_TRUE(QFileInfo(at("ziel/.qvkopie-Ordner")).isDir());
    EXPECT_TRUE(QFile::exists(at("q2/.qvkopie-AbC123")));
    EXPECT_EQ(bytes(at("ziel/a.mp3")), "aaaa");
    EXPECT_TRUE(dialogs->asked.isEmpty());
}

// ---------------------------------------------------------------------------------------
// Drive change of the library

TEST_F(PlaylistCopy, DriveChangeMovesTheRecordsOnTheFirstRecordsDrive) {
    // The drive taken from the first record decides which paths change; d's /mnt/alt2/y starts
    // with the text /mnt/alt but not with that folder, so d never moves.
    const std::vector<Record> library = {
        {{qv::field::kName, "a"}, {qv::field::kPfad, "/mnt/alt/musik"}, {qv::field::kTitel, "3"}},
        {{qv::field::kName, "b"}, {qv::field::kPfad, "/mnt/anders/x"}, {qv::field::kTitel, "1"}},
        {{qv::field::kName, "c"}, {qv::field::kPfad, "/mnt/alt"}, {qv::field::kTitel, "4"}},
        {{qv::field::kName, "d"}, {qv::field::kPfad, "/mnt/alt2/y"}, {qv::field::kTitel, "2"}},
    };
    // Expected when a is first: a's drive /mnt/alt becomes /mnt/neu for every path on that folder,
    // including c's path, which equals it.
    const std::string moved = "a:/mnt/neu/musik b:/mnt/anders/x c:/mnt/neu d:/mnt/alt2/y ";
    const struct {
        int order;  // controlling order of the library: the first record decides the drive
        std::string after;
    } cases[] = {
        {1, moved},
        {2, moved},  // `pfad`, whose keys the change moves
        {7, moved},  // `such`, likewise
        {3, "a:/mnt/alt/musik b:/mnt/neu/x c:/mnt/alt d:/mnt/alt2/y "},
    };
    // In the last case b comes first, so /mnt/anders is the drive replaced and only b moves.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        // Resetting the window before start() makes each case load the tables again, so no case
        // sees the previous case's changes.
        fx.window.reset();
        // The load attaches index files that exist; the last case's would not fit.
        for (const QString& ntx : QDir(fx.folder()).entryList({"*.ntx"})) QFile::remove(at(ntx));
        start(library, {{{qv::field::kName, "p"}, {qv::field::kPfad, "/mnt/alt/musik"}, {qv::field::kNr, "1"}}});
        w->gefunden.append();
        w->gefunden.set(qv::field::kPfad, "/mnt/alt/musik");
        w->tables.area(qv::alias::kListe)->setOrder(c.order);
        // The library cursor is put on its last record, so the test sees the command return to the
        // first record in the chosen order.
        w->tables.area(qv::alias::kListe)->goBottom();
        chooseDrive("/mnt/neu");
        // Questions from choosing the drive are cleared, so asked holds only the command's own
        // question.
        dialogs->asked.clear();
        dialogs->answers = {true};
        w->tables.select(qv::kAreaPlayliste);

        w->CoolMenuItem18_OnClick();

        EXPECT_EQ(dialogs->asked, QStringList{"Laufwerksbuchstaben in /mnt/neu ändern"});
        EXPECT_EQ(dialogs->captions.last(), "Speichern");
        EXPECT_EQ(libraryFolders(), c.after);
        EXPECT_EQ(w->tables.selected(), 1);
        xbase::Table& liste = *w->tables.area(qv::alias::kListe);
        // recno being equal before and after goTop shows that the library ends on its first record
        // in the current order.
        const uint32_t first = liste.recno();
        liste.goTop();
        EXPECT_EQ(liste.recno(), first);
        EXPECT_EQ(w->mp3liste->currentRowIndex(), 0);
        // The playlist and the found list keep the old folders.
        EXPECT_EQ(w->tables.area(qv::alias::kPlayliste)->getTrimmed(qv::field::kPfad), "/mnt/alt/musik");
        EXPECT_EQ(w->gefunden.get(qv::field::kPfad), "/mnt/alt/musik");
    }
}

// Without a drive the command only asks for one; after a drive is chosen and the answer is no, the
// paths stay too; both times the library ends on a, the first in order name, though it stood on
// the last record.
TEST_F(PlaylistCopy, DriveChangeWithoutADriveOrAfterNo) {
    const std::vector<Record> library = {{{qv::field::kName, "b"}, {qv::field::kPfad, "/mnt/alt/x"}},
                                         {{qv::field::kName, "a"}, {qv::field::kPfad, "/mnt/alt/y"}}};
    const std::string unchanged = "b:/mnt/alt/x a:/mnt/alt/y ";
    start(library, {});

    w->tables.area(qv::alias::kListe)->goBottom();
    w->tables.select(qv::kAreaPlayliste);
    w->CoolMenuItem18_OnClick();
    EXPECT_EQ(dialogs->asked, QStringList{"bitte zuerst einen Laufwerksbuchstaben auswählen "});
    EXPECT_EQ(libraryFolders(), unchanged);
    EXPECT_EQ(w->tables.selected(), 1);
    EXPECT_EQ(w->tables.area(qv::alias::kListe)->getTrimmed(qv::field::kName), "a");  // the first in order `name`

    chooseDrive("/mnt/neu");
    w->tables.area(qv::alias::kListe)->goBottom();
    dialogs->asked.clear();
    dialogs->answers = {false};
    w->CoolMenuItem18_OnClick();
    EXPECT_EQ(dialogs->asked, QStringList{"Laufwerksbuchstaben in /mnt/neu ändern"});
    EXPECT_EQ(libraryFolders(), unchanged);
    EXPECT_EQ(w->tables.area(qv::alias::kListe)->getTrimmed(qv::field::kName), "a");
}

// An empty library still gets the one confirmation question and gains no record.
TEST_F(PlaylistCopy, DriveChangeOfAnEmptyLibrary) {
    start({}, {});
    chooseDrive("/mnt/neu");
    dialogs->answers = {true};
    w->CoolMenuItem18_OnClick();
    EXPECT_EQ(w->tables.area(qv::alias::kListe)->countVisible(), 0u);
    EXPECT_EQ(dialogs->asked.size(), 1);
}

}  // namespace
