// Saved playlists without a window: a save and a load bring the entries back in their order,
// leave no hidden file behind, and a file that is no saved playlist is refused with the
// working playlist left as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "logic/saved_playlist.h"
#include "logic/tabledefs.h"
#include "support/file_bytes.h"
#include "xbase/xbase.h"

namespace {

using qvtest::readFile;
using qvtest::writeFile;

// One row for fill(): the file name and its NR.
struct Entry {
    const char* name;
    long nr;
};

// Each test gets its own temporary directory holding a working playlist with its playnr index,
// opened in the playlist work area of one engine.
class SavedPlaylistFiles : public ::testing::Test {
protected:
    // The working playlist in work area 2 with its order playnr, holding the entries given.
    void SetUp() override {
        const std::string file = local(at("playliste.DBF"));
        xbase::Engine::create(file, qv::playlistFields());
        working_ = &tables_.use(file, "playliste", qv::kAreaPlayliste);
        working_->createIndex(local(at("playnr.ntx")), qv::playlistIndex().expression);
        // The entries are appended out of NR order, so picture() shows the index order, not the
        // record order.
        fill(*working_, {{"b.mp3", 2}, {"a.mp3", 1}, {"c.mp3", 3}});
    }

    static void fill(xbase::Table& t, const std::vector<Entry>& entries) {
        for (const Entry& e : entries) {
            t.append();
            t.putString("NAME", e.name);
            t.putString("PFAD", "/musik");
            t.putString("LISTNAME", "mix");
            t.putNumber("NR", double(e.nr));
        }
    }

    // "name:nr" of the working playlist's entries in play order.
    std::string picture() {
        // Reads through the engine's area instead of working_, because a load may leave a
        // different table in that area.
        xbase::Table* t = tables_.area(qv::kAreaPlayliste);
        std::string s;
        for (t->goTop(); !t->eof(); t->skip())
            s += t->getTrimmed("NAME") + ":" + std::to_string(long(t->getNumber("NR"))) + " ";
        return s;
    }

    QString at(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    // The xbase engine takes std::string paths, so Qt paths are converted to the local 8-bit file
    // name encoding.
    static std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }
    // Lists hidden files whose names start with ".qv"; every test expects none to be left after a
    // save, a load or a refusal.
    QStringList hiddenFiles() const { return QDir(dir_.path()).entryList({".qv*"}, QDir::Files | QDir::Hidden); }

    playlist::LoadResult load(const QString& file) {
        // The callback only counts its calls: once for a successful load, never for a refusal or
        // when no working playlist is open.
        return playlist::load(tables_, file, dir_.path(), [this] { ++closedSeen_; });
    }

