// Saving the working playlist under a name and loading a saved playlist back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <sstream>

#include "support/window_actions.h"
#include "support/window_fixture.h"
#include "logic/tabledefs.h"

namespace {

using qvtest::Record;

// Each entry fills every field that a saved playlist keeps, so that a check after saving or
// loading can tell whether the field came through. NR goes in as decimal text, LISTNAME is always
// "alt", GENRE is always "Pop", and the title, artist and album are the name with a prefix ("T ",
// "I ", "A ").
Record entry(const std::string& name, const std::string& pfad, long nr) {
    return {{qv::field::kName, name},         {qv::field::kPfad, pfad},         {qv::field::kNr, std::to_string(nr)},
            {qv::field::kListname, "alt"},    {qv::field::kTitel, "T " + name}, {qv::field::kInterpret, "I " + name},
            {qv::field::kAlbum, "A " + name}, {qv::field::kGenre, "Pop"}};
}

// A file that cannot be opened reads as an empty array, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The records of a table file as an independent reader sees them, in file order.
QJsonArray readWithDbfread(const QString& path) {
    // The file is read by Python's dbfread rather than by the program's own table code. Decoding
    // in Windows-1252 with strict errors makes the run fail on any byte that code page cannot
    // decode. The script prints one JSON object: the fields as "NAME:C100" (name, type letter,
    // length) and the records as name-to-value maps.
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c",
             "import sys, json, dbfread\n"
             "t = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')\n"
             "print(json.dumps({'fields': [f.name + ':' + f.type + str(f.length) for f in t.fields],\n"
             "                  'records': [dict(r) for r in t]}, default=str))\n",
             path});
    // Waits at most 30 seconds; a run that has not finished by then fails the exit-code check
    // below.
    p.waitForFinished(30000);
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput());
    // On failure, dbfread's error output is shown with the failed expectation.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Element 0 holds the field list and element 1 the records, which is how the callers index the
    // result.
    QJsonArray out;
    out.append(doc.object().value("fields"));
    out.append(doc.object().value("records"));
    return out;
}

// Each test builds its own window over a fresh library and playlist by calling start, then works
// it only through the button handlers and the fake dialogs.
class SavedPlaylist : public ::testing::Test {
protected:
    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;

    // The library always holds the single entry a.mp3 in /musik, which the append step in the
    // first test adds to the playlist. Timer1 is stopped before any step of the test runs.
    void start(const std::vector<Record>& pl) {
        fx.library({{{qv::field::kName, "a.mp3"}, {qv::field::kPfad, "/musik"}}});
        fx.playlist(pl);
        w = fx.start();
        ASSERT_TRUE(w && !w->loadFailed());
        w->Timer1->stop();
    }

    // The playlist table is reached through its alias, so pl() and picture() read whatever the
    // window has open under that alias, including after a load replaced it.
    xbase::Table& pl() { return *w->tables.area(qv::alias::kPlayliste); }

    // "name:NR:PFAD" of every entry in playlist order.
    std::string picture() {
        xbase::Table& t = pl();
        std::ostringstream s;
        // NR is cast to long so that it prints as a whole number. Each entry ends with a space, so
        // an empty playlist gives "" and three entries end in "... ".
        qvtest::eachRecord(t, [&] {
            s << t.getTrimmed(qv::field::kName) << ':' << long(t.getNumber(qv::field::kNr)) << ':'
              << t.getTrimmed(qv::field::kPfad) << ' ';
        });
        return s.str();
    }

    void chooseDrive(const QString& root) { qvtest::chooseDrive(w, root); }

