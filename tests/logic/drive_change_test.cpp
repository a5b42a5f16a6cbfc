// The drive change of the library's folders on the table itself: which folders move and how,
// which stay, which are kept because the new folder would not fit, and the order on the folder
// agreeing with the table afterwards.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "logic/playlist_files.h"
#include "logic/tabledefs.h"
#include "xbase/cp1252.h"
#include "xbase/xbase.h"

namespace drive_change_test {

namespace {

const QVector<qv::Drive> kDrives = {
    {"/", "System", false},
    {"/home", "Daten", false},
    {"/media/anna/USB", "USB", true},
    {"/media/anna/USB/tief", "Tief", true},  // mounted inside another drive
};

struct Folder {
    std::string stored;  // Windows-1252
    bool deleted = false;
};

// A library with one record for each folder, the order `pfad` attached.
class Library {
public:
    explicit Library(const std::vector<Folder>& folders) {
        const std::string file = QDir(dir_.path()).filePath("liste.DBF").toStdString();
        xbase::Engine::create(file, qv::libraryFields());
        liste_ = &tables_.use(file, "LISTE", qv::kAreaListe);
        const qv::IndexDef& pfad = qv::libraryIndexes()[qv::kOrderPfad - 1];
        liste_->createIndex(QDir(dir_.path()).filePath(QString(pfad.file) + ".ntx").toStdString(), pfad.expression);
        for (size_t i = 0; i < folders.size(); ++i) {
            liste_->appendRecord({{qv::field::kName, std::to_string(i)}, {qv::field::kPfad, folders[i].stored}});
            if (folders[i].deleted) liste_->deleteRecord();
        }
    }
    xbase::Table& liste() { return *liste_; }

    std::vector<std::string> folders() {
        std::vector<std::string> out;
        for (uint32_t r = 1; r <= liste_->recCount(); ++r) {
            liste_->go(r);
            out.push_back(liste_->getTrimmed(qv::field::kPfad));
        }
        return out;
    }

private:
    QTemporaryDir dir_;
    xbase::Engine tables_;
    xbase::Table* liste_ = nullptr;
};

// The folder as the text-based replaceDrive() moves it, in the table's bytes; the stored folder
// when it stays or would not fit.
std::string movedByText(const std::string& stored, const QString& from, const QString& to) {
    const std::string folder(xbase::trimBlanks(stored));
    const auto moved = playlist::replaceDrive(QString::fromStdString(cp1252::toUtf8(folder)), from, to, kDrives);
    if (!moved) return stored;
    bool lossless = false;
    const std::string bytes = cp1252::fromUtf8(moved->toStdString(), &lossless);
    return lossless && bytes.size() <= 230 ? bytes : folder;
}

TEST(DriveChange, MovesTheFoldersOnTheOldDriveAsTheirTextWouldMove) {
    const std::string longRest(214, 'x');  // fits below the stick, not below the longer root
    const struct {
        const char* from;
        const char* to;
        std::vector<Folder> before;
        std::vector<std::string> after;
        int changed, kept;
    } cases[] = {
        {"/media/anna/USB",
         "/mnt/neu",
         {{"/media/anna/USB/Musik/ABBA"},
          {"/media/anna/USB"},
          {"/media/anna/USB//doppelt"},
          {"/media/anna/USB2/x"},
          {"/media/anna/USB/tief/x"},
          {"/home/anna"},
          {"relativ/x"},
          {""},
          {"/media/anna/USB/gel\xF6scht", true},
          {"  /media/anna/USB/\xC4rger"}},
         {"/mnt/neu/Musik/ABBA", "/mnt/neu", "/mnt/neu/doppelt", "/media/anna/USB2/x", "/media/anna/USB/tief/x",
          "/home/anna", "relativ/x", "", "/media/anna/USB/gel\xF6scht", "/mnt/neu/\xC4rger"},
         4,
         0},
        // The root drive: only what lies on no other drive, not even an unmounted stick.
        {"/",
         "/media/anna/USB/",
         {{"/var/musik"}, {"/home/anna"}, {"/homework"}, {"/media/bert/CD/x"}, {"/media/bert"}},
         {"/media/anna/USB/var/musik", "/home/anna", "/media/anna/USB/homework", "/media/bert/CD/x",
          "/media/anna/USB/media/bert"},
         3,
         0},
        // An unmounted stick as the old drive; a folder only beginning like it is elsewhere.
        {"/run/media/anna/ALT",
         "/home",
         {{"/run/media/anna/ALT/a/b"}, {"/run/media/anna/ALTER/a"}, {"/run/media/anna"}},
         {"/home/a/b", "/run/media/anna/ALTER/a", "/run/media/anna"},
         1,
         0},
        // The new folders that would not fit or not be stored stay, counted as kept.
        {"/media/anna/USB",
         "/mnt/ein/viel/l\xC3\xA4ngerer/ort",
         {{"/media/anna/USB/" + longRest}, {"/media/anna/USB/kurz"}},
         {"/media/anna/USB/" + longRest, "/mnt/ein/viel/l\xE4ngerer/ort/kurz"},
         1,
         1},
        {"/home",
         "/mnt/\xE6\x97\xA5\xE6\x9C\xAC",
         {{"/home/anna"}, {"/home"}, {"/var"}},
         {"/home/anna", "/home", "/var"},
         0,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        Library library(c.before);
        xbase::Table& liste = library.liste();
        const QString from = QString::fromUtf8(c.from), to = QString::fromUtf8(c.to);

        const playlist::DriveChange done = playlist::changeDrive(liste, from, to, kDrives);

        EXPECT_EQ(library.folders(), c.after);
        EXPECT_EQ(done.changed, c.changed);
        EXPECT_EQ(done.kept, c.kept);
        for (size_t i = 0; i < c.before.size(); ++i) {
            if (c.before[i].deleted) continue;
            EXPECT_EQ(c.after[i], movedByText(c.before[i].stored, from, to)) << c.before[i].stored;
        }
        // The order on the folder was built anew: every record's folder is found by its key.
        liste.setOrder(qv::kOrderPfad);
        for (size_t i = 0; i < c.after.size(); ++i) {
            if (c.after[i].empty() || c.before[i].deleted) continue;
            std::string key = xbase::upperAscii(c.after[i]);
            key.resize(230, ' ');
            EXPECT_TRUE(liste.seek(key)) << c.after[i];
        }
    }
}

}  // namespace

}  // namespace drive_change_test
