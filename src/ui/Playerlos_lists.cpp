// The left-hand lists: the wildcard search of the library into the found list, switching
// between library and found list, sorting the library by column header, the played mark
// in the Name columns, and the focus handlers that keep the editing buttons, the selected
// work area and fundlisteAktiv.
#include <QString>

#include "ui/Playerlos.h"
#include "logic/tabledefs.h"
#include "logic/library_search.h"
#include "logic/search_pattern.h"

namespace {

constexpr int kPlayedMark = 16;  // image of ImageList1 for a played title

// A library whose files fail under the search or a sort (damaged, unreadable) is reported
// and left as it is; the lists keep what they show.
void tellListError(Playerlos& w, const std::string& reason, const QString& caption) {
    w.services.dialogs->stopMessage(
        QStringLiteral("Die Gesamtliste konnte nicht gelesen werden:\n%1").arg(QString::fromUtf8(reason.c_str())),
        caption);
}
void tellListError(Playerlos& w, const std::exception& e, const QString& caption) {
    tellListError(w, e.what(), caption);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Search field and search

void Playerlos::suchen_OnSetFocus() {
    xbase::Table* liste = selectLibrary();
    if (!liste) return;
    try {
        liste->goTop();
        if (mp3liste) mp3liste->refresh();
    } catch (const std::exception& e) {
        tellListError(*this, e, QStringLiteral("Suchen"));
    }
}

void Playerlos::suchen_OnKillFocus() {
    xbase::Table* liste = selectLibrary();
    if (!liste) return;
    try {
        // `such` controls from here on, even when the text turns out to be empty.
        if (liste->orderCount() >= qv::kOrderSuch) liste->setOrder(qv::kOrderSuch);
    } catch (const std::exception& e) {
        tellListError(*this, e, QStringLiteral("Suchen"));
        return;
    }

    // A character that Windows-1252 cannot hold is in no title: such a text finds nothing.
    bool storable = true;
    const std::string text = toTable(suchen->text(), &storable);
    if (search::isBlankText(text)) return;

    const uint32_t remembered = liste->recno();
    const std::string pattern = search::buildPattern(text);
    anzeige->setText(fromTable(pattern));
    // Nothing is drawn during the walk: the hits are shown once it has ended.
    const search::WalkResult walk = search::findInLibrary(*liste, pattern, storable, gefunden);
    const long hits = walk.hits;
    // The hits found so far are shown.
    if (!walk.error.empty()) tellListError(*this, walk.error, QStringLiteral("Suchen"));
    // The label shows the progress line of the last hit (the current row), as the walk would
    // have left it.
    if (hits > 0)
        anzeige->setText(fromTable(search::hitLine(gefunden.get(qv::field::kTitel), gefunden.get(qv::field::kInterpret),
                                                   gefunden.get(qv::field::kGenre))));

    Panel_status->setText(fromTable(pattern));
    try {
        liste->go(remembered);
    } catch (const std::exception& e) {
        tellListError(*this, e, QStringLiteral("Suchen"));
    }
    state.fundlisteAktiv = true;
    fundliste->setCaption(QStringLiteral("Gefundene Stücke: ") + countText(hits));
    if (hits == 0) {
        gefunden.append();
        gefunden.set(qv::field::kTitel, search::notFoundTitle(pattern));
        gefunden.set(qv::field::kPfad, "/");
    }
    gefunden.goTop();
    showLeftGrid(fundliste, mp3liste);
}

void Playerlos::Button_suchen_OnClick() {
    tables.select(qv::kAreaListe);
    mp3liste->show();
    mp3liste->refresh();
    // The focus moves before the found grid is hidden, so that hiding it passes the focus
    // to no other control on the way.
    suchen->setFocus(Qt::OtherFocusReason);
    fundliste->hide();
}

void Playerlos::button_umschalten_OnClick() {
    if (state.fundlisteAktiv) {
        tables.select(qv::kAreaListe);
        button_umschalten->setText(QStringLiteral("Suchliste (Q)"));
        state.fundlisteAktiv = false;
        showLeftGrid(mp3liste, fundliste);
    } else {
        state.fundlisteAktiv = true;
        button_umschalten->setText(QStringLiteral("Alle Titel (Q)"));
        showLeftGrid(fundliste, mp3liste);
    }
}

void Playerlos::fundliste_OnClick() { state.fundlisteAktiv = true; }

// Shows one left grid in place of the other, redisplays it and gives it the focus (which
// runs its focus handler). The other grid is hidden only after the focus has moved, so the
// focus never wanders through a third control.
void Playerlos::showLeftGrid(DataGrid* shown, DataGrid* hidden) {
    shown->show();
    shown->refresh();
    shown->takeFocus();
    hidden->hide();
}

// ---------------------------------------------------------------------------------------
// Column headers of the library grid: the current record stays, only its neighbours change.

void Playerlos::sortLibrary(int order) {
    xbase::Table* liste = selectLibrary();
    if (!liste || order > liste->orderCount()) return;
    try {
        liste->setOrder(order);
        mp3liste->refresh();
    } catch (const std::exception& e) {
        tellListError(*this, e, QStringLiteral("Sortieren"));
    }
}

void Playerlos::mp3name_OnHeaderClick() { sortLibrary(qv::kOrderName); }
void Playerlos::mp3pfad_OnHeaderClick() { sortLibrary(qv::kOrderPfad); }
void Playerlos::mp3titel_OnHeaderClick() { sortLibrary(qv::kOrderTitel); }
void Playerlos::mp3interpret_OnHeaderClick() { sortLibrary(qv::kOrderInterpret); }
void Playerlos::mp3album_OnHeaderClick() { sortLibrary(qv::kOrderAlbum); }
void Playerlos::mp3genre_OnHeaderClick() { sortLibrary(qv::kOrderGenre); }

// ---------------------------------------------------------------------------------------
// Played mark

int Playerlos::mp3name_OnQueryImageIndex(const GridRow& row) {
    return row.logical(qv::field::kIstschon) ? kPlayedMark : 0;
}

int Playerlos::gefunden_name_OnQueryImageIndex(const GridRow& row) {
    return row.logical(qv::field::kIstschon) ? kPlayedMark : 0;
}

// ---------------------------------------------------------------------------------------
// Focus handlers: the editing buttons follow the grid focused last.

void Playerlos::showEditingButtons(bool leftList) {
    Button_einfuegen->setVisible(leftList);
    Button_anheangen->setVisible(leftList);
    Button_rechts_raus->setVisible(!leftList);
    Button_nach_oben->setVisible(!leftList);
    Button_nach_unten->setVisible(!leftList);
}

void Playerlos::mp3liste_OnSetFocus() {
    showEditingButtons(true);
    tables.select(qv::kAreaListe);
}

void Playerlos::fundliste_OnSetFocus() {
    showEditingButtons(true);
    state.fundlisteAktiv = true;
}

void Playerlos::eigeneliste_OnSetFocus() { showEditingButtons(false); }
