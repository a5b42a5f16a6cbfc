// The key handlers of the three grids. A handler only keeps fundlisteAktiv and hands the
// key on to the command that a button, a double-click or a column header runs; the grid's
// own movement keys work afterwards as usual.
#include "platform/keys.h"
#include "ui/Playerlos.h"

// ---------------------------------------------------------------------------------------
// Typed characters (always active; letters only in the case shown)

bool Playerlos::leftListChar(int code, bool foundList) {
    switch (code) {
    case 'n': skippen_OnClick(); return true;
    case 'q': button_umschalten_OnClick(); return true;
    case 13:
        if (foundList)
            fundliste_OnLButtonDblClk();
        else
            mp3liste_OnLButtonDblClk();
        return true;
    case '+':
    case 'a':
    case '-': Button_anhaengen_OnClick(); return true;
    case 'i': Button_einfuegen_OnClick(); return true;
    case 's':
    case '.': suchen->setFocus(Qt::OtherFocusReason); return true;
    default: return false;
    }
}

void Playerlos::mp3liste_OnChar(int code) {
    state.fundlisteAktiv = false;
    leftListChar(code, false);
}

void Playerlos::fundliste_OnChar(int code) {
    state.fundlisteAktiv = true;
    leftListChar(code, true);
}

void Playerlos::eigeneliste_OnChar(int code) {
    state.fundlisteAktiv = false;
    switch (code) {
    case 'n': skippen_OnClick(); break;
    case 'q': button_umschalten_OnClick(); break;
    case 13: eigeneliste_OnLButtonDblClk(); break;
    case 's':
    case '.': suchen->setFocus(Qt::OtherFocusReason); break;
    case 'w':
    case 'W': Button_rechts_raus_OnClick(); break;
    case 'y': Button_nach_unten_OnClick(); break;
    case 'x': Button_nach_oben_OnClick(); break;
    default:
        // Among them the degree sign: no command belongs to it.
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Multimedia and digit keys (only while mitBedienung is on)

void Playerlos::leftListVirtualKey(int virtualKey, bool libraryGrid) {
    switch (virtualKey) {
    case qv::VK_MEDIA_PREV:
    case qv::VK_BROWSER_BACK: eigeneliste->takeFocus(); break;
    case qv::VK_MEDIA_NEXT:
    case qv::VK_MEDIA_STOP: skippen_OnClick(); break;
    case qv::VK_2:
        if (libraryGrid) mp3pfad_OnHeaderClick();
        break;
    case qv::VK_1:
        if (libraryGrid) mp3name_OnHeaderClick();
        break;
    case qv::VK_0: button_umschalten_OnClick(); break;
    default: break;
    }
}

void Playerlos::mp3liste_OnGetDlgCode(int virtualKey) {
    if (!state.mitBedienung) return;
    state.fundlisteAktiv = false;
    leftListVirtualKey(virtualKey, true);
}

void Playerlos::fundliste_OnGetDlgCode(int virtualKey) {
    if (!state.mitBedienung) return;
    state.fundlisteAktiv = true;
    leftListVirtualKey(virtualKey, false);
}

// From the playlist back to the left list that fundlisteAktiv names. That list may be the
// hidden one (a key typed in the playlist clears the flag while the found list is shown):
// it then takes the visible place, so that the keys that follow go to a list the user sees.
void Playerlos::focusActiveLeftList() {
    DataGrid* target = state.fundlisteAktiv ? fundliste : mp3liste;
    DataGrid* other = state.fundlisteAktiv ? mp3liste : fundliste;
    if (!target->isHidden()) {
        target->takeFocus();
        return;
    }
    showLeftGrid(target, other);
    // The toggle names the list that its next click brings.
    button_umschalten->setText(state.fundlisteAktiv ? QStringLiteral("Alle Titel (Q)")
                                                    : QStringLiteral("Suchliste (Q)"));
}

void Playerlos::eigeneliste_OnGetDlgCode(int virtualKey) {
    if (!state.mitBedienung) return;
    switch (virtualKey) {
    case qv::VK_MEDIA_PREV:
    case qv::VK_BROWSER_BACK: focusActiveLeftList(); break;
    case qv::VK_MEDIA_NEXT:
    case qv::VK_MEDIA_STOP:
        // Stopping has the effect of skip: the next tick starts the next title.
        if (Player) Player->stop();
        break;
    case qv::VK_0: button_umschalten_OnClick(); break;
    default: break;
    }
}
