// The tags of an MP3 file as the library stores them: an ID3v1 block at the file's end wins;
// without one, title, artist and genre come from the ID3v2 tag at its head.
//
// Every text is returned as Windows-1252 bytes, cut to the width of its library field. ID3v1
// texts are taken byte for byte (zero bytes read as blanks); ID3v2 texts are decoded from
// whichever of the four encodings the frame names and converted, a character the code page
// cannot hold becoming '?'.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace id3 {

// Widths of the library fields the tags are written to.
inline constexpr std::size_t kTitelWidth = 30;
inline constexpr std::size_t kInterpretWidth = 30;
inline constexpr std::size_t kAlbumWidth = 30;
inline constexpr std::size_t kDatumWidth = 4;
inline constexpr std::size_t kKomentarWidth = 30;
inline constexpr std::size_t kGenreWidth = 20;

// The genre of a file whose tags name none.
inline constexpr const char* kUnknownGenre = "Unbekannt";

struct Tags {
    std::string titel;
    std::string interpret;
    std::string album;
    std::string datum;
    std::string komentar;
    std::string genre;  // never blank: "Unbekannt" when the tags give none
    bool operator==(const Tags&) const = default;
};

// ID3v1 genre names by genre byte, as Windows-1252 bytes (the main window's genreNamen).
using GenreNames = std::vector<std::string>;

// The genre text of an ID3v1 genre byte: its entry in names, "Unbekannt" past their end.
std::string genreName(unsigned char genreByte, const GenreNames& names);

// Reads the tags of a file held whole in memory.
Tags fromBuffer(const void* data, std::size_t size, const GenreNames& genres);

// Reads the tags of a file (UTF-8 name). Only the last 128 bytes are read and, when they hold
// no ID3v1 block, the ID3v2 tag at the head; never the audio. A file that cannot be read, or
// is no regular file, reads as one without tags.
Tags fromFile(const std::string& path, const GenreNames& genres);

namespace detail {
// The two readings of an ID3v2 tag (data: the tag from its header on): the quick one of
// plain tags, false where it leaves the tag to TagLib, and TagLib's, which the quick one
// must agree with. Title, artist and genre only; the genre is not defaulted.
bool v2Quick(const void* data, std::size_t size, Tags& tags);
Tags v2ByTagLib(const void* data, std::size_t size);
}  // namespace detail

}  // namespace id3
