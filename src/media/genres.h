// The genre names of ID3v1 tags, by genre byte. Every name fits the 20 characters of GENRE
// and is plain ASCII, so the same bytes go into the tables.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace qv {

constexpr int kGenreCount = 147;

// The 147 names in the order of their genre byte (0 to 146).
QStringList genreNames();

// The name for a genre byte: "Unbekannt" for bytes above 146 (and below 0).
QString genreName(int byte);
std::string genreNameBytes(int byte);

}  // namespace qv
