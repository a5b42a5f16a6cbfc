// Saving and loading playlists where the files fail: the message names the user's file and
// says in German what went wrong; the hidden files a killed save or load leaves behind are
// removed at the next start, and only those.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "support/file_limit.h"
#include "logic/tabledefs.h"
#include "support/window_fixture.h"

namespace playlist_file_errors_test {

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

QStringList hiddenFiles(const QString& folder) { return QDir(folder).entryList({".qv*"}, QDir::Files | QDir::Hidden); }

// While it lives, this process can open no further file (EMFILE), as when a folder takes no
// new file: the errors of creating a file are met without a read-only file system.
class NoMoreFiles {
public:
    NoMoreFiles() {
        getrlimit(RLIMIT_NOFILE, &old_);
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        struct rlimit l = old_;
        l.rlim_cur = rlim_t(lowestFree);
        setrlimit(RLIMIT_NOFILE, &l);
    }
    ~NoMoreFiles() { setrlimit(RLIMIT_NOFILE, &old_); }

private:
    struct rlimit old_ {};
};

class PlaylistFileErrors : public ::testing::Test {
protected:
    void SetUp() override {
        fx.library({{{"NAME", "a.mp3"}, {"PFAD", "/musik"}}});
        fx.playlist({{{"NAME", "a.mp3"}, {"PFAD", "/musik"}, {"NR", "1"}},
                     {{"NAME", "b.mp3"}, {"PFAD", "/musik"}, {"NR", "2"}}});
        w = fx.start();
        ASSERT_TRUE(w && !w->loadFailed());
        w->Timer1->stop();
        fx.fakes.dialogs->defaultYes = true;
    }

    QString file(const QString& name) const { return QDir(fx.folder()).filePath(name); }

    QString lastMessage() const { return fx.fakes.dialogs->asked.value(fx.fakes.dialogs->asked.size() - 1); }

    void save(const QString& name) {
        fx.fakes.dialogs->asked.clear();
        w->playname->setText(name);
        w->Button_playlistespeichern_OnClick();
    }

    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;
};

TEST_F(PlaylistFileErrors, AFailedWriteNamesTheSavedPlaylistAndKeepsTheOldFile) {
    save("rock");
    const QByteArray old = readAll(file("rock.dbf"));
    ASSERT_FALSE(old.isEmpty());
    {
        qvtest::FileSizeLimit limit(200);  // less than a header of nine fields
        save("rock");
    }
    const QString told = lastMessage();
    EXPECT_TRUE(told.contains("\"" + file("rock.dbf") + "\"")) << told.toStdString();
    EXPECT_TRUE(told.contains("Die Datei wird zu groß")) << told.toStdString();
    EXPECT_FALSE(told.contains(".qvspeichern")) << told.toStdString();
    EXPECT_EQ(readAll(file("rock.dbf")), old);
    EXPECT_TRUE(hiddenFiles(fx.folder()).isEmpty()) << hiddenFiles(fx.folder()).join(" ").toStdString();
}

// A folder that takes no new file: the save names the playlist's file, the load the working
// playlist that it would replace, both with the reason.
TEST_F(PlaylistFileErrors, AFolderThatTakesNoFileIsToldWithTheFileAndTheReason) {
    save("pop");
    {
        NoMoreFiles limit;
        save("rock");
    }
    EXPECT_EQ(lastMessage().toStdString(), ("Die Playliste wurde nicht gespeichert:\nDie Datei \"" + file("rock.dbf") +
                                            "\" kann nicht angelegt werden: Zu viele offene Dateien.")
                                               .toStdString());
    EXPECT_FALSE(QFile::exists(file("rock.dbf")));

    fx.fakes.dialogs->asked.clear();
    fx.fakes.dialogs->files.push_back(file("pop.dbf"));
    {
        NoMoreFiles limit;
        w->Button_playlisteladen_OnClick();
    }
    const QString told = lastMessage();
    EXPECT_TRUE(told.contains("\"" + file("playliste.DBF") + "\" kann nicht ersetzt werden: Zu viele offene Dateien."))
        << told.toStdString();
    EXPECT_TRUE(told.contains(file("pop.dbf"))) << told.toStdString();
    EXPECT_EQ(w->tables.area(qv::kAreaPlayliste)->countVisible(), 2u);
    EXPECT_TRUE(hiddenFiles(fx.folder()).isEmpty());
}

TEST_F(PlaylistFileErrors, AReadOnlyFolderIsToldAsSuch) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    const QString folder = file("nur-lesen");
    QDir().mkpath(folder);
    w->state.startOrdner = folder;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    save("rock");
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(lastMessage().contains("\"" + QDir(folder).filePath("rock.dbf") +
                                       "\" kann nicht angelegt werden: Zugriff verweigert."))
        << lastMessage().toStdString();
}

