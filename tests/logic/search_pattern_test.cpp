// The search pattern, the stored search key and the wildcard match, without any window.
#include <gtest/gtest.h>

#include <string>

#include "logic/search_pattern.h"

namespace search_pattern_test {

namespace {

// One row of the pattern table: the text as typed and the pattern buildPattern must give for it.
struct PatternCase {
    const char* text;
    const char* pattern;
};

class PatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternTest, BuildsPatternFromSearchText) {
    // The whole string is compared, so the leading and trailing "*" that buildPattern adds are
    // part of each expected value.
    EXPECT_EQ(search::buildPattern(GetParam().text), GetParam().pattern);
}

// Each row shows one rule: a-z are upper-cased, blanks before the last non-blank become "?",
// trailing blanks are dropped, typed "*" and "?" pass through, and the escaped bytes and the tab
// are copied unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, PatternTest,
    ::testing::Values(PatternCase{"abba", "*ABBA*"},
                      // Leading and inner blanks become "?", trailing ones go.
                      PatternCase{"  abba gold ", "*??ABBA?GOLD*"}, PatternCase{"a  b", "*A??B*"},
                      // Wildcards typed by the user stay wildcards.
                      PatternCase{"a*b", "*A*B*"}, PatternCase{"x?y", "*X?Y*"},
                      // Only a-z change case: umlauts and sharp s keep theirs (Windows-1252 bytes).
                      PatternCase{"\xFC"
                                  "ber",
                                  "*\xFC"
                                  "BER*"},
                      PatternCase{"\xDC"
                                  "ber",
                                  "*\xDC"
                                  "BER*"},
                      PatternCase{"stra\xDF"
                                  "e",
                                  "*STRA\xDF"
                                  "E*"},
                      // A tab is no blank here: it stays and must match a tab.
                      PatternCase{"a\tb", "*A\tB*"}, PatternCase{"Mp3 2024", "*MP3?2024*"}));

// Counted: one "*", two "?" for the leading blanks, ABBA, one "?" for the inner blank, GOLD and
// the closing "*" make 1+2+4+1+4+1 = 13; the trailing blank adds nothing.
TEST(PatternTest, ThirteenCharactersForTheDocumentedExample) {
    EXPECT_EQ(search::buildPattern("  abba gold ").size(), 13u);
}

TEST(BlankTextTest, OnlyBlanksTabsAndLineBreaksStartNoSearch) {
    // Blank means only blanks, tabs, CR and LF; the empty string counts as blank too.
    for (const char* t : {"", " ", "   ", "\t", " \t\r\n "}) EXPECT_TRUE(search::isBlankText(t)) << t;
    // A lone wildcard is not blank text, so "*" or "?" alone still starts a search.
    for (const char* t : {"a", "  a  ", "*", "?", "\xA0"}) EXPECT_FALSE(search::isBlankText(t)) << t;
}

// One wildMatch row: pattern, key and whether the key must match.
struct MatchCase {
    const char* pattern;
    const char* key;
    bool match;
};

class WildMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(WildMatchTest, MatchesFromTheKeysStart) {
    const auto& c = GetParam();
    EXPECT_EQ(search::wildMatch(c.pattern, c.key), c.match) << c.pattern << " / " << c.key;
}

// Matching is anchored at the key's first byte but may stop before its end, so a pattern matches
// any key it is a prefix of; only a leading "*" lets the match start later. "?" needs exactly one
// byte, so "?" and "*?*" fail on an empty key while "**" succeeds. "*AB*" on "AAAB" first tries
// the A at offset 0, finds A where B is needed, and must let the star grow to reach the AB at
// offset 2.
INSTANTIATE_TEST_SUITE_P(Cases, WildMatchTest,
                         ::testing::Values(MatchCase{"ABC", "ABCDEF", true},  // trailing bytes allowed
                                           MatchCase{"BC", "ABCDEF", false},  // anchored at the start
                                           MatchCase{"*BC", "ABCDEF", true}, MatchCase{"*", "", true},
                                           MatchCase{"?", "", false}, MatchCase{"A?C", "ABC", true},
                                           MatchCase{"A?C", "AC", false}, MatchCase{"*A*B*", "XXAYYBZZ", true},
                                           MatchCase{"*A*B*", "XXBYYAZZ", false},
                                           MatchCase{"*AB*", "AAAB", true},  // needs backtracking past a false start
                                           MatchCase{"*A*C*E", "ABXCYE", true}, MatchCase{"*A*C*E", "ABXCY", false},
                                           MatchCase{"A", "a", false},  // case matters; the pattern is upper-cased
                                           MatchCase{"*\xFC"
                                                     "BER*",
                                                     "X\xFC"
                                                     "BERY",
                                                     true},
                                           MatchCase{"*\xFC"
                                                     "BER*",
                                                     "X\xDC"
                                                     "BERY",
                                                     false},
                                           MatchCase{"**", "", true}, MatchCase{"*?*", "", false}));

// Library fields as stored: filled with blanks to their widths.
std::string pad(std::string s, std::size_t width) {
    // resize both fills short values with blanks and cuts longer ones to the width, as the stored
    // fields are.
    s.resize(width, ' ');
    return s;
}

// The six stored text fields of a library record; aggregate initialisation lets a case give only
// the leading ones.
struct Record {
    std::string name, pfad;
    std::string titel = {}, interpret = {}, album = {}, genre = {};  // most cases leave them blank
};

