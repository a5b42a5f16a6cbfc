// The renumbering arithmetic of the playlist, on plain number sequences.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "logic/playlist_numbers.h"

namespace playlist_numbers_test {

using playlist::planInsert;

namespace {

// The numbers after applying a plan, position by position.
std::vector<long> applied(std::vector<long> nrs, const playlist::InsertPlan& plan) {
    for (const auto& [pos, nr] : plan.writes) nrs[pos] = nr;
    return nrs;
}

struct InsertCase {
    const char* what;
    std::vector<long> nrs;
    std::size_t cursor;
    std::vector<long> after;  // numbers by position after the walk
    long newNr;
};

class InsertWalk : public ::testing::TestWithParam<InsertCase> {};

TEST_P(InsertWalk, WritesTheNumbersOfTheWalk) {
    const InsertCase& c = GetParam();
    const auto plan = planInsert(c.nrs, c.cursor);
    EXPECT_TRUE(plan.fits);
    EXPECT_EQ(applied(c.nrs, plan), c.after);
    EXPECT_EQ(plan.newNr, c.newNr);
    // The walk goes from the end towards the beginning, each position once.
    for (std::size_t i = 1; i < plan.writes.size(); ++i) EXPECT_LT(plan.writes[i].first, plan.writes[i - 1].first);
}

INSTANTIATE_TEST_SUITE_P(Sequences, InsertWalk,
                         ::testing::Values(InsertCase{"contiguous, middle", {1, 2, 3, 4, 5}, 2, {1, 2, 3, 5, 6}, 4},
                                           InsertCase{"contiguous, first", {1, 2, 3}, 0, {1, 3, 4}, 2},
                                           InsertCase{"contiguous, second to last", {1, 2, 3}, 1, {1, 2, 4}, 3},
                                           InsertCase{"not starting at 1", {7, 8, 9}, 0, {7, 9, 10}, 8},
                                           // One number missing after the cursor row: the walk ends one entry above it.
                                           InsertCase{"gap after the cursor", {1, 2, 4, 5}, 0, {3, 4, 5, 6}, 2},
                                           InsertCase{"gap, cursor second", {1, 2, 4, 5}, 1, {1, 4, 5, 6}, 3},
                                           InsertCase{"gap before the last", {1, 2, 3, 5}, 2, {1, 2, 5, 6}, 4},
                                           // More numbers missing than entries: the walk stays on the first entry.
                                           InsertCase{"wide gap", {1, 10}, 0, {3, 11}, 2},
                                           InsertCase{"wide gap, three entries", {2, 5, 9}, 1, {7, 9, 10}, 6},
                                           // Every entry after the cursor row holds its number: the walk still ends.
                                           InsertCase{"duplicates after the cursor", {3, 3, 3}, 0, {3, 5, 6}, 4},
                                           InsertCase{"duplicates around the cursor", {1, 3, 3, 3}, 1, {1, 3, 5, 6}, 4},
                                           InsertCase{"duplicates then higher", {3, 3, 3, 4}, 0, {3, 3, 3, 5}, 4}),
                         [](const auto& row) {
                             std::string n = row.param.what;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(PlaylistNumbers, AppendTakesTheLastNumberPlusOne) {
    EXPECT_EQ(playlist::appendNumber({}), 1);
    EXPECT_EQ(playlist::appendNumber({1, 2, 4}), 5);
    EXPECT_EQ(playlist::appendNumber({3, 3}), 4);
}

TEST(PlaylistNumbers, NumbersBeyondFiveDigitsDoNotFit) {
    EXPECT_TRUE(playlist::fitsNr(99999));
    EXPECT_FALSE(playlist::fitsNr(100000));
    EXPECT_TRUE(playlist::fitsNr(-9999));
    EXPECT_FALSE(playlist::fitsNr(-10000));

    EXPECT_FALSE(planInsert({1, 99999}, 0).fits);
    EXPECT_TRUE(planInsert({1, 99998}, 0).fits);
    EXPECT_FALSE(playlist::planMoveDown(99999).fits);
    EXPECT_TRUE(playlist::planMoveDown(99998).fits);
    EXPECT_FALSE(playlist::planMoveUp(-9999).fits);
}

TEST(PlaylistNumbers, MovesExchangeTheNumbers) {
    const auto up = playlist::planMoveUp(5);
    EXPECT_EQ(up.cursorNr, 4);
    EXPECT_EQ(up.neighbourNr, 5);
    const auto down = playlist::planMoveDown(2);
    EXPECT_EQ(down.cursorNr, 3);
    EXPECT_EQ(down.neighbourNr, 2);
}

}  // namespace

}  // namespace playlist_numbers_test
