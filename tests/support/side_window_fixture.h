// A settings or internet window over tables of the test's own, without a main window.
//
//   class RadioWindow : public qvtest::SideWindowTest<radio> { ... };
//
// SetUp gives the fakes a temporary program folder; TearDown deletes every window of the
// kind that is still open.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/fakes.h"
#include "ui/MainState.h"
#include "xbase/xbase.h"

namespace qvtest {

template <class Window>
class SideWindowTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    xbase::Engine tables;
    MainState state;
    FakeServices fakes;
    qv::Services services;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        services = fakes.services(dir.path());
    }

    void TearDown() override {
        for (Window* w : Window::openWindows()) delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::string path(const QString& name) const { return (dir.path() + "/" + name).toStdString(); }
    Window* open() { return new Window(tables, state, services); }
};

}  // namespace qvtest
