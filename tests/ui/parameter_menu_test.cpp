// "System" in the main window's menu: a new settings window on every click, on the main
// window's own tables and state.
#include <QAction>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "support/window_fixture.h"
#include "logic/tabledefs.h"
#include "ui/Parameter.h"
#include "ui/radio.h"

namespace {

TEST(ParameterMenu, EveryClickOpensAnotherSettingsWindowOnTheSharedRecord) {
    qvtest::WindowFixture fx;
    fx.param("80", "1", "0");
    Playerlos* w = fx.start();
    ASSERT_FALSE(w->loadFailed());
    w->Timer1->stop();
    QAction* system = w->menuItem("CoolMenuItem16");
    ASSERT_NE(system, nullptr);

    system->trigger();
    system->trigger();
    const QList<Parameter*> open = Parameter::openWindows();
    ASSERT_EQ(open.size(), 2);
    for (Parameter* p : open) {
        EXPECT_TRUE(p->isVisible());
        EXPECT_EQ(p->parentWidget(), nullptr);
        EXPECT_EQ(p->timer->text(), "80 ");
        EXPECT_TRUE(p->RadioButton1->isChecked());
    }
    EXPECT_EQ(w->tables.selected(), qv::kAreaParam);
    EXPECT_TRUE(w->isVisible());  // the main window stays usable beside them

    open[1]->CheckBox1->click();
    open[1]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w->state.mitBedienung);
    EXPECT_EQ(w->tables.area(qv::alias::kParam)->getRaw(qv::field::kMitst), "1");
    EXPECT_EQ(Parameter::openWindows().size(), 1);

    open[0]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w->state.mitBedienung);  // closed last: its values stand
    EXPECT_EQ(w->tables.area(qv::alias::kParam)->getRaw(qv::field::kMitst), "0");
}

TEST(ParameterMenu, ASettingsWindowOpenWhenTheMainWindowEndsIsWrittenToTheFile) {
    qvtest::WindowFixture fx;
    fx.param("80", "1", "0");
    Playerlos* w = fx.start();
    ASSERT_FALSE(w->loadFailed());
    w->Timer1->stop();
    MaskedEdit::setInsertMode(true);

    w->menuItem("CoolMenuItem16")->trigger();  // "System"
    w->menuItem("CoolMenuItem20")->trigger();  // "Internet und Cover"
    ASSERT_EQ(Parameter::openWindows().size(), 1);
    ASSERT_EQ(radio::openWindows().size(), 1);
    QPointer<Parameter> settings = Parameter::openWindows().front();
    QPointer<radio> internet = radio::openWindows().front();

    // The user types a new period over the old one and picks "ohne Cover"; the field
    // keeps the focus, as it would if the user ended the program right away.
    settings->timer->setFocus();
    QTest::keyClick(settings->timer, Qt::Key_Home);
    QTest::keyClicks(settings->timer, "250");
    ASSERT_EQ(settings->timer->text(), "250");
    settings->RadioButton2->click();

    // The main window ends (destroyed, as the program does after the close question).
    fx.window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(settings.isNull());
    EXPECT_TRUE(internet.isNull());
    EXPECT_TRUE(Parameter::openWindows().isEmpty());
    EXPECT_TRUE(radio::openWindows().isEmpty());

    // The file holds the values, and only the one record.
    xbase::Engine check;
    xbase::Table& param = check.use(fx.path("param.DBF"), "P", 1);
    EXPECT_EQ(param.recCount(), 1u);
    param.goTop();
    EXPECT_EQ(param.getRaw(qv::field::kTimer), "250");
    EXPECT_EQ(param.getRaw(qv::field::kMitjpg), "0");
    EXPECT_EQ(param.getRaw(qv::field::kMitst), "0");
}

}  // namespace
