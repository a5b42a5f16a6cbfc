// Drives are mounted volumes, named by their mount root ("/", "/home", "/media/anna/USB").
#pragma once

#include <QString>
#include <QVector>
#include <functional>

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

// What the mount list itself does not tell. Each member may be empty: no label, not
// removable by the device's own flag, every mount point a folder.
struct MountProbe {
    std::function<QString(const QString& device)> label;       // volume label of a device
    std::function<bool(const QString& majorMinor)> removable;  // the kernel's removable flag
    std::function<bool(const QString& root)> isFolder;         // excludes bind-mounted files
};

// The probe that asks /dev/disk/by-label and /sys/dev/block.
MountProbe systemMountProbe();

// The drives of a mount list in the form of /proc/self/mountinfo.
QVector<Drive> drivesFromMountInfo(const QString& mountinfo, const MountProbe& probe = {});

}  // namespace qv