// Pads each field to its stored width (NAME 100, PFAD 230, TITEL, INTERPRET and ALBUM 30, GENRE
// 20) before building the key, so the key comes from the fields as the table holds them.
std::string keyOf(const Record& r) {
    return search::suchKey(pad(r.name, 100), pad(r.pfad, 230), pad(r.titel, 30), pad(r.interpret, 30), pad(r.album, 30),
                           pad(r.genre, 20));
}

// The key is 256 characters: the 100-character NAME field, then the first 156 of the 230-character
// PFAD field, upper-cased; TITEL, INTERPRET, ALBUM and GENRE take no part even when filled.
TEST(SuchKeyTest, HoldsTheFileNameAndTheFirst156FolderCharacters) {
    Record r{"song.mp3", std::string(200, 'x'), "Titel", "Interpret", "Album", "Pop"};
    std::string key = keyOf(r);
    ASSERT_EQ(key.size(), 256u);
    EXPECT_EQ(key.substr(0, 100), pad("SONG.MP3", 100));
    // 200 'x' in the folder are cut to 156 and come back as 'X', showing both the cut and the
    // upper-casing.
    EXPECT_EQ(key.substr(100), std::string(156, 'X'));
}

// One end-to-end row: a label for failure output, the search text, the record it is matched
// against and whether it must be found.
struct SearchCase {
    const char* what;
    const char* text;
    Record record;
    bool found;
};

class SearchMatchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchMatchTest, TextAgainstStoredKey) {
    const auto& c = GetParam();
    // Runs the whole path a search takes: text to pattern, record to key, then the anchored match.
    EXPECT_EQ(search::wildMatch(search::buildPattern(c.text), keyOf(c.record)), c.found) << c.what;
}

// 150 characters, then "/zielordner": the key keeps the folder up to "/zielo".
const std::string kDeepFolder = "/" + std::string(149, 'd') + "/zielordner";
// A file name that fills the whole NAME field, so the folder follows it at once.
const std::string kFullName = std::string(96, 'n') + ".mp3";

// "mp3/musik" matches only because the 100-character kFullName leaves no blank between its end and
// the folder. In "x.mp3 * /musik" the first "?" takes one blank of NAME's filling, the star the
// rest but one, and the second "?" the last blank before "/MUSIK". The deep folder keeps 156
// characters: its first 150 plus "/zielo" fit, so "zielor" needs one character past the cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchMatchTest,
    ::testing::Values(SearchCase{"any case of a-z", "abba", {"Abba - Waterloo.mp3", "/musik"}, true},
                      SearchCase{"in the folder", "abba", {"waterloo.mp3", "/musik/ABBA/Gold"}, true},
                      SearchCase{"blank stands for one character", "abba gold", {"abba_gold.mp3", "/m"}, true},
                      SearchCase{"blank needs a character", "abba gold", {"abbagold.mp3", "/m"}, false},
                      SearchCase{"umlaut keeps its case",
                                 "\xFC"
                                 "ber",
                                 {"\xFC"
                                  "ber alles.mp3",
                                  "/m"},
                                 true},
                      SearchCase{"umlaut of other case",
                                 "\xFC"
                                 "ber",
                                 {"\xDC"
                                  "ber alles.mp3",
                                  "/m"},
                                 false},
                      SearchCase{"user star", "a*b", {"xaxxb.mp3", "/m"}, true},
                      SearchCase{"user star, wrong order", "a*b", {"bxxa.mp3", "/m"}, false},
                      SearchCase{"user question mark", "w?terloo", {"waterloo.mp3", "/m"}, true},
                      SearchCase{"from the file name into the folder", "mp3/musik", {kFullName, "/musik"}, true},
                      SearchCase{"across the blank filling", "x.mp3 * /musik", {"x.mp3", "/musik/a"}, true},
                      SearchCase{"only in TITEL", "waterloo", {"track01.mp3", "/m", "Waterloo"}, false},
                      SearchCase{"only in INTERPRET", "abba", {"track01.mp3", "/m", "", "ABBA"}, false},
                      SearchCase{"only in ALBUM", "gold", {"track01.mp3", "/m", "", "", "Gold"}, false},
                      SearchCase{"only in GENRE", "pop", {"track01.mp3", "/m", "", "", "", "Pop"}, false},
                      SearchCase{"folder up to character 156", "/zielo", {"a.mp3", kDeepFolder}, true},
                      SearchCase{"folder beyond character 156", "zielor", {"a.mp3", kDeepFolder}, false}));

TEST(HitLineTest, TrimsEachFieldAndJoinsWithSingleBlanks) {
    // Each field is trimmed at both ends and the three are joined by one blank each.
    EXPECT_EQ(search::hitLine("  Waterloo   ", "ABBA      ", "Pop   "), "Waterloo ABBA Pop");
    // A field that is all blanks trims to nothing but keeps its separator, leaving two blanks
    // between the others.
    EXPECT_EQ(search::hitLine("Waterloo", "   ", "Pop"), "Waterloo  Pop");
}

TEST(NotFoundTest, TitleIsThePatternAndTheText) {
    // The title is the pattern as built, wildcards included, followed by " nicht gefunden".
    EXPECT_EQ(search::notFoundTitle("*??ABBA*"), "*??ABBA* nicht gefunden");
}

}  // namespace

}  // namespace search_pattern_test
