// Tables whose structure another tool changed are refused at load with a message that names
// them; and an error of the tables inside a command ends the command with a German message,
// never the program.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "support/file_limit.h"
#include "logic/tabledefs.h"
#include "support/window_fixture.h"
#include "support/file_bytes.h"

namespace table_structure_test {

namespace {

using qvtest::readFile;
using qvtest::writeFile;

// The descriptor of field n (from 1) begins at 32 * n: name (11 bytes), type, 4 bytes, length.
void patchField(QByteArray& table, int n, int offset, char value) { table[32 * n + offset] = value; }

struct Change {
    const char* table;
    const char* what;
    int field;   // descriptor number
    int offset;  // inside the descriptor
    char value;
    const char* named;  // the field the message names
};

TEST(TableStructure, ATableWithoutItsFieldsIsRefusedAtLoadAndNamed) {
    const Change changes[] = {
        {"liste.DBF", "NAME renamed NAMF", 1, 3, 'F', "NAME"},
        {"liste.DBF", "ISTSCHON of type C", 9, 11, 'C', "ISTSCHON"},
        {"playliste.DBF", "NR of type C", 5, 11, 'C', "NR"},
        {"playliste.DBF", "LISTNAME renamed LISTNAMX", 3, 7, 'X', "LISTNAME"},
        {"param.DBF", "MITJPG renamed MITJPX", 2, 5, 'X', "MITJPG"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(std::string(c.table) + ": " + c.what);
        qvtest::WindowFixture fx;
        fx.library({{{"NAME", "a.mp3"}, {"PFAD", "/musik"}}});
        fx.playlist({{{"NAME", "a.mp3"}, {"PFAD", "/musik"}, {"NR", "1"}}});
        fx.param("80", "1", "0");
        const QString file = QDir(fx.folder()).filePath(c.table);
        QByteArray bytes = readFile(file);
        patchField(bytes, c.field, c.offset, c.value);
        writeFile(file, bytes);

        Playerlos* w = fx.start(false);
        EXPECT_TRUE(w->loadFailed());
        ASSERT_EQ(fx.fakes.dialogs->asked.size(), 1);
        const QString told = fx.fakes.dialogs->asked[0];
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(file))) << told.toStdString();
        EXPECT_TRUE(told.contains(QString("das Feld ") + c.named)) << told.toStdString();
        EXPECT_TRUE(told.contains("QV Player wird beendet.")) << told.toStdString();
        fx.window.reset();
        EXPECT_EQ(readFile(file), bytes) << "the refused table was changed";
    }
}

class CommandErrors : public ::testing::Test {
protected:
    void SetUp() override {
        fx.library({{{"NAME", "a.mp3"}, {"PFAD", "/musik"}}, {{"NAME", "b.mp3"}, {"PFAD", "/musik"}}});
        fx.playlist({{{"NAME", "x.mp3"}, {"PFAD", "/musik"}, {"NR", "1"}},
                     {{"NAME", "y.mp3"}, {"PFAD", "/musik"}, {"NR", "2"}}});
        w = fx.start(false);
        ASSERT_FALSE(w->loadFailed());
        w->Timer1->stop();
    }

    // The library's area holds a table without NAME, as if it had been changed while running.
    void libraryWithoutName() {
        const std::string other = fx.path("andere.DBF");
        std::vector<xbase::FieldDef> fields = qv::libraryFields();
        fields[0].name = "NAMF";
        qvtest::writeTable(other, fields, {{{"NAMF", "a.mp3"}, {"PFAD", "/musik"}}});
        w->tables.close(1);
        w->tables.use(other, "LISTE", 1);
        w->tables.area(qv::kAreaListe)->goTop();
        w->tables.select(qv::kAreaListe);
        w->state.fundlisteAktiv = false;
    }

    void expectToldInGerman() {
        ASSERT_EQ(fx.fakes.dialogs->asked.size(), 1) << fx.fakes.dialogs->asked.join("|").toStdString();
        const QString told = fx.fakes.dialogs->asked[0];
        EXPECT_TRUE(told.startsWith("Der Befehl wurde abgebrochen")) << told.toStdString();
        EXPECT_TRUE(told.contains("NAME")) << told.toStdString();
    }

    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;
};

TEST_F(CommandErrors, AppendFromALibraryWithoutItsFieldsIsToldNotAborted) {
    libraryWithoutName();
    w->Button_anhaengen_OnClick();
    expectToldInGerman();
    EXPECT_EQ(w->tables.area(qv::kAreaPlayliste)->countVisible(), 2u);
}

TEST_F(CommandErrors, InsertFromALibraryWithoutItsFieldsIsToldNotAborted) {
    libraryWithoutName();
    w->tables.area(qv::kAreaPlayliste)->goTop();
    w->tables.select(qv::kAreaListe);
    w->Button_einfuegen_OnClick();
    expectToldInGerman();
    EXPECT_EQ(w->tables.area(qv::kAreaPlayliste)->countVisible(), 2u);
}

// A full disk under append and insert: the command is told as broken off, the playlist keeps
// its entries.
TEST_F(CommandErrors, AppendAndInsertOnAFullDiskAreTold) {
    for (const bool insert : {false, true}) {
        SCOPED_TRACE(insert ? "insert" : "append");
        fx.fakes.dialogs->asked.clear();
        w->tables.area(qv::kAreaListe)->goTop();
        w->tables.area(qv::kAreaPlayliste)->goTop();
        w->tables.select(qv::kAreaListe);
        w->state.fundlisteAktiv = false;
        {
            qvtest::FileSizeLimit limit(1024);
            if (insert)
                w->Button_einfuegen_OnClick();
            else
                w->Button_anhaengen_OnClick();
        }
        ASSERT_EQ(fx.fakes.dialogs->asked.size(), 1) << fx.fakes.dialogs->asked.join("|").toStdString();
        EXPECT_TRUE(fx.fakes.dialogs->asked[0].startsWith("Der Befehl wurde abgebrochen"))
            << fx.fakes.dialogs->asked[0].toStdString();
        EXPECT_EQ(w->tables.area(qv::kAreaPlayliste)->countVisible(), 2u);
    }
}

// An error that a handler does not answer itself (here the library grid's redisplay meeting
// a damaged index file) reaches the user as a message, not Qt's event loop.
TEST_F(CommandErrors, AnErrorNoHandlerAnswersIsToldByTheEvent) {
    QFile ntx(QDir(fx.folder()).filePath("name.ntx"));
    ASSERT_TRUE(ntx.open(QIODevice::ReadWrite));
    ntx.seek(1024);
    ntx.write(QByteArray(1024, char(0x5A)));
    ntx.close();
    w->Button_suchen->click();
    ASSERT_EQ(fx.fakes.dialogs->asked.size(), 1) << fx.fakes.dialogs->asked.join("|").toStdString();
    EXPECT_TRUE(fx.fakes.dialogs->asked[0].contains("name.ntx")) << fx.fakes.dialogs->asked[0].toStdString();
}

}  // namespace

}  // namespace table_structure_test
