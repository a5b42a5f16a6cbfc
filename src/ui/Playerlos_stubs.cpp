// Handlers that are not written yet. Whoever defines a handler in its own file removes
// its line here. This file goes away when it is empty.
#include "ui/Playerlos.h"

// tree (Playerlos_tree.cpp)
void Playerlos::Baumauswertung_OnClick() {}
void Playerlos::TreeView1_OnLButtonDblClk() {}
void Playerlos::TreeView1_OnGetDlgCode(int) {}
