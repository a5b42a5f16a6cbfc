/*
 * Derives the cover search's folder name, search term and download folder from the table's
 * Windows-1252 PFAD and NAME bytes; each function builds a new string from its argument and no
 * state is shared.
 */
#include "logic/cover_search.h"

namespace cover_search {

namespace {
std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
}  // namespace

std::string folderName(const std::string& pfad) {
    const auto slash = pfad.rfind('/');
    return trimRight(slash == std::string::npos ? pfad : pfad.substr(slash + 1));
}

std::string downloadFolder(const std::string& pfad) {
    // A PFAD that is empty or holds only blanks gives an empty download folder.
    const auto first = pfad.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return trimRight(pfad.substr(first));
}

std::string searchTerm(const std::string& name) {
    std::string term;
    term.reserve(name.size() + 8);
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes from 0x80 up other than the three lower-case umlauts are copied unchanged, so
        // "ÄRZTE" keeps its Ä and becomes "Ärzte".
        if (b >= 'A' && b <= 'Z') {
            term += char(b - 'A' + 'a');
        } else if (b == 0xE4) {  // ä in Windows-1252
            term += "ae";
        } else if (b == 0xF6) {  // ö
            term += "oe";
        } else if (b == 0xFC) {  // ü
            term += "ue";
        } else {
            term += c;
        }
    }
    return term;
}

}  // namespace cover_search
