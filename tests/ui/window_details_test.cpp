// Details of the main window's controls: the drive box's list (filled on opening, on the
// screen, entries 16 pixels high), the playlist grid's scroll bar from 0 to 100, and the
// calendar without a mark on today.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include "support/window_fixture.h"

namespace {

using qvtest::Record;

// ---------------------------------------------------------------------------------------
// Drive box

class DriveList : public ::testing::Test {
protected:
    QVector<qv::Drive> mounted{{"/", "System", false}};
    DriveBox box{nullptr};

    void SetUp() override {
        box.listDrives = [this] { return mounted; };
        box.fillDrives();
        box.setCurrentIndex(-1);
    }
    void TearDown() override { box.hidePopup(); }

    QStringList entries() const {
        QStringList texts;
        for (int i = 0; i < box.count(); ++i) texts << box.itemText(i);
        return texts;
    }
};

TEST_F(DriveList, AVolumeMountedLaterAppearsWhenTheListOpens) {
    EXPECT_EQ(entries(), QStringList{"/\tSystem"});
    box.setCurrentIndex(0);
    mounted.append({"/media/anna/STICK", "STICK", true});
    box.show();
    box.showPopup();
    EXPECT_EQ(entries(), (QStringList{"/\tSystem", "/media/anna/STICK\tSTICK"}));
    EXPECT_EQ(box.chosenDrive(), "/");  // the choice stays
    box.hidePopup();

    // The chosen stick is pulled: the list forgets it and nothing is chosen.
    box.setCurrentIndex(1);
    mounted.removeLast();
    box.showPopup();
    EXPECT_EQ(entries(), QStringList{"/\tSystem"});
    EXPECT_EQ(box.chosenText(), "");
}

// The box stands at the right edge of the screen with long names: its list opens within
// the screen, one entry 16 pixels high.
TEST_F(DriveList, TheOpenListStaysOnTheScreenWithEntriesSixteenPixelsHigh) {
    mounted.append({"/media/anna/" + QString(60, 'X'), "Ein sehr langer Datenträgername " + QString(40, 'Y'), true});
    const QRect room = box.screen()->availableGeometry();
    box.resize(153, 22);
    box.move(room.right() - 153 + 1, room.top() + 73);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.showPopup();
    QWidget* popup = box.view()->window();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_TRUE(room.contains(popup->frameGeometry()))
        << popup->frameGeometry().x() << "," << popup->frameGeometry().y() << " " << popup->frameGeometry().width()
        << "x" << popup->frameGeometry().height();
    for (int row = 0; row < box.count(); ++row)
        EXPECT_EQ(box.view()->visualRect(box.model()->index(row, 0)).height(), 16) << row;
}

// A mount root far longer than the box: the open list is wide enough to show each entry
// whole, and the closed box shows the chosen root from its beginning, cut at its end.
TEST_F(DriveList, ALongMountRootReadsFromItsBeginning) {
    const QString root = "/media/anna/Musiksammlung Sommer 2024 Teil 2";
    mounted.append({root, "Musiksammlung Sommer 2024 Teil 2", true});
    const QRect room = box.screen()->availableGeometry();
    box.resize(153, 22);
    box.move(room.right() - 153 + 1, room.top() + 73);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.showPopup();
    QAbstractItemView* list = box.view();
    ASSERT_TRUE(list->window()->isVisible());
    EXPECT_EQ(list->textElideMode(), Qt::ElideRight);
    for (int row = 0; row < box.count(); ++row) {
        const QModelIndex index = box.model()->index(row, 0);
        EXPECT_GE(list->visualRect(index).width(), list->sizeHintForIndex(index).width()) << row;
    }
    EXPECT_TRUE(room.contains(list->window()->frameGeometry()));
    box.hidePopup();

    box.setCurrentIndex(1);
    const QString shown = box.shownText();
    EXPECT_LT(shown.size(), box.chosenText().size());
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(root.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_TRUE(box.toolTip().contains(root));
}

// ---------------------------------------------------------------------------------------
// The main window

class WindowDetails : public ::testing::Test {
protected:
    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;

    void start(int playlistEntries) {
        std::vector<Record> entries;
        for (int i = 1; i <= playlistEntries; ++i)
            entries.push_back(
                {{qv::field::kName, "lied" + std::to_string(i) + ".mp3"}, {qv::field::kNr, std::to_string(i)}});
        fx.playlist(entries);
        w = fx.start();
        ASSERT_TRUE(w && !w->loadFailed());
        w->Timer1->stop();
    }
};

// The playlist grid's bar reads 0 at the top, 100 at the bottom and the share between; moved
// by the user, it scrolls the grid to that share of the table.
TEST_F(WindowDetails, PlaylistScrollBarShowsThePositionFromZeroToHundred) {
    start(300);
    QScrollBar* bar = w->eigeneliste->relativeScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    QScrollBar* rows = w->eigeneliste->view()->verticalScrollBar();
    ASSERT_GT(rows->maximum(), 100);  // more rows than fit

    const struct {
        int rowsValue;
        int percent;
    } positions[] = {{0, 0}, {rows->maximum(), 100}, {rows->maximum() / 2, 50}, {rows->maximum() / 4, 25}};
    for (const auto& p : positions) {
        rows->setValue(p.rowsValue);
        EXPECT_EQ(bar->value(), p.percent) << p.rowsValue;
    }
    bar->setValue(75);
    EXPECT_NEAR(rows->value(), rows->maximum() * 3 / 4, 1);
    w->eigeneliste->view()->selectRow(299);
    EXPECT_EQ(bar->value(), 100);

    // The mouse wheel over the rows still scrolls them, and the bar follows.
    QWidget* rowsArea = w->eigeneliste->view()->viewport();
    const QPoint middle = rowsArea->rect().center();
    QWheelEvent wheel(middle, rowsArea->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(rowsArea, &wheel);
    EXPECT_LT(rows->value(), rows->maximum());
    EXPECT_LT(bar->value(), 100);
}

TEST_F(WindowDetails, ShortPlaylistLeavesTheBarAtZeroAndDisabled) {
    start(2);
    QScrollBar* bar = w->eigeneliste->relativeScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(bar->isEnabled());
}

// No day of the calendar is drawn in a colour: today (the selected day at start) looks
// like every other day.
TEST_F(WindowDetails, CalendarMarksNotToday) {
    start(0);
    auto* days = w->MonthCalendar1->findChild<QTableView*>("qt_calendar_calendarview");
    ASSERT_NE(days, nullptr);
    ASSERT_EQ(w->MonthCalendar1->selectedDate(), QDate::currentDate());
    const QImage image = days->viewport()->grab().toImage();
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            if (spread > 60) ++coloured;
        }
    EXPECT_EQ(coloured, 0);
}

}  // namespace
