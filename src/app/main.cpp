// Program entry: the application object with its run-time settings, then the main window,
// whose modal dialog runs until the user closes it.
#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <clocale>
#include <memory>
#include <unistd.h>

#include "platform/qt_texts.h"
#include "platform/services.h"
#include "ui/Playerlos.h"

// The application object.
class QUAVIX {
public:
    QUAVIX(int& argc, char** argv) {
        // The embedded browser shares OpenGL contexts with the rest of the program.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        app_ = std::make_unique<QApplication>(argc, argv);
        qv::installGermanQtTexts(*app_);
        Init();
    }

    void Init() {
        // libmpv needs the C locale for numbers; QApplication has set the user's one.
        std::setlocale(LC_NUMERIC, "C");
        QApplication::setApplicationName("QV Player");
        QApplication::setWindowIcon(QIcon(":/_1DRUMSETICO"));
        // The remaining run-time settings belong to the table engine and the clock: deleted
        // records hidden (Playerlos sets it on its engine), dates as DD/MM/YYYY.
    }

    // The main window has ended its own dialog: nothing is left to run.
    int Run(Playerlos&) { return 0; }

private:
    std::unique_ptr<QApplication> app_;
};

int main(int argc, char** argv) {
    // Chromium refuses to run as root inside its sandbox.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    QUAVIX application(argc, argv);
    qv::Services services = qv::productionServices();
    if (services.programFolder.isEmpty()) services.programFolder = QCoreApplication::applicationDirPath();
    Playerlos window(services);
    if (!window.loadFailed()) {
        // The dialog's own loop runs until it ends. QDialog::exec would make it application
        // modal and so block the settings and internet windows, which have no owner.
        QEventLoop loop;
        QObject::connect(&window, &QDialog::finished, &loop, &QEventLoop::quit);
        window.show();
        loop.exec();
    }
    return application.Run(window);
}
