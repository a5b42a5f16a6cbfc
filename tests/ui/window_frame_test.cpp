// The windows as a window manager sees them: the main window has the buttons of a main
// window, and every window stands where its frame (title bar included) is placed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "support/window_fixture.h"
#include "ui/Parameter.h"
#include "ui/radio.h"

namespace window_frame_test {

namespace {

class WindowFrame : public ::testing::Test {
protected:
    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;

    void SetUp() override {
        w = fx.start();
        ASSERT_TRUE(w && !w->loadFailed());
        w->Timer1->stop();
    }

    void TearDown() override {
        for (radio* r : radio::openWindows()) delete r;
        for (Parameter* p : Parameter::openWindows()) delete p;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The frame has been drawn around the inside: the title bar lies above it.
    static bool framed(QWidget* window) { return window->frameGeometry() != window->geometry(); }
};

TEST_F(WindowFrame, MainWindowCanBeMinimisedAndMaximised) {
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    for (Qt::WindowType hint : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
        EXPECT_TRUE(flags & hint) << std::hex << hint;
}

// The places of the internet and settings windows are their frames' places, so that their
// title bars and close buttons are on the screen.
TEST_F(WindowFrame, InternetAndSettingsWindowsArePlacedByTheirFrames) {
    w->CoolMenuItem20_OnClick();
    w->CoolMenuItem16_OnClick();
    ASSERT_FALSE(radio::openWindows().isEmpty());
    ASSERT_FALSE(Parameter::openWindows().isEmpty());
    radio* internet = radio::openWindows().last();
    Parameter* settings = Parameter::openWindows().last();
    settings->openingAnimation()->setCurrentTime(settings->openingAnimation()->duration());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(internet));
    ASSERT_TRUE(QTest::qWaitFor([&] { return framed(internet) && framed(settings); }));

    const struct {
        QWidget* window;
        QRect outer;
    } cases[] = {{internet, QRect(1, 1, 1024, 768)}, {settings, QRect(57, 21, 295, 187)}};
    for (const auto& c : cases) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.window->frameGeometry().topLeft() == c.outer.topLeft(); }))
            << c.window->objectName().toStdString() << ": frame at " << c.window->frameGeometry().x() << ","
            << c.window->frameGeometry().y();
        EXPECT_GT(c.window->geometry().top(), c.outer.top()) << c.window->objectName().toStdString();
        EXPECT_EQ(c.window->size(), c.outer.size()) << c.window->objectName().toStdString();
    }
}

}  // namespace

}  // namespace window_frame_test
