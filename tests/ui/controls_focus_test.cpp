// Giving a grid the focus runs its focus handler exactly once, for the grid that ends up
// with the focus: also outside the active window, and not for a grid that the focus only
// passed on the way.
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

#include "ui/data_grid.h"

namespace controls_focus_test {

namespace {

// A window with a field and two grids; the field hands the focus to grid b when it loses
// it, as the search field does when the search shows the found grid.
struct Window {
    QWidget top;
    QLineEdit* field = new QLineEdit(&top);
    DataGrid* a = new DataGrid(&top, "a");
    DataGrid* b = new DataGrid(&top, "b");
    int aRuns = 0, bRuns = 0;
    bool fieldPassesOn = false;

    struct FocusOut : QObject {
        Window* w;
        explicit FocusOut(Window* window) : w(window) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::FocusOut && w->fieldPassesOn) w->b->takeFocus();
            return false;
        }
    } filter{this};

    Window() {
        auto* l = new QVBoxLayout(&top);
        l->addWidget(field);
        l->addWidget(a);
        l->addWidget(b);
        a->onSetFocus = [this] { ++aRuns; };
        b->onSetFocus = [this] { ++bRuns; };
        field->installEventFilter(&filter);
        top.resize(400, 400);
    }

    void activate() {
        top.show();
        QApplication::setActiveWindow(&top);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&top, 2000));
    }
};

}  // namespace

TEST(GridFocus, TheHandlerRunsOnceForTheGridThatGetsTheFocus) {
    enum class Setting { Active, ActiveFieldPassesOn, ActiveGridHidden, Inactive };
    const struct {
        const char* label;
        Setting setting;
        int aRuns, bRuns;
        const char* focusIn;  // object name of the grid holding the focus afterwards, "" none of them
    } cases[] = {
        {"active window", Setting::Active, 1, 0, "a"},
        {"the field hands the focus to b on the way", Setting::ActiveFieldPassesOn, 0, 1, "b"},
        {"grid a hidden", Setting::ActiveGridHidden, 1, 0, "a"},
        {"window not active", Setting::Inactive, 1, 0, ""},
    };
    for (const auto& c : cases) {
        Window w;
        w.activate();
        w.field->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), w.field) << c.label;
        std::unique_ptr<QWidget> other;
        if (c.setting == Setting::ActiveFieldPassesOn) w.fieldPassesOn = true;
        if (c.setting == Setting::ActiveGridHidden) w.a->hide();
        if (c.setting == Setting::Inactive) {
            other = std::make_unique<QWidget>();
            other->show();
            QApplication::setActiveWindow(other.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(other.get(), 2000)) << c.label;
        }
        w.a->takeFocus();
        EXPECT_EQ(w.aRuns, c.aRuns) << c.label;
        EXPECT_EQ(w.bRuns, c.bRuns) << c.label;
        QWidget* f = QApplication::focusWidget();
        const QString holder = f == w.a->view() ? "a" : f == w.b->view() ? "b" : "";
        EXPECT_EQ(holder.toStdString(), c.focusIn) << c.label;
    }
}

TEST(GridFocus, AGridThatHasTheFocusAlreadyRunsNoHandler) {
    Window w;
    w.activate();
    w.a->takeFocus();
    ASSERT_EQ(w.aRuns, 1);
    w.a->takeFocus();
    EXPECT_EQ(w.aRuns, 1);
}

}  // namespace controls_focus_test
