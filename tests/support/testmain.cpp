// The test programs' main: gtest inside a QApplication on the offscreen platform, or inside a
// QCoreApplication for the floors without widgets.
#ifdef QV_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
#ifdef QV_TEST_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
