/*
 * Builds the program's three xBase tables from a fixed seed. makeTitle draws each title's fields
 * from word lists with a Mersenne twister. makeListeTable lays each title out as a fixed-width
 * record and appends all the records to an empty table in one write. makeLibrary then adds the
 * playlist and settings tables and creates the index files through the engine once the records are
 * in place.
 */
#include "libgen.h"

#include "xbase/xbase.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace qvbench {

namespace {

const char* const kGenres[] = {"Pop",     "Rock",   "Jazz", "Klassik", "Schlager", "Techno", "Blues", "Country",
                               "Hip-Hop", "Reggae", "Soul", "Metal",   "Folk",     "Punk",   "Disco", "Funk"};
const char* const kWords[] = {"Liebe", "Nacht", "Sommer", "Herz",  "Sonne", "Regen", "Traum", "Stadt",
                              "Feuer", "Wind",  "Meer",   "Stern", "Zeit",  "Weg",   "Licht", "Himmel",
                              "Blue",  "Night", "Love",   "Road",  "Fire",  "Rain",  "Dream", "Heart"};
const char* const kFirst[] = {"Die", "The", "Los", "Anna", "Max", "Lena", "Paul", "DJ", "Big", "Little"};
const char* const kLast[] = {"Band",      "Boys", "Girls",    "Brothers",   "Express",   "Project",
                             "Orchester", "Trio", "Quartett", "Experience", "Kollektiv", "Stars"};

// These field widths fix the record layout that makeListeTable writes by hand; changing one means
// changing the matching put call.
std::vector<xbase::FieldDef> listeFields() {
    return {{qv::field::kName, 'C', 100, 0},    {qv::field::kPfad, 'C', 230, 0},     {qv::field::kGenre, 'C', 20, 0},
            {qv::field::kTitel, 'C', 30, 0},    {qv::field::kInterpret, 'C', 30, 0}, {qv::field::kAlbum, 'C', 30, 0},
            {qv::field::kKomentar, 'C', 30, 0}, {qv::field::kDatum, 'C', 4, 0},      {qv::field::kIstschon, 'L', 1, 0}};
}

std::vector<xbase::FieldDef> playlisteFields() {
    return {{qv::field::kName, 'C', 100, 0},     {qv::field::kPfad, 'C', 230, 0}, {qv::field::kListname, 'C', 30, 0},
            {qv::field::kGenre, 'C', 20, 0},     {qv::field::kNr, 'N', 5, 0},     {qv::field::kTitel, 'C', 30, 0},
            {qv::field::kInterpret, 'C', 30, 0}, {qv::field::kAlbum, 'C', 30, 0}, {qv::field::kDatum, 'D', 8, 0}};
}

// Cuts v to width, pads it with blanks and advances pos; "Rock" at width 20 becomes Rock followed
// by 16 spaces.
void put(std::string& rec, size_t& pos, const std::string& v, size_t width) {
    std::string s = v.substr(0, width);
    s.resize(width, ' ');
    rec.replace(pos, width, s);
    pos += width;
}

}  // namespace

Title makeTitle(std::mt19937& rng, int i) {
    // arr is bound by reference to an array, so sizeof arr / sizeof arr[0] is its element count.
    // Each pick consumes one draw, so the sequence of draws decides every later title.
    auto pick = [&](auto& arr) { return std::string(arr[rng() % (sizeof arr / sizeof arr[0])]); };
    Title t;
    // i % 50 == 7 makes titles 7, 57, 107 and so on share one fixed artist, album and genre.
    if (i % 50 == 7) {
        t.interpret = "ABBA";
        t.album = "Gold";
        t.genre = "Pop";
    } else {
        t.interpret = pick(kFirst) + " " + pick(kWords) + " " + pick(kLast);
        t.album = pick(kWords) + " " + pick(kWords);
        t.genre = pick(kGenres);
    }
    t.titel = pick(kWords) + " der " + pick(kWords);
    // rng() % 65 gives years 1960 through 2024.
    t.jahr = std::to_string(1960 + rng() % 65);
    t.name = std::to_string(1 + rng() % 20) + " - " + t.titel + " " + std::to_string(i) + ".mp3";
    t.pfad = "/home/anna/Musik/" + t.genre + "/" + t.interpret + "/" + t.album;
    return t;
}

