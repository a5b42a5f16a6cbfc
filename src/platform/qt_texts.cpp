/*
 * Loads Qt's German base translation from Qt's own translations folder and installs it for the
 * whole application.
 */
#include "platform/qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace qv {

bool installGermanQtTexts(QCoreApplication& app) {
    // Parented to the application, so it lives as long as the application does.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace qv
