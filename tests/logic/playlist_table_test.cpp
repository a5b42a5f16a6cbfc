// The playlist commands on the table itself: which numbers the entries end with and in which
// order they stand, for contiguous numbers, gaps, duplicates and an empty playlist.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <sstream>

#include "logic/playlist_table.h"
#include "logic/tabledefs.h"
#include "xbase/xbase.h"

namespace {

class PlaylistTable {
public:
    // Entries named a, b, c ... in this order, with the given numbers.
    explicit PlaylistTable(const std::vector<long>& nrs) {
        const std::string file = QDir(dir_.path()).filePath("playliste.DBF").toStdString();
        xbase::Engine::create(file, qv::playlistFields());
        t_ = &engine_.use(file, qv::alias::kPlayliste, 2);
        t_->createIndex(orderFile().path, orderFile().expression);
        for (std::size_t i = 0; i < nrs.size(); ++i) {
            t_->append();
            t_->putString(qv::field::kName, std::string(1, char('a' + i)));
            t_->putString(qv::field::kPfad, "/musik");
            t_->putNumber(qv::field::kNr, double(nrs[i]));
        }
    }
    xbase::Table& t() { return *t_; }
    playlist::OrderFile orderFile() const {
        return {QDir(dir_.path()).filePath("playnr.ntx").toStdString(), qv::playlistIndex().expression};
    }

    // Puts the cursor on the entry at this place in playlist order; -1: past the end.
    void cursorAt(int pos) {
        if (pos < 0) {
            t_->go(0);
            return;
        }
        t_->goTop();
        t_->skip(pos);
    }

