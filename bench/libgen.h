// Synthetic libraries for benchmarks: the program's three tables with their index files,
// filled with made-up but plausible titles. The same arguments always give the same bytes
// (apart from the date in the table headers).
#pragma once

#include <random>
#include <string>
#include <vector>

#include "logic/tabledefs.h"

namespace qvbench {

using OrderDef = qv::IndexDef;

// One made-up title: its fields as written to the library (before blank filling).
struct Title {
    std::string name, pfad, genre, titel, interpret, album, jahr;
};

// The i-th title drawn from rng, as the libraries below hold them: names, folders, titles,
// artists and albums spread over the whole of each order. Every 50th is ABBA's "Gold".
Title makeTitle(std::mt19937& rng, int i);

// The library's seven orders in their order numbers, as the program makes them.
inline const std::vector<OrderDef>& listeOrders() { return qv::libraryIndexes(); }

// Creates in folder (which must exist): liste.DBF with `records` titles and its seven index
// files name, pfad, titel, interpret, album, genre, such (.ntx); playliste.DBF with a few
// entries and playnr.ntx; param.DBF with its one settings record (TIMER "80", MITJPG "1").
// Every 50th title is by "ABBA" from the album "Gold" in a folder .../ABBA/Gold.
void makeLibrary(const std::string& folder, int records, unsigned seed);

// Only liste.DBF (no index files), for benchmarks that build the orders themselves.
void makeListeTable(const std::string& path, int records, unsigned seed);

}  // namespace qvbench
