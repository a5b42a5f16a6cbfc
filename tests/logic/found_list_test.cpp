// The found list's storage: rows packed into blocks must still hold exactly what was
// written to each field, whichever row is written in whatever order, and however often.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "logic/found_list.h"

namespace found_list_test {

namespace {

const char* const kTexts[] = {"NAME", "TITEL", "ALBUM", "GENRE", "INTERPRET", "DATUM", "PFAD"};

// What every row of a found list should read back.
struct Model {
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> marks;
};

void expectSame(const FoundList& l, const Model& m, const std::string& when) {
    ASSERT_EQ(l.count(), int(m.rows.size())) << when;
    for (int r = 1; r <= l.count(); ++r) {
        for (int f = 0; f < FoundList::kTextFields; ++f) {
            ASSERT_EQ(l.getAt(r, kTexts[f]), m.rows[size_t(r - 1)][size_t(f)])
                << when << ", row " << r << " " << kTexts[f];
            ASSERT_EQ(l.textAt(r, f), m.rows[size_t(r - 1)][size_t(f)]) << when << ", row " << r << " " << kTexts[f];
        }
        ASSERT_EQ(l.getLogicalAt(r, "ISTSCHON"), m.marks[size_t(r - 1)]) << when << ", row " << r;
    }
}

// A small deterministic generator, so that a failure repeats.
struct Steps {
    uint32_t state;
    uint32_t next(uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    }
};

}  // namespace

TEST(FoundListStorage, RandomWritesToAnyRowReadBackExactly) {
    // Appends, bulk appends, rewrites of the last and of earlier rows (longer, shorter,
    // empty, with blanks and bytes above 127), marks and emptying, against a plain model.
    // Long values make rewritten rows leave enough room behind for the buffer to be packed
    // again several times on the way.
    FoundList l;
    Model m;
    Steps s{12345};
    for (int step = 0; step < 20000; ++step) {
        const uint32_t op = s.next(1000);
        if (op < 150 || m.rows.empty()) {
            l.append();
            m.rows.emplace_back(FoundList::kTextFields);
            m.marks.push_back(false);
        } else if (op < 300) {
            std::string texts[FoundList::kTextFields];
            std::string_view views[FoundList::kTextFields];
            for (int f = 0; f < FoundList::kTextFields; ++f)
                views[f] = texts[f] = std::string(s.next(40), char('a' + f));
            const bool mark = s.next(2) == 1;
            l.appendRow(views, mark);
            m.rows.emplace_back(texts, texts + FoundList::kTextFields);
            m.marks.push_back(mark);
        } else if (op < 950) {
            const int row = int(s.next(uint32_t(m.rows.size()))) + 1;
            const int f = int(s.next(FoundList::kTextFields));
            std::string value;
            switch (s.next(4)) {
            case 0: break;  // emptied
            case 1: value = "  " + std::to_string(step) + "  "; break;
            case 2: value = std::string(1 + s.next(300), '\xE4'); break;
            default: value = std::string(s.next(5000), 'x') + std::to_string(step); break;
            }
            l.setCurrent(row);
            if (s.next(10) == 0) {
                const bool mark = s.next(2) == 1;
                l.setLogical("ISTSCHON", mark);
                m.marks[size_t(row - 1)] = mark;
            } else {
                l.set(kTexts[f], value);
                m.rows[size_t(row - 1)][size_t(f)] = value;
            }
        } else if (op < 998) {
            // A row copied from another one of the same list, as views into the list.
            const int from = int(s.next(uint32_t(m.rows.size()))) + 1;
            std::string_view views[FoundList::kTextFields];
            for (int f = 0; f < FoundList::kTextFields; ++f) views[f] = l.textAt(from, f);
            l.appendRow(views, false);
            m.rows.push_back(m.rows[size_t(from - 1)]);
            m.marks.push_back(false);
        } else {
            l.empty();
            m.rows.clear();
            m.marks.clear();
        }
        if (step % 1000 == 999) expectSame(l, m, "after step " + std::to_string(step));
    }
    expectSame(l, m, "at the end");
}

TEST(FoundListStorage, BulkRowReadsLikeWrittenFieldsAndBecomesCurrent) {
    FoundList l;
    l.goTop();                         // empty: both flags set, and appending leaves them
    const std::string name(120, 'n');  // wider than the column: kept whole
    const std::string_view texts[FoundList::kTextFields] = {name,        "Titel   ", "",      "Rock",
                                                            "Interpret", "1999",     "/musik"};
    l.appendRow(texts, true);
    EXPECT_EQ(l.current(), 1);
    EXPECT_TRUE(l.eof());
    EXPECT_EQ(l.get("name"), name);
    EXPECT_EQ(l.get("TITEL"), "Titel   ");
    EXPECT_EQ(l.get("ALBUM"), "");
    EXPECT_EQ(l.get("Pfad"), "/musik");
    EXPECT_EQ(l.get("ISTSCHON"), "T");
    EXPECT_TRUE(l.getLogical("istschon"));

    FoundList written;
    written.append();
    written.set("NAME", name);
    written.set("TITEL", "Titel   ");
    written.set("GENRE", "Rock");
    written.set("INTERPRET", "Interpret");
    written.set("DATUM", "1999");
    written.set("PFAD", "/musik");
    written.setLogical("ISTSCHON", true);
    for (const std::string& f : FoundList::fieldNames()) EXPECT_EQ(written.get(f), l.get(f)) << f;
}

TEST(FoundListStorage, OutOfRangeReadsAreEmpty) {
    FoundList l;
    l.append();
    l.set("NAME", "a");
    EXPECT_EQ(l.textAt(0, 0), "");
    EXPECT_EQ(l.textAt(2, 0), "");
    EXPECT_EQ(l.textAt(1, -1), "");
    EXPECT_EQ(l.textAt(1, FoundList::Istschon), "");
    EXPECT_EQ(l.getAt(2, "NAME"), "");
    EXPECT_EQ(FoundList::fieldIndex("interpret"), FoundList::Interpret);
    EXPECT_EQ(FoundList::fieldIndex("NAMEN"), -1);
}

namespace {

// A row as the search copies it from the library: every field in its table width.
struct LibraryRow {
    std::string texts[FoundList::kTextFields];
    std::string_view views[FoundList::kTextFields];
    explicit LibraryRow(int n) {
        const size_t widths[FoundList::kTextFields] = {100, 30, 30, 20, 30, 4, 230};
        for (int f = 0; f < FoundList::kTextFields; ++f) {
            texts[f] = std::to_string(n) + kTexts[f];
            texts[f].resize(widths[f], ' ');
            views[f] = texts[f];
        }
    }
};

}  // namespace

TEST(FoundListStorage, CopiedFieldsKeepTheirBlanksAndWindows1252Bytes) {
    // Leading and trailing blanks, bytes above 127 (ä, €, ß, ÿ) and a zero byte are values
    // like any other.
    const std::string name = std::string("  Mot\xF6rhead \x80 Gr\xFC\xDF\xFF") + '\0' + "e      ";
    const std::string_view texts[FoundList::kTextFields] = {
        name, "   ", " \xE4 ", "", "A  B", "19 9", std::string_view("/m\xFCsik/", 8)};
    FoundList l;
    l.appendRow(texts, false);
    for (int f = 0; f < FoundList::kTextFields; ++f) {
        EXPECT_EQ(l.textAt(1, f), texts[f]) << kTexts[f];
        EXPECT_EQ(l.getAt(1, kTexts[f]), std::string(texts[f])) << kTexts[f];
    }
    EXPECT_EQ(l.textAt(1, FoundList::Name).size(), name.size());
}

TEST(FoundListStorage, ManyRowsAcrossBlocksReadBackAndEarlierViewsStay) {
    // Far more rows than one block holds; a view taken at the start still reads its row
    // after all the appends, because rows never move while rows are only appended.
    FoundList l;
    const LibraryRow first(0);
    l.appendRow(first.views, true);
    const std::string_view early = l.textAt(1, FoundList::Pfad);
    const int rows = 20000;
    for (int n = 1; n < rows; ++n) l.appendRow(LibraryRow(n).views, n % 3 == 0);
    ASSERT_EQ(l.count(), rows);
    EXPECT_EQ(l.current(), rows);
    EXPECT_EQ(early, first.texts[FoundList::Pfad]);
    for (int n : {1, 2, 555, 556, 9999, rows}) {
        const LibraryRow want(n - 1);
        for (int f = 0; f < FoundList::kTextFields; ++f)
            ASSERT_EQ(l.textAt(n, f), want.texts[f]) << "row " << n << " " << kTexts[f];
        EXPECT_EQ(l.getLogicalAt(n, "ISTSCHON"), n == 1 || (n - 1) % 3 == 0) << "row " << n;
    }
}

TEST(FoundListStorage, EmptyingKeepsTheRoomForTheNextFill) {
    FoundList l;
    auto fill = [&](int rows, int from) {
        for (int n = 0; n < rows; ++n) l.appendRow(LibraryRow(from + n).views, false);
    };
    fill(5000, 0);
    const size_t held = l.heldBytes();
    l.goTop();
    l.skip(7);
    l.empty();
    EXPECT_EQ(l.count(), 0);
    EXPECT_EQ(l.current(), 0);
    EXPECT_EQ(l.textAt(1, FoundList::Name), "");
    EXPECT_EQ(l.get("NAME"), "");
    // A second fill of the same size takes no more memory and reads only its own rows.
    fill(5000, 100000);
    EXPECT_EQ(l.heldBytes(), held);
    EXPECT_EQ(l.textAt(1, FoundList::Name), LibraryRow(100000).texts[FoundList::Name]);
    EXPECT_EQ(l.textAt(5000, FoundList::Pfad), LibraryRow(104999).texts[FoundList::Pfad]);

    // A row larger than a block is kept whole between ordinary ones, and after emptying the
    // list fills again from the start.
    const std::string huge(3 << 20, '\xE4');
    l.setCurrent(2);
    l.set("PFAD", huge);
    fill(10, 200000);
    EXPECT_EQ(l.getAt(2, "PFAD"), huge);
    EXPECT_EQ(l.textAt(5010, FoundList::Titel), LibraryRow(200009).texts[FoundList::Titel]);
    l.empty();
    fill(3, 300000);
    ASSERT_EQ(l.count(), 3);
    EXPECT_EQ(l.textAt(3, FoundList::Album), LibraryRow(300002).texts[FoundList::Album]);
}

TEST(FoundListStorage, ALibraryWideFillCostsAtMost500BytesPerRow) {
    // The search that finds every title of a large library copies every record: the list
    // holds little beyond the fields' own bytes (444 per row of the library's widths).
    FoundList l;
    const int rows = 100000;
    for (int n = 0; n < rows; ++n) l.appendRow(LibraryRow(n).views, false);
    EXPECT_LE(double(l.heldBytes()) / rows, 500.0) << l.heldBytes();
}

}  // namespace found_list_test