    // Paths in the start folder, where the program's own tables and the saved playlists lie.
    QString inStart(const QString& name) const { return QDir(fx.folder()).filePath(name); }
    // Hidden files are listed too and sorted by name, so comparing two lists also catches a hidden
    // .qv file left beside the tables.
    QStringList filesInStart() const { return QDir(fx.folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // The save reads its name from the playname field, so the name is set there before the button
    // handler runs.
    void save(const QString& name) {
        w->playname->setText(name);
        w->Button_playlistespeichern_OnClick();
    }
    // The fake open dialog returns exactly this file. A null QString is what the cancelling test
    // passes.
    void load(const QString& file) {
        fx.fakes.dialogs->files = {file};
        w->Button_playlisteladen_OnClick();
    }
};

// ---------------------------------------------------------------------------------------
// Save

TEST_F(SavedPlaylist, SaveWritesTheEntriesInPlayOrderAndLoadBringsThemBack) {
    // File order differs from play order; "Für" is stored in Windows-1252.
    start({entry("c.mp3", "/m/c", 3), entry("F\xFCr.mp3", "/m/\xE4", 1), entry("b.mp3", "/m/b", 2)});
    // Row index 2 is the third row, not the first, so the check after saving shows that the save
    // moves back to the first entry.
    w->eigeneliste->setCurrentRowIndex(2);
    // Starting from the temp folder shows that the save changes the working folder to the start
    // folder, as checked next.
    QDir::setCurrent(QDir::tempPath());
    save("Abend");

    // Compared in canonical form, as the start folder may be reached through a symbolic link.
    EXPECT_EQ(QDir::currentPath(), QDir(fx.folder()).canonicalPath());
    EXPECT_EQ(w->tables.selected(), qv::kAreaPlayliste);
    EXPECT_EQ(pl().getTrimmed(qv::field::kName), "F\xFCr.mp3");  // back on the first entry
    EXPECT_TRUE(fx.fakes.dialogs->asked.isEmpty());

    // The saved file must be readable by other users, not only by its owner.
    EXPECT_TRUE(QFile::permissions(inStart("Abend.dbf")) & QFileDevice::ReadOther);
    const QJsonArray read = readWithDbfread(inStart("Abend.dbf"));
    const QJsonArray fields = read[0].toArray();
    QStringList names;
    for (const auto& f : fields) names << f.toString();
    // Nine fields in this order, with their types and lengths; DATUM is a date of eight
    // characters.
    EXPECT_EQ(names.join(' '),
              "NAME:C100 PFAD:C230 LISTNAME:C30 GENRE:C20 NR:N5 TITEL:C30 INTERPRET:C30 ALBUM:C30 DATUM:D8");
    const QJsonArray records = read[1].toArray();
    ASSERT_EQ(records.size(), 3);
    // dbfread decoded the stored byte 0xFC as Windows-1252 and got "ü". Record 0 is the entry with
    // NR 1, which was the second record of the working table, so the file is in play order.
    EXPECT_EQ(records[0].toObject()[qv::field::kName].toString(), QString::fromUtf8("Für.mp3"));
    EXPECT_EQ(records[0].toObject()[qv::field::kPfad].toString(), QString::fromUtf8("/m/ä"));
    EXPECT_EQ(records[0].toObject()[qv::field::kNr].toInt(), 1);
    EXPECT_EQ(records[1].toObject()[qv::field::kName].toString(), "b.mp3");
    EXPECT_EQ(records[2].toObject()[qv::field::kName].toString(), "c.mp3");
    EXPECT_EQ(records[2].toObject()[qv::field::kListname].toString(), "alt");
    EXPECT_EQ(records[2].toObject()[qv::field::kTitel].toString(), "T c.mp3");

    // Empty the working playlist, then load the saved one back.
    fx.fakes.dialogs->answers = {true};
    // The fake answer true confirms the question of the delete. The play position is then set to
    // 77, a value the load must overwrite.
    w->rechtsloesch_OnClick();
    w->playname->clear();
    w->state.abspielposition = 77;
    w->state.abspielquelle = Abspielquelle::Liste;
    // The load replaces playliste.DBF, and the permissions of the replaced file must be those of
    // the old one.
    const auto rights = QFile::permissions(inStart("playliste.DBF"));
    load(inStart("Abend.dbf"));
    EXPECT_EQ(QFile::permissions(inStart("playliste.DBF")), rights);

    EXPECT_EQ(picture(), "F\xFCr.mp3:1:/m/\xE4 b.mp3:2:/m/b c.mp3:3:/m/c ");
    EXPECT_EQ(w->playname->text(), "Abend");
    // The caption after a load reads "Stücke: ", while the caption at start reads "Playlisten
    // Stücke: " (see the cancelling test).
    EXPECT_EQ(w->eigeneliste->caption(), "Stücke: " + Playerlos::countText(3));
    // The play position is the NR of the first entry of the loaded playlist, which here is 1.
    EXPECT_EQ(w->state.abspielposition, 1);
    EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Liste);
    EXPECT_EQ(w->tables.selected(), qv::kAreaPlayliste);
    EXPECT_EQ(pl().getTrimmed(qv::field::kName), "F\xFCr.mp3");
    EXPECT_EQ(pl().getTrimmed(qv::field::kTitel), "T F\xFCr.mp3");
    EXPECT_EQ(w->Button_nach_oben->isVisible(), true);  // the playlist grid got the focus
    // The reloaded playlist is ordered by NR again and takes new entries.
    w->mp3liste->takeFocus();
    // The appended library entry gets NR 4, one past the highest loaded NR, and goes last.
    w->Button_anhaengen_OnClick();
    EXPECT_EQ(picture(), "F\xFCr.mp3:1:/m/\xE4 b.mp3:2:/m/b c.mp3:3:/m/c a.mp3:4:/musik ");
}

TEST_F(SavedPlaylist, SavingAnEmptyPlaylistWritesAnEmptyFile) {
    start({});
    save("leer");
    // Element 1 is the record list, so this checks that the file is a valid table with no records.
    EXPECT_EQ(readWithDbfread(inStart("leer.dbf"))[1].toArray().size(), 0);
}

TEST_F(SavedPlaylist, ABlankNameIsAskedFor) {
    start({entry("a.mp3", "/m", 1)});
    const QStringList before = filesInStart();
    QDir::setCurrent(QDir::tempPath());
    w->tables.select(qv::kAreaListe);
    // A null name and a name of only spaces both get the same single message.
    for (const QString& name : {QString(), QString("   ")}) {
        fx.fakes.dialogs->asked.clear();
        save(name);
        EXPECT_EQ(fx.fakes.dialogs->asked, QStringList{"bitte zuerst einen Dateinamen eingeben"});
    }
    // Nothing was written, the working folder stayed the temp folder, and the selected table area
    // did not change.
    EXPECT_EQ(filesInStart(), before);
    EXPECT_EQ(QDir::currentPath(), QDir(QDir::tempPath()).canonicalPath());
    EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
}

// A name that is no plain file name, or the name of one of the program's own tables, is
// refused: nothing is written anywhere.
TEST_F(SavedPlaylist, NamesThatCannotBeSavedAreRefused) {
    start({entry("a.mp3", "/m", 1)});
    QDir(fx.folder()).mkdir("sub");
    const QByteArray param = readAll(inStart("param.DBF"));
    const QStringList before = filesInStart();
    // These are names with a folder part, ".", "..", a backslash, and the program's own table
    // names in any letter case. Each must give exactly one message under the caption "Speichern".
    for (const QString name : {"sub/x", "../x", "..", ".", "a\\b", "liste", "PlayListe", "PARAM"}) {
        fx.fakes.dialogs->asked.clear();
        save(name);
        ASSERT_EQ(fx.fakes.dialogs->asked.size(), 1) << name.toStdString();
        EXPECT_EQ(fx.fakes.dialogs->captions.last(), "Speichern");
    }
    EXPECT_EQ(filesInStart(), before);
    EXPECT_TRUE(QDir(inStart("sub")).isEmpty());
    // "../x" must not have written beside the start folder either.
    EXPECT_FALSE(QFile::exists(QDir(fx.folder()).filePath("../x.dbf")));
    // The name "PARAM" must not have touched the program's parameter table, byte for byte.
    EXPECT_EQ(readAll(inStart("param.DBF")), param);
}

TEST_F(SavedPlaylist, AnExistingFileIsReplacedOnlyAfterYes) {
    start({entry("a.mp3", "/m", 1)});
    QFile old(inStart("Rock.dbf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alter Inhalt");
    old.close();

    // Answers are taken in order: false refuses the overwrite question, so the old content stays;
    // the second save then gets true.
    fx.fakes.dialogs->answers = {false};
    save("Rock");
    EXPECT_EQ(fx.fakes.dialogs->asked, QStringList{"Datei Überschreiben ?"});
    EXPECT_EQ(fx.fakes.dialogs->captions, QStringList{"Speichern"});
    EXPECT_EQ(readAll(inStart("Rock.dbf")), "alter Inhalt");

    fx.fakes.dialogs->answers = {true};
    save("Rock");
    EXPECT_EQ(readWithDbfread(inStart("Rock.dbf"))[1].toArray().size(), 1);
}

TEST_F(SavedPlaylist, AFileOfTheSameNameInOtherLetterCaseIsTheOneReplaced) {
    start({entry("a.mp3", "/m", 1)});
    QFile old(inStart("ROCK.DBF"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
    old.close();
    fx.fakes.dialogs->answers = {true};
    // The question comes, and the existing ROCK.DBF is the file replaced, not a second file
    // rock.dbf beside it.
    save("rock");
    EXPECT_EQ(fx.fakes.dialogs->asked, QStringList{"Datei Überschreiben ?"});
    EXPECT_FALSE(QFile::exists(inStart("rock.dbf")));
    EXPECT_EQ(readWithDbfread(inStart("ROCK.DBF"))[1].toArray().size(), 1);
    // No leftover of the write beside it.
    for (const QString& f : filesInStart()) EXPECT_FALSE(f.startsWith(".qv")) << f.toStdString();
}

// ---------------------------------------------------------------------------------------
// The drive question of the save

TEST_F(SavedPlaylist, DriveRewriteBeforeSaving) {
    // Each case sets whether a new drive is chosen, the fake answers in order (drive question
    // first, then overwrite question), the questions expected, the playlist expected afterwards,
    // and whether mix.dbf gets content.
    struct Case {
        const char* what;
        bool chooseDrive;
        std::deque<bool> answers;  // drive question, overwrite question
        QStringList asked;
        std::string after;  // the working playlist afterwards
        bool fileWritten;
    };
    // Only paths that begin with /mnt/alt are rewritten to /mnt/neu; /mnt/anders/x stays in both
    // pictures.
    const std::string unchanged = "a:1:/mnt/alt/musik b:2:/mnt/anders/x c:3:/mnt/alt ";
    const std::string moved = "a:1:/mnt/neu/musik b:2:/mnt/anders/x c:3:/mnt/neu ";
    const Case cases[] = {
        {"no drive chosen", false, {}, {}, unchanged, true},
        {"Yes", true, {true}, {"Laufwerksbuchstaben in /mnt/neu ändern"}, moved, true},
        {"No", true, {false}, {"Laufwerksbuchstaben in /mnt/neu ändern"}, unchanged, true},
        {"Yes, then No to overwriting",
         true,
         {true, false},
         {"Laufwerksbuchstaben in /mnt/neu ändern", "Datei Überschreiben ?"},
         moved,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh window and without mix.dbf, so no case sees the state of
        // the one before.
        fx.window.reset();
        QFile::remove(inStart("mix.dbf"));
        start({entry("a", "/mnt/alt/musik", 1), entry("b", "/mnt/anders/x", 2), entry("c", "/mnt/alt", 3)});
        if (c.chooseDrive) chooseDrive("/mnt/neu");
        // An empty mix.dbf makes the save ask the overwrite question. After No it keeps size 0,
        // which is why the check compares size > 0.
        if (!c.fileWritten) QFile(inStart("mix.dbf")).open(QIODevice::WriteOnly);
        fx.fakes.dialogs->asked.clear();
        fx.fakes.dialogs->answers = c.answers;
        save("mix");
        EXPECT_EQ(fx.fakes.dialogs->asked, c.asked);
        EXPECT_EQ(picture(), c.after);
        EXPECT_EQ(QFileInfo(inStart("mix.dbf")).size() > 0, c.fileWritten);
        if (c.fileWritten) {
            const QJsonArray records = readWithDbfread(inStart("mix.dbf"))[1].toArray();
            ASSERT_EQ(records.size(), 3);
            // Every picture starts with "a:1:" (4 characters), so the text up to the first space
            // is the first entry's path. For the moved picture the first space is at index 18, and
            // substr(4, 14) gives "/mnt/neu/musik".
            EXPECT_EQ(records[0].toObject()[qv::field::kPfad].toString().toStdString(),
                      c.after.substr(4, c.after.find(' ') - 4));
        }
    }
}

TEST_F(SavedPlaylist, ADriveThatTheTableCannotHoldLeavesTheFoldersAsTheyWere) {
    start({entry("a", "/mnt/alt/musik", 1)});
    // The characters of this path are not in Windows-1252, the encoding the saved table is read
    // in.
    chooseDrive(QString::fromUtf8("/mnt/音楽"));
    fx.fakes.dialogs->answers = {true};
    save("mix");
    EXPECT_EQ(picture(), "a:1:/mnt/alt/musik ");
    // After the Yes, the rewrite is refused with a message and the paths stay as they were.
    EXPECT_EQ(fx.fakes.dialogs->asked.size(), 2);  // the question and the message
}

// ---------------------------------------------------------------------------------------
// Load

TEST_F(SavedPlaylist, LoadTakesTheNameAndThePositionOfTheFirstEntry) {
    start({entry("w", "/m", 1)});
    QDir(fx.folder()).mkdir("anderswo");
    const QString other = QDir(fx.folder()).filePath("anderswo");
    // NR order (7, 9, 12) differs from file order, and the fourth record is marked deleted, so the
    // load must sort by NR and drop it.
    qvtest::writeTable(QDir(other).filePath("ROCK.DBF").toStdString(), qv::playlistFields(),
                       {entry("x", "/m", 12),
                        entry("y", "/m", 7),
                        entry("z", "/m", 9),
                        {{qv::field::kName, "weg"}, {qv::field::kNr, "1"}, {"_deleted", "1"}}});
    qvtest::writeTable(QDir(other).filePath("mein mix.dbf").toStdString(), qv::playlistFields(), {});

    load(QDir(other).filePath("ROCK.DBF"));
    EXPECT_EQ(picture(), "y:7:/m z:9:/m x:12:/m ");
    EXPECT_EQ(w->playname->text(), "ROCK.DBF");  // only the lower-case ending goes
    // The play position is the NR of the first entry in play order, which is 7 here, not 12.
    EXPECT_EQ(w->state.abspielposition, 7);
    // The load changes the working folder to the folder of the loaded file.
    EXPECT_EQ(QDir::currentPath(), QDir(other).canonicalPath());
    // The order file lies in the start folder, as the load of the program expects it.
    EXPECT_TRUE(QFile::exists(inStart("playnr.ntx")));
    EXPECT_FALSE(QFile::exists(QDir(other).filePath("playnr.ntx")));

    // An empty saved playlist loads as an empty working playlist with position 0, and ".dbf" is
    // removed from the name.
    load(QDir(other).filePath("mein mix.dbf"));
    EXPECT_EQ(picture(), "");
    EXPECT_EQ(w->playname->text(), "mein mix");
    EXPECT_EQ(w->state.abspielposition, 0);
    EXPECT_EQ(w->eigeneliste->caption(), "Stücke: " + Playerlos::countText(0));
}

TEST_F(SavedPlaylist, CancellingTheLoadChangesNothing) {
    start({entry("w", "/m", 1)});
    w->playname->setText("bleibt");
    load(QString());
    EXPECT_EQ(picture(), "w:1:/m ");
    EXPECT_EQ(w->playname->text(), "bleibt");
    // The caption still has its text from the start, so the cancelled load did not set it.
    EXPECT_EQ(w->eigeneliste->caption(), "Playlisten Stücke: " + Playerlos::countText(1));
}

// A chosen file that is no saved playlist leaves the working playlist as it was.
TEST_F(SavedPlaylist, LoadRefusesWhatIsNoSavedPlaylist) {
    start({entry("w", "/m", 1), entry("v", "/m", 2)});
    QFile text(inStart("kaputt.dbf"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("kein dBASE");
    text.close();
    // "fremd" has only two fields, and its NR is text; "breit" has all nine fields but NAME is 200
    // long instead of 100. Both must be refused like the missing file, the file that is no table,
    // the program's own tables and a folder.
    qvtest::writeTable(inStart("fremd.dbf").toStdString(),
                       {{qv::field::kName, 'C', 100, 0}, {qv::field::kNr, 'C', 5, 0}},
                       {{{qv::field::kName, "x"}, {qv::field::kNr, "1"}}});
    qvtest::writeTable(inStart("breit.dbf").toStdString(),
                       {{qv::field::kName, 'C', 200, 0},
                        {qv::field::kPfad, 'C', 230, 0},
                        {qv::field::kListname, 'C', 30, 0},
                        {qv::field::kGenre, 'C', 20, 0},
                        {qv::field::kNr, 'N', 5, 0},
                        {qv::field::kTitel, 'C', 30, 0},
                        {qv::field::kInterpret, 'C', 30, 0},
                        {qv::field::kAlbum, 'C', 30, 0},
                        {qv::field::kDatum, 'D', 8, 0}},
                       {});
    const QByteArray working = readAll(inStart("playliste.DBF"));
    w->playname->setText("bleibt");
    w->eigeneliste->setCaption("vorher");
    // Row index 1 puts the current entry on "v", which must still be current after each refused
    // load.
    w->eigeneliste->setCurrentRowIndex(1);
    w->tables.select(qv::kAreaListe);

    for (const QString& file : {inStart("fehlt.dbf"), inStart("kaputt.dbf"), inStart("fremd.dbf"), inStart("breit.dbf"),
                                inStart("param.DBF"), inStart("playliste.DBF"), inStart("liste.DBF"), fx.folder()}) {
        SCOPED_TRACE(file.toStdString());
        fx.fakes.dialogs->asked.clear();
        load(file);
        ASSERT_EQ(fx.fakes.dialogs->asked.size(), 1);
        EXPECT_TRUE(fx.fakes.dialogs->asked[0].contains("Die Playliste bleibt, wie sie war."));
        EXPECT_EQ(picture(), "w:1:/m v:2:/m ");
        EXPECT_EQ(pl().getTrimmed(qv::field::kName), "v");
        EXPECT_EQ(w->playname->text(), "bleibt");
        EXPECT_EQ(w->eigeneliste->caption(), "vorher");
        EXPECT_EQ(w->tables.selected(), qv::kAreaListe);
    }
    // The working playlist file is byte for byte the same after all eight refusals.
    EXPECT_EQ(readAll(inStart("playliste.DBF")), working);
    // The other tables are still open and usable.
    EXPECT_EQ(w->tables.area(qv::alias::kParam)->countVisible(), 1u);
    EXPECT_EQ(w->tables.area(qv::alias::kListe)->countVisible(), 1u);
    for (const QString& f : filesInStart()) EXPECT_FALSE(f.startsWith(".qv")) << f.toStdString();
}

// The program's own index files, and any other index file, are named for what they are; the
// working playlist stays.
TEST_F(SavedPlaylist, LoadSaysWhatTheChosenFileIs) {
    start({entry("w", "/m", 1)});
    // A copy of an index file under a name the program does not use, so the message for a foreign
    // index file can be checked.
    QFile::copy(inStart("titel.ntx"), inStart("alt.NTX"));
    const struct {
        const char* file;
        const char* says;
    } cases[] = {
        {"name.ntx", "ist eine Indexdatei des Programms und keine gespeicherte Playliste."},
        {"playnr.ntx", "ist eine Indexdatei des Programms und keine gespeicherte Playliste."},
        {"alt.NTX", "ist eine Indexdatei und keine gespeicherte Playliste."},
        {"param.DBF", "ist eine Tabelle des Programms und keine gespeicherte Playliste."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fx.fakes.dialogs->asked.clear();
        load(inStart(c.file));
        ASSERT_EQ(fx.fakes.dialogs->asked.size(), 1);
        const QString told = fx.fakes.dialogs->asked[0];
        EXPECT_TRUE(told.contains(c.says)) << told.toStdString();
        // None of these files may be called a file of another program.
        EXPECT_FALSE(told.contains("anderen Programm")) << told.toStdString();
        EXPECT_EQ(picture(), "w:1:/m ");
    }
}

}  // namespace
