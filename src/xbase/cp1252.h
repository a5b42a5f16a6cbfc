// Windows-1252, the code page of every text in the tables. The windows work in Unicode and
// file names on disk are UTF-8: convert at that boundary and nowhere else.
#pragma once

#include <string>

namespace cp1252 {

// UTF-8 to Windows-1252. A character the code page cannot hold becomes '?', and *lossless
// (when given) is set to false.
std::string fromUtf8(const std::string& utf8, bool* lossless = nullptr);

// Windows-1252 to UTF-8. The five unassigned bytes (81 8D 8F 90 9D) map to U+0081 ... as
// the C1 controls.
std::string toUtf8(const std::string& bytes);

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t c);

}  // namespace cp1252