    QTemporaryDir dir_;
    xbase::Engine tables_;
    xbase::Table* working_ = nullptr;
    int closedSeen_ = 0;
};

TEST_F(SavedPlaylistFiles, SaveAndLoadBringTheEntriesBackInPlayOrder) {
    // An empty QString means the save succeeded; otherwise it holds the message.
    ASSERT_EQ(playlist::save(*working_, at("mix.dbf")), QString());
    EXPECT_TRUE(hiddenFiles().isEmpty());
    // Emptying the working table ensures that the entries seen afterwards come from the saved
    // file.
    working_->zap();
    ASSERT_EQ(picture(), "");

    const playlist::LoadResult loaded = load(at("mix.dbf"));
    ASSERT_EQ(loaded.status, playlist::LoadResult::Status::Loaded) << loaded.message.toStdString();
    // The result points at the table now in the playlist area, with the playnr order active.
    EXPECT_EQ(loaded.working, tables_.area(qv::kAreaPlayliste));
    EXPECT_EQ(loaded.working->order(), qv::kOrderPlaynr);
    EXPECT_EQ(picture(), "a.mp3:1 b.mp3:2 c.mp3:3 ");
    EXPECT_EQ(closedSeen_, 1);
    EXPECT_TRUE(hiddenFiles().isEmpty());
    // The saved file keeps its entries; only the helpers' work areas are closed again.
    EXPECT_EQ(tables_.lowestFreeArea(), 1);
}

TEST_F(SavedPlaylistFiles, SaveReplacesAnOlderFileWhole) {
    // Three plain bytes that are no table; the save must replace them, not append to them.
    writeFile(at("mix.dbf"), "alt");
    ASSERT_EQ(playlist::save(*working_, at("mix.dbf")), QString());
    EXPECT_NE(readFile(at("mix.dbf")), QByteArray("alt"));
    EXPECT_EQ(load(at("mix.dbf")).status, playlist::LoadResult::Status::Loaded);
    EXPECT_EQ(picture(), "a.mp3:1 b.mp3:2 c.mp3:3 ");
}

TEST_F(SavedPlaylistFiles, AFailedSaveNamesTheFileAndKeepsTheOldOne) {
    writeFile(at("mix.dbf"), "alt");
    const QString folder = at("mix.dbf/sub.dbf");  // below a file: no hidden file can be made there
    const QString told = playlist::save(*working_, folder);
    // The message starts with a fixed German prefix and names the target path.
    EXPECT_TRUE(told.startsWith("Die Playliste wurde nicht gespeichert:\n")) << told.toStdString();
    EXPECT_TRUE(told.contains(folder)) << told.toStdString();
    // The failed save leaves the older file's bytes untouched.
    EXPECT_EQ(readFile(at("mix.dbf")), QByteArray("alt"));
}

// A text field narrower than the playlist's is taken; the entries keep what it holds.
TEST_F(SavedPlaylistFiles, ANarrowerTextFieldIsTaken) {
    std::vector<xbase::FieldDef> fields = qv::playlistFields();
    fields[0].length = 20;  // NAME
    xbase::Engine::create(local(at("schmal.dbf")), fields);
    {
        // The scoped engine is destroyed before load opens the same file.
        xbase::Engine e;
        fill(e.use(local(at("schmal.dbf")), "S", 1), {{"z.mp3", 1}});
    }
    EXPECT_EQ(load(at("schmal.dbf")).status, playlist::LoadResult::Status::Loaded);
    EXPECT_EQ(picture(), "z.mp3:1 ");
}

// Bytes after the end mark are no part of the table: the entries its header counts are loaded.
TEST_F(SavedPlaylistFiles, BytesAfterTheEndMarkAreNoEntries) {
    ASSERT_EQ(playlist::save(*working_, at("mix.dbf")), QString());
    // Appends 600 bytes after the saved table; only the entries counted in its header come back.
    writeFile(at("mix.dbf"), readFile(at("mix.dbf")) + QByteArray(600, 'x'));
    EXPECT_EQ(load(at("mix.dbf")).status, playlist::LoadResult::Status::Loaded);
    EXPECT_EQ(picture(), "a.mp3:1 b.mp3:2 c.mp3:3 ");
}

struct RefusalCase {
    const char* what;
    const char* file;
    const char* says;
};

class SavedPlaylistRefusals : public SavedPlaylistFiles, public ::testing::WithParamInterface<RefusalCase> {
protected:
    void SetUp() override {
        SavedPlaylistFiles::SetUp();
        // fremd.dbf has NAME but no other playlist fields, and its NR is a character field.
        xbase::Engine::create(local(at("fremd.dbf")), {{"NAME", 'C', 100, 0}, {"NR", 'C', 5, 0}});
        std::vector<xbase::FieldDef> wide = qv::playlistFields();
        wide[0].length = 200;  // NAME wider than the playlist's
        xbase::Engine::create(local(at("breit.dbf")), wide);
        // Plain text that no xbase reader can parse as a table.
        writeFile(at("kaputt.dbf"), "kein dBASE");
        // A byte copy of the program's own index under another name, so only the path tells the
        // two refusal messages apart.
        writeFile(at("alt.NTX"), readFile(at("playnr.ntx")));
    }
};

TEST_P(SavedPlaylistRefusals, TheWorkingPlaylistStaysAsItWas) {
    // The working file is compared byte for byte, so a refusal may not write to it at all.
    const QByteArray before = readFile(at("playliste.DBF"));
    const playlist::LoadResult r = load(at(GetParam().file));
    EXPECT_EQ(r.status, playlist::LoadResult::Status::Refused);
    EXPECT_TRUE(r.message.contains(GetParam().says)) << r.message.toStdString();
    EXPECT_TRUE(r.message.endsWith("\nDie Playliste bleibt, wie sie war.")) << r.message.toStdString();
    EXPECT_EQ(closedSeen_, 0);
    EXPECT_EQ(readFile(at("playliste.DBF")), before);
    EXPECT_EQ(picture(), "a.mp3:1 b.mp3:2 c.mp3:3 ");
    EXPECT_TRUE(hiddenFiles().isEmpty());
    // Area 1 still being the lowest free area shows that no helper table stayed open after the
    // refusal.
    EXPECT_EQ(tables_.lowestFreeArea(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SavedPlaylistRefusals,
    ::testing::Values(
        RefusalCase{"missing fields", "fremd.dbf", "ist keine gespeicherte Playliste: ihr fehlen die Felder"},
        RefusalCase{"a text field too wide", "breit.dbf", "ist keine gespeicherte Playliste: ihr fehlen die Felder"},
        RefusalCase{"no table", "kaputt.dbf", "kann nicht als Playliste gelesen werden:\n"},
        RefusalCase{"not there", "fehlt.dbf", "kann nicht gelesen werden: Die Datei gibt es nicht."},
        RefusalCase{"the program's index file", "playnr.ntx",
                    "ist eine Indexdatei des Programms und keine gespeicherte Playliste."},
        RefusalCase{"another index file", "alt.NTX", "ist eine Indexdatei und keine gespeicherte Playliste."},
        RefusalCase{"the working playlist itself", "playliste.DBF",
                    "ist eine Tabelle des Programms und keine gespeicherte Playliste."}));

TEST_F(SavedPlaylistFiles, NothingHappensWithoutAWorkingPlaylist) {
    ASSERT_EQ(playlist::save(*working_, at("mix.dbf")), QString());
    // With the playlist area closed, load reports Nothing and never calls the callback.
    tables_.close(qv::kAreaPlayliste);
    const playlist::LoadResult r = load(at("mix.dbf"));
    EXPECT_EQ(r.status, playlist::LoadResult::Status::Nothing);
    EXPECT_EQ(closedSeen_, 0);
}

}  // namespace