TEST_F(PlaylistFileErrors, ALoopOfSymbolicLinksIsToldAsSuch) {
    ASSERT_EQ(::symlink("kreis2.dbf", file("kreis1.dbf").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink("kreis1.dbf", file("kreis2.dbf").toLocal8Bit().constData()), 0);
    fx.fakes.dialogs->files.push_back(file("kreis1.dbf"));
    w->Button_playlisteladen_OnClick();
    EXPECT_TRUE(lastMessage().contains("\"" + file("kreis1.dbf") + "\"")) << lastMessage().toStdString();
    EXPECT_TRUE(lastMessage().contains("Zu viele Ebenen symbolischer Links")) << lastMessage().toStdString();
    EXPECT_EQ(w->tables.area(qv::kAreaPlayliste)->countVisible(), 2u);
}

// The next start removes what a killed save or load left: hidden files of the program's own
// names in the folders it writes them to, and nothing else.
TEST(PlaylistLeftovers, TheNextStartRemovesOnlyTheProgramsOwnHiddenFiles) {
    qvtest::WindowFixture fx;
    fx.library({});
    fx.playlist({});
    const QString dir = fx.folder();
    const QStringList own = {".qvspeichern-AbC123.tmp", ".qvladen-x9Y8z7.tmp", ".qvneu-0badf00d.tmp"};
    // Saved playlists of such names among them: a playlist is always saved as NAME.dbf.
    const QStringList others = {".qvspeichern-AbC123.txt", "qvspeichern-AbC123.tmp",  ".qvladen-zulang12.tmp",
                                ".qvspeichern-.tmp",       ".qvandere-AbC123.tmp",    ".qvneu-0BADF00D.tmp",
                                ".qvneu-0badf00d.dbf",     ".qvspeichern-AbC123.dbf", ".qvladen-x9Y8z7.dbf",
                                ".qvladen-Meine1.dbf"};
    for (const QString& f : own + others) touch(QDir(dir).filePath(f));
    QDir().mkpath(QDir(dir).filePath("unter"));
    touch(QDir(dir).filePath("unter/.qvspeichern-AbC123.tmp"));

    ASSERT_FALSE(fx.start(false)->loadFailed());
    for (const QString& f : own) EXPECT_FALSE(QFile::exists(QDir(dir).filePath(f))) << f.toStdString();
    for (const QString& f : others) EXPECT_TRUE(QFile::exists(QDir(dir).filePath(f))) << f.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(dir).filePath("unter/.qvspeichern-AbC123.tmp")));
}

// A playlist saved under a name like the hidden files of a save, a load, the engine or a copy
// is the user's: the next start keeps it, and it loads with its entries.
TEST(PlaylistLeftovers, PlaylistsSavedUnderHiddenLookingNamesOutliveTheNextStart) {
    qvtest::WindowFixture fx;
    fx.library({});
    fx.playlist(
        {{{"NAME", "a.mp3"}, {"PFAD", "/musik"}, {"NR", "1"}}, {{"NAME", "b.mp3"}, {"PFAD", "/musik"}, {"NR", "2"}}});
    const QStringList names = {".qvspeichern-abc123", ".qvladen-Meine1", ".qvneu-0badf00d", ".qvkopie-abc123"};
    Playerlos* w = fx.start(false);
    ASSERT_FALSE(w->loadFailed());
    w->Timer1->stop();
    for (const QString& name : names) {
        w->playname->setText(name);
        w->Button_playlistespeichern_OnClick();
    }
    ASSERT_TRUE(fx.fakes.dialogs->asked.isEmpty()) << fx.fakes.dialogs->asked.join("|").toStdString();

    fx.window.reset();
    w = fx.start(false);
    ASSERT_FALSE(w->loadFailed());
    w->Timer1->stop();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString file = QDir(fx.folder()).filePath(name + ".dbf");
        ASSERT_TRUE(QFile::exists(file));
        fx.fakes.dialogs->files.push_back(file);
        w->Button_playlisteladen_OnClick();
        EXPECT_EQ(w->playname->text(), name);
        EXPECT_EQ(w->tables.area(qv::kAreaPlayliste)->countVisible(), 2u);
    }
    EXPECT_TRUE(fx.fakes.dialogs->asked.isEmpty()) << fx.fakes.dialogs->asked.join("|").toStdString();
}

}  // namespace

namespace {

// A table that is a loop of symbolic links stops the start with the file and the reason.
TEST(TableLinkLoop, TheStartNamesTheFileAndTheLoop) {
    qvtest::WindowFixture fx;
    fx.library({});
    const QString liste = QDir(fx.folder()).filePath("liste.DBF");
    QFile::remove(liste);
    ASSERT_EQ(::symlink("liste.DBF", liste.toLocal8Bit().constData()), 0);
    Playerlos* w = fx.start(false);
    EXPECT_TRUE(w->loadFailed());
    const QString told = fx.fakes.dialogs->asked.value(0);
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(liste))) << told.toStdString();
    EXPECT_TRUE(told.contains("Zu viele Ebenen symbolischer Links")) << told.toStdString();
}

// A table that is a link to a drive not mounted now: the start stops and the link stays, so
// that the library is there again once the drive is.
TEST(TableLinkLoop, ALinkThatLeadsNowhereIsKept) {
    qvtest::WindowFixture fx;
    fx.library({});
    const QString liste = QDir(fx.folder()).filePath("liste.DBF");
    QFile::remove(liste);
    ASSERT_EQ(::symlink("nicht-eingehaengt/liste.DBF", liste.toLocal8Bit().constData()), 0);
    Playerlos* w = fx.start(false);
    EXPECT_TRUE(w->loadFailed());
    EXPECT_TRUE(fx.fakes.dialogs->asked.value(0).contains(QDir::toNativeSeparators(liste)));
    EXPECT_EQ(QFileInfo(liste).symLinkTarget(), QDir(fx.folder()).filePath("nicht-eingehaengt/liste.DBF"));
}

}  // namespace

}  // namespace playlist_file_errors_test
