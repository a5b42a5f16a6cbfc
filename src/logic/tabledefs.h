// The structures of the program's tables, the work areas they are kept in and the index orders
// of the library and the playlist, shared by the windows, the load, the saved playlists and
// the tests.
#pragma once

#include <cctype>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/xbase.h"

namespace qv {

// The field names of the program's tables, as the files hold them (upper case). A name that
// two tables share is named once.
namespace field {
inline constexpr char kName[] = "NAME";            // liste, playliste: file name without folder
inline constexpr char kPfad[] = "PFAD";            // liste, playliste: folder of the file
inline constexpr char kGenre[] = "GENRE";          // liste, playliste
inline constexpr char kTitel[] = "TITEL";          // liste, playliste
inline constexpr char kInterpret[] = "INTERPRET";  // liste, playliste
inline constexpr char kAlbum[] = "ALBUM";          // liste, playliste
inline constexpr char kKomentar[] = "KOMENTAR";    // liste
inline constexpr char kDatum[] = "DATUM";          // liste (year as text), playliste (date)
inline constexpr char kIstschon[] = "ISTSCHON";    // liste: the title has been played
inline constexpr char kListname[] = "LISTNAME";    // playliste: the playlist name when added
inline constexpr char kNr[] = "NR";                // playliste: play position
inline constexpr char kTimer[] = "TIMER";          // param: timer period in milliseconds
inline constexpr char kMitjpg[] = "MITJPG";        // param: "1" shows the cover pictures
inline constexpr char kMitst[] = "MITST";          // param: "1" answers the multimedia keys
}  // namespace field

// The aliases the tables are opened under (aliases ignore case; the engine keeps them upper case).
namespace alias {
inline constexpr char kListe[] = "LISTE";
inline constexpr char kPlayliste[] = "PLAYLISTE";
inline constexpr char kParam[] = "PARAM";
}  // namespace alias

// liste.DBF: one record per media file.
inline const std::vector<xbase::FieldDef>& libraryFields() {
    static const std::vector<xbase::FieldDef> f = {
        {field::kName, 'C', 100, 0},    {field::kPfad, 'C', 230, 0},     {field::kGenre, 'C', 20, 0},
        {field::kTitel, 'C', 30, 0},    {field::kInterpret, 'C', 30, 0}, {field::kAlbum, 'C', 30, 0},
        {field::kKomentar, 'C', 30, 0}, {field::kDatum, 'C', 4, 0},      {field::kIstschon, 'L', 1, 0}};
    return f;
}

// playliste.DBF and every saved playlist.
inline const std::vector<xbase::FieldDef>& playlistFields() {
    static const std::vector<xbase::FieldDef> f = {
        {field::kName, 'C', 100, 0},     {field::kPfad, 'C', 230, 0}, {field::kListname, 'C', 30, 0},
        {field::kGenre, 'C', 20, 0},     {field::kNr, 'N', 5, 0},     {field::kTitel, 'C', 30, 0},
        {field::kInterpret, 'C', 30, 0}, {field::kAlbum, 'C', 30, 0}, {field::kDatum, 'D', 8, 0}};
    return f;
}

// param.DBF: the one settings record.
inline const std::vector<xbase::FieldDef>& paramFields() {
    static const std::vector<xbase::FieldDef> f = {
        {field::kTimer, 'C', 3, 0}, {field::kMitjpg, 'C', 1, 0}, {field::kMitst, 'C', 1, 0}};
    return f;
}

// The work areas the program keeps its tables in; the windows select them by number.
inline constexpr int kAreaListe = 1;      // the library, alias::kListe
inline constexpr int kAreaPlayliste = 2;  // the working playlist, alias::kPlayliste
inline constexpr int kAreaParam = 5;      // the settings, alias::kParam

struct IndexDef {
    const char* file;        // file name without folder, ".ntx" added
    const char* expression;  // the key expression the index file holds
};

// The library's orders 1 to 7, in attach order.
inline constexpr IndexDef kLibraryIndexes[] = {
    {"name", "upper(liste->name)"},
    {"pfad", "upper(liste->pfad)"},
    {"titel", "upper(liste->titel)"},
    {"interpret", "upper(liste->interpret)"},
    {"album", "upper(liste->album)"},
    {"genre", "upper(liste->genre)"},
    {"such", "upper(liste->name+liste->pfad+liste->titel+liste->interpret+liste->album+liste->genre)"}};

inline const std::vector<IndexDef>& libraryIndexes() {
    static const std::vector<IndexDef> i(std::begin(kLibraryIndexes), std::end(kLibraryIndexes));
    return i;
}

// The number of the library's order kept in the index file named; a name that is not in the
// list above stops the build.
consteval int libraryOrder(std::string_view file) {
    int number = 0;
    for (const IndexDef& index : kLibraryIndexes) {
        ++number;
        if (file == index.file) return number;
    }
    throw "no order of the library is kept in this file";
}

inline constexpr int kOrderName = libraryOrder("name");
inline constexpr int kOrderPfad = libraryOrder("pfad");
inline constexpr int kOrderTitel = libraryOrder("titel");
inline constexpr int kOrderInterpret = libraryOrder("interpret");
inline constexpr int kOrderAlbum = libraryOrder("album");
inline constexpr int kOrderGenre = libraryOrder("genre");
inline constexpr int kOrderSuch = libraryOrder("such");

// How closely a table's field must agree with the field wanted: in type, length and decimals,
// or (a saved playlist) in type alone, a text field no wider than wanted.
enum class FieldMatch { Exact, TextMayBeNarrower };

// The first of the fields given that the table lacks or holds otherwise than `match` allows,
// or nullptr when it has them all (further fields do not matter).
inline const xbase::FieldDef* missingField(const xbase::Table& t, const std::vector<xbase::FieldDef>& wanted,
                                           FieldMatch match = FieldMatch::Exact) {
    for (const xbase::FieldDef& want : wanted) {
        const int i = t.fieldIndex(want.name);
        if (i < 0) return &want;
        const xbase::FieldDef& have = t.fields()[std::size_t(i)];
        if (std::toupper(static_cast<unsigned char>(have.type)) != want.type) return &want;
        const bool fits = match == FieldMatch::Exact ? have.length == want.length && have.decimals == want.decimals
                                                     : want.type != 'C' || have.length <= want.length;
        if (!fits) return &want;
    }
    return nullptr;
}

// The playlist's one order.
inline const IndexDef& playlistIndex() {
    static const IndexDef i = {"playnr", "playliste->nr"};
    return i;
}
inline constexpr int kOrderPlaynr = 1;

}  // namespace qv
