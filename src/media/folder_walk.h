// What the two folder walks (the file search and the cover scan) decide alike about an entry
// and about the file system a folder lies on.
#pragma once

namespace folderwalk {

enum class Kind { Other, File, Folder };

// What the entry `name` of the open folder `folderFd` is, from the type readdir gave (looked
// up when the file system gives none). Only regular files count as files; a symbolic link is
// a file when it leads to one and never a folder (it may lead into a loop or out of the tree).
Kind kindOf(int folderFd, const char* name, unsigned char direntType);

// True for a statfs type of the system's own file systems (processes, devices, kernel
// settings): their trees are huge or reach into themselves and hold no media files.
bool isKernelFs(unsigned long type);

}  // namespace folderwalk
