// The cover search's text work: which folder a title lies in, what name the search gets and
// what the browser's download folder becomes. Pure functions on the table's Windows-1252 bytes.
#pragma once

#include <string>

namespace cover_search {

// The part of PFAD behind its last separator ("/"), or all of it when it holds none; the
// field's trailing blanks removed.
std::string folderName(const std::string& pfad);

// The download folder: PFAD without blanks at either end.
std::string downloadFolder(const std::string& pfad);

// The search term from a folder name: A-Z become a-z (nothing else changes case), then
// ä becomes "ae", ö "oe" and ü "ue". Upper-case umlauts, ß and everything else stay.
std::string searchTerm(const std::string& folderName);

}  // namespace cover_search
