// File names and folders of the playlist commands: saved playlist names, the copy's targets,
// and the drive change of stored folders (drives are mount roots, see platform/drives.h).
#pragma once

#include <QString>
#include <QVector>
#include <optional>

#include "platform/drives.h"

namespace xbase {
class Table;
}

namespace playlist {

// Why a playlist cannot be saved under this name (a German sentence), or empty when it can:
// the name must be a plain file name in the start folder and must not be one of the
// program's own tables.
QString saveNameProblem(const QString& name);

// The playlist name of a loaded file: its name with blanks removed on both sides and every
// lower-case ".dbf" taken out.
QString nameFromFile(const QString& fileName);

// folder + "/" + name without doubling the separator.
QString joinPath(const QString& folder, const QString& name);

// The file `name` in `folder` as it exists there in any letter case, or folder/name when no
// such file exists.
QString existingAnyCase(const QString& folder, const QString& name);

// True when a NAME from a table can be used as a file name inside a target folder: not
// empty, no separator, not "." or "..", no NUL.
bool isPlainFileName(const QString& name);

// The path with its drive `oldRoot` replaced by `newRoot`; nullopt when the path is not on
// that drive.
std::optional<QString> replaceDrive(const QString& path, const QString& oldRoot, const QString& newRoot,
                                    const QVector<qv::Drive>& drives);

// The hidden files that a save (in the start folder) and a load (beside the working
// playlist) write before renaming them into place: the prefix, six letters or digits, ".tmp".
// A saved playlist always ends in ".dbf", so no name a user saves under is one of these.
inline constexpr char kSaveTemporary[] = ".qvspeichern-";
inline constexpr char kLoadTemporary[] = ".qvladen-";
inline constexpr char kTemporaryTail[] = "[A-Za-z0-9]{6}\\.tmp";
// The table engine writes a new table, a packed one or an index file first under
// ".qvneu-", eight hex digits, ".tmp", beside the file it replaces.
inline constexpr char kEngineTemporary[] = ".qvneu-";
inline constexpr char kEngineTemporaryTail[] = "[0-9a-f]{8}\\.tmp";

// Creates such a file, empty and closed, and returns its path; empty when the folder takes
// no new file, the reason's errno then in *err.
QString createTemporary(const QString& folder, const char* prefix, int* err);

// Removes what a save or load that was broken off (killed) left in the folder: only files
// named as createTemporary names them.
void removeLeftovers(const QString& folder, const char* prefix, const char* tail = kTemporaryTail);

// Why path cannot be read as a file, in German (the file is missing, a loop of symbolic
// links, no right to it ...).
QString whyNotReadable(const QString& path);

// The drive of PFAD of the first record in the table's controlling order; empty when the
// table has no record or that folder is no absolute path.
QString firstRecordsDrive(xbase::Table& t, const QVector<qv::Drive>& drives);

// Changes the drive of PFAD from oldRoot to newRoot in every record of the table that is on
// oldRoot (record order, deleted records left alone). A record whose new folder would not
// fit PFAD, or holds characters the table cannot store, keeps its folder and is counted in
// `kept`.
struct DriveChange {
    int changed = 0;
    int kept = 0;
};
DriveChange changeDrive(xbase::Table& t, const QString& oldRoot, const QString& newRoot,
                        const QVector<qv::Drive>& drives);
// The same from the drive of the first record in the controlling order.
DriveChange changeDrive(xbase::Table& t, const QString& newRoot, const QVector<qv::Drive>& drives);

}  // namespace playlist
