// The start-up load over the table engine: the settings table, the library and the working
// playlist created where missing and opened in their work areas with their orders; index files
// that cannot be used built anew; what a broken run left behind tidied. It returns a report of
// what it did and what the user is to be told. No widgets: the window shows the counts, the
// default picture and the report, and hands the grids their first reads through LoadView.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "logic/drive_change_mark.h"
#include "xbase/xbase.h"

namespace startup {

struct Folders {
    QString start;    // the folder current at start: settings table and index files
    QString program;  // the program's folder: library and working playlist
};

// What the window does on the load's way: each runs once the table is open in its work area
// with its orders (the playlist packed); firstReads lets the grids read their rows, with the
// library's work area selected, so that an index file found damaged there is built anew now.
struct LoadView {
    std::function<void(xbase::Table& liste)> libraryOpened;
    std::function<void(xbase::Table& playliste)> playlistOpened;
    std::function<void()> firstReads;
};

// The settings record as the window takes it.
struct Settings {
    std::string timer;        // TIMER as stored
    bool withCovers = false;  // MITJPG "1"
    bool withKeys = false;    // MITST "1"
};

// The index files the load built anew, by what was wrong with them (file names only).
struct RebuiltIndexes {
    QStringList damaged;   // could not be read
    QStringList stale;     // whole, but behind the table's records
    QStringList otherKey;  // whole, but made for another key expression
};

// The step the load could not take: the file, what was being done with it ("anlegen",
// "öffnen" or "aufräumen") and why.
struct Failure {
    QString file;
    QString action;
    QString reason;
};

struct StartupReport {
    std::optional<Settings> settings;  // read from PARAM (present once it is open)
    QStringList created;               // the table files created
    QStringList opened;                // the table files opened, in their work areas' order of opening
    RebuiltIndexes rebuilt;
    QStringList untidy;  // for each file the start could not tidy, what was left and why
    std::optional<playlist::DriveChangeMark> driveChange;  // a library drive change that did not end
    // The message line after the grids' first reads (empty when nothing was built anew).
    std::optional<QString> messageLine;
    std::optional<Failure> failure;  // the load stopped here; the tables are left as they are

    // What the user is told in one box once the window is ready: the untidy files, then the
    // broken drive change.
    QStringList notes() const;
};

// The load; the work areas of the engine are empty before it. The engine's repairs of index
// files are on during it only.
StartupReport loadLibrary(xbase::Engine& tables, const Folders& folders, const LoadView& view);

// The message line's text for the index files built anew.
QString rebuiltNote(const RebuiltIndexes& r);

}  // namespace startup
