/*
 * Implements the library search: buildPattern and suchKey produce upper-cased texts that wildMatch
 * compares from the key's first byte, while hitLine and notFoundTitle format what a search shows.
 */
#include "logic/search_pattern.h"

#include "xbase/xbase.h"

namespace search {

bool isBlankText(const std::string& text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

std::string buildPattern(const std::string& text) {
    std::string t = text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    for (char& c : t)
        if (c == ' ') c = '?';
    return "*" + xbase::upperAscii(t) + "*";
}

std::string suchKey(const std::string& name, const std::string& pfad, const std::string& titel,
                    const std::string& interpret, const std::string& album, const std::string& genre) {
    std::string key = name + pfad + titel + interpret + album + genre;
    // The key is cut before upper-casing; upperAscii changes only a-z, so the length stays at most
    // kKeyLength.
    if (key.size() > kKeyLength) key.resize(kKeyLength);
    return xbase::upperAscii(key);
}

bool wildMatch(const std::string& pattern, const std::string& key) {
    // Greedy walk that backtracks only to the latest "*": enough, because that star can
    // absorb whatever an earlier one would have.
    std::size_t p = 0, k = 0;
    std::size_t starP = std::string::npos, starK = 0;
    for (;;) {
        // A used-up pattern is a match even with key bytes left over.
        if (p == pattern.size()) return true;
        if (pattern[p] == '*') {
            starP = p++;
            starK = k;
            continue;
        }
        if (k < key.size() && (pattern[p] == '?' || pattern[p] == key[k])) {
            ++p;
            ++k;
            continue;
        }
        // This retries with the latest star taking one more key byte. For "*B*" against "AB", 'B'
        // fails on 'A', starK becomes 1, and 'B' then matches.
        if (starP != std::string::npos && starK < key.size()) {
            k = ++starK;
            p = starP + 1;
            continue;
        }
        return false;
    }
}

std::string hitLine(const std::string& titel, const std::string& interpret, const std::string& genre) {
    std::string line(xbase::trimBlanks(titel));
    line.append(" ").append(xbase::trimBlanks(interpret));
    return line.append(" ").append(xbase::trimBlanks(genre));
}

std::string notFoundTitle(const std::string& pattern) { return pattern + " nicht gefunden"; }

}  // namespace search
