#include "logic/library_search.h"

#include <string_view>

#include "logic/search_pattern.h"
#include "logic/tabledefs.h"

namespace search {

namespace {

// A field's number in the library; a library without it is reported as reading the field
// reports it.
int libraryField(const xbase::Table& liste, const std::string& name) {
    const int i = liste.fieldIndex(name);
    if (i < 0) liste.getRaw(name);  // throws, naming the field and the table
    return i;
}

}  // namespace

WalkResult findInLibrary(xbase::Table& liste, const std::string& pattern, bool storable, FoundList& found,
                         const std::function<void(long hits)>& progress) {
    WalkResult result;
    found.empty();
    // Each hit's fields are copied as the library holds them, blanks included, straight
    // from the record into the found list's row.
    int fields[FoundList::kTextFields];
    auto takeHit = [&] {
        std::string_view row[FoundList::kTextFields];
        for (int i = 0; i < FoundList::kTextFields; ++i) row[i] = liste.fieldView(fields[i]);
        found.appendRow(row, liste.getLogical(qv::field::kIstschon));
        ++result.hits;
        if (progress) progress(result.hits);
    };
    try {
        for (int i = 0; i < FoundList::kTextFields; ++i)
            fields[i] = libraryField(liste, FoundList::fieldNames()[size_t(i)]);
        // The continuing wildcard seek tests only the keys after the current record's, so
        // the first record's own key is tested here.
        liste.goTop();
        if (storable && !liste.eof()) {
            const std::string firstKey = suchKey(liste.getRaw(qv::field::kName), liste.getRaw(qv::field::kPfad),
                                                 liste.getRaw(qv::field::kTitel), liste.getRaw(qv::field::kInterpret),
                                                 liste.getRaw(qv::field::kAlbum), liste.getRaw(qv::field::kGenre));
            if (wildMatch(pattern, firstKey)) takeHit();
            while (liste.wildSeek(pattern)) takeHit();
        }
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    return result;
}

}  // namespace search
