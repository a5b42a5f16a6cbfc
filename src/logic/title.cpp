/*
 * Builds Title values from a library or playlist record or from a row of the found list. Both
 * record forms go through readTitle and differ only in the reader they pass: getRaw reads the
 * current record, peekRaw reads a given record without moving the table. Found-list rows are read
 * column by column instead. DATUM and ISTSCHON are read only when the table has those fields, so a
 * playlist record leaves istschon false.
 */
#include "logic/title.h"

#include "logic/found_list.h"
#include "logic/tabledefs.h"
#include "xbase/keyexpr.h"
#include "xbase/xbase.h"

namespace {

// Reads the fields through `raw(field)`; DATUM and ISTSCHON only where the table has them.
template <class Raw>
Title readTitle(const xbase::Table& t, Raw raw) {
    namespace field = qv::field;
    Title title;
    title.name = raw(field::kName);
    title.pfad = raw(field::kPfad);
    title.genre = raw(field::kGenre);
    title.titel = raw(field::kTitel);
    title.interpret = raw(field::kInterpret);
    title.album = raw(field::kAlbum);
    if (t.fieldIndex(field::kDatum) >= 0) title.datum = raw(field::kDatum);
    if (t.fieldIndex(field::kIstschon) >= 0) {
        const std::string mark = raw(field::kIstschon);
        // An empty stored mark stays false; otherwise only its first byte is judged, by
        // xbase::detail::logicalValue.
        title.istschon = !mark.empty() && xbase::detail::logicalValue(uint8_t(mark[0]));
    }
    return title;
}

}  // namespace

Title Title::fromRecord(const xbase::Table& t) {
    Title title = readTitle(t, [&](const char* f) { return t.getRaw(f); });
    // A table past its end gives recno 0, the same value a found-list row carries.
    title.recno = t.eof() ? 0 : t.recno();
    return title;
}

Title Title::fromRecord(const xbase::Table& t, uint32_t recno) {
    Title title = readTitle(t, [&](const char* f) { return t.peekRaw(recno, f); });
    title.recno = recno;
    return title;
}

Title Title::fromFoundRow(const FoundList& list, int row) {
    Title title;
    title.name = list.textAt(row, FoundList::Name);
    title.pfad = list.textAt(row, FoundList::Pfad);
    title.genre = list.textAt(row, FoundList::Genre);
    title.titel = list.textAt(row, FoundList::Titel);
    title.interpret = list.textAt(row, FoundList::Interpret);
    title.album = list.textAt(row, FoundList::Album);
    title.datum = list.textAt(row, FoundList::Datum);
    // ISTSCHON is fetched by field name through getLogicalAt, while the text fields use the list's
    // column constants.
    title.istschon = list.getLogicalAt(row, qv::field::kIstschon);
    return title;
}

// Delegates with the list's current row.
Title Title::fromFoundRow(const FoundList& list) { return fromFoundRow(list, list.current()); }
