// "System" in the main window's menu: a new settings window on every click, on the main
// window's own tables and state.
#include <QAction>
#include <gtest/gtest.h>

#include "support/window_fixture.h"
#include "ui/Parameter.h"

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
    EXPECT_EQ(w->tables.selected(), 5);
    EXPECT_TRUE(w->isVisible());  // the main window stays usable beside them

    open[1]->CheckBox1->click();
    open[1]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w->state.mitBedienung);
    EXPECT_EQ(w->tables.area("PARAM")->getRaw("MITST"), "1");
    EXPECT_EQ(Parameter::openWindows().size(), 1);

    open[0]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w->state.mitBedienung);  // closed last: its values stand
    EXPECT_EQ(w->tables.area("PARAM")->getRaw("MITST"), "0");
}

}  // namespace
