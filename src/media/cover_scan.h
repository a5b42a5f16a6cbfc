// The cover scan: the "*.jpg" pictures of a title's folder and of every folder below it.
#pragma once

#include <QString>
#include <QStringList>

namespace qv {

// Bounds that keep a scan of a huge tree (a title in the root folder "/") from holding the
// window for minutes. A scan that reaches a bound returns what it found up to there.
struct CoverScanLimits {
    int maxDepth = 48;         // folder levels below the start folder
    long maxEntries = 100000;  // folder entries looked at in one scan
};

// Full names of the files whose name ends in ".jpg" in any case, found in `folder` and every
// folder below it. Depth first: each folder's entries in the order the file system lists
// them, a subfolder's pictures at the subfolder's place. Hidden files and folders (a leading
// dot) are left out. Symbolic links to folders are not followed, a folder reached twice (bind
// mounts) is walked once, and the walk does not enter kernel file systems (/proc, /sys, /dev,
// /run below the root, and any proc, sysfs, devtmpfs, tmpfs ... mount it would cross into).
// Names are joined with one "/" each, also below the root folder. A folder that cannot be
// read adds nothing; the scan never fails.
QStringList scanCovers(const QString& folder, const CoverScanLimits& limits = {});

// True when the name ends in ".jpg", in any mix of upper and lower case.
bool isCoverName(const char* name, size_t length);

}  // namespace qv
