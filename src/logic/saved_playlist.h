// Saved playlists: the working playlist written to a file of its own under a name, and such a
// file loaded back in its place. Each writes a hidden file beside its target first and renames
// it into place, so that a break or an error leaves the old file whole. No widgets: the window
// asks for the name or the file and shows what these return.
#pragma once

#include <QString>
#include <functional>

#include "xbase/xbase.h"

namespace playlist {

// The message a save that failed shows, with the reason.
QString notSavedText(const QString& reason);

// Writes the entries of the working playlist to target (the saved playlist's file, replaced
// when it exists). Empty when done, else the message to show.
QString save(const xbase::Table& working, const QString& target);

struct LoadResult {
    enum class Status {
        Loaded,       // the working playlist holds the chosen file's entries
        Nothing,      // the working playlist is not open: nothing was done
        Refused,      // the file was not loaded; the working playlist is as it was
        NotReplaced,  // the entries were read, but the working playlist could not be replaced
        Failed,       // the working playlist could not be opened again
    };
    Status status = Status::Nothing;
    QString message;                  // what to tell the user (Refused, NotReplaced, Failed)
    xbase::Table* working = nullptr;  // the working playlist opened again (Loaded, NotReplaced)
};

// Loads the file chosen into the working playlist (work area 2), whose order playnr is built
// anew in the start folder. A file that is no saved playlist (one of the program's tables or
// index files, a table without the playlist's fields) is refused. `workingClosed` runs while
// the working playlist is closed, before it is opened again: the window lets go of it there.
LoadResult load(xbase::Engine& tables, const QString& chosen, const QString& startFolder,
                const std::function<void()>& workingClosed);

}  // namespace playlist
