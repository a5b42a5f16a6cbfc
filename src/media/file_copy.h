// Copying a media file into another folder, keeping its date and time.
#pragma once

#include <string>

namespace media {

enum class CopyResult {
    Copied,
    SourceUnreadable,  // the source could not be opened or read
    TargetNotCreated,  // the target could not be created or replaced
    FellShort,         // not every byte could be written (a full disk); nothing was left behind
};

// Copies `source` to `target` (UTF-8 paths), replacing a file of that name, and gives the copy
// the source's modification and access times and permission bits. The bytes go to a hidden
// file beside the target first, which replaces the target only when the copy is complete; a
// copy that fails leaves no partial file and an existing target unchanged. The hidden file is
// locked (flock) while the copy writes it, so that removeCopyLeftovers passes it over.
// When the target cannot be created, `targetError` (if given) receives the system's error
// number, so that the caller can say why.
CopyResult copyFileKeepingTime(const std::string& source, const std::string& target, int* targetError = nullptr);

// Removes from `folder` the hidden files that copies broken off (killed) left there: only
// files named as a copy names them (".qvkopie-" and six letters or digits, nothing after),
// and none that a running copy is still writing. Returns how many were removed.
int removeCopyLeftovers(const std::string& folder);

// True when both names reach the same file (the same device and inode).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace media