    // "a1 b2 c4" in playlist order, then "|" and the cursor entry's name ("-" past the end).
    std::string picture() {
        const uint32_t cursor = t_->eof() ? 0 : t_->recno();
        std::ostringstream s;
        for (uint32_t r : t_->visibleRecnos()) {
            t_->go(r);
            s << t_->getTrimmed(qv::field::kName) << long(t_->getNumber(qv::field::kNr)) << ' ';
        }
        t_->go(cursor);
        s << '|' << (t_->eof() ? std::string("-") : t_->getTrimmed(qv::field::kName));
        return s.str();
    }

private:
    QTemporaryDir dir_;
    xbase::Engine engine_;
    xbase::Table* t_ = nullptr;
};

Title newTitle(const std::string& name = "N") {
    Title t;
    t.name = name;
    t.pfad = "/neu";
    t.genre = "Rock";
    t.titel = "Titel";
    t.interpret = "Wer";
    t.album = "Album";
    return t;
}

enum class Op { Insert, Up, Down, Remove };

struct Case {
    Op op;
    std::vector<long> nrs;
    int cursor;  // place in playlist order, -1 past the end
    playlist::Outcome outcome;
    std::string picture;  // the playlist afterwards; cursor as the table op leaves it
};

std::string runCase(const Case& c, playlist::Outcome* outcome) {
    PlaylistTable pl(c.nrs);
    pl.cursorAt(c.cursor);
    long k = -1;
    switch (c.op) {
    case Op::Insert: *outcome = playlist::insertAfterCursor(pl.t(), newTitle(), "", &k); break;
    case Op::Up: *outcome = playlist::moveUp(pl.t()); break;
    case Op::Down: *outcome = playlist::moveDown(pl.t()); break;
    case Op::Remove:
        playlist::removeCurrent(pl.t());
        *outcome = playlist::Outcome::Done;
        pl.t().go(0);
        break;
    }
    return pl.picture();
}

class Sequences : public ::testing::TestWithParam<Case> {};

TEST_P(Sequences, EndWithTheseNumbersInThisOrder) {
    const Case& c = GetParam();
    playlist::Outcome outcome{};
    EXPECT_EQ(runCase(c, &outcome), c.picture);
    EXPECT_EQ(outcome, c.outcome);
}

using O = playlist::Outcome;

// Insert leaves the cursor on the new entry; the window seeks the cursor row afterwards.
INSTANTIATE_TEST_SUITE_P(
    Insert, Sequences,
    ::testing::Values(Case{Op::Insert, {1, 2, 3, 4, 5}, 0, O::Done, "a1 N2 b3 c4 d5 e6 |N"},
                      Case{Op::Insert, {1, 2, 3, 4, 5}, 2, O::Done, "a1 b2 c3 N4 d5 e6 |N"},
                      Case{Op::Insert, {1, 2, 3, 4, 5}, 3, O::Done, "a1 b2 c3 d4 N5 e6 |N"},
                      Case{Op::Insert, {1, 2, 3, 4, 5}, 4, O::Nothing, "a1 b2 c3 d4 e5 |e"},
                      Case{Op::Insert, {1, 2, 3}, -1, O::Nothing, "a1 b2 c3 |-"},
                      Case{Op::Insert, {}, -1, O::Nothing, "|-"}, Case{Op::Insert, {1}, 0, O::Nothing, "a1 |a"},
                      // A gap after the cursor row: the new entry lands above the row that was raised.
                      Case{Op::Insert, {1, 2, 4, 5}, 0, O::Done, "N2 a3 b4 c5 d6 |N"},
                      Case{Op::Insert, {1, 2, 4, 5}, 1, O::Done, "a1 N3 b4 c5 d6 |N"},
                      Case{Op::Insert, {1, 2, 4, 5}, 2, O::Done, "a1 b2 c4 N5 d6 |N"},
                      Case{Op::Insert, {2, 5, 9}, 1, O::Done, "N6 a7 b9 c10 |N"},
                      // Duplicates: the walk ends all the same.
                      Case{Op::Insert, {3, 3, 3}, 0, O::Done, "a3 N4 b5 c6 |N"},
                      Case{Op::Insert, {3, 3, 3}, 1, O::Done, "a3 b3 N4 c5 |N"},
                      Case{Op::Insert, {1, 3, 3, 3}, 1, O::Done, "a1 b3 N4 c5 d6 |N"},
                      // No number above 99999 is written.
                      Case{Op::Insert, {1, 99999}, 0, O::TooHigh, "a1 b99999 |a"},
                      Case{Op::Insert, {99998, 99999}, 0, O::TooHigh, "a99998 b99999 |a"}));

INSTANTIATE_TEST_SUITE_P(
    MoveUp, Sequences,
    ::testing::Values(Case{Op::Up, {1, 2, 3}, 0, O::Nothing, "a1 b2 c3 |a"},
                      Case{Op::Up, {1, 2, 3}, 1, O::Done, "b1 a2 c3 |b"},
                      Case{Op::Up, {1, 2, 3}, 2, O::Done, "a1 c2 b3 |c"},
                      Case{Op::Up, {1, 2, 3}, -1, O::Nothing, "a1 b2 c3 |-"}, Case{Op::Up, {}, -1, O::Nothing, "|-"},
                      // The missing numbers come to stand before the pair.
                      Case{Op::Up, {2, 5, 9}, 1, O::Done, "b4 a5 c9 |b"},
                      Case{Op::Up, {2, 5, 9}, 2, O::Done, "a2 c8 b9 |c"},
                      // With equal numbers the moved entry passes every entry that holds its number.
                      Case{Op::Up, {3, 3, 3}, 2, O::Done, "c2 a3 b3 |c"},
                      Case{Op::Up, {-9999, -9999}, 1, O::TooHigh, "a-9999 b-9999 |b"}));

INSTANTIATE_TEST_SUITE_P(MoveDown, Sequences,
                         ::testing::Values(Case{Op::Down, {1, 2, 3}, 0, O::Done, "b1 a2 c3 |a"},
                                           Case{Op::Down, {1, 2, 3}, 1, O::Done, "a1 c2 b3 |b"},
                                           Case{Op::Down, {1, 2, 3}, 2, O::Nothing, "a1 b2 c3 |c"},
                                           Case{Op::Down, {1, 2, 3}, -1, O::Nothing, "a1 b2 c3 |-"},
                                           Case{Op::Down, {}, -1, O::Nothing, "|-"},
                                           // From 2 with the next entry on 5: the missing numbers come after the pair.
                                           Case{Op::Down, {1, 2, 5}, 1, O::Done, "a1 c2 b3 |b"},
                                           Case{Op::Down, {3, 3, 3}, 0, O::Done, "b3 c3 a4 |a"},
                                           Case{Op::Down, {99999, 99999}, 0, O::TooHigh, "a99999 b99999 |a"}));

INSTANTIATE_TEST_SUITE_P(Remove, Sequences,
                         ::testing::Values(Case{Op::Remove, {1, 2, 3, 4, 5}, 2, O::Done, "a1 b2 d4 e5 |-"},
                                           Case{Op::Remove, {1, 2, 3, 4, 5}, 0, O::Done, "b2 c3 d4 e5 |-"},
                                           Case{Op::Remove, {1, 2, 3, 4, 5}, 4, O::Done, "a1 b2 c3 d4 |-"},
                                           Case{Op::Remove, {1, 2, 3}, -1, O::Done, "a1 b2 c3 |-"},
                                           Case{Op::Remove, {7}, 0, O::Done, "|-"},
                                           Case{Op::Remove, {}, -1, O::Done, "|-"},
                                           Case{Op::Remove, {3, 3, 3}, 1, O::Done, "a3 c3 |-"}));

// A long walk builds the order once at the end; the playlist ends the same as with the order
// kept key by key.
TEST(PlaylistTable, ALongRenumberingEndsAsAShortOne) {
    std::vector<long> nrs;
    for (long i = 1; i <= 700; ++i) nrs.push_back(i == 650 ? 0 : i);  // a gap near the end
    nrs.erase(std::remove(nrs.begin(), nrs.end(), 0), nrs.end());
    PlaylistTable keyByKey(nrs), rebuilt(nrs);
    keyByKey.cursorAt(5);
    rebuilt.cursorAt(5);
    long k1 = 0, k2 = 0;
    ASSERT_EQ(playlist::insertAfterCursor(keyByKey.t(), newTitle("neu"), "", &k1), O::Done);
    const playlist::OrderFile order = rebuilt.orderFile();
    ASSERT_EQ(playlist::insertAfterCursor(rebuilt.t(), newTitle("neu"), "", &k2, &order), O::Done);
    EXPECT_EQ(k1, 6);
    EXPECT_EQ(k2, 6);
    EXPECT_EQ(rebuilt.picture(), keyByKey.picture());
    EXPECT_EQ(rebuilt.t().getTrimmed(qv::field::kName), "neu");
    EXPECT_EQ(rebuilt.t().orderCount(), 1);
    EXPECT_TRUE(rebuilt.t().seek(7.0));
    EXPECT_EQ(rebuilt.t().getTrimmed(qv::field::kName), "neu");
}

TEST(PlaylistTable, MoveUpThenDownRestoresOrderAndContiguousNumbers) {
    PlaylistTable pl({1, 2, 3, 4});
    pl.cursorAt(2);
    ASSERT_EQ(playlist::moveUp(pl.t()), O::Done);
    ASSERT_EQ(playlist::moveDown(pl.t()), O::Done);
    EXPECT_EQ(pl.picture(), "a1 b2 c3 d4 |c");
}

TEST(PlaylistTable, RemoveReturnsTheRemovedNumber) {
    PlaylistTable pl({1, 2, 4});
    pl.cursorAt(2);
    EXPECT_EQ(playlist::removeCurrent(pl.t()), 4);
    pl.t().go(0);
    EXPECT_EQ(playlist::removeCurrent(pl.t()), 0);
    pl.t().go(0);
    EXPECT_EQ(pl.picture(), "a1 b2 |-");
}

TEST(PlaylistTable, AppendTakesTheNextNumberAndSkipsPresentNames) {
    PlaylistTable pl({1, 2, 4});
    EXPECT_EQ(playlist::append(pl.t(), newTitle(), "Abend"), O::Done);
    EXPECT_EQ(pl.t().getTrimmed(qv::field::kListname), "Abend");
    EXPECT_EQ(pl.t().getTrimmed(qv::field::kPfad), "/neu");
    EXPECT_EQ(pl.picture(), "a1 b2 c4 N5 |N");

    // The same file name from another folder counts as present: the cursor goes to it.
    pl.cursorAt(0);
    Title again = newTitle();
    again.pfad = "/anderswo";
    EXPECT_EQ(playlist::append(pl.t(), again, ""), O::Present);
    EXPECT_EQ(pl.picture(), "a1 b2 c4 N5 |N");

    PlaylistTable empty({});
    EXPECT_EQ(playlist::append(empty.t(), newTitle(), ""), O::Done);
    EXPECT_EQ(empty.picture(), "N1 |N");

    // Refused: nothing written, the cursor stays.
    PlaylistTable full({99999});
    full.cursorAt(0);
    EXPECT_EQ(playlist::append(full.t(), newTitle(), ""), O::TooHigh);
    EXPECT_EQ(full.picture(), "a99999 |a");
}

// The presence test compares the source's NAME with the beginning of each entry's NAME,
// byte for byte; an empty NAME (the found list's row of a search without hits) is present in
// every playlist that has an entry.
TEST(PlaylistTable, PresenceTestByName) {
    PlaylistTable pl({1, 2, 3});
    struct {
        std::string name;
        bool present;
        std::string cursor;
    } cases[] = {
        {"b", true, "b"},  {"b" + std::string(99, ' '), true, "b"},  // a library value: the full padded field
        {"B", false, "-"},                                           // case matters
        {"", true, "a"},   {"bb", false, "-"},
        {"x", false, "-"},
    };
    for (const auto& c : cases) {
        pl.cursorAt(2);
        EXPECT_EQ(playlist::findByName(pl.t(), c.name), c.present) << '"' << c.name << '"';
        EXPECT_EQ(pl.t().eof() ? std::string("-") : pl.t().getTrimmed(qv::field::kName), c.cursor);
    }
    PlaylistTable empty({});
    EXPECT_FALSE(playlist::findByName(empty.t(), ""));
}

}  // namespace
