// Handlers that are not written yet. Whoever defines a handler in its own file removes
// its line here. This file goes away when it is empty.
#include "ui/Playerlos.h"

// playlist (Playerlos_playlist.cpp)
void Playerlos::Button_nach_oben_OnClick() {}
void Playerlos::Button_anhaengen_OnClick() {}
void Playerlos::Button_anheangen_OnLButtonDblClk() {}
void Playerlos::Button_einfuegen_OnClick() {}
void Playerlos::Button_playlisteladen_OnClick() {}
void Playerlos::Button_playlistespeichern_OnClick() {}
void Playerlos::Button_nach_unten_OnClick() {}
void Playerlos::Button_rechts_raus_OnClick() {}
void Playerlos::CoolMenuItem18_OnClick() {}
void Playerlos::CoolMenuItem22_OnClick() {}
void Playerlos::CoolMenuItem24_OnClick() {}
void Playerlos::rechtsloesch_OnClick() {}
void Playerlos::linksloesch_OnClick() {}
void Playerlos::markloesch_OnClick() {}

// import (Playerlos_import.cpp)
void Playerlos::datenimport_OnClick() {}
void Playerlos::mp3import_OnClick() {}
void Playerlos::filmimport_OnClick() {}

// tree (Playerlos_tree.cpp)
void Playerlos::Baumauswertung_OnClick() {}
void Playerlos::TreeView1_OnLButtonDblClk() {}
void Playerlos::TreeView1_OnGetDlgCode(int) {}
