// The list that playback takes its titles from.
#pragma once

// Where the playback timer takes the next title from.
enum class Abspielquelle { Keine, Liste, Playliste, Fundliste };
