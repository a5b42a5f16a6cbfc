// The mark of a drive change of the library under way. The change rewrites every record's
// folder one after the other; the mark is written before the first and removed once the last
// is on the disk, so that the start after a break can tell the user that only part of the
// records moved, and a second run knows which drive the rest are still on.
#pragma once

#include <QString>
#include <optional>

namespace playlist {

struct DriveChangeMark {
    QString from;  // the drive the records were on (empty when the mark could not be read)
    QString to;    // the drive chosen
};

// The mark's file in the library's folder.
QString driveChangeMarkPath(const QString& folder);

// Writes the mark and makes it durable; false when it cannot be written, the reason's errno
// then in *err.
bool writeDriveChangeMark(const QString& folder, const DriveChangeMark& mark, int* err);

// The mark left in the folder by a change that did not end; nullopt when there is none.
std::optional<DriveChangeMark> readDriveChangeMark(const QString& folder);

void removeDriveChangeMark(const QString& folder);

// What the start tells the user about a change that did not end.
QString brokenDriveChangeText(const DriveChangeMark& mark);

}  // namespace playlist
