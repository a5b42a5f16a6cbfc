// Recursive search of files by mask, as the imports and the cover pictures use it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace filesearch {

// True when a file name matches a mask: '*' stands for any run of characters, '?' for one,
// letters a-z compare without regard to case, every other character must be equal.
bool matchesMask(std::string_view name, std::string_view mask);

// The files in folder and every folder below it whose names match mask, as full names
// (UTF-8, joined with single '/'). The walk is depth first in the order in which the file
// system lists each folder: a folder is searched completely at its place, before the next
// entry. Entries whose names begin with '.' are hidden: such files are not listed and such
// folders not searched. Symbolic links to folders are not followed (they may lead into a
// loop or out of the tree); links to files are listed like files. Only regular files count.
// The system's own file systems (/proc, /sys and their kind) are not searched, and a folder
// mounted at two places is searched once. A folder that cannot be read is passed over.
std::vector<std::string> findFiles(const std::string& folder, std::string_view mask);

// The folder part of a full name (without trailing '/', the root "/"), and the name part.
std::string folderOf(const std::string& fullName);
std::string nameOf(const std::string& fullName);

}  // namespace filesearch
