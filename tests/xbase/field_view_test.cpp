// Reading a field without a copy: the view must give the very bytes the copying reads give,
// on every kind of record the table can stand on.
#include "xbase/xbase.h"
#include "xbase_testutil.h"

#include <gtest/gtest.h>

namespace field_view_test {

using namespace xbase;
using xbt::TempDir;

namespace {

// Every field read both ways on the current record.
void expectViewsLikeCopies(const Table& t, const std::string& when) {
    for (size_t f = 0; f < t.fields().size(); ++f)
        EXPECT_EQ(t.fieldView(int(f)), t.getRaw(t.fields()[f].name)) << when << ", field " << t.fields()[f].name;
}

}  // namespace

TEST(FieldView, GivesTheStoredBytesOfEveryKindOfField) {
    TempDir dir;
    Engine::create(dir.file("f.dbf"), {{"S", 'C', 12, 0}, {"N", 'N', 6, 1}, {"D", 'D', 8, 0}, {"L", 'L', 1, 0}});
    Engine e;
    Table& t = e.use(dir.file("f.dbf"));
    t.append();
    expectViewsLikeCopies(t, "blank record");
    // Blanks at both ends and Windows-1252 bytes (ä, €, ß) stay as stored.
    t.putString("S", " \xE4\x80 \xDF  ");
    t.putNumber("N", 3.5);
    t.putDate("D", "20261214");
    t.putLogical("L", true);
    EXPECT_EQ(t.fieldView(0), std::string(" \xE4\x80 \xDF"
                                          "        ",
                                          12));
    EXPECT_EQ(t.fieldView(1), "   3.5");
    EXPECT_EQ(t.fieldView(3), "T");
    expectViewsLikeCopies(t, "written record");
}

TEST(FieldView, FollowsTheCurrentRecordAndItsChanges) {
    TempDir dir;
    xbt::makeNames(dir.file("t.dbf"), {"a", "bb", "ccc"});
    Engine e;
    Table& t = e.use(dir.file("t.dbf"));
    const int name = t.fieldIndex("NAME");
    std::vector<std::string> seen;
    for (t.goTop(); !t.eof(); t.skip()) seen.emplace_back(t.fieldView(name));
    EXPECT_EQ(seen, (std::vector<std::string>{"a         ", "bb        ", "ccc       "}));

    t.go(2);
    t.putString("NAME", "x");
    EXPECT_EQ(t.fieldView(name), "x         ");

    // The end-of-table record reads blank, as its copies do.
    for (uint32_t r : {0u, 9u}) {
        t.go(r);
        EXPECT_EQ(t.fieldView(name), std::string(10, ' '));
        expectViewsLikeCopies(t, "end-of-table record");
    }
}

TEST(FieldView, NumbersWithoutAFieldAreRefused) {
    TempDir dir;
    xbt::makeNames(dir.file("t.dbf"), {"a"});
    Engine e;
    Table& t = e.use(dir.file("t.dbf"));
    t.goTop();
    for (int bad : {-1, 2, 100}) EXPECT_THROW(t.fieldView(bad), Error) << bad;
}

}  // namespace field_view_test
