// The production services are wired to the real implementations.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include "platform/desktop_services.h"
#include "platform/mpv_player.h"
#include "platform/services.h"
#include "platform/web_browser.h"

namespace services_test {

namespace {

TEST(ProductionServices, EveryServiceIsTheRealOne) {
    qv::Services s = qv::productionServices();
    EXPECT_EQ(s.programFolder, QCoreApplication::applicationDirPath());
    EXPECT_NE(dynamic_cast<qv::QtDialogs*>(s.dialogs.get()), nullptr);
    EXPECT_NE(dynamic_cast<qv::SystemClock*>(s.clock.get()), nullptr);
    EXPECT_NE(dynamic_cast<qv::StdRandom*>(s.random.get()), nullptr);
    EXPECT_NE(dynamic_cast<qv::SettingsStore*>(s.store.get()), nullptr);

    QWidget window;
    auto player = s.makePlayer(&window);
    ASSERT_NE(dynamic_cast<qv::MpvPlayer*>(player.get()), nullptr);
    EXPECT_EQ(player->widget()->parentWidget(), &window);
    EXPECT_EQ(player->playState(), qv::PlayState::Ready);  // nothing played: not stopped

    auto browser = s.makeBrowser(&window);
    ASSERT_NE(dynamic_cast<qv::WebBrowser*>(browser.get()), nullptr);
    EXPECT_EQ(browser->widget()->parentWidget(), &window);
}

// The window may go first: its children, the player's widget among them, are gone before
// the player itself.
TEST(ProductionServices, PlayerOutlivingItsWindowIsSafe) {
    qv::Services s = qv::productionServices();
    auto window = std::make_unique<QWidget>();
    auto player = s.makePlayer(window.get());
    auto browser = s.makeBrowser(window.get());
    window.reset();
    EXPECT_EQ(player->widget(), nullptr);
    EXPECT_EQ(browser->widget(), nullptr);
    player->stop();
    EXPECT_EQ(player->playState(), qv::PlayState::Stopped);
    browser->navigate(QUrl("about:blank"));
}

}  // namespace

}  // namespace services_test
