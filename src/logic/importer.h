// The import of a folder tree into the library: every MP3 file with its tags, or every film
// file, that the library does not hold by name yet. No widgets: the window asks for the folder
// and shows the progress and the closing message.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "media/id3.h"
#include "xbase/xbase.h"

namespace importer {

enum class Kind { Mp3, Film };

// A file as the library stores it: NAME and PFAD in Windows-1252. A name that the library
// cannot hold exactly (a character outside the code page, too long for its field, blanks at
// an end, which the title's file name drops) would give a record pointing at another file.
struct LibraryName {
    std::string name;
    std::string pfad;
    bool storable = false;
};
LibraryName libraryName(const std::string& folderUtf8, const std::string& nameUtf8);

// The duplicate test on the order `name` (which must control): the whole key, so that a
// library record whose name merely begins with this one does not hide the file.
bool inLibrary(xbase::Table& liste, const std::string& name);

// A new library record for a file, written whole in one step with the other fields given:
// a break (a killed program, a full disk) leaves it complete or not there at all.
void appendFile(xbase::Table& liste, const LibraryName& n,
                std::vector<std::pair<std::string, std::string>> fields = {});

// What an import counts, and the failure that ended it.
struct Tally {
    long imported = 0;
    long unstorable = 0;  // files whose name or folder the library cannot hold
    bool held = false;    // the library's orders were held back during the walk
    QString failure;      // the closing message's note on the failure; empty when none
    void fail(const std::exception& e);
    // The closing message: the line that counts the imported files, and what went wrong.
    QString message(const QString& done) const;
};

// What the import tells the window on its way.
struct Progress {
    // A file was added, `count` so far. True when other events ran meanwhile: the import
    // then takes the library up afresh (and ends when it was closed).
    std::function<bool(long count)> imported;
    // The orders held back during the walk are about to be built, `count` files imported.
    std::function<void(long count)> rebuildingOrders;
};

// What the records take from elsewhere: the genre names of the ID3v1 genre bytes (MP3) and
// the year the films are imported in.
struct Sources {
    id3::GenreNames genres;
    std::string year;
};

// Adds the files of the kind below folder to the library (work area 1) in the order `name`,
// one record for each whose name the library does not hold. MP3 files get the fields of
// their tags; films their name as title, the year, the comment "Importierter Film" and the
// genre "Film". Where the files are many beside the library its orders are held back.
Tally importFolder(xbase::Engine& tables, Kind kind, const QString& folder, const Sources& sources,
                   const Progress& progress);

// The end of an import: the orders held back are built, `name` controls, the library stands
// at its top and is written to disk. A failure is noted in the tally.
void settle(xbase::Engine& tables, Tally& tally, const Progress& progress);

}  // namespace importer
