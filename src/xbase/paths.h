// File names: default extensions, the current folder, letter case.
#pragma once

#include <string>

namespace xbase::detail {

// The absolute name for a table or index file: ext (".dbf", ".ntx") added when the name has
// none, a name without a folder taken in the current folder, and an existing file whose name
// differs only in letter case preferred to a new one.
std::string resolveName(const std::string& path, const std::string& ext);

bool existsAnyCase(const std::string& path);

}  // namespace xbase::detail
