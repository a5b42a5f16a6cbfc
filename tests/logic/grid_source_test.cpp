// The data sources of the grids: a table source reads the rows around those asked for (at
// the top, the bottom and in the middle of a large table) and finds the row of its current
// record without reading the whole order; the found-list source shows the list's rows.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "logic/found_list.h"
#include "logic/grid_source.h"
#include "xbase/xbase.h"

namespace {

constexpr int kRecords = 3000;

// A table of kRecords records whose order on NAME runs against file order, every 7th deleted.
class LargeTable : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = QDir(dir_.path()).filePath("liste.dbf").toStdString();
        xbase::Engine::create(path, {{"NAME", 'C', 12, 0}, {"ISTSCHON", 'L', 1, 0}, {"NR", 'N', 5, 0}});
        t_ = &engine_.use(path, "LISTE", 1);
        for (int i = 0; i < kRecords; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "n%05d", kRecords - i);
            t_->appendRecord({{"NAME", name}, {"ISTSCHON", i % 2 ? "T" : "F"}, {"NR", std::to_string(i)}});
            if (i % 7 == 3) t_->deleteRecord();
        }
        t_->createIndex(QDir(dir_.path()).filePath("name.ntx").toStdString(), "NAME");
        t_->goTop();
        all_ = t_->visibleRecnos();
    }

    QTemporaryDir dir_;
    xbase::Engine engine_;
    xbase::Table* t_ = nullptr;
    std::vector<uint32_t> all_;
};

}  // namespace

TEST_F(LargeTable, RowsAreReadWhereAskedForOnly) {
    TableSource s(&engine_, "liste");
    s.addColumn("name");
    ASSERT_TRUE(s.reload());
    ASSERT_EQ(s.rowCount(), int(all_.size()));
    const int last = s.rowCount() - 1;
    for (const int row : {0, 1, last, last - 1, last / 2, last / 2 + 1, 130, TableSource::kBlock - 1,
                          TableSource::kBlock, last - TableSource::kBlock}) {
        EXPECT_EQ(s.recnoAt(row), all_[size_t(row)]) << "row " << row;
        EXPECT_EQ(s.cell(row, 0), t_->peekRaw(all_[size_t(row)], "NAME")) << "row " << row;
    }
    EXPECT_LT(s.rowsHeld(), all_.size() / 2);
    EXPECT_EQ(s.recnoAt(-1), 0u);
    EXPECT_EQ(s.recnoAt(last + 1), 0u);
    EXPECT_EQ(t_->recno(), all_[0]) << "reading rows leaves the current record";
    // Every row once, in a jumping order, agrees with the walk.
    for (int i = 0; i <= last; ++i) {
        const int row = int((long(i) * 1237) % (last + 1));
        ASSERT_EQ(s.recnoAt(row), all_[size_t(row)]) << "row " << row;
    }
}

TEST_F(LargeTable, TheCurrentRecordIsFoundAtItsRow) {
    TableSource s(&engine_, "LISTE");
    s.addColumn("NAME");
    s.reload();
    const int last = int(all_.size()) - 1;
    for (const int row : {0, last, last / 2, last / 3, 2 * last / 3 + 5, 1}) {
        s.reload();  // nothing read yet but the count
        t_->go(all_[size_t(row)]);
        EXPECT_EQ(s.currentRow(), row);
        EXPECT_EQ(s.recnoAt(row), all_[size_t(row)]);
    }
    t_->go(4);  // deleted (i == 3): not shown
    EXPECT_EQ(s.currentRow(), -1);
    t_->go(0);
    EXPECT_EQ(s.currentRow(), -1);
    s.moveTo(last / 2);
    EXPECT_EQ(t_->recno(), all_[size_t(last / 2)]);
}

TEST_F(LargeTable, ChangesAndOrdersAreReadAgain) {
    TableSource s(&engine_, "LISTE");
    s.addColumn("NAME");
    s.addColumn("ISTSCHON");
    s.addColumn("KEINFELD");
    s.reload();
    EXPECT_EQ(s.columnType(1), 'L');
    EXPECT_EQ(s.cell(0, 1), t_->peekRaw(all_[0], "ISTSCHON") == "T" ? "T" : "F");
    EXPECT_EQ(s.cell(0, 2), "");  // no such field: blank
    EXPECT_FALSE(s.stale());

    t_->go(all_[10]);
    t_->deleteRecord();
    EXPECT_TRUE(s.stale());
    EXPECT_TRUE(s.reload());  // one row fewer
    EXPECT_EQ(s.rowCount(), int(all_.size()) - 1);
    EXPECT_EQ(s.recnoAt(10), all_[11]);

    t_->setOrder(0);
    EXPECT_FALSE(s.reload());  // as many rows, in another order
    EXPECT_EQ(s.recnoAt(0), 1u);
    EXPECT_EQ(s.recnoAt(s.rowCount() - 1), uint32_t(kRecords - 1));  // the last record is deleted
}

TEST_F(LargeTable, TheDrawingNoticesAChangeOnce) {
    TableSource s(&engine_, "LISTE");
    s.addColumn("NAME");
    s.reload();
    int notices = 0;
    s.staleNoticed = [&] { ++notices; };
    (void)s.cell(0, 0);
    EXPECT_EQ(notices, 0);
    t_->appendRecord({{"NAME", "a"}});
    (void)s.cell(0, 0);
    (void)s.cell(1, 0);
    EXPECT_EQ(notices, 1);
    // Closed: the rows read nothing, and the source shows none after its reload.
    engine_.close(1);
    EXPECT_EQ(s.cell(0, 0), "");
    EXPECT_TRUE(s.reload());
    EXPECT_EQ(s.rowCount(), 0);
}

TEST(TableSource, ABindingToATableThatIsNotOpenIsRefused) {
    xbase::Engine engine;
    EXPECT_THROW(TableSource(&engine, "LISTE"), std::invalid_argument);
    EXPECT_THROW(TableSource(nullptr, "LISTE"), std::invalid_argument);
}

TEST(FoundListSource, ShowsTheListsRows) {
    FoundList l;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        l.append();
        l.set("NAME", name);
    }
    l.setLogical("ISTSCHON", true);
    FoundListSource s(&l);
    s.addColumn("Name");
    s.addColumn("ISTSCHON");
    s.addColumn("KEINFELD");
    EXPECT_TRUE(s.reload());
    EXPECT_EQ(s.rowCount(), 3);
    EXPECT_EQ(s.cell(1, 0), "b.mp3");
    EXPECT_EQ(s.columnType(1), 'L');
    EXPECT_EQ(s.cell(2, 1), "T");
    EXPECT_EQ(s.cell(0, 1), "F");
    EXPECT_EQ(s.cell(0, 2), "");
    EXPECT_EQ(s.currentRow(), 2);
    s.moveTo(0);
    EXPECT_EQ(l.current(), 1);
    EXPECT_TRUE(s.skip());
    EXPECT_EQ(s.currentRow(), 1);
    l.set("NAME", "B.mp3");
    EXPECT_TRUE(s.stale());
    EXPECT_FALSE(s.reload());  // as many rows
    int image = s.image(1, [](const GridRow& r) { return r.text("NAME") == "B.mp3" ? 4 : 0; });
    EXPECT_EQ(image, 4);
}
