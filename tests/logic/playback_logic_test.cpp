/*
 * Checks the playback helpers that need no window or player: joining trimmed PFAD and name fields
 * into a file path, turning single-byte names into UTF-8 QStrings, building the now-playing line,
 * collapsing doubled slashes, formatting clock texts, and picking a random unplayed record. The
 * random tests script qvtest::FakeRandom, which hands out its values from the front, so the values
 * left afterwards count the draws made. A seeded Mersenne Twister then checks that the pick is
 * spread evenly.
 */
#include "logic/playback_logic.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

#include "support/fakes.h"

namespace playback_logic_test {

namespace {

// Each row is folder, name and expected path: trailing and leading blanks are dropped, a folder
// that already ends in a slash gets no second one, and an all-blank folder acts as the root.
TEST(PlaybackLogic, TitlePathJoinsTrimmedFieldsWithOneSlash) {
    struct Case {
        std::string pfad, name, path;
    };
    for (const Case& c : {Case{"/music/Abba   ", "waterloo.mp3   ", "/music/Abba/waterloo.mp3"},
                          Case{"/", "song.mp3", "/song.mp3"}, Case{"/", "", "/"},  // the not-found row of a search
                          Case{"/media/usb/", "a.mp3", "/media/usb/a.mp3"}, Case{"   ", "a.mp3", "/a.mp3"},
                          Case{"  /music ", "  b c.mp3 ", "/music/b c.mp3"}})
        EXPECT_EQ(playback::titlePath(c.pfad, c.name), c.path) << c.pfad << "|" << c.name;
}

TEST(PlaybackLogic, TitleFileAndFolderAreUtf8NamesOnDisk) {
    // Windows-1252: fc = ü, df = ß, 80 = €
    EXPECT_EQ(playback::titleFile("/Musik/Gr\xfc\xdf"
                                  "e  ",
                                  "\x80uro.mp3 "),
              QString::fromUtf8("/Musik/Grüße/€uro.mp3"));
    EXPECT_EQ(playback::titleFolder("/Musik/Gr\xfc\xdf"
                                    "e  "),
              QString::fromUtf8("/Musik/Grüße"));
    // A folder of blanks only yields a null QString, not "/".
    EXPECT_EQ(playback::titleFolder("    "), QString());
}

TEST(PlaybackLogic, NowPlayingJoinsTrimmedFieldsWithSingleBlanks) {
    EXPECT_EQ(playback::nowPlaying({"Waterloo   ", "ABBA  ", "Pop  "}), "Waterloo ABBA Pop");
    // A fourth field is joined the same way as the first three.
    EXPECT_EQ(playback::nowPlaying({"T", "I", "Album", "Genre"}), "T I Album Genre");
    // An empty field still takes its place.
    EXPECT_EQ(playback::nowPlaying({"Titel", "     ", "Rock"}), "Titel  Rock");
    // Two empty fields after the first leave two trailing blanks, which are not trimmed from the
    // whole line.
    EXPECT_EQ(playback::nowPlaying({"M\xe4rz", "", ""}), QString::fromUtf8("März  "));
}

TEST(PlaybackLogic, ReducesDoubledSlashes) {
    // Runs of any length, including one at the start, collapse to a single slash.
    EXPECT_EQ(playback::reduceDoubledSlashes("//a//b///c.jpg"), "/a/b/c.jpg");
    EXPECT_EQ(playback::reduceDoubledSlashes("/a/b.jpg"), "/a/b.jpg");
}

TEST(PlaybackLogic, ClockTexts) {
    const QDateTime morning(QDate(2026, 3, 4), QTime(9, 5, 7));
    const QDateTime night(QDate(2026, 12, 31), QTime(23, 59, 59));
    EXPECT_EQ(playback::clockTime(morning), "09:05:07");
    // The date reads day, month, year, with zero padding to two digits.
    EXPECT_EQ(playback::clockDate(morning), "04/03/2026");
    EXPECT_EQ(playback::clockTime(night), "23:59:59");
    EXPECT_EQ(playback::clockDate(night), "31/12/2026");
}

TEST(PlaybackLogic, RandomPickDrawsUntilAnUnplayedRecord) {
    qvtest::FakeRandom random;
    random.values = {2, 5, 3, 4};  // 2 and 5 have played
    // The draws 2 and 5 miss, 3 hits, so three of the four values are used and 4 remains.
    EXPECT_EQ(playback::pickUnplayed({1, 3, 4}, 5, random), 3u);
    EXPECT_EQ(random.values.size(), 1u);  // one draw per record looked at
}

TEST(PlaybackLogic, RandomPickEndsWhenEverythingHasPlayed) {
    qvtest::FakeRandom random;
    random.values = {1, 2, 3};
    EXPECT_EQ(playback::pickUnplayed({}, 3, random), 0u);
    EXPECT_EQ(random.values.size(), 3u);  // nothing drawn
    // A record count of zero also gives 0, even with a record listed as unplayed.
    EXPECT_EQ(playback::pickUnplayed({1}, 0, random), 0u);
}

TEST(PlaybackLogic, RandomPickFindsTheLastUnplayedRecordAfterManyMisses) {
    qvtest::FakeRandom random;  // without scripted values it always answers 1, a played record
    // No draw ever lands on 7000, yet the pick still returns it, so pickUnplayed does not depend
    // on a draw hitting the last unplayed record.
    EXPECT_EQ(playback::pickUnplayed({7000}, 10000, random), 7000u);
}

// Every unplayed record equally likely, with a seeded generator (the same draws every run).
TEST(PlaybackLogic, RandomPickIsEvenOverUnplayedRecords) {
    class Seeded : public qv::RandomSource {
    public:
        std::mt19937 gen{20261214};
        // uniform_int_distribution includes both lo and hi, matching an inclusive between().
        int between(int lo, int hi) override { return std::uniform_int_distribution<int>(lo, hi)(gen); }
    } seeded;
    std::map<uint32_t, int> hits;
    // 30000 picks over three records should give about 10000 each, and the fixed seed makes the
    // counts the same every run.
    for (int i = 0; i < 30000; ++i) ++hits[playback::pickUnplayed({2, 3, 5}, 6, seeded)];
    // Only the three unplayed records may ever come out; records 1, 4 and 6 never do.
    ASSERT_EQ(hits.size(), 3u);
    for (uint32_t r : {2u, 3u, 5u}) {
        EXPECT_GT(hits[r], 9500) << r;
        EXPECT_LT(hits[r], 10500) << r;
    }
}

}  // namespace

}  // namespace playback_logic_test
