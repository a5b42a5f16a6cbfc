// The main window's shared state: read and written by the main window's handlers and by the
// settings and internet windows (they hold a reference to the same object, not a copy).
#pragma once

#include <QString>
#include <QStringList>

#include "logic/play_source.h"

class QTreeWidgetItem;

struct MainState {
    QString startOrdner;                                 // folder current at load
    Abspielquelle abspielquelle = Abspielquelle::Keine;  // the list the timer plays on
    int abspielposition = 0;                             // record number in LISTE, or NR in PLAYLISTE
    QStringList coverliste;                              // pictures below the playing title's folder
    int coverindex = 1;                                  // next picture to show, from 1
    int covertakt = 0;                                   // ticks counted towards the next picture
    bool fundlisteAktiv = false;                         // the found list is the active left-hand list
    bool mitCover = false;                               // PARAM->MITJPG == "1"
    bool mitBedienung = false;                           // PARAM->MITST == "1"
    QStringList genreNamen;                              // 147 names, index = ID3v1 genre byte
    QTreeWidgetItem* baumGenreKnoten = nullptr;          // last genre node; null while the tree is not built
};
