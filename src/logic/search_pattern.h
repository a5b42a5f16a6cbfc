// The library search without widgets: the pattern built from the search text, the stored
// search key of a library record and the wildcard match of a key against a pattern.
// All texts are Windows-1252 bytes, as the tables hold them.
#pragma once

#include <string>

namespace search {

// Index keys hold at most this many bytes; longer keys are cut.
constexpr std::size_t kKeyLength = 256;

// True when the text is empty or holds only blanks, tabs and line breaks: such a text
// starts no search.
bool isBlankText(const std::string& text);

// The search pattern: trailing blanks removed, every other blank turned into "?", a-z
// upper-cased (nothing else), and one "*" before and after. A "*" or "?" typed by the user
// stays a wildcard.
std::string buildPattern(const std::string& text);

// The stored key of the order `such`: UPPER(NAME+PFAD+TITEL+INTERPRET+ALBUM+GENRE) of the
// fields as stored (blank filled), cut to kKeyLength. With the library's field widths this
// is the file name and the first 156 characters of the folder.
std::string suchKey(const std::string& name, const std::string& pfad, const std::string& titel,
                    const std::string& interpret, const std::string& album, const std::string& genre);

// Matches the pattern from the key's first byte: "*" any run (also empty), "?" exactly one
// byte, every other byte equal. Bytes of the key after the matched pattern are allowed.
bool wildMatch(const std::string& pattern, const std::string& key);

// The progress line of a hit: TITEL, INTERPRET and GENRE, each trimmed of blanks on both
// sides, joined by single blanks.
std::string hitLine(const std::string& titel, const std::string& interpret, const std::string& genre);

// TITEL of the single row shown when nothing was found.
std::string notFoundTitle(const std::string& pattern);

}  // namespace search
