// Qt's own texts (file dialogs, print preview and page setup, message-box buttons, the edit
// fields' context menus) in German, whatever the user's locale.
#pragma once

class QCoreApplication;

namespace qv {

// Loads Qt's German translations into the application; false when they are not installed
// (the texts then stay English).
bool installGermanQtTexts(QCoreApplication& app);

}  // namespace qv
