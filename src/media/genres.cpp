/*
 * Keeps a fixed table of 147 genre names, indexed by ID3v1 genre byte, and offers it in three
 * ways: the whole table as a Qt string list, or one byte's name as raw bytes or as a Qt string.
 * genreName goes through genreNameBytes, so both share one range check and one fallback text.
 * genreNames converts every entry in table order, so a list index equals the genre byte.
 */
#include "media/genres.h"

namespace qv {
namespace {

// From byte 84 on each byte carries the name the extended list gives the next byte.
// clang-format off
const char* const kGenres[kGenreCount] = {
    "Blues (unbekannt)", "Classic Rock", "Country", "Dance", "Disco",
    "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B",
    "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack",
    "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk",
    "Fusion", "Trance", "Classical", "Instrumental", "Acid",
    "House", "Game", "Sound Clip", "Gospel", "Noise",
    "AlternRock", "Bass", "Soul", "Punk", "Space",
    "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic",
    "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance",
    "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta",
    "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American",
    "Cabaret", "New Wave", "Psychedelic", "Rave", "Showtunes",
    "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz",
    "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
    "Folk", "Folk/Rock", "National Folk", "Swing", "Bebob",
    "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde",
    "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock",
    "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour",
    "Speech", "Chanson", "Opera", "Chamber Music", "Sonata",
    "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire",
    "Slow Jam", "Club", "Tango", "Samba", "Folklore",
    "Balladen", "Power Balladen", "Rhytmic Soul", "Freestyle", "Duet",
    "Punk Rock", "Drum Solo", "A Capella", "Euro House", "Dance Hall",
    "Goa", "Drum & Bass", "Club House", "Hardcore", "Terror",
    "Indien", "Bit Pop", "Negerpunk", "Polsk Punk", "Beat",
    "Christian Gangster", "Heavy Metal", "Black Metal", "Crossover", "Contemporay",
    "Christian Rock", "Merengue", "Salsa", "Trash Metal", "Anime",
    "Jpop", "Synth Pop",
};
// clang-format on

}  // namespace

// Reserving kGenreCount avoids regrowth, and the loop walks the array in order, so entry i of the
// list is the name for byte i; fromLatin1 turns each byte into one character.
QStringList genreNames() {
    QStringList names;
    names.reserve(kGenreCount);
    for (const char* name : kGenres) names << QString::fromLatin1(name);
    return names;
}

std::string genreNameBytes(int byte) {
    // A byte outside 0 to kGenreCount - 1 gets the fallback instead of indexing past the array;
    // for example, both 147 and -1 return "Unbekannt".
    if (byte < 0 || byte >= kGenreCount) return "Unbekannt";
    return kGenres[byte];
}

// An out-of-range byte gets the same fallback, since the name comes from genreNameBytes.
QString genreName(int byte) { return QString::fromLatin1(genreNameBytes(byte).c_str()); }

}  // namespace qv
