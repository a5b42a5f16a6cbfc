/*
 * Builds the real services: the executable's folder, Qt dialogs, the system clock, the standard
 * random source and the settings store, plus factories that make a libmpv player or a WebEngine
 * browser for each window that asks.
 */
#include "platform/services.h"

#include <QCoreApplication>

#include "platform/desktop_services.h"
#include "platform/mpv_player.h"
#include "platform/web_browser.h"

namespace qv {

Services productionServices() {
    Services s;
    s.programFolder = QCoreApplication::applicationDirPath();
    s.dialogs = std::make_shared<QtDialogs>();
    s.clock = std::make_shared<SystemClock>();
    s.random = std::make_shared<StdRandom>();
    s.store = std::make_shared<SettingsStore>();
    s.makePlayer = [](QWidget* parent) -> std::unique_ptr<MediaPlayer> { return std::make_unique<MpvPlayer>(parent); };
    // Captured by value, so every browser made later shares this one store object.
    std::shared_ptr<UserStore> store = s.store;
    s.makeBrowser = [store](QWidget* parent) -> std::unique_ptr<Browser> {
        return std::make_unique<WebBrowser>(parent, store);
    };
    return s;
}

}  // namespace qv