namespace {

// Writes the records straight behind the header that the engine created: the same bytes the
// engine would write record by record, in a fraction of the time.
void fillTable(const std::string& path, const std::vector<std::string>& records) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The engine's empty table must end in the 0x1A end-of-file byte; that byte is dropped, the
    // records are appended, and it is put back after them.
    if (bytes.size() < 33 || bytes.back() != '\x1A') throw std::runtime_error("unexpected table file " + path);
    bytes.pop_back();
    for (const auto& r : records) bytes += r;
    bytes += '\x1A';
    uint32_t n = uint32_t(records.size());
    // The record count goes in as four little-endian bytes at offset 4; 200 records give C8 00 00
    // 00.
    for (int i = 0; i < 4; ++i) bytes[size_t(4 + i)] = char((n >> (8 * i)) & 0xFF);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void makeListeTable(const std::string& path, int records, unsigned seed) {
    xbase::Engine::create(path, listeFields());
    std::mt19937 rng(seed);
    std::vector<std::string> recs;
    recs.reserve(size_t(records));
    for (int i = 0; i < records; ++i) {
        Title t = makeTitle(rng, i);
        // 476 = 1 leading byte left blank + 100 + 230 + 20 + 30 + 30 + 30 + 30 + 4 + 1, the widths
        // of listeFields in order; pos starts at 1 to skip that leading byte.
        std::string rec(476, ' ');
        size_t pos = 1;
        put(rec, pos, t.name, 100);
        put(rec, pos, t.pfad, 230);
        put(rec, pos, t.genre, 20);
        put(rec, pos, t.titel, 30);
        put(rec, pos, t.interpret, 30);
        put(rec, pos, t.album, 30);
        put(rec, pos, "", 30);
        put(rec, pos, t.jahr, 4);
        put(rec, pos, rng() % 4 == 0 ? "T" : "F", 1);
        recs.push_back(std::move(rec));
    }
    fillTable(path, recs);
}

void makeLibrary(const std::string& folder, int records, unsigned seed) {
    // An empty folder stays empty, so the files are then named relative to the current folder.
    const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    makeListeTable(dir + "liste.DBF", records, seed);

    xbase::Engine::create(dir + "playliste.DBF", playlisteFields());
    xbase::Engine::create(
        dir + "param.DBF",
        {{qv::field::kTimer, 'C', 3, 0}, {qv::field::kMitjpg, 'C', 1, 0}, {qv::field::kMitst, 'C', 1, 0}});

    xbase::Engine e;
    xbase::Table& liste = e.use(dir + "liste.DBF", qv::alias::kListe, 1);
    for (const auto& o : listeOrders()) liste.createIndex(dir + o.file + ".ntx", o.expression);

    xbase::Table& param = e.use(dir + "param.DBF", qv::alias::kParam, 5);
    param.append();
    param.putString(qv::field::kTimer, "80");
    param.putString(qv::field::kMitjpg, "1");

    xbase::Table& pl = e.use(dir + "playliste.DBF", qv::alias::kPlayliste, 2);
    pl.createIndex(dir + "playnr.ntx", "playliste->nr");
    int entries = records < 20 ? records : 20;
    for (int i = 0; i < entries; ++i) {
        // Spreads the entries over the table: with seed 11 and 200 records, i = 1 gives 1 + (7919
        // + 11) % 200 = 131. Fewer than 20 records limit the number of entries, and zero records
        // skip the loop, so the modulo by zero is never reached.
        uint32_t r = uint32_t(1 + (uint64_t(i) * 7919u + seed) % uint32_t(records));
        pl.append();
        for (const char* f : {qv::field::kName, qv::field::kPfad, qv::field::kGenre, qv::field::kTitel,
                              qv::field::kInterpret, qv::field::kAlbum})
            pl.putString(f, liste.peekRaw(r, f));
        pl.putString(qv::field::kListname, "Benchmark");
        pl.putNumber(qv::field::kNr, i + 1);
    }
    e.closeAll();
}

}  // namespace qvbench
