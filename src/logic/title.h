// One title as the windows take it from the library, the playlist or the found list: the
// fields these share, as stored (Windows-1252, blanks kept).
#pragma once

#include <cstdint>
#include <string>

namespace xbase {
class Table;
}
class FoundList;

struct Title {
    std::string name;  // NAME: the file name without folder
    std::string pfad;  // PFAD: the folder of the file
    std::string genre;
    std::string titel;
    std::string interpret;
    std::string album;
    std::string datum;      // DATUM: the library's year, the playlist's date; empty for a table without it
    bool istschon = false;  // ISTSCHON: played; false for a table without it (the playlist)
    uint32_t recno = 0;     // the record it was read from; 0 for a found-list row

    // The current record of a library or playlist table (blank fields past its end). Throws
    // xbase::Error when the table lacks one of NAME, PFAD, GENRE, TITEL, INTERPRET, ALBUM.
    static Title fromRecord(const xbase::Table& t);
    // Any record, read without moving the current one (blank fields out of range).
    static Title fromRecord(const xbase::Table& t, uint32_t recno);
    // A row of the found list, 1-based (empty fields out of range), or its current row.
    static Title fromFoundRow(const FoundList& list, int row);
    static Title fromFoundRow(const FoundList& list);
};
