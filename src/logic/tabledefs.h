// The structures of the program's tables and the index orders of the library, shared by the
// load, the saved playlists and the tests.
#pragma once

#include <cctype>
#include <string>
#include <vector>

#include "xbase/xbase.h"

namespace qv {

// liste.DBF: one record per media file.
inline const std::vector<xbase::FieldDef>& libraryFields() {
    static const std::vector<xbase::FieldDef> f = {
        {"NAME", 'C', 100, 0},    {"PFAD", 'C', 230, 0},     {"GENRE", 'C', 20, 0},
        {"TITEL", 'C', 30, 0},    {"INTERPRET", 'C', 30, 0}, {"ALBUM", 'C', 30, 0},
        {"KOMENTAR", 'C', 30, 0}, {"DATUM", 'C', 4, 0},      {"ISTSCHON", 'L', 1, 0}};
    return f;
}

// playliste.DBF and every saved playlist.
inline const std::vector<xbase::FieldDef>& playlistFields() {
    static const std::vector<xbase::FieldDef> f = {
        {"NAME", 'C', 100, 0},     {"PFAD", 'C', 230, 0}, {"LISTNAME", 'C', 30, 0},
        {"GENRE", 'C', 20, 0},     {"NR", 'N', 5, 0},     {"TITEL", 'C', 30, 0},
        {"INTERPRET", 'C', 30, 0}, {"ALBUM", 'C', 30, 0}, {"DATUM", 'D', 8, 0}};
    return f;
}

// param.DBF: the one settings record.
inline const std::vector<xbase::FieldDef>& paramFields() {
    static const std::vector<xbase::FieldDef> f = {{"TIMER", 'C', 3, 0}, {"MITJPG", 'C', 1, 0}, {"MITST", 'C', 1, 0}};
    return f;
}

struct IndexDef {
    const char* file;        // file name without folder, ".ntx" added
    const char* expression;  // the key expression the index file holds
};

// The library's orders 1 to 7, in attach order.
inline const std::vector<IndexDef>& libraryIndexes() {
    static const std::vector<IndexDef> i = {
        {"name", "upper(liste->name)"},
        {"pfad", "upper(liste->pfad)"},
        {"titel", "upper(liste->titel)"},
        {"interpret", "upper(liste->interpret)"},
        {"album", "upper(liste->album)"},
        {"genre", "upper(liste->genre)"},
        {"such", "upper(liste->name+liste->pfad+liste->titel+liste->interpret+liste->album+liste->genre)"}};
    return i;
}

// The first of the fields given that the table lacks or holds with another type or length,
// or nullptr when it has them all (further fields do not matter).
inline const xbase::FieldDef* missingField(const xbase::Table& t, const std::vector<xbase::FieldDef>& wanted) {
    for (const xbase::FieldDef& want : wanted) {
        const int i = t.fieldIndex(want.name);
        if (i < 0) return &want;
        const xbase::FieldDef& have = t.fields()[std::size_t(i)];
        if (std::toupper(static_cast<unsigned char>(have.type)) != want.type || have.length != want.length ||
            have.decimals != want.decimals)
            return &want;
    }
    return nullptr;
}

inline const IndexDef& playlistIndex() {
    static const IndexDef i = {"playnr", "playliste->nr"};
    return i;
}

}  // namespace qv
