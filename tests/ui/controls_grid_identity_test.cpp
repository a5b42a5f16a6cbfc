// A grid tells a table closed and opened again under its alias from the one it read, even
// when the new table object lies at the old address and its change count starts over: the
// next row move or drawing reads the new table's rows.
#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/window_fixture.h"
#include "ui/data_grid.h"

namespace controls_grid_identity_test {

namespace {

QString cell(DataGrid& g, int row) {
    QAbstractItemModel* m = g.view()->model();
    return m->data(m->index(row, 0), Qt::DisplayRole).toString();
}

}  // namespace

TEST(GridIdentity, ATableOpenedAgainIsReadAgain) {
    QTemporaryDir dir;
    const std::string a = QDir(dir.path()).filePath("a.dbf").toStdString();
    const std::string b = QDir(dir.path()).filePath("b.dbf").toStdString();
    qvtest::writeTable(a, qv::libraryFields(),
                       {{{"NAME", "alt1.mp3"}}, {{"NAME", "alt2.mp3"}}, {{"NAME", "alt3.mp3"}}});
    qvtest::writeTable(b, qv::libraryFields(), {{{"NAME", "neu.mp3"}}});

    // How the grid comes to notice: moving its row on, or drawing a row.
    enum class Notice { SkipRow, Draw };
    int sameAddress = 0;
    for (const Notice notice : {Notice::SkipRow, Notice::Draw}) {
        for (int round = 0; round < 4; ++round) {
            const char* label = notice == Notice::SkipRow ? "skip" : "draw";
            xbase::Engine engine;
            const xbase::Table* before = &engine.use(a, "LISTE", 1);
            const uint64_t changes = before->changeCount();
            DataGrid g(nullptr, "mp3liste");
            GridColumn c;
            c.caption = c.field = "NAME";
            g.addColumn(c);
            g.bindTable(&engine, "LISTE");
            ASSERT_EQ(g.rowCount(), 3);
            engine.close(1);
            xbase::Table& after = engine.use(b, "LISTE", 1);
            after.goTop();
            if (&after == before && after.changeCount() == changes) ++sameAddress;

            if (notice == Notice::SkipRow) {
                g.skipRow();
            } else {
                (void)cell(g, 0);               // drawn from the old rows: noticed
                QApplication::processEvents();  // the grid reads its table again
            }
            EXPECT_EQ(g.rowCount(), 1) << label << " round " << round;
            EXPECT_EQ(cell(g, 0), "neu.mp3") << label << " round " << round;
        }
    }
    // The allocator gives the new table the old one's place often enough for the case to be
    // met above; should it never do so, this test proves nothing.
    EXPECT_GT(sameAddress, 0);
}

}  // namespace controls_grid_identity_test
