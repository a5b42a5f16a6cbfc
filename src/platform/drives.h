// Drives are mounted volumes, named by their mount root ("/", "/home", "/media/anna/USB").
#pragma once

#include <QString>
#include <QVector>

namespace qv {

struct Drive {
    QString root;         // mount root
    QString displayName;  // label, else name, else device
    bool removable = false;
};

// The mounted real volumes (no proc, sys, tmpfs, overlay, squashfs ...), "/" first.
QVector<Drive> mountedDrives();

// The drive of a path: the longest mount root among the mounted volumes and the
// removable-media forms /media/USER/NAME, /run/media/USER/NAME and /mnt/NAME that prefixes
// the path at a component boundary; "/" at least.
QString driveOf(const QString& path, const QVector<Drive>& drives);

// True when path equals root or continues after it with "/".
bool beginsWithDrive(const QString& path, const QString& root);

}  // namespace qv
